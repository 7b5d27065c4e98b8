// A small emulator personality for the view and frame tests: a document that
// records what its view hands it, a view that records the emulator calls,
// and a session window built the way the host builds one.
#pragma once

#include <gtest/gtest.h>
#include <testsupport/wintest.h>

#include <string>
#include <vector>

#include "allemview.h"
#include "event_callback.h"
#include "orvaframe.h"

#include <host/hostapp.h>

class CKeyDoc : public CAllEmDoc {
public:
    CKeyDoc() { m_bAutoDelete = FALSE; }

    struct Key {
        WPARAM wParam;
        LPARAM lParam;
        UINT message;
        BYTE shift, menu;
    };
    std::vector<Key> keys;
    std::vector<std::string> notes;  // notifications and commands, as text
    std::vector<std::string> hostData;
    BOOL overrideWinKey = FALSE;
    BOOL handleKeys = TRUE;          // KeyboardReceive marks keys handled
    int translateResult = 0;

    void KeyboardReceive(CKey* key) override {
        keys.push_back({key->wParam, key->lParam, key->message, key->keyState[VK_SHIFT], key->keyState[VK_MENU]});
        key->handled = handleKeys;
    }
    BOOL fOverrideWinKey() override { return overrideWinKey; }
    int TranslateKeyMessage(MSG*) override { return translateResult; }
    int GetPageRows() override { return 24; }
    void ProcessHostData(void* buffer, int length) override {
        hostData.emplace_back(static_cast<char*>(buffer), size_t(length));
        CAllEmDoc::ProcessHostData(buffer, length);
    }
    void SendString(const char* text) override { notes.push_back(std::string("send ") + text); }
    void OnNotifyBeginConnect(LPCSTR host) override { notes.push_back(std::string("begin connect ") + host); }
    void OnNotifyConnected() override { notes.push_back("connected"); }
    void OnNotifyBeginDisconnect(BOOL byHost) override { notes.push_back(byHost ? "begin disconnect host" : "begin disconnect"); }
    void OnNotifyDisconnected(BOOL byHost) override { notes.push_back(byHost ? "disconnected host" : "disconnected"); }
    void OnNotifyCommError(STATE_COMM state, ERROR_COMM error) override {
        notes.push_back("error " + std::to_string(int(state)) + " " + std::to_string(int(error)));
    }
    void OnNotifyHostNameChanged(LPCSTR host) override { notes.push_back(std::string("host ") + host); }
    BOOL Connect(int prompt) override { notes.push_back("connect " + std::to_string(prompt)); return TRUE; }
    BOOL Disconnect() override { notes.push_back("disconnect"); return TRUE; }
    int LangChangeCommand(DWORD language) override { notes.push_back("language " + std::to_string(language)); return 0; }
    void HandleLoginMacro() override { notes.push_back("login macro"); }
    void GetAuxiliaryMapName(CString& name) override { name = auxiliaryMap; }
    BSTR GetEmulationName() override { return SysAllocString(L"Test"); }
    BSTR GetTerminalModelName() override { return SysAllocString(L"Test"); }
    CString auxiliaryMap;
};

class CKeyView : public CAllEmView {
    DECLARE_DYNCREATE(CKeyView)
public:
    struct Wheel {
        UINT code, lines;
    };
    std::vector<Wheel> wheels;
    std::vector<UINT> commands;  // WM_COMMAND ids received
    WORD mappedFlags = 0xFFFF;
    void MouseWheelScroll(UINT code, UINT lines) override { wheels.push_back({code, lines}); }
    void MapWGKey(BYTE* keyState, WORD flags) override {
        mappedFlags = flags;
        if (flags & 1) keyState[VK_SHIFT] = 0x80;
    }
    void SetWheelLines(int lines) { m_wheelLines = lines; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
        return CAllEmView::WindowProc(message, wParam, lParam);
    }
};

// The host main window: counts its flash messages.
class CTestMainFrame : public CMDIFrameWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> flashes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_HOST_FLASH) flashes.emplace_back(wParam, lParam);
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    }
};
CTestMainFrame* MainFrame();

// A session frame with its view and document, as the host makes one.
struct ViewSession {
    // With a template, the document is one of its documents while the session lives.
    explicit ViewSession(BOOL initialUpdate = TRUE, CDocTemplate* tmpl = nullptr);
    ~ViewSession();
    CDocTemplate* tmpl;
    COrvaBaseFrame* frame = nullptr;
    CKeyView* view = nullptr;
    CKeyDoc* doc = nullptr;
};

using orvatest::PumpFor;
using orvatest::PumpUntil;

// A settings store of the host on a file (read or write).
IConfigReadWrite* OpenStore(const std::string& path, int mode);
using orvatest::TempPath;

// A whole session for the macro tests: the host application with its macro
// directories, startup mode and host-command option set by the test, a small
// emulator document on the loopback method, and a probe object that macros
// call to show what they did.
#pragma once

#include <gtest/gtest.h>

#include <afxwin.h>
#include <afxdisp.h>

#include <allemdoc.h>
#include <allemview.h>
#include <docscripts.h>
#include <sessionframe.h>

#include <host/commmethod.h>
#include <host/hostapp.h>
#include <host/inventory.h>

#include <functional>
#include <string>
#include <vector>

class CMacroTestHost : public CHostApp {
public:
    CMacroTestHost() : CHostApp("Macro test") {}
    int GetStartupMode() override { return startupMode; }
    BOOL GetDirectory(CString& out, int kind, LPCSTR def) override;
    BOOL AreHostCommandsEnabled() override { return hostCommands; }
    IInventoryManager2* GetInventoryManager() override { return inventory; }
    int startupMode = HOST_STARTUP_RUN;
    BOOL hostCommands = FALSE;
    IInventoryManager2* inventory = nullptr;
};
extern CMacroTestHost theHost;

// What macros call: Probe.Note "text", Probe.Send "text", Probe.DocState.
class CProbe : public CCmdTarget {
public:
    CProbe() { EnableAutomation(); }
    std::vector<std::string> notes;
    COrvaBaseDoc* doc = nullptr;
    void Note(LPCTSTR text) { notes.push_back(text); }
    void Send(LPCTSTR text);
    long DocState() { return doc ? doc->GetDocState() : -1; }
    DECLARE_DISPATCH_MAP()
};

class CMacroDoc : public CAllEmDoc {
public:
    CMacroDoc() { m_bAutoDelete = FALSE; }
    std::string received;
    void ProcessHostData(void* buffer, int length) override
    {
        received.append(static_cast<char*>(buffer), size_t(length));
        CAllEmDoc::ProcessHostData(buffer, length);
    }
    BSTR GetEmulationName() override { return SysAllocString(L"Macro"); }
    BSTR GetTerminalModelName() override { return SysAllocString(L"Macro"); }
};

class CMacroView : public CAllEmView {
public:
    void OnDraw(CDC*) override {}
};

class CMacroFrame : public CFrameWnd, public CSessionFrameLink {
public:
    void AddEvents(IEventManager*) override {}
    void RemoveEvents() override {}
    void HostDataArrived() override {}
    void LoadAccelTable(UINT, LPCSTR, LANGID) override {}
    UINT GetFrameResourceId() override { return 7001; }
};

// Frame, view and document joined as the host joins them, on a loopback
// session file; the probe is a named item of the session's engine.
class MacroSession {
public:
    // extra: more lines of the session file.
    explicit MacroSession(const std::string& extra = "", bool connect = true);
    ~MacroSession();
    MacroSession(const MacroSession&) = delete;
    MacroSession& operator=(const MacroSession&) = delete;

    bool Opened() const { return opened; }
    // The view's first update, which runs the login macro.
    void InitialUpdate();
    ILoopbackControl* Loopback();
    std::string Sent();
    void Close();

    CProbe probe;   // outlives the engine that holds it
    CMacroFrame* frame = nullptr;
    CMacroView* view = nullptr;
    CMacroDoc* doc = nullptr;

private:
    bool opened = false;
    std::string path;
    ILoopbackControl* loop = nullptr;
};

// The macro directories of the host (each ends in a backslash).
std::string UserDir();
std::string WorkgroupDir();
std::string TempDir();
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
void RemoveFile(const std::string& path);
// Dispatches messages until done() holds or ms pass.
bool PumpUntil(const std::function<bool()>& done, DWORD ms);
void PumpFor(DWORD ms);
// While it lives, this process cannot create the class (a class object of
// its own that refuses), as if the component were not installed; other
// programs are not touched.
class AbsentClass : public IClassFactory {
public:
    explicit AbsentClass(REFCLSID clsid);
    ~AbsentClass();
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** out) override;
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    DWORD cookie = 0;
};

// The smallest emulator personality: a document that records every block
// its emulator is given, a view that hands the session's window messages to
// the document, and a frame that counts the document's requests.
#pragma once

#include <allemdoc.h>
#include <connection.h>
#include <sessionframe.h>
#include <allemview.h>

#include <testsupport/wintest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CTestEmDoc : public CAllEmDoc {
public:
    CTestEmDoc() { m_bAutoDelete = FALSE; }

    struct Run {
        std::string bytes;
        DWORD start, end;
    };
    std::mutex lock;
    std::vector<Run> runs;            // every ProcessHostData, in order
    std::atomic<int> inside{0}, maxInside{0};
    int printablePerBlock = 0;        // what the emulator reports it drew
    std::string added;                // base CommReceive's text (AddText)

    void ProcessHostData(void* buffer, int length) override;
    BOOL AddText(char* text) override
    {
        added += text;
        return 1;
    }
    BSTR GetEmulationName() override { return SysAllocString(L"Test"); }
    BSTR GetTerminalModelName() override { return SysAllocString(L"Test"); }
    std::vector<Run> Runs()
    {
        std::lock_guard<std::mutex> g(lock);
        return runs;
    }
    // Reaches the base document's own receive text path.
    void BaseCommReceive(void* data, DWORD length) { COrvaBaseDoc::CommReceive(data, length); }
    void SetDisconnectingForTest(BOOL on) { m_bDisconnecting = on; }

    std::vector<int> traceStates;     // what OnTraceCap was told
    void OnTraceCap(TRACEACT_TYPE state) override { traceStates.push_back(state); }
    const char* defaultMethod = "";   // the personality's method for a new session
    const char* GetDefaultCommMethod() override { return defaultMethod; }
    // Translation: upper case, with the arguments it was given.
    int xlateDirection = -1, xlatePcFormat = -1;
    int XlateBuffer(BYTE* buffer, int length, int direction, int pcFileFormat, int) override
    {
        xlateDirection = direction;
        xlatePcFormat = pcFileFormat;
        for (int i = 0; i < length; ++i)
            buffer[i] = BYTE(toupper(buffer[i]));
        return length;
    }
};

// The emulator view base as every personality has it; this one also notes
// the commands and the connect requests it receives.
class CTestView : public CAllEmView {
public:
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::vector<UINT> commands;       // WM_COMMAND ids received
    int reconnects = 0, asynchConnects = 0;
};

class CTestFrame : public CFrameWnd, public CSessionFrameLink {
public:
    void AddEvents(IEventManager*) override { ++addEvents; }
    void RemoveEvents() override { ++removeEvents; }
    void HostDataArrived() override { ++flashes; }
    void LoadAccelTable(UINT, LPCSTR, LANGID language) override { accelLanguage = language; }
    UINT GetFrameResourceId() override { return 7001; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int addEvents = 0, removeEvents = 0, closes = 0;
    std::atomic<int> flashes{0};
    LANGID accelLanguage = 0;
    std::vector<UINT> commands;
    BOOL keepOnClose = TRUE;          // WM_CLOSE is counted, not carried out
};

// A session window: frame, view and document joined as the host joins them.
struct TestSession {
    TestSession();
    ~TestSession();
    CTestFrame* frame = nullptr;
    CTestView* view = nullptr;
    CTestEmDoc* doc = nullptr;
    // The view goes away (its window destroyed); the document stays.
    void DropView();
    // Closes the document as the host does (its frames go with it); answers
    // how long the close took.
    DWORD CloseDocument();
};

using orvatest::PumpFor;
using orvatest::PumpUntil;
using orvatest::ReadFile;
using orvatest::RunProgram;
inline std::string TempFile(const std::string& name) { return orvatest::TempPath(name); }
// Writes text to a temporary file of that name; answers its path.
std::string WriteFile(const std::string& name, const std::string& text);
IInventoryManager2* CreateInventory();
// Gives the document the host's inventory.
void UseInventory(TestSession& s);
// The texts of the message boxes the test hook recorded.
std::vector<std::string> MessageBoxTexts();
ILoopbackControl* LoopbackOf(IEventManager* events);

// The session document under the host application: after a host's
// disconnect the host's disconnect choice decides, and nothing happens while
// a host dialog is up.
#include "personality.h"

#include <afx/testhook.h>
#include <host/cvutil32.h>
#include <host/hostapp.h>
#include <gtest/gtest.h>

namespace {

// The host application with the user's disconnect choice set by the test.
class CTestHostApp : public CHostApp {
public:
    CTestHostApp() : CHostApp("Framework host test") {}
    int GetDisconnectChoice() override { return choice; }
    IInventoryManager2* GetInventoryManager() override { return nullptr; }
    int choice = HOST_DISCONNECT_CLOSE;
};

// The host's main window: counts the requests to close it.
class CMainWindow : public CFrameWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The request is counted and swallowed. The base class would destroy the window, which the
        // later cases and TearDown still need.
        if (message == WM_CLOSE) {
            ++closes;
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    int closes = 0;
};

}  // namespace

// A global, so it exists before main runs. The host lookup must find this very object, which the
// first test checks.
CTestHostApp theApp;

class HostSession : public testing::Test {
protected:
    void SetUp() override
    {
        // Allocated with new and not deleted here: an MFC frame window deletes itself once its
        // window has been destroyed.
        main = new CMainWindow;
        main->Create(nullptr, "Host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200));
        theApp.m_pMainWnd = main;
    }
    void TearDown() override
    {
        // Cleared before the window goes. MFC posts a quit message when the application's main
        // window is destroyed, and the pointer would otherwise refer to a deleted object.
        theApp.m_pMainWnd = nullptr;
        main->DestroyWindow();
    }
    CMainWindow* main = nullptr;
};

TEST_F(HostSession, TheDisconnectChoiceDecidesAfterTheHostDisconnects)
{
    ASSERT_EQ(OrvaGetHostApp(), &theApp);
    // Each known choice leads to exactly one action: closing the frame, sending the connect
    // command or closing the main window. The value 7 is none of them and must do nothing.
    struct Case {
        int choice;
        int frameCloses, connectCommands, mainCloses;
    } cases[] = {
        {HOST_DISCONNECT_CLOSE, 1, 0, 0},
        {HOST_DISCONNECT_RECONNECT, 0, 1, 0},
        {HOST_DISCONNECT_EXIT, 0, 0, 1},
        {7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestSession s;
        main->closes = 0;
        theApp.choice = c.choice;
        s.doc->OnNotifyDisconnected(FALSE);   // the user's own: no choice at all
        s.doc->OnNotifyDisconnected(TRUE);
        // The actions arrive as messages. The fixed pause also lets a surplus one show up in the
        // counts.
        PumpFor(100);
        EXPECT_EQ(s.frame->closes, c.frameCloses) << "choice " << c.choice;
        EXPECT_EQ(std::count(s.frame->commands.begin(), s.frame->commands.end(), 3501u), c.connectCommands)
            << "choice " << c.choice;
        EXPECT_EQ(main->closes, c.mainCloses) << "choice " << c.choice;
    }
}

TEST_F(HostSession, ADisconnectWhileAHostDialogIsUpDoesNothing)
{
    TestSession s;
    theApp.choice = HOST_DISCONNECT_EXIT;
    // A visible popup owned by the main window stands in for the dialog. It becomes the owner's
    // last active popup, which the next check makes sure of.
    HWND dialog = CreateWindowExA(0, "STATIC", "host dialog", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                  main->GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_EQ(::GetLastActivePopup(main->GetSafeHwnd()), dialog);
    s.doc->OnNotifyDisconnected(TRUE);
    PumpFor(100);
    // The same choice closes the main window once in the test above, so a count of 0 is due to the
    // dialog alone.
    EXPECT_EQ(main->closes, 0);
    EXPECT_EQ(s.frame->closes, 0);
    DestroyWindow(dialog);
}

TEST_F(HostSession, ClosingTheLastSessionClosesTheHostWhenTheOptionsSaySo)
{
    // The host closes only if both options are set and the session had a loaded method. Each of
    // the other rows takes away one of the three conditions.
    struct Case {
        int disconnectOptions, exitProgram;
        bool methodLoaded;
        int mainCloses;
    } cases[] = {
        {1, 1, true, 1},
        {1, 0, true, 0},
        {0, 1, true, 0},
        {1, 1, false, 0},
    };
    COptionsStore options("Options");
    for (const Case& c : cases) {
        options.WriteInt("Shutdown", "Disconnect Options", c.disconnectOptions);
        options.WriteInt("Shutdown", "Exit Corvalin", c.exitProgram);
        main->closes = 0;
        TestSession s;
        UseInventory(s);
        std::string text = std::string("[Session Settings]\r\nCommunication Method=") +
                           (c.methodLoaded ? "Loopback" : "NoSuchMethod") + "\r\n";
        AfxTestHook::Reset();
        // Only the unknown method brings up this box. In the other cases the expectation stays
        // unused until the next Reset drops it.
        AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);   // the failed open's message
        EXPECT_EQ(s.doc->OnOpenDocument(WriteFile("last.cvw", text).c_str()), c.methodLoaded ? TRUE : FALSE);
        s.CloseDocument();
        PumpFor(50);
        EXPECT_EQ(main->closes, c.mainCloses) << c.disconnectOptions << " " << c.exitProgram << " " << c.methodLoaded;
    }
    // These values live in the options store and outlast the test. The loop uses only EXPECT, so a
    // failed check cannot skip this cleanup.
    options.WriteInt("Shutdown", "Disconnect Options", 0);
    options.WriteInt("Shutdown", "Exit Corvalin", 0);
    AfxTestHook::Reset();
}

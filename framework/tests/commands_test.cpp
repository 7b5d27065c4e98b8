// The document's connection commands as the menu shows them, the question
// before a modified session closes, and the host-name event.
#include "personality.h"

#include <afx/testhook.h>
#include <host/components.h>
#include <host/cvutil32.h>
#include <gtest/gtest.h>

namespace {

// Records what an update handler did to its item.
class RecordingCmdUI : public CCmdUI {
public:
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCTSTR text) override { this->text = text; }
    // The value -1 is neither TRUE, FALSE nor a check state, so a field still at -1 shows that no
    // handler touched it.
    int enabled = -1, checked = -1;
    std::string text;
};

// Runs one update pass for a command id and returns what the handler set. Each call builds a new
// recorder, so no state carries over between checks.
RecordingCmdUI Update(CCmdTarget* target, UINT id)
{
    RecordingCmdUI ui(id);
    // FALSE turns off MFC's automatic disabling of items without a handler. An expected enabled
    // value of FALSE therefore proves that a handler ran and disabled the item.
    ui.DoUpdate(target, FALSE);
    return ui;
}

// With connect false it returns as soon as the document is open and leaves it unconnected. With
// connect true it also waits up to 5000 ms, because the connection completes after the open has
// returned.
bool OpenLoopback(TestSession& s, const char* name, bool connect)
{
    std::string path = WriteFile(name, "[Session Settings]\r\nCommunication Method=Loopback\r\n");
    UseInventory(s);
    s.doc->SetStartupMode(connect ? STARTUP_CONNECT : STARTUP_NONE, FALSE);
    return s.doc->OnOpenDocument(path.c_str()) &&
           (!connect || PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 5000));
}

// Holds the close option for one scope. The destructor also runs when an ASSERT leaves the test
// early, and it writes 0, not the value found before.
struct CloseOptions {
    explicit CloseOptions(int value) { COptionsStore("Options").WriteInt("Shutdown", "Close Options", value); }
    ~CloseOptions() { COptionsStore("Options").WriteInt("Shutdown", "Close Options", 0); }
};

}  // namespace

TEST(Commands, ConnectionItemsFollowTheConnectionState)
{
    TestSession s;
    ASSERT_TRUE(OpenLoopback(s, "commands.cvw", false));
    auto connect = Update(s.doc, 3501);
    EXPECT_EQ(connect.text, "&Connect...");
    EXPECT_EQ(connect.enabled, TRUE);
    for (UINT id : {3771u, 3503u, 3504u, 3505u})
        EXPECT_EQ(Update(s.doc, id).enabled, FALSE) << id;
    EXPECT_EQ(Update(s.doc, 3506).enabled, FALSE);   // local echo is never offered
    EXPECT_EQ(Update(s.doc, 3506).checked, 0);

    // TRUE applies the mode at once: the document is already open, and nothing else here starts
    // the connection.
    s.doc->SetStartupMode(STARTUP_CONNECT, TRUE);
    ASSERT_TRUE(PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 5000));
    connect = Update(s.doc, 3501);
    EXPECT_EQ(connect.text, "&Disconnect");
    EXPECT_EQ(connect.enabled, TRUE);
    for (UINT id : {3771u, 3503u, 3504u, 3505u})
        EXPECT_EQ(Update(s.doc, id).enabled, TRUE) << id;
    EXPECT_EQ(Update(s.doc, 3505).checked, 1);   // online
    // CN_COMMAND runs the command itself, where Update only asks for the item's state. The check
    // mark going from 1 to 0 shows that the command toggles.
    s.doc->OnCmdMsg(3505, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Update(s.doc, 3505).checked, 0);
    s.doc->OnCmdMsg(3501, CN_COMMAND, nullptr, nullptr);   // connected: the command disconnects
    EXPECT_TRUE(PumpUntil([&] { return !s.doc->IsConnected(); }, 5000));
}

TEST(Commands, AModifiedSessionAsksBeforeClosingUnlessTheOptionsSayOtherwise)
{
    TestSession s;
    ASSERT_TRUE(OpenLoopback(s, "modified.cvw", false));
    s.doc->SetTitle("Session 1");
    // Option 2 closes a modified session without a question. Option 0 asks: No allows the close
    // and drops the changes, Cancel keeps the session open.
    struct Case {
        int closeOptions;
        int answer;      // 0: no question expected
        BOOL canClose;
    } cases[] = {{2, 0, TRUE}, {0, IDNO, TRUE}, {0, IDCANCEL, FALSE}};
    for (const Case& c : cases) {
        CloseOptions options(c.closeOptions);
        s.doc->SetModifiedFlag(TRUE);
        AfxTestHook::Reset();
        // The answer has to be queued before SaveModified, which shows the box and returns only
        // with its result.
        if (c.answer)
            AfxTestHook::Expect(AfxTestKind::MessageBox).Result(c.answer);
        EXPECT_EQ(s.doc->SaveModified(), c.canClose) << c.closeOptions << " " << c.answer;
        auto records = AfxTestHook::Records();
        ASSERT_EQ(records.size(), c.answer ? 1u : 0u);
        if (c.answer)
            EXPECT_EQ(records[0].text, "The settings in Session 1 have changed.\r\n\r\nDo you want to save the changes?");
        EXPECT_TRUE(s.doc->IsModified());   // nothing was saved
    }
    // The last CloseOptions has written 0 back, the value that led to a question above. Only the
    // cleared flag can explain that no box appears now.
    s.doc->SetModifiedFlag(FALSE);
    AfxTestHook::Reset();
    EXPECT_TRUE(s.doc->SaveModified());
    EXPECT_TRUE(AfxTestHook::Records().empty());
}

TEST(Commands, HostNameEventCopiesTheNameOrAnswersOneWithoutConnection)
{
    TestSession s;
    ASSERT_TRUE(OpenLoopback(s, "hostname.cvw", false));
    char name[261];
    // The filler makes the event's work visible: the string comparison passes only if the name was
    // copied together with its terminator.
    memset(name, '#', sizeof name);
    EXPECT_EQ(FireNamedEvent(s.doc->GetEventManager(), "MiscGetHostNameEvent", EVENTWORD(name), -1), 0);
    EXPECT_STREQ(name, "loopback");

    memset(name, '#', sizeof name);
    s.CloseDocument();   // no connection any more
    // Called directly and not through the event. The answer is 1, and the '#' still in place shows
    // that the buffer was not written.
    EXPECT_EQ(s.doc->GetHostName(name), 1);
    EXPECT_EQ(name[0], '#');
}

TEST(Commands, TraceStartsAndStopsThroughTheTraceComponent)
{
    {
        // The inner braces end this object before the second half, which needs the component to be
        // creatable again.
        orvatest::ClassFailsHere absent(CLSID_TraceUtility);   // no trace component: the item is disabled
        ASSERT_TRUE(absent.Registered());
        TestSession s;
        auto item = Update(s.doc, 3778);
        EXPECT_EQ(item.enabled, FALSE);
        EXPECT_EQ(item.text, "&Start Trace...");
        // OnCmdMsg reaches the handler even though the menu item is disabled, so the handler
        // itself has to cope with the absent component.
        s.doc->OnCmdMsg(3778, CN_COMMAND, nullptr, nullptr);
        EXPECT_TRUE(s.doc->traceStates.empty());
    }
    // The skip leaves the test here, after the checks of the first half have already counted.
    if (GetFileAttributesA("orvacomp.dll") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "the host's optional components are not built";
    ASSERT_EQ(RunProgram("regsvr32 /s orvacomp.dll"), 0);
    TestSession s;
    ASSERT_TRUE(OpenLoopback(s, "trace.cvw", true));
    EXPECT_EQ(Update(s.doc, 3778).enabled, TRUE);
    s.doc->OnCmdMsg(3778, CN_COMMAND, nullptr, nullptr);
    // Nothing is pumped between command and check, so the state change must be reported before
    // OnCmdMsg returns.
    EXPECT_EQ(s.doc->traceStates, std::vector<int>{TRACEACT_STARTED});
    auto item = Update(s.doc, 3778);
    EXPECT_EQ(item.text, "&Stop Trace");
    EXPECT_EQ(item.enabled, TRUE);
    s.doc->OnCmdMsg(3778, CN_COMMAND, nullptr, nullptr);
    // The list accumulates: the same command id first adds the start and then, with a trace
    // running, the stop.
    EXPECT_EQ(s.doc->traceStates, (std::vector<int>{TRACEACT_STARTED, TRACEACT_STOPPED}));
    EXPECT_EQ(Update(s.doc, 3778).text, "&Start Trace...");
}

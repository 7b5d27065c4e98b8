// Connection notifications, the close of a connected session, menu
// functions by name and the language switch.
#include "personality.h"

#include <afx/testhook.h>
#include <gtest/gtest.h>

namespace {

// The text in more is appended as it stands: without a section header of its own it would fall
// into [Session Settings].
bool OpenConnected(TestSession& s, const char* name, const std::string& more = "")
{
    std::string path = WriteFile(name, "[Session Settings]\r\nCommunication Method=Loopback\r\n" + more);
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    return s.doc->OnOpenDocument(path.c_str()) &&
           PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 5000);
}

// The hook also records other kinds of windows, so the boxes are picked out. The result holds
// copies and does not follow later records.
std::vector<AfxTestRecord> Boxes()
{
    std::vector<AfxTestRecord> boxes;
    for (auto& r : AfxTestHook::Records())
        if (r.kind == AfxTestKind::MessageBox)
            boxes.push_back(r);
    return boxes;
}

// The last part is the language id 0x407 written as four hexadecimal digits.
const char* const kLangKey = "Software\\Orvanel\\Modules\\Personality\\TEST\\Languages\\0407";

}  // namespace

TEST(Notify, CommunicationErrorsShowTheirTextUnderTheStateTitle)
{
    TestSession s;
    // Only the codes 1 to 11 bring up a box; 0 and 12 to 15 stay silent. The state runs along as
    // error % 4, so code 5 comes with state 1, and the title has to be the same for each of them.
    for (int error = 0; error < 16; ++error) {
        AfxTestHook::Reset();
        AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
        s.doc->OnNotifyCommError(STATE_COMM(error % 4), ERROR_COMM(error));
        auto boxes = Boxes();
        bool shown = error >= 1 && error <= 11;
        ASSERT_EQ(boxes.size(), shown ? 1u : 0u) << "error " << error;
        if (shown)
            EXPECT_EQ(boxes[0].text, std::string("Connect Error\n") + CommErrorText(error));
    }
    AfxTestHook::Reset();
}

TEST(Notify, NotificationsMoveTheConnectionFlags)
{
    TestSession s;
    // The notifications are called by hand, with no real connection. The flags are checked without
    // pumping, so each must change within the call itself.
    s.doc->OnNotifyBeginConnect("host");
    EXPECT_TRUE(s.doc->IsConnectPending());
    s.doc->OnNotifyConnected();
    EXPECT_FALSE(s.doc->IsConnectPending());
    EXPECT_TRUE(s.doc->IsOnline());
    s.doc->OnNotifyBeginDisconnect(TRUE);
    EXPECT_TRUE(s.doc->IsDisconnecting());
    s.doc->OnNotifyDisconnected(FALSE);
    EXPECT_FALSE(s.doc->IsDisconnecting());
    EXPECT_FALSE(s.doc->IsConnectPending());
}

TEST(Notify, OnlyAHostDisconnectLeadsToTheDisconnectChoice)
{
    TestSession s;
    s.doc->OnNotifyDisconnected(FALSE);   // the user's own disconnect
    // Time for a close request to arrive, should the user's own disconnect wrongly cause one.
    PumpFor(50);
    EXPECT_EQ(s.frame->closes, 0);
    s.doc->OnNotifyDisconnected(TRUE);    // no auto-reconnect: the choice, here "close"
    ASSERT_TRUE(PumpUntil([&] { return s.frame->closes == 1; }, 2000));
}

TEST(Notify, ClosingDuringADisconnectClosesWhenItCompletes)
{
    TestSession s;
    // Puts the document into the disconnecting state. The close is then refused but remembered,
    // and the notification of the finished disconnect carries it out and clears the mark.
    s.doc->OnNotifyBeginDisconnect(TRUE);
    EXPECT_FALSE(s.doc->CanCloseFrame(s.frame));
    EXPECT_TRUE(s.doc->IsCloseAfterDisconnect());
    EXPECT_FALSE(s.doc->CanCloseFrame(s.frame));   // already under way
    s.doc->OnNotifyDisconnected(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return s.frame->closes == 1; }, 2000));
    EXPECT_FALSE(s.doc->IsCloseAfterDisconnect());
}

TEST(Notify, ClosingAConnectedSessionAsksAndDisconnectsFirst)
{
    TestSession s;
    ASSERT_TRUE(OpenConnected(s, "connected.cvw"));
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDNO);
    EXPECT_FALSE(s.doc->CanCloseFrame(s.frame));
    // A disconnect started in spite of the No would have time to show here.
    PumpFor(100);
    EXPECT_TRUE(s.doc->IsConnected());   // No keeps the session
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("is still connected."), std::string::npos);

    // Drops the first box and its answer, so that the second attempt starts with an empty record
    // and its own reply.
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDYES);
    EXPECT_FALSE(s.doc->CanCloseFrame(s.frame));   // the window closes on the notification
    ASSERT_TRUE(PumpUntil([&] { return s.frame->closes == 1; }, 5000));
    EXPECT_FALSE(s.doc->IsConnected());
    AfxTestHook::Reset();
}

TEST(Notify, ConnectFollowsTheStartupMode)
{
    TestSession s;
    std::string path = WriteFile("mode.cvw", "[Session Settings]\r\nCommunication Method=Loopback\r\n");
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT_ON_FOCUS, FALSE);
    ASSERT_TRUE(s.doc->OnOpenDocument(path.c_str()));
    // In this mode Connect reports success without connecting, so the result alone does not tell
    // whether a connection is coming.
    EXPECT_TRUE(s.doc->Connect(0));
    PumpFor(200);
    EXPECT_FALSE(s.doc->IsConnected());
    // Changing the mode with TRUE is enough to connect the open document; Connect is not called
    // again.
    s.doc->SetStartupMode(STARTUP_CONNECT, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 5000));
    // Disconnect may finish at once or later: a zero result is accepted if the connection is gone
    // within 5000 ms.
    EXPECT_TRUE(s.doc->Disconnect() || PumpUntil([&] { return !s.doc->IsConnected(); }, 5000));
}

TEST(Notify, HostDisconnectWithoutReconnectRunsTheChoiceOnce)
{
    TestSession s;
    ASSERT_TRUE(OpenConnected(s, "drop.cvw"));
    // The reference obtained here is the test's own and is released at the end.
    ILoopbackControl* loop = LoopbackOf(s.doc->GetEventManager());
    ASSERT_NE(loop, nullptr);
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    loop->HostDisconnect();
    ASSERT_TRUE(PumpUntil([&] { return s.frame->closes == 1; }, 5000));
    EXPECT_FALSE(s.doc->IsConnected());
    // The wait above ends at the first close. The further 100 ms let a second one arrive, which
    // the next check would then catch.
    PumpFor(100);
    EXPECT_EQ(s.frame->closes, 1);
    loop->Release();
    AfxTestHook::Reset();
}

TEST(MenuFunction, SendsOrPostsByTheTableAndComparesWithCase)
{
    TestSession s;
    // "EditCopy" is sent, so the view has its command 57634 before the call returns and the result
    // can be passed back. "FileClose" is posted: the call only reports that it was queued, and
    // 57602 appears after pumping.
    EXPECT_EQ(s.doc->DoMenuFunction("EditCopy"), 77);          // sent: the command's result
    EXPECT_EQ(s.view->commands, std::vector<UINT>{57634});
    EXPECT_TRUE(s.doc->DoMenuFunction("FileClose"));           // posted: not there yet
    EXPECT_EQ(s.view->commands.size(), 1u);
    PumpFor(50);
    EXPECT_EQ(s.view->commands, (std::vector<UINT>{57634, 57602}));
    EXPECT_FALSE(s.doc->DoMenuFunction("editcopy"));
    EXPECT_FALSE(s.doc->DoMenuFunction("NoSuchFunction"));
    // A refused name could still have posted something, so the queue is emptied before the count
    // is checked.
    PumpFor(50);
    EXPECT_EQ(s.view->commands.size(), 2u);
}

TEST(Language, ASwitchWithoutItsLanguageModuleChangesOnlyTheSessionLanguage)
{
    // Removes a key left by an interrupted run, which would make the language module look
    // installed.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kLangKey);
    TestSession s;
    s.doc->SetTitle("Session 3");
    s.frame->accelLanguage = 0;
    // The switch answers 0 here as well. What tells the two situations apart is the frame's
    // accelerator language and the title, which stay as they were.
    EXPECT_EQ(s.doc->LangChangeCommand(0x407), 0);
    EXPECT_EQ(s.doc->GetSessionLangID(), 0x407);
    EXPECT_TRUE(s.doc->IsModified());
    EXPECT_EQ(s.frame->accelLanguage, 0);
    EXPECT_EQ(std::string(s.doc->GetTitle()), "Session 3");
}

TEST(Language, ASwitchWithItsLanguageModuleReloadsAndKeepsTheSessionNumber)
{
    HKEY key;
    // Writing under HKEY_LOCAL_MACHINE needs the rights for it; without them the test ends here.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLangKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The test program registers itself as the language module, so the path is sure to exist. The
    // size counts the terminating null, as REG_SZ data requires.
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<BYTE*>(self), DWORD(strlen(self) + 1));
    RegCloseKey(key);
    // Only a number at the end of the title counts as the session number: "5250 Display 12" keeps
    // 12, not 5250, and "Session 340 7" keeps 7. A number in front alone, as in "3270 Terminal",
    // leaves the title without one.
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"Sitzung 3", "Session 3"},
        {"5250 Display 12", "Session 12"},
        {"3270 Terminal", "Session"},
        {"Session 340 7", "Session 7"},
    };
    for (const Case& c : cases) {
        TestSession s;
        s.doc->SetTitle(c.before);
        EXPECT_EQ(s.doc->LangChangeCommand(0x407), 0);
        EXPECT_EQ(s.frame->accelLanguage, 0x407);
        EXPECT_EQ(std::string(s.doc->GetTitle()), c.after) << c.before;
    }
    // The key would outlast the test, and other language tests would find a module.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kLangKey);
}

TEST(Notify, ClosingWhileDisconnectingEndsPromptly)
{
    TestSession s;
    ASSERT_TRUE(OpenConnected(s, "disconnecting.cvw"));
    // Goes past the document straight to the connection, and nothing is pumped before the close,
    // which must not wait for notifications that cannot arrive.
    s.doc->GetConnection()->Disconnect();   // the method's notifications are not dispatched
    EXPECT_LT(s.CloseDocument(), 3000u);
    EXPECT_EQ(s.doc->GetConnection(), nullptr);
    PumpFor(100);   // late connection messages find a closed document
}

// A method that reconnects on its own: the host's disconnect is followed,
// 750 ms later, by a connect through the view, with no disconnect choice;
// a disconnect of the user's own is not.
TEST(Notify, HostDisconnectWithAutoReconnectConnectsAgainAfter750Ms)
{
    TestSession s;
    // The macro is a string literal that the compiler joins with its neighbours into the section
    // header.
    ASSERT_TRUE(OpenConnected(s, "reconnect.cvw", "[" COMM_SECTION_LOOPBACK "]\r\nAuto Reconnect=1\r\n"));
    ASSERT_TRUE(s.doc->GetConnection()->IsAutoReconnect());
    ILoopbackControl* loop = LoopbackOf(s.doc->GetEventManager());
    ASSERT_NE(loop, nullptr);
    AfxTestHook::Reset();
    // The second round shows that a reconnect works again after the first one and is not used up.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The drop, the 750 ms and the reconnect may all pass within one
        // round of dispatching: the view's reconnect requests are counted.
        DWORD start = GetTickCount();
        loop->HostDisconnect();
        ASSERT_TRUE(PumpUntil([&] { return s.view->reconnects == round + 1; }, 5000));
        // GetTickCount moves in steps of several milliseconds, so a true 750 ms can read as
        // slightly less. The unsigned difference stays right when the counter wraps.
        EXPECT_GE(GetTickCount() - start, 740u);   // tick granularity
        ASSERT_TRUE(PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 5000));
        EXPECT_EQ(s.frame->closes, 0);
    }
    const char data[] = "after the reconnect";
    // The terminating null of the array is not fed.
    loop->Feed(reinterpret_cast<const BYTE*>(data), sizeof data - 1);
    // The text may reach the emulator in several runs, so they are joined before the search.
    EXPECT_TRUE(PumpUntil([&] {
        std::string all;
        for (auto& r : s.doc->Runs())
            all += r.bytes;
        return all.find(data) != std::string::npos;
    }, 5000));

    EXPECT_TRUE(s.doc->Disconnect() || PumpUntil([&] { return !s.doc->IsConnected(); }, 5000));
    // Longer than the 750 ms delay, so a reconnect wrongly set off by the user's disconnect would
    // have happened by now.
    PumpFor(1000);
    EXPECT_FALSE(s.doc->IsConnected());   // the user's disconnect stays
    EXPECT_EQ(s.view->reconnects, 2);
    EXPECT_EQ(s.frame->closes, 0);
    EXPECT_TRUE(Boxes().empty());
    loop->Release();
    AfxTestHook::Reset();
}

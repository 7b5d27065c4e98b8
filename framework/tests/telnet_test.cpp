// A session over the telnet method against a peer on loopback: the open
// connects through the posted WM_ASYNCH_CONNECT, host data reach the
// emulator, keys reach the host, the host's disconnect and the method's
// errors reach the user; closing while connecting ends promptly.
#include <testsupport/peer.h>

#include "personality.h"

#include <afx/testhook.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A telnet host on 127.0.0.1 that greets the session.
class Peer : public orvatest::TelnetPeer {
public:
    Peer() : TelnetPeer("\r\nWelcome to the peer\r\n") {}
};

std::string Screen(CTestEmDoc* doc)
{
    std::string all;
    for (auto& r : doc->Runs())
        all += r.bytes;
    return all;
}

}  // namespace

TEST(TelnetSession, ConnectsThroughThePostedMessageAndCarriesDataBothWays)
{
    Peer peer;
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::Dialog)
        .Caption("Telnet Connection")
        .SetText(101, "127.0.0.1")
        .SetText(102, std::to_string(peer.Port()))
        .Press(IDOK);
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);   // the host's hang-up, if reported
    std::string path = WriteFile("telnet.cvw", "[Session Settings]\r\nCommunication Method=telnet\r\n");
    TestSession s;
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    ASSERT_TRUE(s.doc->OnOpenDocument(path.c_str()));
    EXPECT_TRUE(s.doc->IsAsynchConnectPending());   // no address yet: the view connects later
    EXPECT_FALSE(s.doc->IsConnected());

    ASSERT_TRUE(PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 10000));
    EXPECT_EQ(s.view->asynchConnects, 1);
    EXPECT_FALSE(s.doc->IsAsynchConnectPending());
    ASSERT_TRUE(PumpUntil([&] { return Screen(s.doc).find("Welcome to the peer") != std::string::npos; }, 10000));

    CKey key('x', 0, WM_CHAR);
    s.doc->KeyboardReceive(&key);
    ASSERT_TRUE(PumpUntil([&] { return peer.Received().find('x') != std::string::npos; }, 5000));

    peer.HangUp();   // the host ends the session: no reconnect, the disconnect choice closes it
    ASSERT_TRUE(PumpUntil([&] { return s.frame->closes == 1; }, 10000));
    EXPECT_FALSE(s.doc->IsConnected());
    for (const std::string& t : MessageBoxTexts())
        EXPECT_EQ(t, "Connect Error\nDisconnected by host.");
    AfxTestHook::Reset();
}

TEST(TelnetSession, ARefusedConnectionShowsItsErrorText)
{
    USHORT port = orvatest::UnusedPort();
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    std::string path = WriteFile("refused.cvw", "[Session Settings]\r\nCommunication Method=Telnet\r\n[Telnet]\r\n"
                                                "Host=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n");
    TestSession s;
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    ASSERT_TRUE(s.doc->OnOpenDocument(path.c_str()));
    EXPECT_FALSE(s.doc->IsAsynchConnectPending());   // the address is known: connected at once
    ASSERT_TRUE(PumpUntil([&] { return !MessageBoxTexts().empty(); }, 10000));
    EXPECT_EQ(MessageBoxTexts()[0], "Connect Error\nConnection refused.");
    PumpFor(200);
    AfxTestHook::Reset();
}

TEST(TelnetSession, ClosingWhileConnectingEndsPromptly)
{
    Peer peer;
    auto s = std::make_unique<TestSession>();
    std::string path = WriteFile("closing.cvw", "[Session Settings]\r\nCommunication Method=Telnet\r\n[Telnet]\r\n"
                                                "Host=127.0.0.1\r\nPort=" + std::to_string(peer.Port()) + "\r\n");
    UseInventory(*s);
    s->doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    ASSERT_TRUE(s->doc->OnOpenDocument(path.c_str()));
    EXPECT_LT(s->CloseDocument(), 3000u);   // the connect has only begun
    EXPECT_EQ(s->doc->GetConnection(), nullptr);
    PumpFor(100);
}

TEST(TelnetSession, CancellingTheConnectionDialogClosesTheSession)
{
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Telnet Connection").Press(IDCANCEL);
    std::string path = WriteFile("cancel.cvw", "[Session Settings]\r\nCommunication Method=Telnet\r\n");
    TestSession s;
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    ASSERT_TRUE(s.doc->OnOpenDocument(path.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return s.frame->closes == 1; }, 10000));
    EXPECT_EQ(s.view->asynchConnects, 1);
    EXPECT_FALSE(s.doc->IsConnected());
    AfxTestHook::Reset();
}

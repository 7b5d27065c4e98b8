// A session over the telnet method against a peer on loopback: the open
// connects through the posted WM_ASYNCH_CONNECT, host data reach the
// emulator, keys reach the host, the host's disconnect and the method's
// errors reach the user; closing while connecting ends promptly.
#include <winsock2.h>

#include "personality.h"

#include <afx/testhook.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A host on 127.0.0.1: greets, collects what it receives, hangs up on request.
class Peer {
public:
    Peer()
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(listener_, 1);
        thread_ = std::thread([this] { Run(); });
    }
    ~Peer()
    {
        hangUp = true;
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }
    std::string Received()
    {
        std::lock_guard<std::mutex> g(lock_);
        return received_;
    }
    USHORT port = 0;
    std::atomic<bool> hangUp{false};

private:
    void Run()
    {
        SOCKET c = accept(listener_, nullptr, nullptr);
        if (c == INVALID_SOCKET)
            return;
        const char greeting[] = "\r\nWelcome to the peer\r\n";
        send(c, greeting, int(sizeof greeting - 1), 0);
        u_long nonBlocking = 1;
        ioctlsocket(c, FIONBIO, &nonBlocking);
        DWORD start = GetTickCount();
        while (!hangUp && GetTickCount() - start < 20000) {
            char buf[256];
            int n = recv(c, buf, sizeof buf, 0);
            if (n > 0) {
                std::lock_guard<std::mutex> g(lock_);
                received_.append(buf, size_t(n));
            } else if (n == 0) {
                break;
            } else {
                Sleep(5);
            }
        }
        closesocket(c);
    }
    SOCKET listener_;
    std::thread thread_;
    std::mutex lock_;
    std::string received_;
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
        .SetText(102, std::to_string(peer.port))
        .Press(IDOK);
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);   // the host's hang-up, if reported
    std::string path = WriteFile("telnet.cvw", "[Session Settings]\r\nCommunication Method=telnet\r\n");
    TestSession s;
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    ASSERT_TRUE(s.doc->OnOpenDocument(path.c_str()));
    EXPECT_TRUE(s.doc->IsAsynchConnectPending());   // no address yet: the view connects later
    EXPECT_FALSE(s.doc->IsConnected());

    ASSERT_TRUE(PumpUntil(10000, [&] { return s.doc->IsConnected() != FALSE; }));
    EXPECT_EQ(s.view->asynchConnects, 1);
    EXPECT_FALSE(s.doc->IsAsynchConnectPending());
    ASSERT_TRUE(PumpUntil(10000, [&] { return Screen(s.doc).find("Welcome to the peer") != std::string::npos; }));

    CKey key('x', 0, WM_CHAR);
    s.doc->KeyboardReceive(&key);
    ASSERT_TRUE(PumpUntil(5000, [&] { return peer.Received().find('x') != std::string::npos; }));

    peer.hangUp = true;   // the host ends the session: no reconnect, the disconnect choice closes it
    ASSERT_TRUE(PumpUntil(10000, [&] { return s.frame->closes == 1; }));
    EXPECT_FALSE(s.doc->IsConnected());
    for (const std::string& t : MessageBoxTexts())
        EXPECT_EQ(t, "Connect Error\nDisconnected by host.");
    AfxTestHook::Reset();
}

TEST(TelnetSession, ARefusedConnectionShowsItsErrorText)
{
    USHORT port;
    {
        Peer unused;   // a port that was free a moment ago
        port = unused.port;
        unused.hangUp = true;
    }
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    std::string path = WriteFile("refused.cvw", "[Session Settings]\r\nCommunication Method=Telnet\r\n[Telnet]\r\n"
                                                "Host=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n");
    TestSession s;
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    ASSERT_TRUE(s.doc->OnOpenDocument(path.c_str()));
    EXPECT_FALSE(s.doc->IsAsynchConnectPending());   // the address is known: connected at once
    ASSERT_TRUE(PumpUntil(10000, [&] { return !MessageBoxTexts().empty(); }));
    EXPECT_EQ(MessageBoxTexts()[0], "Connect Error\nConnection refused.");
    PumpFor(200);
    AfxTestHook::Reset();
}

TEST(TelnetSession, ClosingWhileConnectingEndsPromptly)
{
    Peer peer;
    auto s = std::make_unique<TestSession>();
    std::string path = WriteFile("closing.cvw", "[Session Settings]\r\nCommunication Method=Telnet\r\n[Telnet]\r\n"
                                                "Host=127.0.0.1\r\nPort=" + std::to_string(peer.port) + "\r\n");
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
    ASSERT_TRUE(PumpUntil(10000, [&] { return s.frame->closes == 1; }));
    EXPECT_EQ(s.view->asynchConnects, 1);
    EXPECT_FALSE(s.doc->IsConnected());
    AfxTestHook::Reset();
}

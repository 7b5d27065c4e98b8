// Communication methods joined to a session side built the way a session
// builds it: two queues, the session's writer and reader, a view window that
// receives the connection messages.
#include "svc_fixture.h"

#include <afxwin.h>

#include <atomic>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

struct Posted {
    UINT msg;
    WPARAM w;
    LPARAM l;
};
std::vector<Posted> g_posted;

LRESULT CALLBACK RecordProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m >= 0xC000)
        g_posted.push_back({m, w, l});
    return DefWindowProcA(h, m, w, l);
}

class TestView : public CView {
public:
    void OnDraw(CDC*) override {}
};

// The session's callback: the last state and error it heard of.
struct Recorder : CCommCallback {
    std::atomic<int> state{-1}, error{0};
    int CommMethodCallback(CALLBACK_IDS id, UINT a, UINT b) override
    {
        if (id == COMM_CALLBACK_STATE)
            state = int(a);
        else if (id == COMM_CALLBACK_ERROR)
            error = int(b);
        return 0;
    }
};

UINT Msg(const char* name) { return RegisterWindowMessageA(name); }

class Session {
public:
    explicit Session(const CLSID& method, COMM_TERMTYPE type = COMM_TERM_WY60)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SvcTestView";
        RegisterClassA(&wc);
        hwnd = CreateWindowA("SvcTestView", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        view.m_hWnd = hwnd;
        g_posted.clear();

        em = Create<IEventManager>(CLSID_EventManager, IID_IEventManager);
        m = Create<ICommMethod>(method, IID_ICommMethod);
        rq = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
        sq = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
        sendWriter = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
        recvReader = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
        EXPECT_EQ(m->Initialize(em, 0x409, &view, type, &callback), 0);
        rq->Init(128);
        sq->Init(128);
        IBlockWriter* source = nullptr;
        IBlockReader* sink = nullptr;
        EXPECT_EQ(m->GetEndpoints(&source, &sink), 0);
        EXPECT_EQ(rq->Connect(source, recvReader), S_OK);
        EXPECT_EQ(sq->Connect(sendWriter, sink), S_OK);
        source->Release();
        sink->Release();
    }
    ~Session()
    {
        rq->Disconnect();
        sq->Disconnect();
        for (IUnknown* p : {static_cast<IUnknown*>(m), static_cast<IUnknown*>(rq), static_cast<IUnknown*>(sq),
                            static_cast<IUnknown*>(sendWriter), static_cast<IUnknown*>(recvReader),
                            static_cast<IUnknown*>(em)})
            p->Release();
        view.m_hWnd = nullptr;
        DestroyWindow(hwnd);
    }

    // Pumps messages until pred holds or ms pass.
    bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 10000)
    {
        DWORD start = GetTickCount();
        while (!pred()) {
            if (GetTickCount() - start > ms)
                return false;
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            TakeReceived();
            Sleep(5);
        }
        return true;
    }
    bool WaitPosted(const char* name, LPARAM* l = nullptr, WPARAM* w = nullptr, DWORD ms = 10000)
    {
        UINT id = Msg(name);
        const Posted* found = nullptr;
        bool ok = PumpUntil([&] {
            for (auto& p : g_posted)
                if (p.msg == id) {
                    found = &p;
                    return true;
                }
            return false;
        }, ms);
        if (ok && l)
            *l = found->l;
        if (ok && w)
            *w = found->w;
        return ok;
    }
    void TakeReceived()
    {
        CommDataBlock* b;
        while (recvReader->GetBlock(&b) == S_OK) {
            blockSizes.push_back(b->length);
            received += BlockText(b);
            FreeTestBlock(b);
        }
    }
    void Send(const std::string& text) { EXPECT_EQ(sendWriter->PutBlock(TextBlock(text)), S_OK); }
    EVENTWORD Fire(const char* name, EVENTWORD param)
    {
        DWORD cookie;
        em->RegisterEvent(&cookie, name);
        EVENTBLOCK b{0, param};
        em->FireEvent(cookie, 0, &b);
        return b.result;
    }

    HWND hwnd;
    TestView view;
    Recorder callback;
    IEventManager* em;
    ICommMethod* m;
    IBlockQueue *rq, *sq;
    IBlockWriter* sendWriter;
    IBlockReader* recvReader;
    std::string received;
    std::vector<DWORD> blockSizes;
};

TEST(Loopback, FedDataArrivesInBlocksAndSentDataIsKept)
{
    Session s(CLSID_LoopbackCommMethod);
    ILoopbackControl* lb = nullptr;
    ASSERT_EQ(s.Fire(LOOPBACK_EVENT_GETCONTROL, reinterpret_cast<EVENTWORD>(&lb)), 0);
    ASSERT_NE(lb, nullptr);
    EXPECT_TRUE(s.m->IsConnectOnOpen());
    ASSERT_EQ(s.m->Connect(), 0);
    LPARAM host = 0;
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_BEGINCONNECT, &host));
    EXPECT_STREQ(reinterpret_cast<const char*>(host), "loopback");
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_CONNECTED));
    EXPECT_TRUE(s.m->IsConnected());
    EXPECT_EQ(s.callback.state, STATE_COMM_CONNECTED);

    std::string data;
    for (int i = 0; i < 2500; ++i)
        data += char('a' + i % 26);
    lb->Feed(reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= data.size(); }));
    EXPECT_EQ(s.received, data);
    EXPECT_EQ(s.blockSizes, (std::vector<DWORD>{1024, 1024, 452}));
    EXPECT_EQ(lb->WaitDelivered(1000), S_OK);

    s.Send("typed");
    s.Send("\r");
    ASSERT_EQ(lb->WaitSent(6, 5000), S_OK);
    char sent[16] = {};
    DWORD total = 0;
    lb->GetSent(reinterpret_cast<BYTE*>(sent), sizeof sent - 1, &total);
    EXPECT_EQ(total, 6u);
    EXPECT_STREQ(sent, "typed\r");

    ASSERT_EQ(lb->HostDisconnect(), S_OK);
    LPARAM why = 0;
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_BEGINDISCONNECT, &why));
    EXPECT_EQ(why, ERROR_COMM_HOSTDISCONNECT);
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED, &why));
    EXPECT_EQ(why, ERROR_COMM_HOSTDISCONNECT);
    EXPECT_EQ(s.m->GetCommState(), STATE_COMM_NOTCONNECTED);

    // Connecting again on the news of the drop, as a session's reconnect does.
    g_posted.clear();
    ASSERT_EQ(s.m->Connect(), 0);
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_CONNECTED));
    lb->Feed(reinterpret_cast<const BYTE*>("again"), 5);
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() == data.size() + 5; }));
    lb->Release();
}

// The session holds: the method keeps what it was fed until the hold ends.
TEST(Loopback, HoldKeepsDataBack)
{
    Session s(CLSID_LoopbackCommMethod);
    ILoopbackControl* lb = nullptr;
    s.m->QueryInterface(IID_ILoopbackControl, reinterpret_cast<void**>(&lb));
    ASSERT_NE(lb, nullptr);
    s.m->Connect();
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_CONNECTED));
    s.m->SetHold(TRUE);
    lb->Feed(reinterpret_cast<const BYTE*>("held"), 4);
    s.PumpUntil([] { return false; }, 200);
    EXPECT_EQ(s.received, "");
    s.m->SetHold(FALSE);
    ASSERT_TRUE(s.PumpUntil([&] { return s.received == "held"; }));
    s.m->Disconnect();
    LPARAM why = -1;
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED, &why));
    EXPECT_EQ(why, 0);   // the user's disconnect, not the host's
    lb->Release();
}

TEST(CommMethods, LineAndPaceRecordsRoundTrip)
{
    Session s(CLSID_TelnetCommMethod);
    XferLineConfig line{1, 8, 0, 0, 0, 0, 0};
    s.Fire(COMM_EVENT_GETXFER, reinterpret_cast<EVENTWORD>(&line));
    line.setting4 = 1;
    line.lineRate = 9600;
    EXPECT_EQ(s.Fire(COMM_EVENT_SETXFER, reinterpret_cast<EVENTWORD>(&line)), 0);
    XferLineConfig back{};
    s.Fire(COMM_EVENT_GETXFER, reinterpret_cast<EVENTWORD>(&back));
    EXPECT_EQ(back.setting4, 1);
    EXPECT_EQ(back.lineRate, 9600);
    CommPaceConfig pace{{1, 2, 3, 4, 5, 6, 7, 8, 9}}, got{};
    s.Fire(COMM_EVENT_SETPACE, reinterpret_cast<EVENTWORD>(&pace));
    s.Fire(COMM_EVENT_GETPACE, reinterpret_cast<EVENTWORD>(&got));
    EXPECT_EQ(got.words[8], 9);
}

// Host and port come from the session file and go back into it.
TEST(CommMethods, AddressFromTheSessionFile)
{
    std::string path = TempPath("telnet.cvw");
    std::ofstream(path) << "[Telnet]\nHost=example.invalid\nPort=2323\n";
    Session s(CLSID_TelnetCommMethod);
    EXPECT_FALSE(s.m->IsConnectOnOpen());
    IConfigReadWrite* store = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    store->Open(path.c_str(), CONFIG_READ, "", "");
    s.Fire(CONFIG_EVENT_USINGFILE, reinterpret_cast<EVENTWORD>(store));
    store->Release();
    EXPECT_STREQ(s.m->GetHostName(), "example.invalid");
    EXPECT_TRUE(s.m->IsConnectOnOpen());

    s.m->SetAddress("10.1.2.3", 23);
    store = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    store->Open(path.c_str(), CONFIG_WRITE, "", "");
    s.Fire(CONFIG_EVENT_USINGFILE, reinterpret_cast<EVENTWORD>(store));
    store->Release();
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(), "[Telnet]\nHost=10.1.2.3\nPort=23\n");
    DeleteFileA(path.c_str());
}

BOOL CALLBACK FindAddressDialog(HWND h, LPARAM p)
{
    char title[64];
    GetWindowTextA(h, title, sizeof title);
    if (strcmp(title, "Telnet Connection") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(p) = h;
    return FALSE;
}

// The address dialog, answered the way a user would from another thread.
TEST(CommMethods, AddressDialog)
{
    Session s(CLSID_TelnetCommMethod);
    s.m->SetAddress("old.example", 23);
    struct Answer {
        const char* host;
        const char* port;
        bool ok;
    };
    // Only the dialog of this thread: other test programs may show one at the same time.
    const DWORD ui = GetCurrentThreadId();
    auto find = [ui] {
        HWND found = nullptr;
        EnumThreadWindows(ui, FindAddressDialog, reinterpret_cast<LPARAM>(&found));
        return found;
    };
    auto answer = [find](Answer a) {
        return std::thread([a, find] {
            HWND dlg = nullptr;
            for (int i = 0; i < 500 && !(dlg = find()); ++i)
                Sleep(10);
            if (!dlg)
                return;
            SetDlgItemTextA(dlg, 101, a.host);
            SetDlgItemTextA(dlg, 102, a.port);
            if (a.ok) {
                SendMessageA(dlg, WM_COMMAND, IDOK, 0);
                Sleep(100);
                if (!IsWindow(dlg))
                    return;   // taken
            }
            SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        });
    };
    std::thread t = answer({"typo", "70000", true});   // refused: the port is out of range
    EXPECT_EQ(s.m->SettingsDialog(&s.view), 0);
    t.join();
    EXPECT_STREQ(s.m->GetHostName(), "old.example");
    t = answer({"new.example", "2323", true});
    EXPECT_EQ(s.m->SettingsDialog(&s.view), 1);
    t.join();
    EXPECT_STREQ(s.m->GetHostName(), "new.example");
}

// A TCP socket bound to a free port of 127.0.0.1.
SOCKET LoopbackSocket(USHORT* port)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return s;
}

USHORT UnusedPort()
{
    USHORT port;
    closesocket(LoopbackSocket(&port));
    return port;
}

// A refused connection ends quickly with the refused error, for both socket methods.
TEST(CommMethods, RefusedPortGivesTheConnectionError)
{
    for (const CLSID* clsid : {&CLSID_TelnetCommMethod, &CLSID_RawTcpCommMethod}) {
        Session s(*clsid);
        s.m->SetAddress("127.0.0.1", UnusedPort());
        DWORD start = GetTickCount();
        ASSERT_EQ(s.m->Connect(), 0);
        WPARAM state = 99;
        LPARAM error = 0;
        ASSERT_TRUE(s.WaitPosted(COMM_MSG_COMMERROR, &error, &state, 10000));
        EXPECT_EQ(error, ERROR_COMM_REFUSED);
        EXPECT_EQ(state, WPARAM(STATE_COMM_CONNECTING));
        EXPECT_STREQ(CommErrorText(int(error)), "Connection refused.");
        ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED, &error));
        EXPECT_LT(GetTickCount() - start, 5000u);
        EXPECT_EQ(s.m->GetLastError(), ERROR_COMM_REFUSED);
        EXPECT_EQ(s.callback.error, ERROR_COMM_REFUSED);
        EXPECT_EQ(s.callback.state, STATE_COMM_NOTCONNECTED);
        EXPECT_FALSE(s.m->IsConnected());
    }
    Session none(CLSID_TelnetCommMethod);
    EXPECT_EQ(none.m->Connect(), ERROR_COMM_HOSTNOTFOUND);   // no host at all
}

// Raw TCP carries every byte unchanged both ways, against a socket server here.
TEST(CommMethods, RawTcpIsByteExact)
{
    USHORT port = 0;
    SOCKET listener = LoopbackSocket(&port);
    ASSERT_EQ(listen(listener, 1), 0);
    const std::string toSession("\xFF\xFD\x18 raw\r\0\xFF", 10), toHost("\xFF\r\0x\xFF\xFF", 6);
    std::string gotByHost;
    std::thread host([&] {
        SOCKET c = accept(listener, nullptr, nullptr);
        send(c, toSession.data(), int(toSession.size()), 0);
        char buf[64];
        while (gotByHost.size() < toHost.size()) {
            int n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            gotByHost.append(buf, size_t(n));
        }
        closesocket(c);
    });
    Session s(CLSID_RawTcpCommMethod);
    s.m->SetAddress("127.0.0.1", port);
    ASSERT_EQ(s.m->Connect(), 0);
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= toSession.size(); }));
    EXPECT_EQ(s.received, toSession);
    s.Send(toHost);
    LPARAM why = 0;
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED, &why));   // the host closes after reading
    EXPECT_EQ(why, ERROR_COMM_HOSTDISCONNECT);
    host.join();
    closesocket(listener);
    EXPECT_EQ(gotByHost, toHost);
}

// A session's raw TCP method connected to a socket of the test: c is the host's end.
void ConnectRawTcp(Session& s, SOCKET& listener, SOCKET& c)
{
    USHORT port = 0;
    listener = LoopbackSocket(&port);
    ASSERT_EQ(listen(listener, 1), 0);
    c = INVALID_SOCKET;
    std::thread accepter([&] { c = accept(listener, nullptr, nullptr); });
    s.m->SetAddress("127.0.0.1", port);
    bool connected = s.m->Connect() == 0 && s.WaitPosted(COMM_MSG_CONNECTED);
    if (!connected)
        closesocket(listener);   // ends the accept
    accepter.join();
    ASSERT_TRUE(connected);
    ASSERT_NE(c, INVALID_SOCKET);
}

// Writes of every shape reach the host on their own, each before the next
// is put: a write that ends in a full block is held only for a moment.
TEST(CommMethods, RawTcpEveryWriteLeavesWithoutAFollower)
{
    Session s(CLSID_RawTcpCommMethod);
    SOCKET listener, c;
    ASSERT_NO_FATAL_FAILURE(ConnectRawTcp(s, listener, c));
    DWORD timeout = 10000;
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    const size_t sizes[] = {1, 1024, 1029, 2048, 1023, 3 * 1024, 1024};
    char fill = 'a';
    for (size_t size : sizes) {
        SCOPED_TRACE("write of " + std::to_string(size) + " bytes");
        std::string text(size, fill++);
        for (size_t at = 0; at < size; at += COMM_BLOCK_PAYLOAD)
            s.Send(text.substr(at, COMM_BLOCK_PAYLOAD));
        std::string got;
        char buf[4096];
        while (got.size() < size) {
            int n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
        }
        EXPECT_EQ(got, text);
    }
    // What is sent right before a disconnect still leaves: a stream of
    // small writes, a full block, a held write.
    std::string last;
    for (int i = 0; i < 64; ++i) {
        std::string piece = std::to_string(i) + ",";
        s.Send(piece);
        last += piece;
    }
    std::string full(COMM_BLOCK_PAYLOAD, 'x');
    s.Send(full);
    last += full;
    s.m->Disconnect();
    EXPECT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED));
    std::string got;
    char buf[4096];
    for (int n; (n = recv(c, buf, sizeof buf, 0)) > 0;)
        got.append(buf, size_t(n));
    EXPECT_EQ(got, last);
    closesocket(c);
    closesocket(listener);
}

// A host that reads nothing for a while: the session's sends pile up past
// what the socket takes, the host's data still reach the session meanwhile,
// and once the host reads, every byte arrives in order.
TEST(CommMethods, RawTcpStalledHostKeepsBothDirections)
{
    USHORT port = 0;
    SOCKET listener = LoopbackSocket(&port);
    ASSERT_EQ(listen(listener, 1), 0);
    std::string toHost(24 << 20, '\0');
    uint32_t x = 12345;
    for (char& c : toHost)
        c = char((x = x * 1103515245 + 12345) >> 24);
    std::atomic<bool> readNow{false};
    std::string gotByHost;
    std::thread host([&] {
        SOCKET c = accept(listener, nullptr, nullptr);
        send(c, "while stalled", 13, 0);
        while (!readNow)
            Sleep(5);
        std::vector<char> buf(65536);
        while (gotByHost.size() < toHost.size()) {
            int n = recv(c, buf.data(), int(buf.size()), 0);
            if (n <= 0)
                break;
            gotByHost.append(buf.data(), size_t(n));
        }
        closesocket(c);
    });
    Session s(CLSID_RawTcpCommMethod);
    s.m->SetAddress("127.0.0.1", port);
    ASSERT_EQ(s.m->Connect(), 0);
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_CONNECTED));
    size_t put = 0;
    std::atomic<bool> putting{true};
    std::thread producer([&] {
        while (put < toHost.size()) {
            CommDataBlock* b = TextBlock(toHost.substr(put, COMM_BLOCK_PAYLOAD));
            if (s.sendWriter->PutBlockWait(b, 30000, nullptr) != S_OK) {
                FreeTestBlock(b);
                break;
            }
            put += COMM_BLOCK_PAYLOAD;
        }
        putting = false;
    });
    EXPECT_TRUE(s.PumpUntil([&] { return s.received == "while stalled"; }));
    // The producer fills what the socket and the queues take and then waits.
    EXPECT_TRUE(s.PumpUntil([&] { return !putting || put > (1 << 20); }));
    readNow = true;
    producer.join();
    EXPECT_EQ(put, toHost.size());
    // The host closes after reading everything.
    bool ended = s.WaitPosted(COMM_MSG_DISCONNECTED, nullptr, nullptr, 60000);
    if (!ended)
        s.m->Disconnect();   // the host's read then ends too
    host.join();
    closesocket(listener);
    EXPECT_TRUE(ended) << "not everything reached the host";
    ASSERT_EQ(gotByHost.size(), toHost.size());
    EXPECT_TRUE(gotByHost == toHost) << "the bytes arrived out of order or changed";
}

// The session's hold keeps what arrives back until it ends; a receive
// flush drops what has arrived and not been handed on, and only that.
TEST(CommMethods, RawTcpHoldAndReceiveFlush)
{
    Session s(CLSID_RawTcpCommMethod);
    SOCKET listener, c;
    ASSERT_NO_FATAL_FAILURE(ConnectRawTcp(s, listener, c));

    s.m->SetHold(TRUE);
    send(c, "held", 4, 0);
    s.PumpUntil([] { return false; }, 300);
    EXPECT_EQ(s.received, "");
    s.m->SetHold(FALSE);
    EXPECT_TRUE(s.PumpUntil([&] { return s.received == "held"; }));

    // Arrived while held, then flushed: dropped. A flush with nothing
    // waiting leaves the next data alone.
    s.m->SetHold(TRUE);
    send(c, "dropped", 7, 0);
    s.PumpUntil([] { return false; }, 500);   // it reaches the method, which holds it
    s.Fire(COMM_EVENT_FLUSH, 1);
    s.m->SetHold(FALSE);
    s.PumpUntil([] { return false; }, 300);
    s.Fire(COMM_EVENT_FLUSH, 1);
    send(c, "kept", 4, 0);
    EXPECT_TRUE(s.PumpUntil([&] { return s.received.size() >= 8; }));
    EXPECT_EQ(s.received, "heldkept");

    // A disconnect while the session holds ends at once.
    s.m->SetHold(TRUE);
    send(c, "never", 5, 0);
    s.m->Disconnect();
    LPARAM why = -1;
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED, &why));
    EXPECT_EQ(why, 0);
    closesocket(c);
    closesocket(listener);
}

std::string ReadRecord(const std::string& path, DWORD ms)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        if (ss.str().find("\"done\": true") != std::string::npos)
            return ss.str();
        Sleep(20);
    }
    return "";
}

// Against the telnet peer of svc_peer_driver.py on loopback.
TEST(TelnetPeer, NegotiatesAndCarriesData)
{
    const char* port = getenv("ORVA_PEER_PORT");
    const char* record = getenv("ORVA_PEER_RECORD");
    if (!port || !record)
        GTEST_SKIP() << "run by svc_peer_driver.py";
    Session s(CLSID_TelnetCommMethod, COMM_TERM_WY60);
    s.m->SetAddress("127.0.0.1", UINT(atoi(port)));
    ASSERT_EQ(s.m->Connect(), 0);
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_CONNECTED));
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.find("login: ") != std::string::npos; }));
    s.Send("ping\r");
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.find("pong") != std::string::npos; }));
    // An IAC in the data arrives as one 0xFF byte; commands never reach the session.
    EXPECT_NE(s.received.find("pong\xFF!"), std::string::npos);
    EXPECT_EQ(s.received.find("\xFF\xFF"), std::string::npos);
    EXPECT_EQ(s.received.find("\xFF\xFA"), std::string::npos);

    XferLineConfig line{1, 8, 0, 0, 1, 0, 0};   // a transfer asks for BINARY
    s.Fire(COMM_EVENT_SETXFER, reinterpret_cast<EVENTWORD>(&line));
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.find("binary-on") != std::string::npos; }));
    s.Send(std::string("bin\xFF\r", 5));
    s.Send("bye\r");
    LPARAM why = 0;
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED, &why));
    EXPECT_EQ(why, ERROR_COMM_HOSTDISCONNECT);

    std::string rec = ReadRecord(record, 10000);
    ASSERT_FALSE(rec.empty());
    EXPECT_NE(rec.find("\"ttype\": [\"wy60\"]"), std::string::npos) << rec;
    EXPECT_NE(rec.find("\"naws\": [80, 24]"), std::string::npos) << rec;
    EXPECT_NE(rec.find("\"WILL 0\""), std::string::npos) << rec;
    EXPECT_NE(rec.find("\"DO 0\""), std::string::npos) << rec;
    // Outside BINARY a CR goes as CR NUL; inside it goes alone, and IAC is doubled on the wire.
    EXPECT_NE(rec.find("\"data\": \"ping\\r\\u0000bin\\u00ff\\rbye\\r\""), std::string::npos) << rec;
}

}  // namespace

namespace {

// A window of this thread with the caption given, or null.
HWND FindThreadDialog(DWORD thread, const char* caption)
{
    struct Find {
        const char* caption;
        HWND found;
    } f{caption, nullptr};
    struct Each {
        static BOOL CALLBACK Window(HWND h, LPARAM p)
        {
            auto* f = reinterpret_cast<Find*>(p);
            char title[128];
            GetWindowTextA(h, title, sizeof title);
            if (strcmp(title, f->caption) != 0 || !IsWindowVisible(h))
                return TRUE;
            f->found = h;
            return FALSE;
        }
    };
    EnumThreadWindows(thread, Each::Window, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

HWND WaitThreadDialog(DWORD thread, const char* caption)
{
    HWND h = nullptr;
    for (int i = 0; i < 1000 && !(h = FindThreadDialog(thread, caption)); ++i)
        Sleep(10);
    return h;
}

std::string DialogText(HWND dlg, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// The terminal type a telnet host on `listener` is told when it asks for it.
std::string AskedTermType(SOCKET listener)
{
    SOCKET c = accept(listener, nullptr, nullptr);
    const char ask[] = {char(0xFF), char(0xFD), 24, char(0xFF), char(0xFA), 24, 1, char(0xFF), char(0xF0)};
    send(c, ask, sizeof ask, 0);
    std::string got;
    const std::string is = {char(0xFF), char(0xFA), 24, 0}, end = {char(0xFF), char(0xF0)};
    char buf[256];
    for (;;) {
        size_t at = got.find(is);
        size_t stop = at == std::string::npos ? at : got.find(end, at);
        if (stop != std::string::npos) {
            closesocket(c);
            return got.substr(at + is.size(), stop - at - is.size());
        }
        int n = recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    closesocket(c);
    return "<no answer>";
}

}  // namespace

// The telnet options: a terminal type of the user's, refused when it is not
// one, saved in the session file and sent in the negotiation instead of the
// session's; an empty one sends the session's again.
TEST(CommMethods, TelnetOptionsSetTheTerminalTypeSent)
{
    Session s(CLSID_TelnetCommMethod);
    USHORT port = 0;
    SOCKET listener = LoopbackSocket(&port);
    ASSERT_EQ(listen(listener, 1), 0);
    s.m->SetAddress("127.0.0.1", port);
    const DWORD ui = GetCurrentThreadId();
    std::string refusedWith, hint;
    auto answer = [&](const char* type) {
        return std::thread([&, type] {
            HWND address = WaitThreadDialog(ui, "Telnet Connection");
            if (!address)
                return;
            PostMessageA(address, WM_COMMAND, 103, 0);   // Options...
            HWND options = WaitThreadDialog(ui, "Telnet Options");
            if (options) {
                hint = DialogText(options, 112);
                SetDlgItemTextA(options, 111, "two words");
                SendMessageA(options, WM_COMMAND, IDOK, 0);
                refusedWith = IsWindow(options) ? DialogText(options, 113) : "<closed>";
                SetDlgItemTextA(options, 111, type);
                SendMessageA(options, WM_COMMAND, IDOK, 0);
            }
            for (int i = 0; i < 500 && IsWindow(options); ++i)
                Sleep(10);
            SendMessageA(address, WM_COMMAND, IDOK, 0);
        });
    };
    std::thread t = answer("xterm-mine");
    EXPECT_EQ(s.m->SettingsDialog(&s.view), 1);
    t.join();
    EXPECT_EQ(hint, "Left empty, the session's terminal type is sent: wy60.");
    EXPECT_EQ(refusedWith, "The terminal type may be at most 40 characters long, without spaces.");

    std::string path = TempPath("ttype.cvw");
    DeleteFileA(path.c_str());
    auto exchange = [&](int mode) {
        IConfigReadWrite* store = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        store->Open(path.c_str(), mode, "", "");
        s.Fire(CONFIG_EVENT_USINGFILE, reinterpret_cast<EVENTWORD>(store));
        store->Release();
    };
    exchange(CONFIG_WRITE);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_NE(text.str().find("Terminal Type=xterm-mine\n"), std::string::npos) << text.str();

    std::string asked;
    std::thread host([&] { asked = AskedTermType(listener); });
    ASSERT_EQ(s.m->Connect(), 0);
    host.join();
    EXPECT_EQ(asked, "xterm-mine");
    s.m->Disconnect();
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED));

    // A stored name that is no terminal type is not sent; clearing the option sends the session's.
    std::ofstream(path) << "[Telnet]\nHost=127.0.0.1\nPort=" << port << "\nTerminal Type=a b\n";
    exchange(CONFIG_READ);
    g_posted.clear();
    host = std::thread([&] { asked = AskedTermType(listener); });
    ASSERT_EQ(s.m->Connect(), 0);
    host.join();
    EXPECT_EQ(asked, "wy60");
    s.m->Disconnect();
    ASSERT_TRUE(s.WaitPosted(COMM_MSG_DISCONNECTED));
    exchange(CONFIG_WRITE);
    std::stringstream cleared;
    cleared << std::ifstream(path).rdbuf();
    EXPECT_NE(cleared.str().find("Terminal Type=\n"), std::string::npos) << cleared.str();
    closesocket(listener);
    DeleteFileA(path.c_str());
}

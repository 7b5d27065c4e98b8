// xmodem.dll and ymodem.dll as a session uses them: registered with regsvr32,
// created by class through COM and spliced into a session made of the host's
// block queues and a communication method. The loopback host here plays
// small scripted peers; the lrzsz cases are started by xy_peer_driver.py,
// which passes the port, the module and the files in the environment.
#include <afxwin.h>
#include <afxole.h>
#include <afx/testhook.h>

#include <events.h>
#include <host/commmethod.h>
#include <host/configstore.h>
#include <host/hostapp.h>
#include <itransfer.h>
#include <testsupport/session.h>
#include <testsupport/wintest.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const CLSID CLSID_XmodemTransfer = {0x85231941, 0xD62F, 0x11CE, {0xA8, 0x56, 0x00, 0x00, 0xC0, 0xFF, 0x81, 0x33}};
const CLSID CLSID_YmodemTransfer = {0x85231942, 0xD62F, 0x11CE, {0xA8, 0x56, 0x00, 0x00, 0xC0, 0x23, 0x84, 0x0D}};

using orvatest::Create;
using orvatest::Env;

// The shared test session (event manager, communication method, queues, a
// view window) with a method module spliced in as a session splices it.
class Session : public orvatest::TestSession {
public:
    explicit Session(const CLSID& methodClass) : TestSession(methodClass) {}
    ~Session() override
    {
        if (feeder.joinable())
            feeder.join();
        if (dispatch)
            dispatch->Release();
        if (xfer) {
            Fire("XferShutdown", 0);
            xfer->Release();
        }
    }
    void Attach(const CLSID& module)
    {
        xfer = Create<ITransferMethod>(module, IID_ITransferMethod);
        ASSERT_NE(xfer, nullptr);
        ASSERT_EQ(xfer->Initialize(em, sq, rq, hwnd, 0x409), 0);
        ASSERT_EQ(xfer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    }
    bool ConnectTcp(const std::string& port) { return TestSession::ConnectTcp(USHORT(atoi(port.c_str()))); }
    XferLineConfig Line()
    {
        XferLineConfig c{1, 8, 0, 0, 0, 0, 0};
        Fire(COMM_EVENT_GETXFER, reinterpret_cast<EVENTWORD>(&c));
        return c;
    }
    int LastResult() { return int(Fire("XferLastError", 0)); }
    // Host data fed once the transfer runs (before it, they are terminal
    // text): each piece once the session has sent at least its count of bytes.
    void FeedWhenBusy(const std::vector<std::pair<DWORD, std::string>>& script)
    {
        ILoopbackControl* loopback = Loopback();
        feeder = std::thread([this, loopback, script] {
            long state = XFER_STATE_IDLE;
            for (int i = 0; i < 1000 && state == XFER_STATE_IDLE; ++i) {
                Sleep(5);
                xfer->GetState(&state);
            }
            for (auto& piece : script) {
                if (piece.first && loopback->WaitSent(piece.first, 20000) != S_OK)
                    return;
                loopback->Feed(reinterpret_cast<const BYTE*>(piece.second.data()), DWORD(piece.second.size()));
            }
        });
    }
    std::string Sent() { return LoopbackSent(); }

    ITransferMethod* xfer = nullptr;
    IDispatch* dispatch = nullptr;
    std::thread feeder;
};

HRESULT Invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result)
{
    LPOLESTR n = const_cast<LPOLESTR>(name);
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    DISPID put = DISPID_PROPERTYPUT;
    bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS dp = {args.data(), isPut ? &put : nullptr, UINT(args.size()), isPut ? 1u : 0u};
    return d->Invoke(id, IID_NULL, 0, flags, &dp, result, nullptr, nullptr);
}

VARIANT Text(const std::string& s)
{
    VARIANT v;
    v.vt = VT_BSTR;
    std::wstring w(s.begin(), s.end());
    v.bstrVal = SysAllocString(w.c_str());
    return v;
}

VARIANT Number(long n)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// A property as text (strings as they are, numbers in decimal).
std::string Get(IDispatch* d, const wchar_t* name)
{
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Invoke(d, name, DISPATCH_PROPERTYGET, {}, &r), S_OK) << name;
    std::string out;
    if (r.vt != VT_BSTR && FAILED(VariantChangeType(&r, &r, 0, VT_BSTR)))
        return "<bad>";
    for (const wchar_t* p = r.bstrVal; p && *p; ++p)
        out += char(*p);
    VariantClear(&r);
    return out;
}

void Put(IDispatch* d, const wchar_t* name, VARIANT value)
{
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Invoke(d, name, DISPATCH_PROPERTYPUT, {value}, &r), S_OK) << name;
    VariantClear(&value);
}

bool Call(IDispatch* d, const wchar_t* name, const std::string& arg)
{
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Invoke(d, name, DISPATCH_METHOD, {Text(arg)}, &r), S_OK) << name;
    return SUCCEEDED(VariantChangeType(&r, &r, 0, VT_I4)) && r.lVal != 0;
}

std::string TempPath(const std::string& name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "xy_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

void WriteFileBytes(const std::string& path, const std::string& data)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, data.data(), DWORD(data.size()), &n, nullptr);
    CloseHandle(h);
}

// ---- The COM objects ---------------------------------------------------------------

TEST(XyObject, EachModuleServesItsOwnProperties)
{
    struct Case {
        const CLSID* clsid;
        const char* name;
        const wchar_t *packet, *check, *streaming, *other;
        BOOL multiple;
    } cases[] = {
        {&CLSID_XmodemTransfer, "XMODEM", L"XMODEMPacketSize", L"XMODEMCheckSumType", L"XMODEMStreaming",
         L"YMODEMPacketSize", FALSE},
        {&CLSID_YmodemTransfer, "YMODEM", L"YMODEMPacketSize", L"YMODEMCheckSumType", L"YMODEMStreaming",
         L"XMODEMPacketSize", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ITransferMethod* xfer = Create<ITransferMethod>(*c.clsid, IID_ITransferMethod);
        ASSERT_NE(xfer, nullptr);
        IDispatch* d = nullptr;
        ASSERT_EQ(xfer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
        EXPECT_EQ(Get(d, L"ProtocolName"), c.name);
        for (UINT id : {1101u, 1104u, 1106u})
            EXPECT_TRUE(xfer->IsCommandSupported(id)) << id;

        // Defaults: 1,024-byte packets, CRC-16, no streaming; the other module's slots stay empty.
        EXPECT_EQ(Get(d, c.packet), "1024");
        EXPECT_EQ(Get(d, c.check), "CRC16");
        EXPECT_EQ(Get(d, c.streaming), "0");
        EXPECT_EQ(Get(d, c.other), "0");
        // Only 128 and 1,024 are packet sizes; check types compare without case.
        struct { long size; const char* after; } sizes[] = {{128, "128"}, {512, "128"}, {0, "128"}, {1024, "1024"}};
        for (auto& s : sizes) {
            Put(d, c.packet, Number(s.size));
            EXPECT_EQ(Get(d, c.packet), s.after) << s.size;
        }
        struct { const char* type; const char* after; } checks[] = {
            {"simple", "SIMPLE"}, {"md5", "SIMPLE"}, {"", "SIMPLE"}, {"crc16", "CRC16"}, {"CRC32", "CRC16"}};
        for (auto& k : checks) {
            Put(d, c.check, Text(k.type));
            EXPECT_EQ(Get(d, c.check), k.after) << k.type;
        }
        // Setup reaches this module's slots.
        Put(d, c.packet, Number(128));
        Call(d, L"Setup", " PacketSize = 1024 , STREAMING=yes ");
        EXPECT_EQ(Get(d, c.packet), "1024");
        EXPECT_NE(Get(d, c.streaming), "0");
        Call(d, L"Setup", "streaming=no");
        EXPECT_EQ(Get(d, c.streaming), "0");
        d->Release();
        EXPECT_EQ(xfer->Release(), 0u);
    }
}

TEST(XyObject, RegisteredUnderTheirModuleKeys)
{
    struct { const char* key; const char* clsid; } modules[] = {
        {"Software\\Orvanel\\Modules\\TransferMethod\\XMODEM", "{85231941-D62F-11CE-A856-0000C0FF8133}"},
        {"Software\\Orvanel\\Modules\\TransferMethod\\YMODEM", "{85231942-D62F-11CE-A856-0000C023840D}"},
    };
    for (auto& m : modules) {
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, m.key, 0, KEY_READ, &key), ERROR_SUCCESS) << m.key;
        char clsid[64] = {0};
        DWORD size = sizeof clsid - 1;
        EXPECT_EQ(RegQueryValueExA(key, "CLSID", nullptr, nullptr, reinterpret_cast<BYTE*>(clsid), &size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_STREQ(clsid, m.clsid);
    }
}

// Settings are read from and written to their own section, with the keys of each module.
TEST(XyObject, SettingsLoadAndSaveInTheirSection)
{
    struct Case {
        const CLSID* clsid;
        const char *moduleKey, *section, *text;
        std::vector<std::pair<const char*, int>> stored;
        std::vector<const char*> absent;
        const wchar_t *packet, *check;
        const char *packetAfter, *checkAfter;
    } cases[] = {
        {&CLSID_XmodemTransfer, "TransferMethod\\XMODEM", "Xfer-XMODEM",
         "[Xfer-XMODEM]\r\nOverWriteExistingFile=1\r\nTotalRetries=4\r\nConsecutiveRetries=3\r\nPacketLength=0\r\n"
         "XMODEMErrorCheckType=0\r\nUseGProtocol=1\r\n",
         {{"OverWriteExistingFile", 1}, {"TotalRetries", 4}, {"ConsecutiveRetries", 3}, {"PacketLength", 0},
          {"XMODEMErrorCheckType", 0}, {"UseGProtocol", 1}},
         {}, L"XMODEMPacketSize", L"XMODEMCheckSumType", "128", "SIMPLE"},
        {&CLSID_YmodemTransfer, "TransferMethod\\YMODEM", "Xfer-YMODEM",
         "[Xfer-YMODEM]\r\nTotalRetries=7\r\nUseGProtocol=1\r\nPacketLength=0\r\n",
         {{"OverWriteExistingFile", 0}, {"TotalRetries", 7}, {"ConsecutiveRetries", 10}, {"UseGProtocol", 1}},
         {"XMODEMErrorCheckType"}, L"YMODEMPacketSize", L"YMODEMCheckSumType", "1024", "CRC16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        std::string path = TempPath("settings.cvw");
        WriteFileBytes(path, c.text);
        ITransferMethod* xfer = Create<ITransferMethod>(*c.clsid, IID_ITransferMethod);
        IConfigReadWrite* reader = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        ASSERT_EQ(reader->Open(path.c_str(), CONFIG_READ, c.moduleKey, nullptr), S_OK);
        EXPECT_EQ(xfer->LoadConfig(reader), 0);
        reader->Release();
        IDispatch* d = nullptr;
        xfer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
        // YMODEM's packet length in the file is not its setting.
        EXPECT_EQ(Get(d, c.packet), c.packetAfter);
        EXPECT_EQ(Get(d, c.check), c.checkAfter);
        d->Release();
        DeleteFileA(path.c_str());
        IConfigReadWrite* writer = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        ASSERT_EQ(writer->Open(path.c_str(), CONFIG_WRITE, c.moduleKey, nullptr), S_OK);
        EXPECT_EQ(xfer->LoadConfig(writer), 0);
        writer->Close();
        writer->Release();
        xfer->Release();

        IConfigReadWrite* check = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        ASSERT_EQ(check->Open(path.c_str(), CONFIG_READ, c.moduleKey, nullptr), S_OK);
        for (auto& e : c.stored)
            EXPECT_EQ(check->GetInt(c.section, e.first, -1, 0), e.second) << e.first;
        for (const char* key : c.absent)
            EXPECT_EQ(check->GetInt(c.section, key, -1, 0), -1) << key;
        check->Release();
        DeleteFileA(path.c_str());
    }
}

// ---- Against scripted hosts on the loopback method ----------------------------------

// One XMODEM block as it must appear on the line.
std::string Block(int number, const std::string& data, int size, bool crc)
{
    std::string b;
    b += char(size == 1024 ? 0x02 : 0x01);
    b += char(number);
    b += char(255 - number);
    std::string payload = data.substr(0, size);
    payload.resize(size, '\x1A');
    b += payload;
    if (crc) {
        unsigned crc16 = 0;
        for (unsigned char ch : payload) {
            crc16 ^= unsigned(ch) << 8;
            for (int i = 0; i < 8; ++i)
                crc16 = crc16 & 0x8000 ? (crc16 << 1) ^ 0x1021 : crc16 << 1;
        }
        b += char((crc16 >> 8) & 0xFF);
        b += char(crc16 & 0xFF);
    } else {
        unsigned sum = 0;
        for (unsigned char ch : payload)
            sum += ch;
        b += char(sum & 0xFF);
    }
    return b;
}

// The settings choose the engine: the blocks the host sees show which one ran.
TEST(XySession, XmodemSettingsChooseTheEngine)
{
    std::string data;
    for (int i = 0; i < 2100; ++i)
        data += char((i * 7 + i / 256) & 0xFF);
    std::string path = TempPath("engine.bin");
    WriteFileBytes(path, data);
    struct Case {
        const char* setup;
        char start;   // the scripted receiver's start request
        int acks;     // answered at once; streaming gets its one answer after the EOT
        int size;
        bool crc;
    } cases[] = {
        {"", 'C', 4, 1024, true},                             // XMODEM-1K
        {"packetsize=128", 'C', 18, 128, true},               // XMODEM-CRC
        {"packetsize=128", '\x15', 18, 128, false},          // checksum
        {"packetsize=128,streaming=yes", 'G', 0, 1024, true}, // XMODEM-1K-G
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // 1,024-byte senders send a short tail in a 128-byte block.
        std::string expected;
        for (size_t at = 0, n = 1; at < data.size(); ++n) {
            int size = c.size == 1024 && data.size() - at <= 128 ? 128 : c.size;
            expected += Block(int(n), data.substr(at), size, c.crc);
            at += size;
        }
        expected += '\x04';
        Session s(CLSID_LoopbackCommMethod);
        ASSERT_TRUE(s.ConnectLoopback());
        s.Attach(CLSID_XmodemTransfer);
        XferLineConfig before = s.Line();
        Call(s.dispatch, L"Setup", c.setup);
        std::vector<std::pair<DWORD, std::string>> script = {{0, std::string(1, c.start) + std::string(c.acks, '\x06')}};
        if (!c.acks)
            script.push_back({DWORD(expected.size()), "\x06"});
        s.FeedWhenBusy(script);
        EXPECT_TRUE(Call(s.dispatch, L"SendFile", path));
        EXPECT_EQ(s.LastResult(), XFER_RESULT_SUCCESS);
        s.Loopback()->WaitSent(DWORD(expected.size()), 5000);   // the last block may still be on its way
        std::string sent = s.Sent();
        EXPECT_TRUE(sent == expected) << "sent " << sent.size() << " bytes, expected " << expected.size();
        // The line settings return once the progress window has gone.
        ASSERT_TRUE(s.PumpUntil([&] { XferLineConfig now = s.Line(); return !memcmp(&now, &before, sizeof now); },
                                5000));
    }
    DeleteFileA(path.c_str());
}

// A receiver that cancels, a receiver that never answers a block, and a user
// abort all end with the result they stand for.
TEST(XySession, FailuresAreReported)
{
    std::string path = TempPath("fail.bin");
    WriteFileBytes(path, std::string(3000, 'q'));
    struct Case {
        const char* label;
        std::string host;
        const char* setup;
        int result;
    } cases[] = {
        {"cancel after the first block", "C\x18\x18", "", XFER_RESULT_FAILED},
        {"every block refused", "C" + std::string(40, '\x15'), "", XFER_RESULT_FAILED},
        {"a file that does not exist", "C", "", XFER_RESULT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session s(CLSID_LoopbackCommMethod);
        ASSERT_TRUE(s.ConnectLoopback());
        s.Attach(CLSID_XmodemTransfer);
        Call(s.dispatch, L"Setup", c.setup);
        Put(s.dispatch, L"XMODEMPacketSize", Number(1024));
        s.FeedWhenBusy({{0, c.host}});
        std::string file = strstr(c.label, "exist") ? path + ".missing" : path;
        EXPECT_FALSE(Call(s.dispatch, L"SendFile", file));
        EXPECT_EQ(s.LastResult(), c.result);
    }
    DeleteFileA(path.c_str());
}

// ---- Under a host with a user, and under a headless one ------------------------------

// The test program's host: headless while `quiet`; the messages it answered
// itself then are kept with their answers.
class CTestHostApp : public CHostApp {
public:
    CTestHostApp() : CHostApp("Transfer method test") {}
    BOOL IsQuietMode() override { return quiet; }
    int MessageBoxHwnd(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) override
    {
        int answer = CHostApp::MessageBoxHwnd(owner, text, caption, flags);
        if (quiet)
            answered.push_back({text ? text : "", answer});
        return answer;
    }
    BOOL quiet = FALSE;
    std::vector<std::pair<std::string, int>> answered;
};
CTestHostApp theApp;

// The question about an existing file reaches the user; a headless host
// answers No itself, and nothing is replaced unasked.
TEST(XyHost, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    const std::string path = TempPath("exists.bin"), old = "the old contents", fresh(128, 'n');
    struct Case {
        const char* label;
        BOOL quiet;
        int answer;   // the user's; 0 headless
    } cases[] = {{"the user says yes", FALSE, IDYES}, {"the user says no", FALSE, IDNO}, {"headless", TRUE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool replaced = c.answer == IDYES;
        WriteFileBytes(path, old);
        theApp.quiet = c.quiet;
        theApp.answered.clear();
        AfxTestHook::Install();
        AfxTestHook::Reset();
        if (c.answer)
            AfxTestHook::Expect(AfxTestKind::MessageBox).Text("already exists").Result(c.answer);
        {
            Session s(CLSID_LoopbackCommMethod);
            ASSERT_TRUE(s.ConnectLoopback());
            s.Attach(CLSID_XmodemTransfer);
            if (replaced)   // the block after the start request; the end is confirmed with a second EOT
                s.FeedWhenBusy({{1, Block(1, fresh, 128, true)}, {2, "\x04"}, {3, "\x04"}});
            DWORD start = GetTickCount();
            EXPECT_EQ(Call(s.dispatch, L"ReceiveFile", path), replaced);
            EXPECT_LT(GetTickCount() - start, 10000u);
            EXPECT_EQ(s.LastResult(), replaced ? XFER_RESULT_SUCCESS : XFER_RESULT_FAILED);
        }
        EXPECT_EQ(orvatest::ReadFile(path), replaced ? fresh : old);
        // On the screen only when someone is there to answer.
        std::vector<AfxTestRecord> shown = AfxTestHook::Records();
        EXPECT_EQ(shown.size(), c.quiet ? 0u : 1u);
        if (!shown.empty())
            EXPECT_EQ(shown[0].nResult, c.answer);
        AfxTestHook::Uninstall();
        ASSERT_EQ(theApp.answered.size(), c.quiet ? 1u : 0u);
        if (c.quiet) {
            EXPECT_NE(theApp.answered[0].first.find("already exists"), std::string::npos) << theApp.answered[0].first;
            EXPECT_EQ(theApp.answered[0].second, IDNO);
        }
    }
    theApp.quiet = FALSE;
    DeleteFileA(path.c_str());
}

// What the process shows while a transfer runs: the progress window, made by
// its status window, and whatever else is visible.
struct ProgressSeen {
    int dialogs = 0, dialogsVisible = 0, visible = 0;
};

BOOL CALLBACK NoteWindow(HWND h, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId())
        return TRUE;
    auto* seen = reinterpret_cast<ProgressSeen*>(param);
    char caption[64] = {0};
    GetWindowTextA(h, caption, sizeof caption);
    bool progress = strcmp(caption, "XMODEM Receive") == 0;
    seen->dialogs += progress;
    seen->dialogsVisible += progress && IsWindowVisible(h);
    seen->visible += IsWindowVisible(h) != 0;
    return TRUE;
}

ProgressSeen SeenNow()
{
    ProgressSeen seen;
    EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&seen));
    return seen;
}

// A receive from a host that never answers: once the progress window exists
// the process's windows are looked at, again after the session asked to show
// the window, and the transfer is aborted.
struct WatchedReceive {
    Session* session;
    ProgressSeen atStart, afterShow;
    DWORD waited = 0;
};
WatchedReceive* g_watched = nullptr;

void CALLBACK WatchTick(HWND, UINT, UINT_PTR timer, DWORD)
{
    WatchedReceive& w = *g_watched;
    w.waited += 100;
    w.atStart = SeenNow();
    if (!w.atStart.dialogs && w.waited < 20000)
        return;
    KillTimer(nullptr, timer);
    w.session->Fire("XferMinMaxNotify", 0);   // show it again
    w.afterShow = SeenNow();
    w.session->xfer->Abort();
}

TEST(XyHost, AHeadlessTransferShowsNoWindow)
{
    const std::string path = TempPath("watched.bin");
    for (BOOL quiet : {TRUE, FALSE}) {
        SCOPED_TRACE(quiet ? "headless" : "with a user");
        DeleteFileA(path.c_str());
        theApp.quiet = quiet;
        Session s(CLSID_LoopbackCommMethod);
        ASSERT_TRUE(s.ConnectLoopback());
        s.Attach(CLSID_XmodemTransfer);
        WatchedReceive watch{&s};
        g_watched = &watch;
        UINT_PTR timer = SetTimer(nullptr, 0, 100, WatchTick);
        EXPECT_FALSE(Call(s.dispatch, L"ReceiveFile", path));
        KillTimer(nullptr, timer);
        g_watched = nullptr;
        EXPECT_NE(s.LastResult(), XFER_RESULT_SUCCESS);
        ASSERT_EQ(watch.atStart.dialogs, 1) << "no progress window within 20 s";
        if (quiet) {
            EXPECT_EQ(watch.atStart.visible, 0);
            EXPECT_EQ(watch.afterShow.visible, 0);
        } else {
            EXPECT_EQ(watch.atStart.dialogsVisible, 1);
        }
    }
    theApp.quiet = FALSE;
    DeleteFileA(path.c_str());
}

}  // namespace

// ---- Against lrzsz and scripted peers (started by the driver) ------------------------

// ORVA_MODULE: xmodem or ymodem; ORVA_SETUP: the automation Setup text;
// ORVA_PEER_PORT: the bridge; ORVA_SEND: "path|path" to send, or
// ORVA_RECEIVE: the receive target. Prints the last result for the driver.
TEST(XyPeer, Transfer)
{
    std::string port = Env("ORVA_PEER_PORT");
    if (port.empty())
        GTEST_SKIP() << "run by xy_peer_driver.py";
    Session s(CLSID_RawTcpCommMethod);
    s.Attach(Env("ORVA_MODULE") == "ymodem" ? CLSID_YmodemTransfer : CLSID_XmodemTransfer);
    XferLineConfig before = s.Line();
    ASSERT_TRUE(s.ConnectTcp(port));
    Call(s.dispatch, L"Setup", Env("ORVA_SETUP"));
    std::string send = Env("ORVA_SEND");
    DWORD start = GetTickCount();
    bool ok = send.empty() ? Call(s.dispatch, L"ReceiveFile", Env("ORVA_RECEIVE"))
                           : Call(s.dispatch, L"SendFile", send);
    DWORD took = GetTickCount() - start;
    int result = s.LastResult();
    EXPECT_EQ(ok, result == XFER_RESULT_SUCCESS);
    printf("ELAPSED %lu\n", took);   // read by the benchmark
    EXPECT_TRUE(s.PumpUntil([&] { XferLineConfig now = s.Line(); return !memcmp(&now, &before, sizeof now); }, 5000));
    printf("RESULT %d\n", result);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    AfxOleInit();
    for (const char* dll : {"orvasvc.dll", "xmodem.dll", "ymodem.dll"}) {
        STARTUPINFOA si{sizeof si};
        PROCESS_INFORMATION pi;
        std::string cmd = std::string("regsvr32 /s ") + dll;
        DWORD code = DWORD(-1);
        if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            WaitForSingleObject(pi.hProcess, 60000);
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        if (code != 0) {
            fprintf(stderr, "regsvr32 %s failed: %lu\n", dll, code);
            return 1;
        }
    }
    int r = RUN_ALL_TESTS();
    AfxOleTerm();
    return r;
}

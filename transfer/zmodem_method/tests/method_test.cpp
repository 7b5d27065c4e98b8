// zmodem.dll as a session uses it: registered with regsvr32, created by
// class through COM, spliced into a session made of the host's block queues
// and communication methods. The peer cases (lrzsz behind a bridge on a
// loopback port) are started by xfer_peer_driver.py, which passes the port
// and the files in the environment.
#include "xfer_session.h"

#include <afx/testhook.h>

#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

namespace {

// A file of the test's own in the temporary folder, holding text.
std::string TempFile(const std::string& name, const std::string& text)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + std::to_string(GetCurrentProcessId()) + "_" + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr);
    CloseHandle(h);
    return path;
}

// Connects the session's loopback method and splices the transfer object in.
ILoopbackControl* ConnectLoopback(Session& s)
{
    ILoopbackControl* lb = nullptr;
    s.Fire(LOOPBACK_EVENT_GETCONTROL, reinterpret_cast<EVENTWORD>(&lb));
    if (!lb || s.method->Connect() != 0 || !s.PumpUntil([&] { return s.method->IsConnected() != FALSE; }, 5000))
        return lb;
    s.AttachTransfer();
    return lb;
}

std::string ReadFileText(const std::string& path)
{
    std::string data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[65536];
    DWORD n;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n)
        data.append(buffer, n);
    CloseHandle(h);
    return data;
}

std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// ---- The COM object -----------------------------------------------------------

TEST(XferObject, CreatedByClassWithItsInterfacesAndAutomation)
{
    ITransferMethod* xfer = Create<ITransferMethod>(CLSID_ZmodemTransfer, IID_ITransferMethod);
    ASSERT_NE(xfer, nullptr);
    long v = -1;
    EXPECT_EQ(xfer->GetInitOnCreate(&v), 0);
    EXPECT_EQ(v, 1);
    struct { UINT id; BOOL supported; } commands[] = {
        {1101, TRUE}, {1104, TRUE}, {1106, TRUE}, {11101, FALSE}, {11102, FALSE}, {0, FALSE}};
    for (auto& c : commands)
        EXPECT_EQ(xfer->IsCommandSupported(c.id), c.supported) << c.id;
    EXPECT_EQ(xfer->CommandMode(nullptr), 1);

    IDispatch* d = nullptr;
    ASSERT_EQ(xfer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    EXPECT_EQ(GetText(d, L"ProtocolName"), "ZMODEM");
    EXPECT_EQ(GetText(d, L"FTPUserPassword"), "");
    EXPECT_EQ(GetText(d, L"YMODEMCheckSumType"), "");
    // Malformed items and keys that no property of this module takes change nothing.
    for (const char* setup : {" PacketSize = 1024 , STREAMING=yes ", ",,,", "=1024", "packetsize=", "nonsense"}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(Invoke(d, L"Setup", DISPATCH_METHOD, {Text(setup)}, &r), S_OK) << setup;
    }
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Invoke(d, L"YMODEMPacketSize", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_I2);
    EXPECT_EQ(r.iVal, 0);
    VariantInit(&r);
    EXPECT_EQ(Invoke(d, L"Command", DISPATCH_METHOD, {Text("dir")}, &r), S_OK);
    EXPECT_FALSE(Truth(r));

    // The script link hands out one export object standing for this object.
    IScriptOwnerLink* link = nullptr;
    ASSERT_EQ(xfer->QueryInterface(IID_IScriptOwnerLink, reinterpret_cast<void**>(&link)), S_OK);
    IDispatch* exported = nullptr;
    ASSERT_EQ(link->GetLink(&exported), S_OK);
    EXPECT_EQ(GetText(exported, L"ProtocolName"), "ZMODEM");
    EXPECT_EQ(link->SetLink(nullptr), S_OK);
    VariantInit(&r);
    EXPECT_NE(Invoke(exported, L"ProtocolName", DISPATCH_PROPERTYGET, {}, &r), S_OK);   // detached
    exported->Release();
    link->Release();
    d->Release();
    EXPECT_EQ(xfer->Release(), 0u);
}

TEST(XferObject, ModuleEntryAnswersOnlyItsOwnClass)
{
    HMODULE module = LoadLibraryA("zmodem.dll");
    ASSERT_NE(module, nullptr);
    auto getClass = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*)>(
        GetProcAddress(module, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_TRUE(getClass && canUnload);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClass(CLSID_BlockQueue, IID_IClassFactory, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(CLSID_ZmodemTransfer, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* obj = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&obj)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    obj->Release();
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);

    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvanel\\Modules\\TransferMethod\\ZMODEM", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char clsid[64] = {0};
    DWORD size = sizeof clsid - 1;
    EXPECT_EQ(RegQueryValueExA(key, "CLSID", nullptr, nullptr, reinterpret_cast<BYTE*>(clsid), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_STREQ(clsid, "{E2D06470-15C0-11CE-8774-0000C0A7248B}");
}

TEST(XferObject, SettingsLoadAndSaveInTheirSection)
{
    std::string path = TempFile("xfer_settings.cvw",
                                "[Xfer-ZMODEM]\r\nAutoDownLoad=0\r\nTotalRetries=0\r\nConsecutiveRetries=5\r\n");
    ITransferMethod* xfer = Create<ITransferMethod>(CLSID_ZmodemTransfer, IID_ITransferMethod);
    IConfigReadWrite* reader = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_EQ(reader->Open(path.c_str(), CONFIG_READ, "TransferMethod\\ZMODEM", nullptr), S_OK);
    EXPECT_EQ(xfer->LoadConfig(reader), 0);
    reader->Release();
    IConfigReadWrite* writer = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_EQ(writer->Open(path.c_str(), CONFIG_WRITE, "TransferMethod\\ZMODEM", nullptr), S_OK);
    EXPECT_EQ(xfer->LoadConfig(writer), 0);
    writer->Close();
    writer->Release();
    xfer->Release();

    IConfigReadWrite* check = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_EQ(check->Open(path.c_str(), CONFIG_READ, "TransferMethod\\ZMODEM", nullptr), S_OK);
    struct { const char* key; int value; } expected[] = {
        {"AutoDownLoad", 0}, {"TotalRetries", 0}, {"ConsecutiveRetries", 5}, {"Resume File", 0},
        {"OverWriteExistingFile", 1}};
    for (auto& e : expected)
        EXPECT_EQ(check->GetInt("Xfer-ZMODEM", e.key, -1, 0), e.value) << e.key;
    check->Release();
    DeleteFileA(path.c_str());
}

// What the old-style file dialog of a transfer module showed when it opened.
struct FileDialogSeen {
    bool opened = false;
    std::vector<int> missing;   // controls the template lacks
    int folders = 0;            // entries the common dialog put in the folder list
};

UINT_PTR CALLBACK RecordFileDialog(HWND dialog, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg != WM_INITDIALOG)
        return 0;
    auto* seen = reinterpret_cast<FileDialogSeen*>(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
    seen->opened = true;
    for (int id : {1014, 1009, 1011, 1010, 1012, edt1, lst1, lst2, cmb1, cmb2, IDOK, IDCANCEL})
        if (!GetDlgItem(dialog, id))
            seen->missing.push_back(id);
    seen->folders = int(SendDlgItemMessageA(dialog, lst2, LB_GETCOUNT, 0, 0));
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// Every transfer module's whole file dialogs, 236 (send) and 237 (receive),
// open as the common dialog's old-style templates and carry the transfer's
// own controls beside the dialog's.
TEST(XferObject, OldStyleFileDialogTemplatesOpenWithTheTransferControls)
{
    for (const char* dll : {"zmodem.dll", "xmodem.dll", "ymodem.dll"}) {
        HMODULE module = LoadLibraryA(dll);
        ASSERT_NE(module, nullptr) << dll;
        for (int id : {236, 237}) {
            SCOPED_TRACE(std::string(dll) + " template " + std::to_string(id));
            FileDialogSeen seen;
            char file[MAX_PATH] = "";
            OPENFILENAMEA ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hInstance = module;
            ofn.lpTemplateName = MAKEINTRESOURCEA(id);
            ofn.lpstrFilter = "All Files\0*.*\0";
            ofn.lpstrFile = file;
            ofn.nMaxFile = MAX_PATH;
            ofn.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
            ofn.lpfnHook = RecordFileDialog;
            ofn.lCustData = reinterpret_cast<LPARAM>(&seen);
            EXPECT_FALSE(GetOpenFileNameA(&ofn));   // cancelled by the hook
            EXPECT_EQ(CommDlgExtendedError(), 0u);
            EXPECT_TRUE(seen.opened);
            EXPECT_TRUE(seen.missing.empty()) << "first missing control " << (seen.missing.empty() ? 0 : seen.missing[0]);
            EXPECT_GT(seen.folders, 0);
        }
        FreeLibrary(module);
    }
}

TEST(XferObject, PropertiesDialogEditsTheSettings)
{
    ITransferMethod* xfer = Create<ITransferMethod>(CLSID_ZmodemTransfer, IID_ITransferMethod);
    AfxTestHook::Install();
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(1).Check(104, BST_UNCHECKED).SetText(101, "3")
        .SetText(102, "0").Check(111).Press(IDOK);
    EXPECT_EQ(xfer->Properties(nullptr), IDOK);
    // Out of range: the dialog stays until it is cancelled, and nothing changes.
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(1).SetText(101, "64").Press(IDOK);
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(1).Press(IDCANCEL);
    AfxTestHook::SetTimeout(2000);
    xfer->Properties(nullptr);
    AfxTestHook::Uninstall();

    std::string path = TempFile("xfer_dialog.cvw", "");
    IConfigReadWrite* writer = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_EQ(writer->Open(path.c_str(), CONFIG_WRITE, "TransferMethod\\ZMODEM", nullptr), S_OK);
    EXPECT_EQ(xfer->LoadConfig(writer), 0);
    writer->Close();
    writer->Release();
    xfer->Release();
    IConfigReadWrite* check = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_EQ(check->Open(path.c_str(), CONFIG_READ, "TransferMethod\\ZMODEM", nullptr), S_OK);
    struct { const char* key; int value; } expected[] = {
        {"AutoDownLoad", 0}, {"TotalRetries", 0}, {"ConsecutiveRetries", 3}, {"Resume File", 1}};
    for (auto& e : expected)
        EXPECT_EQ(check->GetInt("Xfer-ZMODEM", e.key, -1, 0), e.value) << e.key;
    check->Release();
    DeleteFileA(path.c_str());
}

// ---- In a session ------------------------------------------------------------------

TEST(XferSession, PassesDataWhileIdleAndSplicesOutAtShutdown)
{
    Session s(CLSID_LoopbackCommMethod);
    ILoopbackControl* lb = ConnectLoopback(s);
    ASSERT_TRUE(lb && s.initialized);
    EXPECT_EQ(s.State(), XFER_STATE_IDLE);

    // Host data, including what looks like a broken request, reach the terminal.
    std::string host = "login: **\x18" "B0100000000zzzz\r\n" + std::string(3000, 'x');
    lb->Feed(reinterpret_cast<const BYTE*>(host.data()), DWORD(host.size()));
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= host.size(); }, 5000));
    EXPECT_EQ(s.received, host);
    EXPECT_EQ(s.State(), XFER_STATE_IDLE);
    ASSERT_EQ(s.sessionWriter->PutBlock(TextBlock("typed")), S_OK);
    EXPECT_EQ(lb->WaitSent(5, 5000), S_OK);

    // After shutdown the session's queues run without the method in them.
    EXPECT_EQ(s.Fire("XferShutdown", 0), 0);
    s.xfer->Release();
    s.xfer = nullptr;
    s.received.clear();
    lb->Feed(reinterpret_cast<const BYTE*>("after"), 5);
    ASSERT_TRUE(s.PumpUntil([&] { return s.received == "after"; }, 5000));
    ASSERT_EQ(s.sessionWriter->PutBlock(TextBlock("!")), S_OK);
    EXPECT_EQ(lb->WaitSent(6, 5000), S_OK);
    lb->Release();
}

TEST(XferSession, SplitRequestStartsAReceiveAndSwallowsItsBlock)
{
    Session s(CLSID_LoopbackCommMethod);
    ILoopbackControl* lb = ConnectLoopback(s);
    ASSERT_TRUE(lb && s.initialized);
    XferLineConfig before = s.Line();
    const std::string first = "rz\r**\x18" "B00", second = "000000000000\r\x8a\x11";
    lb->Feed(reinterpret_cast<const BYTE*>(first.data()), DWORD(first.size()));
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= first.size(); }, 5000));
    EXPECT_EQ(s.State(), XFER_STATE_IDLE);
    lb->Feed(reinterpret_cast<const BYTE*>(second.data()), DWORD(second.size()));
    ASSERT_TRUE(s.PumpUntil([&] { return s.State() == XFER_STATE_RECEIVE; }, 5000));
    // The receiver answers with its ZRINIT, and the line is switched for the transfer.
    ASSERT_EQ(lb->WaitSent(10, 5000), S_OK);
    char sent[64] = {0};
    DWORD total = 0;
    lb->GetSent(reinterpret_cast<BYTE*>(sent), sizeof sent - 1, &total);
    EXPECT_EQ(std::string(sent, 6), "**\x18" "B01");
    EXPECT_EQ(s.Line().setting4, 1);
    // A user abort ends it as aborted, with the line as it was.
    EXPECT_EQ(s.xfer->Abort(), 0);
    ASSERT_TRUE(s.PumpUntil([&] { return s.State() == XFER_STATE_IDLE; }, 10000));
    EXPECT_EQ(s.Fire("XferLastError", 0), XFER_RESULT_ABORTED);
    EXPECT_EQ(s.received, first);
    XferLineConfig after = s.Line();
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    lb->Release();
}

TEST(XferSession, AutoDownloadOffShowsTheRequestAsText)
{
    Session s(CLSID_LoopbackCommMethod);
    ILoopbackControl* lb = ConnectLoopback(s);
    ASSERT_TRUE(lb && s.initialized);
    // Settings arrive through the session's "ConfigUsingFile".
    std::string path = TempFile("xfer_off.cvw", "[Xfer-ZMODEM]\r\nAutoDownLoad=0\r\n");
    IConfigReadWrite* store = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_EQ(store->Open(path.c_str(), CONFIG_READ, "TransferMethod\\ZMODEM", nullptr), S_OK);
    EXPECT_EQ(s.Fire(CONFIG_EVENT_USINGFILE, reinterpret_cast<EVENTWORD>(store)), TRUE);
    store->Release();
    DeleteFileA(path.c_str());
    std::string request = "**\x18" "B00000000000000\r\x8a\x11";
    lb->Feed(reinterpret_cast<const BYTE*>(request.data()), DWORD(request.size()));
    ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= request.size(); }, 5000));
    EXPECT_EQ(s.received, request);
    EXPECT_EQ(s.State(), XFER_STATE_IDLE);
    lb->Release();
}

TEST(XferSession, MenuTransfersAskForFilesAndRefuseASecondOne)
{
    Session s(CLSID_LoopbackCommMethod);
    ILoopbackControl* lb = ConnectLoopback(s);
    ASSERT_TRUE(lb && s.initialized);
    std::string one = TempFile("menu_one.txt", "first"), two = TempFile("menu_two.txt", "second");
    AfxTestHook::Install();

    // Receiving with a name typed in: the host's name is used, and the user is told so.
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({one});
    AfxTestHook::Expect(AfxTestKind::MessageBox).Text("file name supplied by the host").Result(IDOK);
    EXPECT_EQ(s.xfer->Receive(FALSE), 0);
    EXPECT_EQ(s.State(), XFER_STATE_RECEIVE);
    EXPECT_EQ(AfxTestHook::PendingAnswers(), 0u);
    // While it runs, neither direction opens a dialog.
    size_t shown = AfxTestHook::Records().size();
    EXPECT_EQ(s.xfer->Send(FALSE), 1);
    EXPECT_EQ(s.xfer->Receive(FALSE), 1);
    EXPECT_EQ(AfxTestHook::Records().size(), shown);
    s.xfer->Abort();
    ASSERT_TRUE(s.PumpUntil([&] { return s.State() == XFER_STATE_IDLE; }, 10000));

    // Cancelling the file dialog changes nothing.
    AfxTestHook::Expect(AfxTestKind::FileDialog).Cancel();
    EXPECT_EQ(s.xfer->Send(FALSE), 0);
    EXPECT_EQ(s.State(), XFER_STATE_IDLE);

    // Two files chosen: the sender starts with its request to the host.
    lb->ClearSent();
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({one, two});
    EXPECT_EQ(s.xfer->Send(FALSE), 0);
    EXPECT_EQ(s.State(), XFER_STATE_SEND);
    ASSERT_EQ(lb->WaitSent(8, 5000), S_OK);
    char sent[64] = {0};
    DWORD total = 0;
    lb->GetSent(reinterpret_cast<BYTE*>(sent), sizeof sent - 1, &total);
    EXPECT_NE(std::string(sent, total).find("**\x18" "B00"), std::string::npos);
    s.xfer->Abort();
    ASSERT_TRUE(s.PumpUntil([&] { return s.State() == XFER_STATE_IDLE; }, 15000));
    EXPECT_EQ(s.Fire("XferLastError", 0), XFER_RESULT_ABORTED);
    AfxTestHook::Uninstall();
    DeleteFileA(one.c_str());
    DeleteFileA(two.c_str());
    lb->Release();
}

// ---- Against lrzsz (started by the driver) -------------------------------------------

// ORVA_PEER_PORT: the driver's bridge; ORVA_DOWNLOAD_DIR: where received files
// go; ORVA_EXPECT_RESULT: the last result wanted ("" success, "any" either).
bool PeerRun()
{
    return !Env("ORVA_PEER_PORT").empty();
}

// Splices the object in (configured by configure, when given) and connects
// over raw TCP to the bridge; the line settings from before the transfer go
// to before.
void ConnectToPeer(Session& s, XferLineConfig& before, void (*configure)(Session&) = nullptr)
{
    s.AttachTransfer();
    ASSERT_TRUE(s.initialized);
    if (configure)
        ASSERT_NO_FATAL_FAILURE(configure(s));
    std::string downloads = Env("ORVA_DOWNLOAD_DIR");
    if (!downloads.empty())
        s.Fire("XferSetXferDir", reinterpret_cast<EVENTWORD>(downloads.c_str()));
    before = s.Line();
    ASSERT_TRUE(s.Connect(Env("ORVA_PEER_PORT")));
}

// The line settings are back; the result is what the driver wants.
void ExpectEnd(Session& s, const XferLineConfig& before, int result)
{
    std::string expectResult = Env("ORVA_EXPECT_RESULT");
    if (expectResult != "any")
        EXPECT_EQ(result, expectResult.empty() ? XFER_RESULT_SUCCESS : atoi(expectResult.c_str()));
    XferLineConfig after = s.Line();
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
}

// ORVA_EXPECT: "name|name" files the peer sends, compared with ORVA_SOURCE_DIR.
TEST(XferPeer, ReceivesWhatTheHostSends)
{
    if (!PeerRun())
        GTEST_SKIP() << "run by xfer_peer_driver.py";
    Session s(CLSID_RawTcpCommMethod);
    XferLineConfig before;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(s, before));
    // A damaged line ends by the engine's retry limits.
    ASSERT_TRUE(s.PumpUntil([&] { return s.filesReceived.count > 0 && s.State() == XFER_STATE_IDLE; }, 300000))
        << s.received;
    int result = int(s.Fire("XferLastError", 0));
    ExpectEnd(s, before, result);
    if (result == XFER_RESULT_SUCCESS)
        for (const std::string& name : Split(Env("ORVA_EXPECT"), '|'))
            EXPECT_TRUE(ReadFileText(Env("ORVA_DOWNLOAD_DIR") + "\\" + name) ==
                        ReadFileText(Env("ORVA_SOURCE_DIR") + "\\" + name))
                << name;
    // The driver reads which files were reported good.
    printf("RESULT %d\n", result);
}

// ORVA_SEND: "path|path" sent with the automation's SendFile.
TEST(XferPeer, SendsFilesWithAutomation)
{
    if (!PeerRun())
        GTEST_SKIP() << "run by xfer_peer_driver.py";
    Session s(CLSID_RawTcpCommMethod);
    XferLineConfig before;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(s, before));
    IDispatch* d = nullptr;
    ASSERT_EQ(s.xfer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(Invoke(d, L"SendFile", DISPATCH_METHOD, {Text(Env("ORVA_SEND"))}, &r), S_OK);
    d->Release();
    int result = int(s.Fire("XferLastError", 0));
    ExpectEnd(s, before, result);
    EXPECT_EQ(Truth(r), result == XFER_RESULT_SUCCESS);
    printf("RESULT %d\n", result);
}

// The session file says neither resume nor overwrite.
void AskBeforeOverwriting(Session& s)
{
    std::string path = TempFile("ask.cvw", "[Xfer-ZMODEM]\r\nResume File=0\r\nOverWriteExistingFile=0\r\n");
    IConfigReadWrite* reader = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->Open(path.c_str(), CONFIG_READ, "TransferMethod\\ZMODEM", nullptr), S_OK);
    EXPECT_EQ(s.xfer->LoadConfig(reader), 0);
    reader->Release();
    DeleteFileA(path.c_str());
}

// ORVA_ANSWER: "yes" or "no" to the question about a file the download dir
// already holds (ORVA_EXPECT names it); the driver compares the contents.
TEST(XferPeer, AsksBeforeReplacingAFileItHas)
{
    if (!PeerRun())
        GTEST_SKIP() << "run by xfer_peer_driver.py";
    const bool yes = Env("ORVA_ANSWER") == "yes";
    Session s(CLSID_RawTcpCommMethod);
    XferLineConfig before;
    AfxTestHook::Install();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Text("File already exists.  Overwrite it?").Result(yes ? IDYES : IDNO);
    // The settings are in before the peer's request can start a receive.
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(s, before, AskBeforeOverwriting));
    ASSERT_TRUE(s.PumpUntil([&] { return s.filesReceived.count > 0 && s.State() == XFER_STATE_IDLE; }, 60000));
    int result = int(s.Fire("XferLastError", 0));
    ExpectEnd(s, before, result);
    std::vector<AfxTestRecord> shown = AfxTestHook::Records();
    AfxTestHook::Uninstall();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZMODEM File Transfer");
    EXPECT_EQ(shown[0].nResult, yes ? IDYES : IDNO);
    printf("RESULT %d\n", result);
}

// ORVA_SEND: a file this test holds open without sharing, so that the
// sender cannot read it.
TEST(XferPeer, UnreadableFileIsShownAndFailsTheSend)
{
    if (!PeerRun())
        GTEST_SKIP() << "run by xfer_peer_driver.py";
    std::string path = Env("ORVA_SEND");
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << path;
    Session s(CLSID_RawTcpCommMethod);
    XferLineConfig before;
    AfxTestHook::Install();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Error in reading from the file.").Result(IDOK);
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(s, before));
    IDispatch* d = nullptr;
    ASSERT_EQ(s.xfer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(Invoke(d, L"SendFile", DISPATCH_METHOD, {Text(path)}, &r), S_OK);
    d->Release();
    int result = int(s.Fire("XferLastError", 0));
    std::vector<AfxTestRecord> shown = AfxTestHook::Records();
    AfxTestHook::Uninstall();
    CloseHandle(held);
    ExpectEnd(s, before, result);
    EXPECT_FALSE(Truth(r));
    // Once: the batch ended with that file.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZMODEM File Transfer");
    EXPECT_EQ(shown[0].nAnswer, 0);
    printf("RESULT %d\n", result);
}

// The peer sends a large file; the session shuts down in the middle.
TEST(XferPeer, ShutdownDuringATransferEndsInBoundedTime)
{
    if (!PeerRun())
        GTEST_SKIP() << "run by xfer_peer_driver.py";
    Session s(CLSID_RawTcpCommMethod);
    XferLineConfig before;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(s, before));
    ASSERT_TRUE(s.PumpUntil([&] { return s.State() == XFER_STATE_RECEIVE; }, 20000));
    s.PumpUntil([] { return false; }, 500);
    DWORD start = GetTickCount();
    EXPECT_EQ(s.Fire("XferShutdown", 0), 0);
    DWORD took = GetTickCount() - start;
    EXPECT_LT(took, 3000u);
    EXPECT_EQ(s.State(), XFER_STATE_IDLE);
    EXPECT_EQ(s.Fire("XferLastError", 0), XFER_RESULT_ABORTED);
    XferLineConfig after = s.Line();
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    s.xfer->Release();
    s.xfer = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    AfxOleInit();
    if (!RegisterServers())
        return 1;
    int r = RUN_ALL_TESTS();
    AfxOleTerm();
    return r;
}

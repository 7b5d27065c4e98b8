// The transfer client inside a real session document: the session file's
// method, the choice by name, the script object across a change of method,
// a busy method kept, the session closed during a transfer; and, run by
// client_peer_driver.py, files sent to rz and received from sx through the
// document's events over the raw TCP method.
#include <allemdoc.h>
#include <allemview.h>
#include <connection.h>
#include <xferclient.h>

#include <afx/testhook.h>
#include <host/configstore.h>
#include <host/cvutil32.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <gtest/gtest.h>

#include <memory>

using orvatest::Env;
using orvatest::PumpFor;
using orvatest::PumpUntil;

// This identity belongs to the test program alone. It stays outside the unnamed namespace because
// xferclient.cpp refers to g_moduleDescriptor by name when it opens the configuration store and
// loads its message text.
ORVA_GUID(CLSID_ClientTestPersonality, 0x3C7F2A61, 0x9E0B, 0x4D25, 0xA1, 0x6E, 0x58, 0x0C, 0x2B, 0x94, 0xD7, 0x13);
// A const object at namespace scope has internal linkage by default, so the extern is what lets
// the client's code link against this definition.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_ClientTestPersonality, "XFERCLIENT",
                                                    "Personality\\XFERCLIENT", "Transfer client test", -1,
                                                    "Personality\\XFERCLIENT", 0};

namespace {

// The smallest document that can host a transfer client: fixed names, and the loopback method as
// default so that a new session needs no peer.
class CClientDoc : public CAllEmDoc {
public:
    // MFC's OnCloseDocument deletes a document whose m_bAutoDelete is set. Clearing it keeps the
    // object alive after the close, so a test can still ask it for its client, and the Session
    // destructor does the delete.
    CClientDoc() { m_bAutoDelete = FALSE; }
    BSTR GetEmulationName() override { return SysAllocString(L"Test"); }
    BSTR GetTerminalModelName() override { return SysAllocString(L"Test"); }
    const char* GetDefaultCommMethod() override { return "Loopback"; }
};

// Drawing is left empty because the tests look at the client, its events and the recorded dialogs,
// not at the screen.
class CClientView : public CAllEmView {
public:
    void OnDraw(CDC*) override {}
};

// A session window and document opened from a session file's text (null:
// a new session on the loopback method).
class Session {
public:
    // View, inventory and startup mode are all in place before the document opens, since opening
    // is the step that acts on them. A constructor cannot use ASSERT macros, so the outcome is
    // kept in opened and each test asserts it first.
    explicit Session(const char* fileText, int startup = STARTUP_NONE)
    {
        frame = new CFrameWnd;
        frame->Create(nullptr, "Transfer client test", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200));
        // The handle is kept apart from the pointer: a CFrameWnd deletes itself when its window is
        // destroyed, so after a close only the handle can be tested.
        frameWindow = frame->GetSafeHwnd();
        view = new CClientView;
        view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), frame, AFX_IDW_PANE_FIRST,
                     nullptr);
        doc = new CClientDoc;
        doc->AddView(view);
        orvatest::GiveInventory(doc);
        doc->SetStartupMode(startup, FALSE);
        if (fileText) {
            path = orvatest::TempPath("client.cvw");
            orvatest::WriteFile(path, fileText);
            opened = doc->OnOpenDocument(path.c_str());
        } else {
            opened = doc->OnNewDocument();
        }
    }
    // The order matters: the document is closed while its window may still exist, then deleted,
    // and the frame is destroyed only if the close left it standing. The session file goes last.
    // Frame and view are not deleted here because they delete themselves with their windows.
    ~Session()
    {
        if (doc)
            Close();
        delete doc;
        if (IsWindow(frameWindow))   // closing the document may have taken it
            frame->DestroyWindow();
        if (!path.empty())
            DeleteFileA(path.c_str());
    }
    // Closes as the host does; answers how long it took.
    DWORD Close()
    {
        DWORD start = GetTickCount();
        // The flag makes a second call harmless: a test may close the session itself to time it,
        // and the destructor then calls Close again without closing the document twice.
        if (open) {
            doc->OnCloseDocument();
            open = false;
        }
        return GetTickCount() - start;
    }
    CTransferClient* Client() const { return doc->GetTransferClient(); }
    long State() const
    {
        long s = -1;
        Client()->GetMethod()->GetState(&s);
        return s;
    }
    // Fires "XferSend" or "XferReceive" as the document's commands do.
    int Command(const char* event)
    {
        // The client's handlers write 0 to out when the method was asked to start and 1 when it
        // was not. The initial -1 is neither, so an event that reached no handler fails a
        // comparison with both.
        XferCommandArgs args = {0, -1};
        FireNamedEvent(doc->GetEventManager(), event, EVENTWORD(&args));
        return args.out;
    }

    CFrameWnd* frame;
    HWND frameWindow;
    CClientView* view;
    CClientDoc* doc;
    std::string path;
    BOOL opened = FALSE;
    bool open = true;
};

// The text ends inside [Session Settings], so a test can append an "Xfer Method=" line and have it
// land in the right section.
const char kLoopback[] = "[Session Settings]\r\nCommunication Method=Loopback\r\n";

// Takes ownership of the string and frees it, so the caller must not use it again. Each character
// is cut to one byte, which is enough for the plain ASCII names compared here; a null string gives
// an empty result.
std::string Text(BSTR b)
{
    std::string out;
    for (const wchar_t* p = b; p && *p; ++p)
        out += char(*p);
    SysFreeString(b);
    return out;
}

// A dispatch property read by name.
std::string PropertyText(IDispatch* d, const wchar_t* name)
{
    // Both failures answer a text that starts with '<', which no protocol name does. The script
    // test relies on that first character to recognise an object that no longer answers.
    LPOLESTR n = const_cast<LPOLESTR>(name);
    DISPID id = DISPID_UNKNOWN;
    if (!d || d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id) != S_OK)
        return "<no such property>";
    DISPPARAMS none = {};
    VARIANT r;
    VariantInit(&r);
    if (d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr) != S_OK || r.vt != VT_BSTR)
        return "<failed>";
    return Text(r.bstrVal);
}

// Asks the method object itself, so the result is the protocol's own spelling and not the name the
// client was given. Without a method there is no object and the result is empty. The reference
// from GetTransfer is released here.
std::string ProtocolOf(CAllEmDoc* doc)
{
    IDispatch* d = doc->GetTransfer();
    std::string name = d ? PropertyText(d, L"ProtocolName") : "";
    if (d)
        d->Release();
    return name;
}

// Saves to a second file, then reads the key back through the Windows profile functions instead of
// the document's own loader. The "<missing>" default tells an absent key from an empty one: a
// session without a method is expected to save the key with an empty value.
std::string SavedMethod(Session& s)
{
    std::string saved = orvatest::TempPath("saved.cvw");
    EXPECT_TRUE(s.doc->OnSaveDocument(saved.c_str()));
    char value[64] = "<missing>";
    GetPrivateProfileStringA("Session Settings", "Xfer Method", "<missing>", value, sizeof value, saved.c_str());
    DeleteFileA(saved.c_str());
    return value;
}

// Keeps the order in which the boxes appeared, so back() is the latest one.
std::vector<std::string> MessageBoxTexts()
{
    std::vector<std::string> texts;
    for (auto& r : AfxTestHook::Records())
        if (r.kind == AfxTestKind::MessageBox)
            texts.push_back(r.text);
    return texts;
}

TEST(TransferClient, SessionFileNamesTheMethodAndSavesIt)
{
    struct Case {
        const char* method;   // "Xfer Method" of the file; null: no key
        const char* kept;     // the client's name, saved again
        const char* protocol; // of the method object, "" without one
    } cases[] = {
        {"zmodem", "zmodem", "ZMODEM"},
        {"XMODEM", "XMODEM", "XMODEM"},
        {"YModem", "YModem", "YMODEM"},
        {"KERMIT", "", ""},     // not installed
        {"Gopher", "", ""},     // no such method
        {"", "", ""},           // none chosen
        {nullptr, "", ""},      // the default, FTP, needs the FTP utility
    };
    // Each row gets a session of its own. For "zmodem" the client keeps and saves the lower-case
    // spelling of the file while the object reports "ZMODEM". For "KERMIT" the name is known but
    // its server is not registered by main, so the name is dropped and an empty value is saved.
    for (const Case& c : cases) {
        std::string text = kLoopback;
        if (c.method)
            text += std::string("Xfer Method=") + c.method + "\r\n";
        Session s(text.c_str());
        ASSERT_TRUE(s.opened) << text;
        ASSERT_NE(s.Client(), nullptr);
        EXPECT_EQ(std::string(s.Client()->GetName()), c.kept) << text;
        EXPECT_EQ(ProtocolOf(s.doc), c.protocol) << text;
        EXPECT_EQ(SavedMethod(s), c.kept) << text;
    }
}

TEST(TransferClient, NewSessionTakesTheFirstMethodThatWorks)
{
    Session s(nullptr);
    ASSERT_TRUE(s.opened);
    // The file is absent here, so the choice cannot come from an "Xfer Method" key.
    EXPECT_EQ(std::string(s.Client()->GetName()), "ZMODEM");
    EXPECT_EQ(ProtocolOf(s.doc), "ZMODEM");
    EXPECT_TRUE(s.Client()->IsInitialized() || !s.Client()->GetMethod());
}

TEST(TransferClient, ChoiceByName)
{
    Session s((std::string(kLoopback) + "Xfer Method=XMODEM\r\n").c_str());
    ASSERT_TRUE(s.opened);
    // The rows share one session and run in order, so each starts from the method the previous one
    // left. The masks are sums of the protocol bits: 31 is 1+2+4+8+16, everything but IND$FILE; 63
    // adds its 32; 31 & ~8 is 23, which leaves out YMODEM. So "ind$file" gives 32 & 31 = 0,
    // unknown, but 32 & 63 = 32, which gets as far as the lookup and fails there.
    struct Case {
        const char* name;
        int mask;
        XferChoice answer;
        const char* protocol;   // in use afterwards
    } cases[] = {
        {"ZMODEM", 31, XFER_CHOICE_DONE, "ZMODEM"},
        {"zmodem", 31, XFER_CHOICE_DONE, "ZMODEM"},
        {"ind$file", 31, XFER_CHOICE_UNKNOWN, "ZMODEM"},   // not offered by this personality
        {"ind$file", 63, XFER_CHOICE_FAILED, "ZMODEM"},    // offered, not installed
        {"Gopher", 31, XFER_CHOICE_UNKNOWN, "ZMODEM"},
        {"", 31, XFER_CHOICE_UNKNOWN, "ZMODEM"},
        {nullptr, 31, XFER_CHOICE_UNKNOWN, "ZMODEM"},
        {"kermit", 31, XFER_CHOICE_FAILED, "ZMODEM"},
        {"ymodem", 31 & ~8, XFER_CHOICE_UNKNOWN, "ZMODEM"},
        {"ymodem", 31, XFER_CHOICE_DONE, "YMODEM"},
        {"Xmodem", 31, XFER_CHOICE_DONE, "XMODEM"},
    };
    for (const Case& c : cases) {
        ITransferMethod* before = s.Client()->GetMethod();
        EXPECT_EQ(s.Client()->ChooseByName(c.name, c.mask), c.answer) << (c.name ? c.name : "(null)") << " " << c.mask;
        EXPECT_EQ(ProtocolOf(s.doc), c.protocol) << (c.name ? c.name : "(null)");
        // The protocol name alone would not show that a failed choice had replaced the object with
        // another of the same kind, so the pointer is compared too.
        if (c.answer != XFER_CHOICE_DONE)
            EXPECT_EQ(s.Client()->GetMethod(), before);
    }
    // The method in use chosen again stays the same object.
    ITransferMethod* current = s.Client()->GetMethod();
    EXPECT_EQ(s.Client()->ChooseByName("XMODEM", 31), XFER_CHOICE_DONE);
    EXPECT_EQ(s.Client()->GetMethod(), current);
    EXPECT_EQ(SavedMethod(s), "XMODEM");
    // Unknown and uninstalled names are reported through the answer only; no box may appear.
    EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST(TransferClient, ScriptObjectDrivesTheNewMethodAfterAChange)
{
    Session s((std::string(kLoopback) + "Xfer Method=ZMODEM\r\n").c_str());
    ASSERT_TRUE(s.opened);
    // The test takes its own reference to the script object, as a running script would, and holds
    // it across both changes and the close. It never fetches the link again, so the new names can
    // only come from the same object being attached to each new method.
    IScriptOwnerLink* link = nullptr;
    ASSERT_EQ(s.Client()->GetMethod()->QueryInterface(IID_IScriptOwnerLink, reinterpret_cast<void**>(&link)), S_OK);
    IDispatch* script = nullptr;
    ASSERT_EQ(link->GetLink(&script), S_OK);
    link->Release();
    EXPECT_EQ(PropertyText(script, L"ProtocolName"), "ZMODEM");
    ASSERT_EQ(s.Client()->ChooseByName("YMODEM", 31), XFER_CHOICE_DONE);
    EXPECT_EQ(PropertyText(script, L"ProtocolName"), "YMODEM");
    ASSERT_EQ(s.Client()->ChooseByName("XMODEM", 31), XFER_CHOICE_DONE);
    EXPECT_EQ(PropertyText(script, L"ProtocolName"), "XMODEM");
    // The session ends: the script's object answers nothing any more.
    s.Close();
    // The object still exists because of the test's reference, but it has lost its method, so the
    // read has to fail cleanly with one of the bracketed texts.
    EXPECT_EQ(PropertyText(script, L"ProtocolName")[0], '<');
    script->Release();
}

TEST(TransferClient, CommandsWithoutMethodAnswerOne)
{
    Session s((std::string(kLoopback) + "Xfer Method=\r\n").c_str());
    ASSERT_TRUE(s.opened);
    // The count is taken after the session has opened, so only a dialog or message caused by the
    // two commands would change it.
    size_t shown = AfxTestHook::Records().size();
    EXPECT_EQ(s.Command("XferSend"), 1);
    EXPECT_EQ(s.Command("XferReceive"), 1);
    EXPECT_EQ(AfxTestHook::Records().size(), shown);
    EXPECT_EQ(s.Client()->IsTransferActive(), 0);
    EXPECT_EQ(s.Client()->Abort(), 1);
    EXPECT_EQ(s.Client()->Properties(s.view), 0);
    EXPECT_EQ(s.doc->GetTransfer(), nullptr);
    // The client ignores this event while it has no method, so the document stays unmodified.
    FireNamedEvent(s.doc->GetEventManager(), "XferSetModifiedFlag", 1);
    EXPECT_FALSE(s.doc->IsModified());
}

TEST(TransferClient, MethodsSettingsChangeMarksTheSessionModified)
{
    Session s((std::string(kLoopback) + "Xfer Method=ZMODEM\r\n").c_str());
    ASSERT_TRUE(s.opened);
    // Cleared first, so that a TRUE afterwards can only come from the event.
    s.doc->SetModifiedFlag(FALSE);
    FireNamedEvent(s.doc->GetEventManager(), "XferSetModifiedFlag", 1);
    EXPECT_TRUE(s.doc->IsModified());
}

TEST(TransferClient, BusyMethodIsKeptAndTheUserTold)
{
    Session s((std::string(kLoopback) + "Xfer Method=ZMODEM\r\n").c_str(), STARTUP_CONNECT);
    ASSERT_TRUE(s.opened);
    // The connection completes while messages are pumped, so the receive must wait for it; five
    // seconds is the limit.
    ASSERT_TRUE(PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 5000));
    std::string target = orvatest::TempPath("busy.bin");
    AfxTestHook::Reset();
    // These answers must be queued before the command, because the dialogs open inside it. The box
    // is the one ZMODEM shows on a receive.
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({target});
    AfxTestHook::Expect(AfxTestKind::MessageBox).Text("file name supplied by the host").Result(IDOK);
    EXPECT_EQ(s.Command("XferReceive"), 0);
    ASSERT_NE(s.Client()->IsTransferActive(), 0);
    // Nobody sends on the loopback line, so the receive stays active and the method is busy for
    // the choice that follows.
    ITransferMethod* running = s.Client()->GetMethod();

    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    EXPECT_EQ(s.Client()->ChooseByName("XMODEM", 31), XFER_CHOICE_FAILED);
    EXPECT_EQ(s.Client()->GetMethod(), running);
    EXPECT_EQ(ProtocolOf(s.doc), "ZMODEM");
    EXPECT_NE(s.Client()->IsTransferActive(), 0);
    std::vector<std::string> texts = MessageBoxTexts();
    ASSERT_FALSE(texts.empty());
    // The box from the receive was recorded as well, so only the last text is the refusal.
    EXPECT_NE(texts.back().find("The current file transfer protocol is busy.  Unable to change protocols at this time."),
              std::string::npos);

    // The session's disconnect aborts it.
    s.doc->Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return s.Client()->IsTransferActive() == 0; }, 10000));
    // Inactive alone would also fit a completed transfer; the last error shows that it was
    // aborted.
    EXPECT_EQ(FireNamedEvent(s.doc->GetEventManager(), "XferLastError", 0), EVENTWORD(XFER_RESULT_ABORTED));
    AfxTestHook::Reset();
}

TEST(TransferClient, ClosingDuringATransferEndsPromptly)
{
    // Held by pointer so that the session can be destroyed before the end of the test, ahead of
    // deleting the file it was receiving into.
    auto s = std::make_unique<Session>((std::string(kLoopback) + "Xfer Method=XMODEM\r\n").c_str(), STARTUP_CONNECT);
    ASSERT_TRUE(s->opened);
    ASSERT_TRUE(PumpUntil([&] { return s->doc->IsConnected() != FALSE; }, 5000));
    std::string target = orvatest::TempPath("closing.bin");
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({target});
    EXPECT_EQ(s->Command("XferReceive"), 0);
    ASSERT_NE(s->Client()->IsTransferActive(), 0);
    PumpFor(300);
    // The close comes while the receive is still waiting for data, and it must not sit out the
    // protocol's timeouts: three seconds is the limit. The client must be gone from the document
    // afterwards.
    EXPECT_LT(s->Close(), 3000u);
    EXPECT_EQ(s->doc->GetTransferClient(), nullptr);
    s.reset();
    DeleteFileA(target.c_str());
    AfxTestHook::Reset();
}

// ---- Against lrzsz (started by client_peer_driver.py) ------------------------------

// ORVA_PEER_PORT: the bridge; ORVA_METHOD: the session file's method; the
// file dialog is answered with pathVariable's file. The session connects on
// the raw TCP method and runs the command's event as the menu does.
void TransferWithPeer(const char* event, const char* pathVariable)
{
    std::string port = Env("ORVA_PEER_PORT");
    // A run without the driver is skipped, not failed. The skip and the ASSERT macros leave only
    // this function, so the tests calling it do nothing afterwards.
    if (port.empty())
        GTEST_SKIP() << "run by client_peer_driver.py";
    std::string text = "[Session Settings]\r\nCommunication Method=TCP\r\nXfer Method=" + Env("ORVA_METHOD") +
                       "\r\n[TCP]\r\nHost=127.0.0.1\r\nPort=" + port + "\r\n";
    Session s(text.c_str(), STARTUP_CONNECT);
    ASSERT_TRUE(s.opened);
    ASSERT_TRUE(PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 10000));
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({Env(pathVariable)});
    // The command returns once the transfer has started, so 0 says nothing about its outcome. The
    // test pumps until the state falls back to 0, for at most two minutes, and only then asks for
    // the last error.
    EXPECT_EQ(s.Command(event), 0);
    EXPECT_NE(s.Client()->IsTransferActive(), 0);
    ASSERT_TRUE(PumpUntil([&] { return s.Client()->IsTransferActive() == 0; }, 120000));
    EXPECT_EQ(FireNamedEvent(s.doc->GetEventManager(), "XferLastError", 0), EVENTWORD(XFER_RESULT_SUCCESS));
    AfxTestHook::Reset();
}

// ORVA_SEND: the file to send; the driver compares what the peer received.
TEST(ClientPeer, SendsThroughTheSession)
{
    TransferWithPeer("XferSend", "ORVA_SEND");
}

// ORVA_RECEIVE: the file to receive into; the driver compares it.
TEST(ClientPeer, ReceivesThroughTheSession)
{
    TransferWithPeer("XferReceive", "ORVA_RECEIVE");
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    // The expectations above depend on this list: FTP, KERMIT and IND$FILE have no server here and
    // so count as not installed. Adding one would change the rows that expect a failure.
    options.servers = {"orvasvc.dll", "zmodem.dll", "xmodem.dll", "ymodem.dll"};
    options.module = &g_moduleDescriptor;
    return orvatest::RunTests(argc, argv, options);
}

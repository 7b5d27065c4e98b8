// The session's automation model as scripts use it: Wine's VBScript through
// the host's script engine drives a Wyse session (wyemul.dll) connected on
// the loopback method. A host thread plays the other end: it feeds host
// data, types keys or hangs up once the script's wait is armed.
#include <cstdio>
#include <gtest/gtest.h>

#include <afxwin.h>
#include <afxdisp.h>
#include <afx/testhook.h>
#include <host/commmethod.h>
#include <host/inventory.h>
#include <host/script.h>
#include <host/textxfer.h>

#include <allemdoc.h>
#include <automation.h>
#include <waits.h>

#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

// MFC expects one CWinApp object, constructed before main runs; main later adds the document
// template to it.
CWinApp theApp("automation test");

// The module's entry point fills in the document, frame and view classes, in that order, and the
// resource id; setUp builds the template from the four.
typedef BOOL (*PersonalityEntry)(CRuntimeClass**, CRuntimeClass**, CRuntimeClass**, UINT*);
// Null until setUp has loaded wyemul.dll. Each Session creates its document and frame from it, and
// theApp owns it once it has been added there.
CMultiDocTemplate* g_template = nullptr;

// A window of the UI thread through which the host thread stops a session's scripts.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        // A window procedure runs on the thread that created the window, so a message posted by
        // the host thread stops the scripts on the UI thread. lParam carries the document, which
        // must still exist when the message is taken.
        reinterpret_cast<CBaseDocInfo*>(lParam)->AbortScripting(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
HWND g_control = nullptr;

bool IsKindOfName(CObject* object, const char* name)
{
    // Walks from the object's own class up through its bases, so a class derived from the named
    // one passes too. CObject has no base and ends the walk; a null object gives false at once.
    for (CRuntimeClass* rc = object ? object->GetRuntimeClass() : nullptr; rc; rc = rc->GetBaseClass())
        if (lstrcmpA(rc->m_lpszClassName, name) == 0)
            return true;
    return false;
}

// The counted host stream of the lock-step checks: line n holds the numbers
// 16n to 16n+15, four digits each.
std::string CountedLine(int n)
{
    std::string line;
    for (int i = 0; i < 16; ++i) {
        char number[8];
        snprintf(number, sizeof number, "%s%04d", i ? " " : "", n * 16 + i);
        line += number;
    }
    return line;
}

// A Wyse session opened from a session file on the loopback method, connected.
struct Session {
    // Stays null when the session did not open; the tests assert on it before they use anything
    // else here.
    CAllEmDoc* doc = nullptr;
    CView* view = nullptr;
    // Holds one reference, which the destructor releases. It is both the feed for host data and
    // the record of what the session sent.
    ILoopbackControl* loop = nullptr;
    std::string path;
    // Written on the script's thread and polled by the host thread, hence atomic.
    std::atomic<int> phase{0};   // set by the script before a wait the host must answer

    // A constructor cannot use gtest's ASSERT macros, which return from the function. A failed
    // step therefore adds a failure and returns with doc still null, and the test's own ASSERT on
    // doc stops it.
    Session()
    {
        path = orvatest::TempPath("auto.cvw");
        orvatest::WriteFile(path, "[Session Settings]\r\nPersonality=wyemul\r\nCommunication Method=Loopback\r\n");
        CDocument* opened = g_template->CreateNewDocument();
        if (!opened || !IsKindOfName(opened, "CAllEmDoc")) {
            ADD_FAILURE() << "no emulator document";
            return;
        }
        // As the host opens a file: the host's inventory first.
        if (IInventoryManager2* inventory = orvatest::Create<IInventoryManager2>(CLSID_InventoryManager,
                                                                                 IID_IInventoryManager2)) {
            static_cast<CBaseDocInfo*>(opened)->SetInventoryManager(inventory);
            inventory->Release();
        }
        CFrameWnd* frame = g_template->CreateNewFrame(opened, nullptr);
        if (!frame || !opened->OnOpenDocument(path.c_str())) {
            // The texts recorded by the test hook go into the failure message, so that it shows
            // what the session said when it refused to open.
            std::string said;
            for (auto& r : AfxTestHook::Records())
                said += " [" + r.text + "]";
            ADD_FAILURE() << "the session did not open:" << said;
            return;
        }
        // FALSE keeps the temporary file out of MFC's list of recent files.
        opened->SetPathName(path.c_str(), FALSE);
        g_template->InitialUpdateFrame(frame, opened, TRUE);
        doc = static_cast<CAllEmDoc*>(opened);
        POSITION pos = doc->GetFirstViewPosition();
        view = pos ? doc->GetNextView(pos) : nullptr;
        orvatest::PumpFor(300);   // the posted connect runs
        doc->SetStartupMode(2, TRUE);
        // The connect was posted as a message, so waiting for it has to pump; a plain sleep on
        // this thread would hold it up until the time ran out.
        EXPECT_TRUE(orvatest::PumpUntil([&] { return doc->IsOnline() != FALSE; }, 5000)) << "not connected";
        IEventManager* events = doc->GetEventManager();
        DWORD cookie = 0;
        if (events && SUCCEEDED(events->RegisterEvent(&cookie, LOOPBACK_EVENT_GETCONTROL))) {
            // The second word carries the address of loop, through which the answering side
            // returns its control interface. If nobody answers, loop stays null and the check
            // below reports it.
            EVENTWORD block[2] = {0, EVENTWORD(&loop)};
            events->FireEvent(cookie, 0, block);
        }
        EXPECT_NE(nullptr, loop);
    }
    // Both pointers may be null: after a failed open, or in a test that has closed the session
    // itself and cleared them so that nothing is released or closed twice.
    ~Session()
    {
        if (loop)
            loop->Release();
        if (doc)
            doc->OnCloseDocument();
        DeleteFileA(path.c_str());
    }
    std::string Sent()
    {
        // The first call has no buffer and just asks for the size; the second copies that many
        // bytes. The result covers everything sent since the session began, not the bytes since
        // the last call.
        DWORD total = 0;
        loop->GetSent(nullptr, 0, &total);
        std::string bytes(total, '\0');
        if (total)
            loop->GetSent(reinterpret_cast<BYTE*>(&bytes[0]), total, &total);
        return bytes;
    }
    std::string Row(int row)
    {
        // Rows count from 0 here and from 1 in the document, so Row(0) reads the top line, from
        // column 1 over the full width.
        CString text;
        doc->GetDisplayListText(text, row + 1, 1, 1, doc->GetTotalColumns());
        return std::string(static_cast<LPCSTR>(text));
    }
    bool Waiting(int kind)
    {
        // A missing automation object or a wait that does not exist yet counts as not waiting, so
        // the host thread can poll before the script has asked for the wait.
        CWaitBase* wait = doc->GetAutomation() ? doc->GetAutomation()->GetWait(kind) : nullptr;
        return wait && wait->IsWaiting();
    }
};

// The other end of the session, on a thread of its own: each step waits for
// its condition (a wait armed, bytes sent), then acts.
class Host {
public:
    explicit Host(Session& s) : m_s(s) {}
    // Destroying a std::thread that is still joinable ends the process, so the destructor joins as
    // well. A Host is declared after its Session and thus goes first, while the session it refers
    // to still exists.
    ~Host() { Join(); }
    // A step acts once the script has reached phase (T.Phase) and its wait is armed.
    void Add(const std::string& kind, const std::string& text, int phase = 0) { m_steps.push_back({kind, text, phase}); }
    void Begin()
    {
        // The thread reads m_steps without a lock, so all steps must be added before Begin.
        m_thread = std::thread([this] { Run(); });
    }
    void Join()
    {
        // Makes a second call harmless: RunWithHost joins, and the destructor then finds nothing
        // left to join.
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string Failure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }

private:
    struct Step {
        std::string kind, text;
        int phase;
    };
    bool Until(const std::function<bool()>& ready, const std::string& what)
    {
        // Polls every 5 ms for up to ten seconds. The unsigned subtraction stays right when the
        // tick count wraps around to 0. On failure Run gives up the remaining steps, and the
        // script's waits end by their own time-outs where they have one.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(5))
            if (ready())
                return true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = "the host waited in vain for " + what;
        return false;
    }
    void Run()
    {
        // The view belongs to the UI thread, so the steps below post their messages to it; posting
        // returns at once and does not hold the host thread up while the script is busy.
        HWND view = m_s.view->GetSafeHwnd();
        for (const Step& step : m_steps) {
            const std::string& k = step.kind;
            // Without the phase a step could act on a wait left armed from the script's previous
            // stage. Steps with the default phase 0 pass at once.
            if (!Until([&] { return m_s.phase >= step.phase; }, "phase " + std::to_string(step.phase)))
                return;
            if (k == "feed" || k == "feedlines") {
                if (!Until([&] { return m_s.Waiting(WAITKIND_STRING) || m_s.Waiting(WAITKIND_COLLECT); }, "a data wait"))
                    return;
                // The step ends when the data has been delivered, or after five seconds, so the
                // next step does not mistake the wait this block is about to end for the one it
                // should answer.
                m_s.loop->Feed(reinterpret_cast<const BYTE*>(step.text.data()), DWORD(step.text.size()));
                m_s.loop->WaitDelivered(5000);
            } else if (k == "abort") {
                // The user stops the session's scripts (on the UI thread, as the Macros dialog does).
                if (!Until([&] { return m_s.Waiting(WAITKIND_STRING); }, "the string wait"))
                    return;
                PostMessageA(g_control, WM_APP, 0, reinterpret_cast<LPARAM>(m_s.doc));
            } else if (k == "sent") {
                // Searches all bytes sent so far, so text that went out before this step began
                // counts as well.
                if (!Until([&] { return m_s.Sent().find(step.text) != std::string::npos; }, "\"" + step.text + "\" sent"))
                    return;
            } else if (k == "key") {
                // A key-down and its key-up, as the keyboard sends them (text: the virtual
                // key, then 'x' for an extended key); taken once the host has its bytes.
                if (!Until([&] { return m_s.Waiting(WAITKIND_KEY); }, "the key wait"))
                    return;
                // Taken before the key is posted; any growth of the sent bytes then shows that the
                // key has gone through.
                const size_t before = m_s.Sent().size();
                // Bit 24 of lParam marks an extended key, which tells the arrow keys from those on
                // the number pad. The low word is the repeat count 1, and the key-up also sets
                // bits 30 and 31, for a key that was down and is now released.
                const LPARAM extended = step.text.size() > 1 && step.text[1] == 'x' ? 1 << 24 : 0;
                PostMessageA(view, WM_KEYDOWN, WPARAM(BYTE(step.text[0])), 1 | extended);
                PostMessageA(view, WM_KEYUP, WPARAM(BYTE(step.text[0])), 0xC0000001 | extended);
                if (!Until([&] { return m_s.Sent().size() > before; }, "the key at the host"))
                    return;
            } else if (k == "char" || k == "lbutton") {
                if (!Until([&] { return m_s.Waiting(WAITKIND_KEY); }, "the key wait"))
                    return;
                // A click sends no bytes to the host, so there is nothing to watch for afterwards
                // and the step ends with the posting.
                if (k == "lbutton") {
                    PostMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                    PostMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
                    continue;
                }
                // The key has been taken (the wait saw it first) once the host has it.
                const size_t before = m_s.Sent().size();
                PostMessageA(view, WM_CHAR, WPARAM(BYTE(step.text[0])), 1);
                if (!Until([&] { return m_s.Sent().size() > before; }, "the typed key at the host"))
                    return;
            } else if (k == "disconnect" || k == "reconnect") {
                // The two commands are registered window messages: RegisterWindowMessage gives the
                // same number for the same string everywhere, so the names are all the test has to
                // share with the view.
                if (!Until([&] { return m_s.Waiting(WAITKIND_EVENT); }, "the event wait"))
                    return;
                // As the user's commands do.
                PostMessageA(view, RegisterWindowMessageA(k == "disconnect" ? "WM_ASYNCH_DISCONNECT" : "WM_ASYNCH_CONNECT"),
                             0, 0);
            }
        }
    }
    Session& m_s;
    std::vector<Step> m_steps;
    std::thread m_thread;
    // Guards m_failure, which the host thread writes and the test reads. The steps need no lock,
    // being complete before the thread starts.
    std::mutex m_mutex;
    std::string m_failure;
};

// "T" in the scripts: notes results by name and gives the script the test's
// view of the session (feeding now, pumping, the counted lines on screen).
class CTestObject : public CCmdTarget {
public:
    // EnableAutomation gives the object its IDispatch. MFC starts the reference count at 1 and
    // nobody here releases that one, so the engine's releases do not reach zero and the object can
    // live as a plain member of Script.
    explicit CTestObject(Session& s) : m_s(s) { EnableAutomation(); }
    std::map<std::string, std::string> notes;

    void Note(LPCSTR name, const VARIANT* value)
    {
        VARIANT text;
        VariantInit(&text);
        // The type number in angle brackets stands when the value cannot be turned into text, so a
        // wrong kind of value shows up in the comparison instead of vanishing.
        std::string shown = "<" + std::to_string(value->vt) + ">";
        // VARIANT_ALPHABOOL turns a Boolean into "True" or "False" rather than -1 or 0, which is
        // why the tables compare with words. Numbers become their decimal digits.
        if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(value), VARIANT_ALPHABOOL, VT_BSTR)))
            shown = static_cast<LPCSTR>(AfxAnsiFromBstr(text.bstrVal));
        VariantClear(&text);
        // A later note of the same name replaces the earlier one. Some scripts use this: they note
        // a first value, then overwrite it with Err.Number after the statement that should fail.
        notes[name] = shown;
    }
    // Queues the lines as host data (a lock may hold them in the receive queue).
    void FeedLines(long from, long to)
    {
        std::string bytes;
        for (long n = from; n < to; ++n)
            bytes += CountedLine(int(n)) + "\r\n";
        m_s.loop->Feed(reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
    }
    void Pump(long ms) { orvatest::PumpFor(DWORD(ms)); }
    // Displayed text as an emulator reports it to a running capture.
    void ShowText(LPCSTR text)
    {
        // The length goes along without the terminator. The event is fired by name, so the test
        // needs no link to the capture that listens for it.
        TextCaptureArgs args = {text, EVENTWORD(strlen(text))};
        FireNamedEvent(m_s.doc->GetEventManager(), TEXTXFER_EVENT_CAPTURE, EVENTWORD(&args));
    }
    void Phase(long phase) { m_s.phase = int(phase); }
    long CaptureState() { return m_s.doc->GetTextTransferState(); }
    // The capture's worker opens its file by itself.
    BOOL WaitFile(LPCSTR path, long ms)
    {
        // Pumps messages between the looks at the file system, so the session stays alive while
        // the worker gets to its file.
        return orvatest::PumpUntil([&] { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }, DWORD(ms));
    }
    // Line n is expected on row n: the feed starts at the top of the screen and each line ends in
    // a line break. A row that has arrived only in part gives false.
    BOOL Shown(long line) { return m_s.Row(int(line)).find(CountedLine(int(line))) == 0; }
    BOOL WaitShown(long line, long ms)
    {
        return orvatest::PumpUntil([&] { return Shown(line) != FALSE; }, DWORD(ms));
    }
    BOOL WaitRow(long row, LPCSTR start, long ms)
    {
        // Compares only the beginning, so what follows on the row does not matter. The row counts
        // from 0, unlike the rows a script passes to Session.ScreenText.
        const std::string want(start);
        return orvatest::PumpUntil([&] { return m_s.Row(int(row)).compare(0, want.size(), want) == 0; }, DWORD(ms));
    }
    BSTR SentText() { return AfxAllocBstrFromAnsi(m_s.Sent().c_str()); }

private:
    Session& m_s;
    DECLARE_DISPATCH_MAP()
};

// MFC builds the C++ call from these type lists, and the compiler does not compare them with the
// methods. A changed signature needs its VTS_ entries changed with it: VTS_I4 for long, VTS_BSTR
// for LPCSTR, VTS_VARIANT for a VARIANT pointer.
BEGIN_DISPATCH_MAP(CTestObject, CCmdTarget)
    DISP_FUNCTION(CTestObject, "Note", Note, VT_EMPTY, VTS_BSTR VTS_VARIANT)
    DISP_FUNCTION(CTestObject, "FeedLines", FeedLines, VT_EMPTY, VTS_I4 VTS_I4)
    DISP_FUNCTION(CTestObject, "Pump", Pump, VT_EMPTY, VTS_I4)
    DISP_FUNCTION(CTestObject, "Phase", Phase, VT_EMPTY, VTS_I4)
    DISP_FUNCTION(CTestObject, "ShowText", ShowText, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION(CTestObject, "CaptureState", CaptureState, VT_I4, VTS_NONE)
    DISP_FUNCTION(CTestObject, "WaitFile", WaitFile, VT_BOOL, VTS_BSTR VTS_I4)
    DISP_FUNCTION(CTestObject, "Shown", Shown, VT_BOOL, VTS_I4)
    DISP_FUNCTION(CTestObject, "WaitShown", WaitShown, VT_BOOL, VTS_I4 VTS_I4)
    DISP_FUNCTION(CTestObject, "WaitRow", WaitRow, VT_BOOL, VTS_I4 VTS_BSTR VTS_I4)
    DISP_FUNCTION(CTestObject, "SentText", SentText, VT_BSTR, VTS_NONE)
END_DISPATCH_MAP()

// One script over the session: "Session" is the session's automation object
// for scripts, "T" the test object. Macros run by name; notes are read back.
struct Script {
    Session& s;
    CTestObject test;
    ISessionScript* engine = nullptr;
    IVBAScript* script = nullptr;

    // Sets up the engine, gives it the two named objects and then loads the text, in that order,
    // so that the names exist when the script is read. If a step fails, script stays null and Run
    // reports the macro as failed.
    Script(Session& session, const std::string& text) : s(session), test(session)
    {
        if (FAILED(CoCreateInstance(CLSID_SessionScript, nullptr, CLSCTX_INPROC_SERVER, IID_ISessionScript,
                                    reinterpret_cast<void**>(&engine))) ||
            !engine->Init(nullptr)) {
            ADD_FAILURE() << "no script engine";
            return;
        }
        // The session stands before scripts as the export object of its script link.
        IDispatch* automation = nullptr;
        IScriptOwnerLink* link = nullptr;
        // GetIDispatch(FALSE) adds no reference, so just the queried link needs a Release. GetLink
        // then makes the export object on first use and returns it with a reference for the
        // caller.
        if (SUCCEEDED(s.doc->GetIDispatch(FALSE)->QueryInterface(IID_IScriptOwnerLink, reinterpret_cast<void**>(&link)))) {
            EXPECT_EQ(S_OK, link->GetLink(&automation));
            link->Release();
        }
        EXPECT_NE(nullptr, automation);
        engine->AddNamedItem("Session", automation);
        // Gives up the test's own reference. A script can then be the last to let go of the
        // session's export object, as it would be outside a test.
        if (automation)
            automation->Release();
        engine->AddNamedItem("T", test.GetIDispatch(FALSE));
        CString error;
        if (!engine->LoadText(text.c_str(), &script) || !script) {
            engine->GetLastErrorText(error);
            ADD_FAILURE() << "script not loaded: " << static_cast<LPCSTR>(error);
        }
    }
    // Uses neither the session nor the test object's reference to it, so it may run after the
    // session is gone; one test below deletes its Session while the Script still exists.
    ~Script()
    {
        if (script)
            script->Release();
        if (engine) {
            engine->StopAll();
            engine->Release();
        }
    }
    bool Run(const char* macro = "Main")
    {
        // RunMacro comes back when the macro has ended, so the notes can be read right after Run.
        // The engine's last error text explains a failure, including one from loading the script.
        int result = 0;
        if (script && script->RunMacro(macro, 0, &result, 0, 0))
            return true;
        CString error;
        if (engine)
            engine->GetLastErrorText(error);
        ADD_FAILURE() << macro << " failed: " << static_cast<LPCSTR>(error);
        return false;
    }
    std::string operator[](const char* name) { return test.notes.count(name) ? test.notes[name] : "<none>"; }
};

// Runs Main while the host plays its steps.
void RunWithHost(Script& script, Host& host)
{
    // The host may start first because each of its steps waits until the script has reached the
    // matching point.
    host.Begin();
    // EXPECT rather than ASSERT: a failed macro must not skip the Join and the report of the
    // host's own failure, which often explains it.
    EXPECT_TRUE(script.Run());
    host.Join();
    EXPECT_EQ("", host.Failure());
}

struct Expect {
    const char* note;
    const char* value;
};
void Check(Script& script, std::initializer_list<Expect> table)
{
    // Goes through the whole table even after a mismatch and names the note each time, so one run
    // shows every wrong member.
    for (const Expect& e : table)
        EXPECT_EQ(e.value, script[e.note]) << e.note;
}

// Err.Number values as text, the form in which Note keeps them. kReadOnly is what a script gets
// for assigning to a property that can just be read.
const char* const kReadOnly = "383", *const kWriteOnly = "394";

// Under "On Error Resume Next" the script runs on after a refused call; each expected error is
// noted and then cleared, so that it cannot be taken for the result of the next line. The window
// states run through 2, 0 and 1 with hiding and showing between them: a window hidden while
// maximized must come back as 2, and one hidden while minimized as 0.
TEST(DocumentAutomation, EveryMemberByName)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Script script(s, R"(
Sub Main
  On Error Resume Next
  T.Note "Application", Session.Application Is Nothing
  T.Note "Connected", Session.Connected
  Session.Connected = False : T.Note "Connected put", Err.Number : Err.Clear
  Session.Caption = "Scripted title"
  T.Note "Caption", Session.Caption
  T.Note "Circuit", Session.Circuit Is Nothing
  Set Session.Circuit = Nothing : T.Note "Circuit put", Err.Number : Err.Clear
  Session.Language = 1033
  T.Note "Language", Session.Language
  T.Note "Visible", Session.Visible
  Session.WindowState = 2 : T.Note "Maximized", Session.WindowState
  Session.Visible = False : T.Note "Hidden", Session.Visible
  Session.Visible = True : T.Note "Shown again", Session.WindowState
  Session.WindowState = 0 : T.Note "Minimized", Session.WindowState
  Session.Visible = False : Session.Visible = True : T.Note "Shown minimized", Session.WindowState
  Session.WindowState = 1 : Session.Visible = False
  T.Note "Hidden normal", Session.WindowState
  Session.Visible = True
  T.Note "Config path", Session.ConfigInfo(0)
  T.Note "Config program", Session.ConfigInfo(2)
  T.Note "Config other", "[" & Session.ConfigInfo(3) & "]"
  Session.ConfigInfo(0) = "x" : T.Note "Config put", Err.Number : Err.Clear
  T.Note "Menu function", Session.DoMenuFunction("NoSuchFunction")
  T.Note "Waits", (Session.StringWait Is Nothing) & " " & (Session.Collect Is Nothing) & " " & _
                  (Session.KeyWait Is Nothing) & " " & (Session.EventWait Is Nothing) & " " & (Session.LockStep Is Nothing)
  T.Note "No member", "ok" : x = Session.NoSuchMember : T.Note "No member", Err.Number : Err.Clear
End Sub
)");
    ASSERT_TRUE(script.Run());
    // Cutting the running program's path at its last backslash leaves the folder that
    // ConfigInfo(2) must name.
    char programDir[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, programDir, MAX_PATH);
    *strrchr(programDir, '\\') = 0;
    CFrameWnd* frame = s.view->GetParentFrame();
    CString title;
    frame->GetWindowText(title);
    // Reads the title from the window itself, so the caption is shown to have reached the frame
    // and not just to be stored.
    EXPECT_EQ(CString("Scripted title"), title);
    Check(script, {{"Application", "True"},   // no host application object here
                   {"Connected", "True"},
                   {"Connected put", kReadOnly},
                   {"Caption", "Scripted title"},
                   {"Circuit put", kReadOnly},
                   {"Language", "1033"},
                   {"Visible", "True"},
                   {"Maximized", "2"},
                   {"Hidden", "False"},
                   {"Shown again", "2"},
                   {"Minimized", "0"},
                   {"Shown minimized", "0"},
                   {"Hidden normal", "1"},
                   {"Config program", programDir},
                   {"Config other", "[]"},
                   {"Config put", kReadOnly},
                   {"Menu function", "False"},
                   {"Waits", "False False False False False"},
                   {"No member", "438"}});
    // The temporary folder differs between machines, so just the file name is looked for in the
    // path.
    EXPECT_NE(std::string::npos, script["Config path"].find("auto.cvw")) << script["Config path"];
    EXPECT_TRUE(frame->IsWindowVisible());
}

// Keep stores the wait, the lock and the collect object in script-level variables, which outlive
// the macro, and asks the session to close. Later then uses them with the document gone: the calls
// must raise errors a script can catch instead of reaching into a closed session.
TEST(DocumentAutomation, ObjectsKeptAfterTheSessionClosedAnswerErrors)
{
    // On the heap, so that the test can delete the session at a point of its own choosing, ahead
    // of the Script.
    auto* s = new Session;
    ASSERT_NE(nullptr, s->doc);
    Script script(*s, R"(
Dim w, l, c
Sub Keep
  Set w = Session.StringWait
  Set l = Session.LockStep
  Set c = Session.Collect
  l.Start
  Session.Close
End Sub
Sub Later
  On Error Resume Next
  w.MatchString "x"
  T.Note "wait", w.Start : T.Note "wait error", Err.Number : Err.Clear
  c.TimeoutMS = 100
  T.Note "collect", c.Start : T.Note "collect error", Err.Number : Err.Clear
  l.Reset : T.Note "lock error", Err.Number : Err.Clear
  x = Session.Connected : T.Note "session error", Hex(Err.Number) : Err.Clear
End Sub
)");
    // Must be set before the macro runs: the question comes up while the session closes, and the
    // prepared answer takes the place of a user.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDYES);   // closing while connected
    ASSERT_TRUE(script.Run("Keep"));
    // Kept for comparing addresses alone. Once the close has run, the document may be deleted and
    // the pointer must not be followed.
    CDocument* doc = s->doc;
    // The posted close ends the session (its document goes from the template).
    ASSERT_TRUE(orvatest::PumpUntil(
        [&] {
            POSITION pos = g_template->GetFirstDocPosition();
            while (pos)
                if (g_template->GetNextDoc(pos) == doc)
                    return false;
            return true;
        },
        5000))
        << "Close did not close the session" << [] {
               std::string said;
               for (auto& r : AfxTestHook::Records())
                   said += " [" + r.caption + ": " + r.text + "]";
               return said;
           }();
    // The document is closed already, so the destructor must not close it again.
    s->doc = nullptr;
    ASSERT_TRUE(script.Run("Later"));
    // 91 is the number the detached lock raises in Start and Reset, and the waits are to answer
    // with it too. 800401FD is CO_E_OBJNOTCONNECTED, the answer of an export object whose owner
    // has gone.
    Check(script, {{"wait error", "91"}, {"collect error", "91"}, {"lock error", "91"}, {"session error", "800401FD"}});
    s->loop->Release();
    s->loop = nullptr;
    // With doc and loop null, the destructor has just the session file to delete.
    delete s;
}

// Follows the document's reference count through attach, replace and detach. If before is 2, the
// count is 4 with the first object attached, 5 after the second replaces it, 3 after the detach
// and 2 again once both objects are released.
TEST(DocumentAutomation, ScriptLinkHoldsOneReferenceOnTheDocumentWhileAttached)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    IScriptOwnerLink* link = nullptr;
    ASSERT_EQ(S_OK, s.doc->GetIDispatch(FALSE)->QueryInterface(IID_IScriptOwnerLink, reinterpret_cast<void**>(&link)));
    const long before = s.doc->m_dwRef;   // with the reference just taken
    IExportDispatch* first = CreateExportDispatch();
    IExportDispatch* second = CreateExportDispatch();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(S_OK, link->SetLink(first));
    const long attached = s.doc->m_dwRef;   // the link's reference and the object's owner reference
    EXPECT_EQ(before + 2, attached);
    EXPECT_EQ(S_OK, link->SetLink(second));
    // The one extra reference is the second object's hold on its owner. The first object keeps its
    // own hold, since it is not told that it has been replaced.
    EXPECT_EQ(attached + 1, s.doc->m_dwRef) << "a second attach added a link reference";
    IDispatch* held = nullptr;
    EXPECT_EQ(S_OK, link->GetLink(&held));
    IDispatch* secondDispatch = QueryDispatch(second);
    // GetLink must return the object attached last, and no newly made one. Both calls add a
    // reference, so both pointers are released.
    EXPECT_EQ(secondDispatch, held);
    secondDispatch->Release();
    held->Release();
    EXPECT_EQ(S_OK, link->SetLink(nullptr));
    EXPECT_EQ(attached - 1, s.doc->m_dwRef);   // only the first object's owner reference is left
    first->Release();
    second->Release();
    // The first object gives up its hold on the document with its last release; a higher count
    // here would mean a document that is never freed.
    EXPECT_EQ(before, s.doc->m_dwRef);
    link->Release();
}

// Runs through the emulator's members in one script, so later lines build on earlier ones: the
// cursor position, the text on the top row and the bytes sent to the host carry over from one call
// to the next. A new call put in the middle can change what is expected further down.
TEST(SessionAutomation, EveryEmulatorMemberByName)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    const std::string typed = orvatest::TempPath("typed.txt"), sent = orvatest::TempPath("sent.txt");
    // The bracketed names stand for control characters: <CR> in the sent file reaches the host as
    // a single \r.
    orvatest::WriteFile(typed, "TYPED<CR><LF>");
    orvatest::WriteFile(sent, "from file<CR>");
    const std::string capture = orvatest::TempPath("capture.txt");
    // The paths go in front of the script as constants. VBScript strings have no backslash
    // escapes, so Windows paths can be pasted in as they are.
    std::string paths = "Const typedFile = \"" + typed + "\"\nConst sentFile = \"" + sent + "\"\nConst captureFile = \"" +
                        capture + "\"\n";
    // Out-of-range values are tried next to good ones. Page 0 must leave page, row and column as
    // they were, and CaptureFileHandling = 7 is compared with the value read just before, because
    // the starting value is not known here. ScreenText counts from 1 and takes row, column, rows
    // and columns: with ECHOED on the top row, (1, 3, 1, 4) gives HOED.
    Script script(s, paths + R"(
Sub Main
  On Error Resume Next
  T.Note "Transfer", Session.Transfer Is Nothing
  Session.Row = 5 : Session.Column = 10
  T.Note "Row", Session.Row : T.Note "Column", Session.Column : T.Note "Page", Session.Page
  Session.Page = 0 : T.Note "Page 0", Session.Page & " " & Session.Row & " " & Session.Column
  Session.Page = Session.TotalPages : T.Note "Page last", Session.Page
  Session.Page = 1
  T.Note "Geometry", Session.TotalRows & "x" & Session.TotalColumns & "x" & Session.TotalPages
  Session.TotalRows = 3 : T.Note "TotalRows put", Err.Number : Err.Clear
  T.Note "Online", Session.Online
  h = Session.CaptureFileHandling
  Session.CaptureFileHandling = 7 : T.Note "CaptureFileHandling 7", (Session.CaptureFileHandling = h)
  Session.CaptureFileHandling = 1 : T.Note "CaptureFileHandling 1", Session.CaptureFileHandling
  Session.CaptureFileHandling = h
  T.Note "Font", Session.FontHeight & " " & Session.FontWidth & " " & Session.FontAutoSize
  Session.SetFontSize 0, 12, 0 : T.Note "Auto size", Session.FontAutoSize
  T.Note "Mouse", Session.MouseRow & " " & Session.MouseCol & " " & Session.InitialMouseRow & " " & Session.InitialMouseCol
  Session.MouseRow = 2 : T.Note "MouseRow put", Err.Number : Err.Clear
  Session.TranslateText = True : Session.TranslateBinary = True
  T.Note "Translate", Session.TranslateText & " " & Session.TranslateBinary
  Session.TranslateText = False : Session.TranslateBinary = False
  T.Note "EmulationStatus", "[" & Session.EmulationStatus(0) & "]"
  T.Note "EmulationInfo", Session.EmulationInfo(0) & " " & Session.EmulationInfo(1)
  Session.Echo "<ESC>=  ECHOED"
  T.Note "Echo shown", T.WaitRow(0, "ECHOED", 5000)
  T.Note "Echo sent", "[" & T.SentText() & "]"
  T.Note "ScreenText", Session.ScreenText(1, 3, 1, 4)
  T.Note "ScreenText clamped", "[" & Session.ScreenText(-1, -1, -1, -5) & "]"
  Session.Send "ab<CR>"
  T.Note "SendLiteral", Session.SendLiteral("lit")
  T.Note "TransmitFile", Session.TransmitFile(sentFile)
  T.Note "TransmitFile missing", Session.TransmitFile(sentFile & ".none")
  T.Note "TypeFile", Session.TypeFile(typedFile)
  T.Note "Typed row", T.WaitRow(0, "ECHOEDTYPED", 5000)
  T.Note "ScreenToFile", Session.ScreenToFile(typedFile & ".screen")
  T.Note "Capture no folder", Session.Capture("C:\no\such\folder\cap.txt")
  Session.EndCapture : T.Note "EndCapture", Err.Number
  T.Note "SendKey", Session.SendKey("F1")
  T.Note "SendKey unknown", Session.SendKey("NoSuchKey")
  T.Note "Capture", Session.Capture(captureFile)
  T.Note "capturing", T.CaptureState
  T.Note "capture file", T.WaitFile(captureFile, 5000)
  T.ShowText "captured line" & vbCrLf
  T.Note "Capture again", Session.Capture(captureFile)
  T.Note "LoadKeyboardMap", Session.LoadKeyboardMap("mymap")
  T.Note "Buttons", Session.LoadCorvalinButtons("pal") & " " & Session.UnloadCorvalinButtons()
  T.Note "Protocol unknown", Session.TransferProtocol("nosuch") : T.Note "Protocol unknown", Err.Number : Err.Clear
  r = Session.TransferProtocol("ind$file") : T.Note "Protocol ind$file", Err.Number : Err.Clear
  r = Session.TransferProtocol("ZMODEM") : T.Note "Protocol ZMODEM", Err.Number & " " & r : Err.Clear
  Session.Online = False : T.Note "Offline", Session.Online
  Session.Online = True
End Sub
)");
    ASSERT_TRUE(script.Run());
    // The notes whose values depend on the machine or the terminal model, such as Geometry, Mouse
    // and EmulationInfo, are checked separately below.
    Check(script, {{"Row", "5"},
                   {"Column", "10"},
                   {"Page", "1"},
                   {"Page 0", "1 5 10"},
                   
                   {"TotalRows put", kReadOnly},
                   {"Online", "True"},
                   {"CaptureFileHandling 7", "True"},
                   {"Auto size", "True"},
                   {"MouseRow put", kReadOnly},
                   {"Translate", "True True"},
                   {"EmulationStatus", "[]"},
                   
                   {"Echo shown", "True"},
                   {"Echo sent", "[]"},
                   {"Typed row", "True"},
                   {"ScreenText", "HOED"},
                   {"ScreenText clamped", "[]"},
                   {"SendLiteral", "True"},
                   {"TransmitFile", "True"},
                   {"TransmitFile missing", "False"},
                   {"TypeFile", "True"},
                   {"ScreenToFile", "True"},
                   {"Capture no folder", "False"},
                   {"EndCapture", "0"},
                   {"SendKey", "True"},   // the Wyse F1 key of the view's mouse-action map
                   {"SendKey unknown", "False"},
                   {"Capture", "True"},
                   {"capturing", "2"},
                   {"capture file", "True"},
                   {"Capture again", "True"},   // the second call stops the capture
                   {"LoadKeyboardMap", "True"},
                   {"Buttons", "True True"},   // the host's buttons-palette stand-in
                   {"Protocol unknown", "423"},
                   {"Protocol ind$file", "423"},
                   {"Offline", "False"}});

    // The pointer is shared with other programs on the display: whatever its
    // place, the cell named is on the screen (counted from 1).
    {
        int row = 0, column = 0, initialRow = 0, initialColumn = 0;
        const std::string mouse = script["Mouse"];
        // ASSERT, because the checks that follow mean nothing unless all four numbers were read.
        ASSERT_EQ(4, sscanf(mouse.c_str(), "%d %d %d %d", &row, &column, &initialRow, &initialColumn)) << mouse;
        EXPECT_TRUE(row >= 1 && row <= 25 && column >= 1 && column <= 132) << mouse;
        EXPECT_EQ(1, initialRow);
        EXPECT_EQ(1, initialColumn);
    }

    // A capture object exists: a value in range is kept.
    EXPECT_TRUE(script["CaptureFileHandling 1"] == "1" || script["CaptureFileHandling 1"] == "0")
        << script["CaptureFileHandling 1"];
    // The document returns strings the caller has to free, so the helper copies the text and then
    // frees the BSTR.
    auto text = [](BSTR b) {
        std::string t = static_cast<LPCSTR>(AfxAnsiFromBstr(b));
        SysFreeString(b);
        return t;
    };
    // Compares with what the document itself answers, so the test does not fix the names of a
    // terminal model.
    EXPECT_EQ(text(s.doc->GetEmulationName()) + " " + text(s.doc->GetTerminalModelName()), script["EmulationInfo"]);
    EXPECT_EQ(std::to_string(s.doc->GetTotalRows()) + "x80x" + std::to_string(s.doc->GetTotalPages()),
              script["Geometry"]);
    EXPECT_EQ(std::to_string(s.doc->GetTotalPages()), script["Page last"]);   // the last page moves the cursor
    EXPECT_EQ("0 True", script["Protocol ZMODEM"]);   // zmodem.dll is registered beside the program
    // The exact bytes in the order of the calls: "ab" and a return from Send, "lit" from
    // SendLiteral, the transmitted file, then the three bytes of the F1 key. ECHOED and TYPED are
    // missing because Echo and TypeFile write to the screen and not to the host.
    EXPECT_EQ("ab\rlitfrom file\r\x01@\r", s.Sent());
    // The line was reported through T.ShowText while the capture ran, and the second Capture call
    // ended the capture, so the file can be read here.
    EXPECT_NE(std::string::npos, orvatest::ReadFile(capture).find("captured line")) << orvatest::ReadFile(capture);
    const std::string screen = orvatest::ReadFile(typed + ".screen");   // the rows as lines
    EXPECT_NE(std::string::npos, screen.find("ECHOEDTYPED")) << screen;
    DeleteFileA(capture.c_str());
    DeleteFileA((typed + ".screen").c_str());
    DeleteFileA(typed.c_str());
    DeleteFileA(sent.c_str());
}

// Plays a login in which the target arrives in two blocks. The first ends in "llog", so the
// matcher must drop its match at the second "l", start again with that same "l" and carry "log"
// over to the "in:" of the next block.
TEST(Waits, LoginAcrossSplitBlocksThenPromptWithTimeOut)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Host host(s);
    host.Add("feed", "Welcome\r\nllog");
    host.Add("feed", "in: ");
    // The echo and the prompt are to follow the script's answer. The feed after this step then
    // waits for the second string wait to be armed.
    host.Add("sent", "guest\r");
    host.Add("feed", "guest\r\n$ ");
    Script script(s, R"(
Sub Main
  Set sw = Session.StringWait
  sw.MatchString "login:"
  sw.Timeout = 5
  T.Note "login", sw.Start
  Session.Send "guest<CR>"
  sw.MatchString "password:"
  T.Note "second id", sw.MatchString("$ ")
  sw.Timeout = 5
  T.Note "prompt", sw.Start
  T.Note "screen", Session.ScreenText(2, 1, 1, 13)
  sw.MatchString "never"
  sw.TimeoutMS = 300
  T.Note "timeout", sw.Start
  T.Note "status", sw.Status
  T.Note "again", sw.Start
End Sub
)");
    RunWithHost(script, host);
    // Start returns the id of the target found, or -1 for a time-out. "$ " gets id 2 although
    // "login:" was added before it, so a finished wait has dropped its targets and the ids start
    // again at 1. The last Start has no target left and returns 0.
    Check(script, {{"login", "1"}, {"second id", "2"}, {"prompt", "2"}, {"timeout", "-1"}, {"status", "-1"},
                   {"again", "0"}});
    // Row 2 from column 1, 13 characters: the doubled "l" stays on the screen, followed by the
    // echoed name.
    EXPECT_EQ("llogin: guest", script["screen"]);
}

// One block of host data for each Start. "look" has an "o" too many before "ok"; "xabc" completes
// "abc" and "bc" on the same character, and the one added first wins with its own id 7; "ABCDE"
// must pass over the exact "abcd" and end on "CDE", id 2; "12345678" contains no target and ends
// the wait at the limit of five characters with -2.
TEST(Waits, MatcherFindsTargetsAfterPartialMatches)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Host host(s);
    host.Add("feed", "look");
    host.Add("feed", "xabc");
    host.Add("feed", "ABCDE");
    host.Add("feed", "12345678");
    Script script(s, R"(
Sub Main
  Set sw = Session.StringWait
  sw.MatchString "ok" : sw.TimeoutMS = 5000
  T.Note "ok", sw.Start
  sw.MatchStringEx "abc", 0, 7 : sw.MatchString "bc" : sw.TimeoutMS = 5000
  T.Note "abc", sw.Start
  sw.MatchStringExact "abcd" : sw.MatchString "CDE" : sw.TimeoutMS = 5000
  T.Note "exact", sw.Start
  sw.MatchString "none" : sw.MaxCharacterCount = 5 : sw.TimeoutMS = 5000
  T.Note "count", sw.Start
End Sub
)");
    RunWithHost(script, host);
    Check(script, {{"ok", "1"}, {"abc", "7"}, {"exact", "2"}, {"count", "-2"}});
}

// The wait has neither a time-out nor data coming, so stopping the scripts is the one thing that
// can end it. Start must then return 0 and let the macro run to its end, where the note is made.
TEST(Waits, StoppingTheSessionsScriptsEndsAWaitWithoutTimeOut)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Host host(s);
    host.Add("abort", "");
    Script script(s, R"(
Sub Main
  Set sw = Session.StringWait
  sw.MatchString "never comes"
  T.Note "stopped", sw.Start
End Sub
)");
    RunWithHost(script, host);
    Check(script, {{"stopped", "0"}});
}

// A collect with no limit set returns -15 at once, without waiting, so the host's first block goes
// to the second Start. That one takes five of the eight characters and returns -2; the third runs
// up to and including the ";" and returns 1.
TEST(Waits, CollectGathersABoundedCount)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Host host(s);
    host.Add("feed", "abcdefgh");
    host.Add("feed", "hidden;shown");
    Script script(s, R"(
Sub Main
  Set c = Session.Collect
  T.Note "nothing", c.Start
  c.MaxCharacterCount = 5 : c.Timeout = 5
  T.Note "count", c.Start
  T.Note "text", c.CollectedString & " " & c.CollectedCharacters
  c.TermString = ";" : c.Consume = True : c.Timeout = 5
  T.Note "term", c.Start
  T.Note "term text", c.CollectedString
  c.TermString = "x" : c.TermString = "y"
  On Error Resume Next
  c.CollectedString = "z" : T.Note "put", Err.Number
End Sub
)");
    RunWithHost(script, host);
    Check(script, {{"nothing", "-15"}, {"count", "-2"}, {"text", "abcde 5"}, {"term", "1"}, {"term text", "hidden;"},
                   {"put", kReadOnly}});
    // The script is over, so the test pumps by itself to let the remaining characters reach the
    // screen.
    orvatest::PumpFor(200);
    // Consumed bytes stay off the screen; the rest of both blocks arrived.
    EXPECT_EQ("abcdefghshown", s.Row(0).substr(0, 13));
}

// "q" ends the first wait, which takes any key, with the value 113. The second wants the letter z:
// "a" leaves it armed, and "Z" ends it with 90, so the letter's case does not matter while the
// value keeps the key as typed. The third is ended by the mouse button, and the last has no input
// and times out.
TEST(Waits, KeyWaitSeesTypedKeysAndButtons)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Host host(s);
    host.Add("char", "q");
    host.Add("char", "a");
    host.Add("char", "Z");
    host.Add("lbutton", "");
    Script script(s, R"(
Sub Main
  Set k = Session.KeyWait
  k.Timeout = 5
  T.Note "any", k.Start & " " & k.Value & " " & k.KeyCount
  k.KeyType = 2 : k.KeyCode = Asc("z") : k.Timeout = 5
  T.Note "letter", k.Start & " " & k.Value
  k.KeyType = 6 : k.Timeout = 5
  T.Note "button", k.Start & " " & k.Value
  k.KeyType = 6 : k.TimeoutMS = 200
  T.Note "timeout", k.Start
End Sub
)");
    RunWithHost(script, host);
    Check(script, {{"any", "1 113 1"}, {"letter", "1 90"}, {"button", "1 1"}, {"timeout", "-1"}});
    EXPECT_EQ("qaZ", s.Sent());   // the keys went to the host as well
}

// The Wyse engine hands each key to the wait once: typed characters count as
// keys of the keyboard map, a key-down is seen before the map turns it into a
// Wyse key (whose record carries the Wyse key number).
TEST(Waits, KeyWaitCountsEachKeyOnceAndSeesMappedKeys)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Host host(s);
    // Three characters against MaxKeyCount = 3: the wait must end on "c", value 99. Were a key
    // counted twice, it would end on "b" with the value 98.
    for (const char* c : {"a", "b", "c"})
        host.Add("char", c);
    // VK_F1 is 112, the KeyCode the script's second wait asks for.
    host.Add("key", std::string(1, char(VK_F1)));
    // The "x" marks the key as extended, as the separate arrow keys send it.
    host.Add("key", std::string(1, char(VK_UP)) + "x");
    Script script(s, R"(
Sub Main
  Set k = Session.KeyWait
  k.MaxKeyCount = 3 : k.Timeout = 5
  T.Note "three keys", k.Start & " " & k.Value & " " & k.KeyCount
  k.KeyType = 3 : k.KeyCode = 112 : k.Timeout = 5
  T.Note "virtual key", k.Start & " " & k.Value
  k.KeyType = 5 : k.KeyCode = 69 : k.Timeout = 5
  T.Note "wyse key", k.Start & " " & k.KeyCount
End Sub
)");
    RunWithHost(script, host);
    Check(script, {{"three keys", "1 99 3"}, {"virtual key", "1 112"}, {"wyse key", "1 1"}});
    // The wait takes nothing away: F1 and Up reached the host as the terminal sends them.
    EXPECT_EQ(std::string("abc\x01@\r\x0b"), s.Sent());
}

// A Start without an event type returns 0 at once. The script then waits for a disconnect, type 2,
// and for a connect, type 1, and checks Session.Connected after both. The last wait gets no event
// and ends after 300 ms with its TimeoutMS still readable.
TEST(Waits, EventWaitSeesDisconnectAndConnect)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Host host(s);
    // The phases keep the two steps apart: without them the reconnect could be posted while the
    // wait for the disconnect is still armed.
    host.Add("disconnect", "", 1);
    host.Add("reconnect", "", 2);
    Script script(s, R"(
Sub Main
  Set e = Session.EventWait
  T.Note "no type", e.Start
  e.EventType = 2 : e.Timeout = 5
  T.Phase 1
  T.Note "disconnect", e.Start & " " & e.Value & " " & e.EventCount
  T.Note "connected after", Session.Connected
  e.EventType = 1 : e.Timeout = 5
  T.Phase 2
  T.Note "connect", e.Start & " " & e.Value
  T.Note "connected", Session.Connected
  e.EventType = 1 : e.MaxEventCount = 2 : e.TimeoutMS = 300
  T.Note "timeout", e.Start & " " & e.TimeoutMS
End Sub
)");
    RunWithHost(script, host);
    Check(script, {{"no type", "0"}, {"disconnect", "1 0 1"}, {"connected after", "False"}, {"connect", "1 0"},
                   {"connected", "True"}, {"timeout", "-1 300"}});
}

// Sends sixteen counted lines in four groups of four, each under a new lock, and lets them go in
// four ways: by Reset, by the one-second time-out, by dropping the last script reference, and by
// Reset on a lock object fetched again.
TEST(LockStep, HoldsHostDataAndReleasesItWithoutLossOrReordering)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    Script script(s, R"(
Sub Main
  Set l = Session.LockStep
  ' Nothing may arrive while locked: each "held" check gives it 300 ms.
  T.Note "start", l.Start()
  T.FeedLines 0, 4
  T.Pump 300
  T.Note "held", T.Shown(0)
  l.Reset
  T.Note "reset", T.WaitShown(3, 5000)

  T.Note "timed", l.Start(1)
  T.FeedLines 4, 8
  T.Pump 300
  T.Note "held timed", T.Shown(4)
  T.Note "time-out", T.WaitShown(7, 5000)

  l.Start
  T.FeedLines 8, 12
  Set sw = Session.StringWait
  sw.MatchString "0148" : sw.Timeout = 5
  T.Note "wait through lock", sw.Start
  T.Pump 300
  T.Note "after wait", T.Shown(8) & " " & T.Shown(9)
  Set l = Nothing
  T.Note "last release", T.WaitShown(11, 5000)

  Set l = Session.LockStep
  l.Start
  T.FeedLines 12, 16
  T.Pump 300
  T.Note "held again", T.Shown(12)
  l.Reset
  T.Note "end", T.WaitShown(15, 5000)
End Sub
)");
    ASSERT_TRUE(script.Run());
    // "held timed" is read after 300 ms of a one-second lock, so the data must still be back;
    // "time-out" then pumps for up to five seconds, in which the timer can fire and release it.
    Check(script, {{"start", "True"}, {"held", "False"}, {"reset", "True"}, {"timed", "True"},
                   {"held timed", "False"}, {"time-out", "True"}, {"wait through lock", "1"},
                   {"after wait", "True False"}, {"last release", "True"}, {"held again", "False"}, {"end", "True"}});
    // Every counted line arrived once, in order.
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(CountedLine(n), s.Row(n).substr(0, CountedLine(n).size())) << "line " << n;
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.optionalServers = {"orvacomp.dll", "zmodem.dll", "textxfer.dll"};
    options.winInit = true;
    options.exitAtOnce = true;
    CMDIFrameWnd* main = nullptr;
    // Runs the program's set-up before the tests: the emulator module supplies the template, then
    // come the control window and the main window. Each Session relies on all three.
    options.setUp = [&] {
        HMODULE module = LoadLibraryA("wyemul.dll");
        auto entry = module ? reinterpret_cast<PersonalityEntry>(GetProcAddress(module, "IsOrvanelPersonalityDLL"))
                            : nullptr;
        CRuntimeClass *doc = nullptr, *frame = nullptr, *view = nullptr;
        UINT id = 0;
        // A module that cannot be loaded, has no such entry point or refuses the call ends up here
        // alike.
        if (!entry || !entry(&doc, &frame, &view, &id)) {
            fprintf(stderr, "wyemul.dll is not a usable personality module\n");
            return false;
        }
        g_template = new CMultiDocTemplate(id, doc, frame, view);
        theApp.AddDocTemplate(g_template);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ControlProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "AutomationTestControl";
        RegisterClassA(&wc);
        // A message-only window is never shown but still receives posted messages. Creating it
        // here ties it to the UI thread, on which ControlProc then runs.
        g_control = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        // Allocated with new because an MFC frame window deletes itself when its window is
        // destroyed. The sessions' frames are its MDI children, so it must exist before the first
        // test.
        main = new CMDIFrameWnd;
        return main->Create(nullptr, "automation test") && orvatest::ShowMainWindow(main);
    };
    options.tearDown = [] { orvatest::CloseMainWindow(); };
    return orvatest::RunTests(argc, argv, options);
}

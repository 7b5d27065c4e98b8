// The headless run: one session through the steps of the command line, in
// the order connect, feed, keys, waits, macro, transfers, outputs.
#include "app/hostint.h"

#include <host/commmethod.h>
#include <host/cvutil32.h>
#include <host/script.h>
#include <host/textxfer.h>
#include <transfer/framework/itransfer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/png.h"
#include <session_pipeline.h>
#include <sessiontext.h>
#include "app/sessionfile.h"

namespace {

// Holds one COM reference.
template <class T>
struct Ref {
    // Whatever is stored here is released once at the end of the scope, so it must be a reference
    // the holder owns. Out() hands out the address without releasing an earlier pointer, so it is
    // meant for an empty holder.
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { if (p) p->Release(); }
    T* operator->() const { return p; }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

// Thrown by the steps and caught in Run, which prints the text and returns the code as the exit
// status.
struct Failure {
    int code;
    std::string text;
};

// The session's transfer method of a --protocol choice.
std::string TransferMethodOf(const std::string& protocol)
{
    // Drops the variant: "YMODEM-G" gives "YMODEM" and "XMODEM-1K" gives "XMODEM", while "ZMODEM"
    // passes through. The name must be in upper case, as the command line parser leaves it.
    return protocol.compare(0, 6, "YMODEM") == 0 ? "YMODEM" : protocol.compare(0, 6, "XMODEM") == 0 ? "XMODEM" : protocol;
}

// Counts the ends of receives the session's transfer method reports
// (fired on its worker thread), so a download that ran by itself is seen.
class ReceiveCounter : public CEventHandlerBase {
public:
    int Invoke(void**) override
    {
        ++count;
        return 1;
    }
    // Atomic because the worker thread raises it while the main thread reads it in Transfer.
    std::atomic<int> count{0};
};

// Calls a method or sets a property of an automation object by name; false
// with the object's own reason, if it gave one.
bool Automation(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                std::string* error)
{
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
        if (error)
            *error = "the transfer method has no automation member for it";
        return false;
    }
    std::reverse(args.begin(), args.end());   // the last argument comes first
    // A property put must pass its new value as a named argument with this ID; a method call or a
    // property get has no named arguments.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {args.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr, UINT(args.size()),
                         flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO exception = {};
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, nullptr);
    // After the call the arguments are released here, whether it succeeded or not, so the caller
    // must not clear the same VARIANTs again.
    for (VARIANT& v : args)
        ::VariantClear(&v);
    if (SUCCEEDED(hr))
        return true;
    if (error) {
        *error = "automation error";
        if (exception.bstrDescription) {
            // Zero-filled and converted with one byte held back, so the text stays terminated. If
            // nothing comes out, the general message set above remains.
            char text[512] = {};
            ::WideCharToMultiByte(CP_ACP, 0, exception.bstrDescription, -1, text, sizeof text - 1, nullptr, nullptr);
            if (*text)
                *error = text;
        }
    }
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return false;
}

VARIANT TextArg(const std::string& text)
{
    VARIANT v;
    ::VariantInit(&v);
    // The length -1 makes the count include the terminator, so "CRC16" needs 6 characters. If the
    // conversion fails, the vector still holds one zero and the result is an empty BSTR.
    int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    v.vt = VT_BSTR;
    v.bstrVal = ::SysAllocString(wide.data());
    return v;
}

VARIANT NumberArg(short value)
{
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

VARIANT FlagArg(bool value)
{
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored directly.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The method a timer of the UI thread aborts once the run's time is up.
ITransferMethod* g_abortOnTimer = nullptr;
// Set by the timer and read by RunTransfer after the blocking call returns, to tell an abort for
// lack of time from an ordinary end.
bool g_abortedOnTimer = false;

void CALLBACK AbortOnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // KillTimer doesn't remove a WM_TIMER that is already queued. Such a late call finds the
    // pointer null and aborts nothing.
    if (g_abortOnTimer) {
        g_abortedOnTimer = true;
        g_abortOnTimer->Abort();
    }
}

// Remembers the connection outcome reported by the method.
class ConnectWatch : public CCommCallback {
public:
    // A manual-reset event stays set, so an outcome reported before Connect starts to wait isn't
    // lost.
    ConnectWatch() : m_event(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~ConnectWatch() { ::CloseHandle(m_event); }
    int CommMethodCallback(CALLBACK_IDS id, UINT a, UINT b) override
    {
        if (id == COMM_CALLBACK_STATE)
            m_state = (int)a;
        else if (id == COMM_CALLBACK_ERROR)
            m_error = (int)b ? (int)b : ERROR_COMM_COMM;
        // Zero in m_error means no error, so an error reported without a number was replaced by
        // ERROR_COMM_COMM above. Otherwise the waiting side would miss it.
        if (m_state == STATE_COMM_CONNECTED || m_error)
            ::SetEvent(m_event);
        return 0;
    }
    HANDLE m_event;
    // -1 stands for no state reported yet.
    std::atomic<int> m_state{-1};
    std::atomic<int> m_error{0};
};

// Fires a session event with {0, param} and answers word 0 as the handlers
// left it (0 when nobody answers).
EVENTWORD FireSessionEvent(CBaseDocInfo* session, const char* name, EVENTWORD param)
{
    // A null session, a missing event manager or a failed registration all give the answer 0, so
    // callers need no checks of their own. The parameter can carry a pointer through which a
    // handler returns more than one word.
    IEventManager* events = session ? session->GetEventManager() : nullptr;
    DWORD cookie = 0;
    EVENTWORD block[2] = {0, param};
    if (events && SUCCEEDED(events->RegisterEvent(&cookie, name)))
        events->FireEvent(cookie, 0, block);
    return block[0];
}

// Declared here because the destructor needs it ahead of its definition.
bool IsSessionDocument(CDocument* doc);

class HeadlessRun {
public:
    // The clock starts here, so preparing and opening the session already count against
    // --timeout-ms.
    HeadlessRun(COrvaHostApp& app, const HostOptions& o) : m_app(app), m_o(o), m_start(::GetTickCount())
    {
        char dir[MAX_PATH] = {};
        DWORD n = ::GetCurrentDirectoryA(MAX_PATH, dir);
        // When the buffer is too small the call returns the size it needs, at least MAX_PATH. The
        // directory then stays empty and FilePath leaves relative names as they are.
        m_callerDir = n > 0 && n < MAX_PATH ? dir : "";
    }
    ~HeadlessRun();
    int Run();

private:
    COrvaHostApp& m_app;
    const HostOptions& m_o;
    DWORD m_start;
    // Transfers change the process's current directory: relative file
    // arguments are taken from the caller's.
    std::string m_callerDir;
    // m_tempSession is empty unless a changed copy of the session was written; the destructor
    // deletes that file.
    std::string m_sessionPath, m_tempSession, m_personality;
    CMultiDocTemplate* m_template = nullptr;
    CDocument* m_doc = nullptr;
    CMainFrame* m_frame = nullptr;
    // Declared before m_method, which is initialised with it, so the method is released first.
    Ref<IEventManager> m_events;
    Ref<ICommMethod> m_method;
    ConnectWatch m_watch;
    SessionFile m_file;   // the session's settings with the --set changes
    ReceiveCounter m_receives;
    // Non-zero once PrepareTransfer has registered the counter; tells the destructor to unregister
    // it.
    DWORD m_receivesCookie = 0;

    DWORD Remaining() const
    {
        // The unsigned difference stays right when the tick count wraps. With a limit of 30000,
        // 12000 ms used leave 18000, and 31000 used give 0 instead of a huge unsigned number.
        DWORD used = ::GetTickCount() - m_start;
        return used >= (DWORD)m_o.timeoutMs ? 0 : (DWORD)m_o.timeoutMs - used;
    }
    // Dispatches messages until the handle is set or ms pass; true when set.
    bool PumpUntil(HANDLE h, DWORD ms);
    void PrepareSession();
    void OpenSession();
    void Connect();
    void RunMacro();
    void TypeKeys(CBaseDocInfo* session);
    void WaitForText(CBaseDocInfo* session);
    ISessionTextJobs* TextJobs(CBaseDocInfo* session, const char* option);
    void StartCapture(CBaseDocInfo* session);
    void EndCapture(CBaseDocInfo* session);
    void SendText(CBaseDocInfo* session);
    std::string SendList() const;
    std::string ReceiveTarget() const;
    void PrepareTransfer(CBaseDocInfo* session);
    void Transfer(CBaseDocInfo* session);
    static long TransferState(ITransferMethod* method);
    void RunTransfer(const char* option, IDispatch* transfer, ITransferMethod* method, const wchar_t* call,
                     const std::string& argument);
    void CheckTransferResult(const char* option, CBaseDocInfo* session);
    void WriteScreenAttrs(CBaseDocInfo* session);
    void WriteSent();
    void WriteScreenshot();
    Failure Unavailable(const char* option, const std::string& what) const
    {
        return Failure{HOSTEXIT_UNAVAILABLE, std::string(option) + ": " + what};
    }
    std::string FilePath(const std::string& arg, const char* option, bool mustExist) const;
};

// Also runs after a step has failed, so each part is checked before it is taken down. The order
// matters: the counter leaves the event manager while the session still exists, the method
// disconnects before the view it was given goes away, and the temporary file is deleted after its
// document has closed.
HeadlessRun::~HeadlessRun()
{
    if (m_receivesCookie && IsSessionDocument(m_doc))
        if (IEventManager* events = static_cast<CBaseDocInfo*>(m_doc)->GetEventManager())
            events->Unadvise(m_receivesCookie, &m_receives);
    if (m_method.p && m_method->IsConnected())
        m_method->Disconnect();
    if (m_doc)
        m_doc->OnCloseDocument();
    if (m_frame && m_frame->m_hWnd)
        m_frame->DestroyWindow();
    // Destroying an MFC frame window normally deletes its object, so the application must not keep
    // the pointer.
    m_app.m_pMainWnd = nullptr;
    if (!m_tempSession.empty())
        ::DeleteFileA(m_tempSession.c_str());
}

// Messages are dispatched before the handle and the time are looked at, so a call with 0 ms still
// empties the queue once. With a null handle it is a plain wait and ends with false.
bool HeadlessRun::PumpUntil(HANDLE h, DWORD ms)
{
    DWORD until = ::GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        DWORD now = ::GetTickCount();
        if (h && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0)
            return true;
        // Compared as a signed difference, so the deadline holds when the tick count wraps.
        if ((LONG)(until - now) <= 0)
            return false;
        // Sleeps at most 50 ms at a time; a new message or the handle ends the sleep earlier.
        DWORD slice = until - now < 50 ? until - now : 50;
        ::MsgWaitForMultipleObjects(h ? 1 : 0, h ? &h : nullptr, FALSE, slice, QS_ALLINPUT);
    }
}

namespace {

// Appends to bytes. On a read error the part read so far stays there, and the result is false.
bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered data may fail to reach the disk only then.
    return (f && std::fclose(f) == 0) && ok;
}

}  // namespace

std::string HeadlessRun::FilePath(const std::string& arg, const char* option, bool mustExist) const
{
    // Names that start with a slash or have a drive letter are left alone. With the caller in
    // C:\work, "out.txt" becomes C:\work\out.txt, even if a transfer has since changed the current
    // directory.
    const bool relative = !arg.empty() && arg[0] != '/' && arg[0] != '\\' && !(arg.size() > 1 && arg[1] == ':');
    std::string path = HostPathFromArgument(relative && !m_callerDir.empty() ? m_callerDir + "\\" + arg : arg);
    if (path.empty())
        throw Failure{HOSTEXIT_USAGE, std::string(option) + " " + arg + ": not a usable file name"};
    if (mustExist && ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw Failure{HOSTEXIT_USAGE, std::string(option) + " " + arg + ": no such file"};
    return path;
}

// Settles the file to open, the personality and the document template before any window exists. A
// personality from the command line takes precedence over the one named in the file.
void HeadlessRun::PrepareSession()
{
    SessionFile& file = m_file;
    std::string error;
    if (!m_o.session.empty()) {
        m_sessionPath = HostPathFromArgument(m_o.session);
        // A name that can't be turned into a path leaves the error empty, so the message is made
        // here; otherwise Load has given its reason.
        if (m_sessionPath.empty() || !file.Load(m_sessionPath, error))
            throw Failure{HOSTEXIT_SESSION, error.empty() ? "session file " + m_o.session + ": bad file name" : error};
    }
    m_personality = m_o.personality;
    if (m_personality.empty()) {
        // A name from the file is only looked up among installed modules, never used as a path.
        m_personality = file.Get(SESSION_SECTION, SESSION_KEY_PERSONALITY);
        // Runs the name through the command line parser, so a name from a file meets the same rule
        // as one typed after --personality. The empty name is caught first, and scratch is thrown
        // away.
        std::vector<std::string> probe{"--personality", m_personality};
        HostOptions scratch;
        if (m_personality.empty() || !ParseHostCommandLine(probe, scratch, error))
            throw Failure{HOSTEXIT_SESSION, "session file " + m_o.session + " names no usable personality (" SESSION_SECTION
                                            "/" SESSION_KEY_PERSONALITY "); give --personality"};
    }
    CString moduleError;
    m_template = m_app.TemplateOf(m_personality, moduleError);
    if (!m_template)
        throw Failure{HOSTEXIT_MODULE, (LPCSTR)moduleError};

    if (!m_o.settings.empty() || !m_o.connect.empty() || !m_o.protocol.empty()) {
        // The session opens with the transfer method of --protocol, so an
        // automatic download can start as soon as the host speaks.
        HostOptions options = m_o;
        if (!m_o.protocol.empty())
            options.settings.push_back(HostSetting{SESSION_SECTION, "Xfer Method", TransferMethodOf(m_o.protocol)});
        if (!WriteSessionCopy(options, file, m_tempSession, error))
            throw Failure{HOSTEXIT_SESSION, error};
        // From here on the changed copy is opened in place of the file the user named.
        m_sessionPath = m_tempSession;
    }
}

// A message of several lines as one line of the error output.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

void HeadlessRun::OpenSession()
{
    // The main window exists, off screen and never shown.
    m_frame = new CMainFrame;
    if (!m_frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // MFC deletes the frame object itself when its creation fails, so the pointer is dropped,
        // not deleted.
        m_frame = nullptr;
        throw Failure{HOSTEXIT_UNAVAILABLE, "the main window cannot be created"};
    }
    m_app.m_pMainWnd = m_frame;
    // Cleared first so that a message quoted below comes from this opening and not from something
    // earlier.
    m_app.State().lastQuietMessage.clear();
    // FALSE keeps the document's window hidden. A null path asks the template for a new, empty
    // session.
    m_doc = m_template->OpenDocumentFile(m_sessionPath.empty() ? nullptr : m_sessionPath.c_str(), FALSE);
    if (!m_doc) {
        const std::string said = OneLine(m_app.State().lastQuietMessage);
        throw Failure{HOSTEXIT_SESSION, (m_sessionPath.empty()
                                             ? "personality " + m_personality + " cannot make a new session"
                                             : "personality " + m_personality + " cannot open session file " + m_o.session) +
                                            (said.empty() ? std::string() : " (" + said + ")")};
    }
}

// A session document of the framework connects by itself from its session file.
bool IsSessionDocument(CDocument* doc)
{
    // Walks up the MFC class chain and compares names, so a document derived from COrvaBaseDoc
    // counts too. The casts to CBaseDocInfo in this run depend on this check. The document must
    // not be null.
    for (CRuntimeClass* rc = doc->GetRuntimeClass(); rc; rc = rc->GetBaseClass())
        if (lstrcmpA(rc->m_lpszClassName, "COrvaBaseDoc") == 0)
            return true;
    return false;
}

// Used for documents that aren't session documents. It creates the communication method, starts
// the connection and then waits for an outcome, pumping messages meanwhile.
void HeadlessRun::Connect()
{
    const CLSID& clsid = m_o.connect == "telnet" ? CLSID_TelnetCommMethod
                         : m_o.connect == "tcp"  ? CLSID_RawTcpCommMethod
                                                 : CLSID_LoopbackCommMethod;
    std::string what = m_o.connect == "loopback" ? std::string("loopback")
                                                 : m_o.host + ":" + std::to_string(m_o.port);
    if (FAILED(::CoCreateInstance(CLSID_EventManager, nullptr, CLSCTX_INPROC_SERVER, IID_IEventManager, m_events.Out())))
        throw Failure{HOSTEXIT_UNAVAILABLE, "--connect: the event manager is not installed"};
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICommMethod, m_method.Out())))
        throw Failure{HOSTEXIT_UNAVAILABLE, "--connect: the " + m_o.connect + " communication method is not installed"};
    CView* view = nullptr;
    POSITION pos = m_doc->GetFirstViewPosition();
    if (pos)
        view = m_doc->GetNextView(pos);
    COMM_TERMTYPE term = m_personality == "wyemul" ? COMM_TERM_WY60
                         : m_personality == "vtemul" ? COMM_TERM_VT420
                                                     : COMM_TERM_NONE;
    if (m_method->Initialize(m_events.p, 0x409, view, term, &m_watch) != 0)
        throw Failure{HOSTEXIT_CONNECT, "--connect: the communication method cannot start"};
    if (m_o.connect != "loopback" && m_method->SetAddress(m_o.host.c_str(), m_o.port) != 0)
        throw Failure{HOSTEXIT_CONNECT, "--connect: bad address " + what};
    int rc = m_method->Connect();
    if (rc != 0)
        throw Failure{HOSTEXIT_CONNECT, "cannot connect to " + what + ": " + CommErrorText(rc)};
    DWORD until = ::GetTickCount() + Remaining();
    for (;;) {
        // A failure can arrive through the callback or show up only in the method's own state, so
        // both are read. An error is checked before success.
        int error = m_watch.m_error;
        if (!error && m_method->GetCommState() == STATE_COMM_NOTCONNECTED && m_method->GetLastError() != 0)
            error = m_method->GetLastError();
        if (error)
            throw Failure{HOSTEXIT_CONNECT, "cannot connect to " + what + ": " + CommErrorText(error)};
        if (m_watch.m_state == STATE_COMM_CONNECTED || m_method->IsConnected())
            return;
        DWORD now = ::GetTickCount();
        if ((LONG)(until - now) <= 0)
            throw Failure{HOSTEXIT_TIMEOUT, "connecting to " + what + " took longer than " +
                                                std::to_string(m_o.timeoutMs) + " ms"};
        // The event just ends the wait early. Waking at least every 100 ms lets the loop see a
        // state that was never reported through the callback.
        PumpUntil(m_watch.m_event, until - now < 100 ? until - now : 100);
    }
}

void HeadlessRun::RunMacro()
{
    std::string path = FilePath(m_o.runMacro, "--run-macro", true);
    Ref<ISessionScript> engine;
    // A session document runs the macro through its own engine (the session
    // script's other face), which holds the session's automation objects.
    IVBAScript* sessionScript = IsSessionDocument(m_doc) ? static_cast<CBaseDocInfo*>(m_doc)->GetSessionScript() : nullptr;
    if (!sessionScript || FAILED(sessionScript->QueryInterface(IID_ISessionScript, engine.Out()))) {
        // Makes the holder empty again before CoCreateInstance fills it through Out().
        engine.p = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_SessionScript, nullptr, CLSCTX_INPROC_SERVER, IID_ISessionScript,
                                      engine.Out())))
            throw Unavailable("--run-macro", "the script engine is not installed");
        if (!engine->Init(nullptr))
            throw Failure{HOSTEXIT_STEP, "--run-macro: the script engine cannot start"};
        Ref<IDispatch> application;
        // Stored in a holder, so this reference is released at the end of the block, after the
        // engine has been given the object.
        application.p = m_app.GetApplicationDispatch();
        if (application.p)
            engine->AddNamedItem("Application", application.p);
        // The session's own automation object, when the personality gives one.
        if (IDispatch* session = m_doc->GetIDispatch(FALSE))
            engine->AddNamedItem("Session", session);
    }
    // Declared after the engine, so the script is released before the engine that loaded it.
    Ref<IVBAScript> script;
    CString error;
    if (!engine->LoadFile(path.c_str(), &script.p) || !script.p) {
        engine->GetLastErrorText(error);
        throw Failure{HOSTEXIT_STEP, "--run-macro " + m_o.runMacro + ": " + (error.IsEmpty() ? "cannot load" : (LPCSTR)error)};
    }
    // Without --macro the macro called Main is run.
    std::string name = m_o.macroName.empty() ? "Main" : m_o.macroName;
    int result = 0;
    if (!script->RunMacro(name.c_str(), 0, &result, 0, 0)) {
        engine->GetLastErrorText(error);
        throw Failure{HOSTEXIT_STEP, "--run-macro " + m_o.runMacro + " (" + name + "): " +
                                         (error.IsEmpty() ? "the macro failed" : (LPCSTR)error)};
    }
}

// The session's text capture and send, from its emulator document.
ISessionTextJobs* HeadlessRun::TextJobs(CBaseDocInfo* session, const char* option)
{
    // The event passes the address of this pointer and a handler fills it in. If nobody answers it
    // stays null, which is reported as an unavailable step.
    ISessionTextJobs* jobs = nullptr;
    FireSessionEvent(session, SESSION_EVENT_TEXTJOBS, EVENTWORD(&jobs));
    if (!jobs)
        throw Unavailable(option, "the session has no text capture and send");
    return jobs;
}

// The capture runs from the connect to the outputs, so it holds every fed or
// received byte; what it keeps follows the session's "Xfer-Text" settings.
void HeadlessRun::StartCapture(CBaseDocInfo* session)
{
    std::string path = FilePath(m_o.capture, "--capture", false);
    ISessionTextJobs* jobs = TextJobs(session, "--capture");
    // Nobody is there to answer the question about an existing file.
    CTextxferConfig settings;
    // A handler overwrites these settings with the session's; without one, the values from the
    // constructor decide.
    FireSessionEvent(session, TEXTXFER_EVENT_GETCONFIG, EVENTWORD(&settings));
    if (settings.CapOverWrite == TEXT_CAP_ASK && ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw Failure{HOSTEXIT_USAGE, "--capture " + m_o.capture +
                                          ": the file exists; choose with --set Xfer-Text/CapOverWrite=0 (overwrite) or 1 (append)"};
    if (!jobs->StartCapture(path.c_str()))
        throw Failure{HOSTEXIT_STEP, "--capture: the session cannot start a capture (is the text transfer module installed?)"};
}

void HeadlessRun::EndCapture(CBaseDocInfo* session)
{
    ISessionTextJobs* jobs = TextJobs(session, "--capture");
    // A capture whose file could not be opened has ended by itself.
    bool running = jobs->GetTextTransferState() == 2;
    jobs->StopTextTransfer();
    if (!running)
        throw Failure{HOSTEXIT_STEP, "--capture " + m_o.capture + ": the capture file cannot be written"};
}

void HeadlessRun::SendText(CBaseDocInfo* session)
{
    std::string path = FilePath(m_o.sendText, "--send-text", true);
    ISessionTextJobs* jobs = TextJobs(session, "--send-text");
    // Run ends the capture after this step, so with both options given the capture is still active
    // here and the send is refused.
    if (jobs->GetTextTransferState() == 2)
        throw Failure{HOSTEXIT_USAGE, "--send-text cannot run beside --capture (one text job at a time)"};
    // The list is closed with a bar even for a single file.
    if (!jobs->StartSendFiles((path + "|").c_str()))
        throw Failure{HOSTEXIT_STEP, "--send-text: the session cannot start a send (is the text transfer module installed?)"};
    // State 0 means no text job is left. If time runs out first, the send is stopped so that it
    // doesn't go on during the teardown.
    if (!sessionpipe::PumpUntil(Remaining(), [&] { return jobs->GetTextTransferState() == 0; })) {
        jobs->StopTextTransfer();
        throw Failure{HOSTEXIT_TIMEOUT, "--send-text " + m_o.sendText + ": not sent within --timeout-ms " +
                                            std::to_string(m_o.timeoutMs)};
    }
}

bool IsDirectory(const std::string& path)
{
    DWORD a = ::GetFileAttributesA(path.c_str());
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // first or a missing path would pass as a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    // "C:\in\a.bin" gives "C:\in". A path without a backslash gives an empty string, which
    // IsDirectory then rejects.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A session setting read as a flag, as the settings store reads it.
bool SettingIsOn(const std::string& value)
{
    char* end = nullptr;
    long n = std::strtol(value.c_str(), &end, 10);
    // The whole text must be a number: "1" is on and "0" is off, while "2x" goes on to the word
    // test and is off. The check for an empty value is needed because strtol leaves end at the
    // terminator there too.
    if (!value.empty() && end && !*end)
        return n != 0;
    return lstrcmpiA(value.c_str(), "true") == 0 || lstrcmpiA(value.c_str(), "yes") == 0 ||
           lstrcmpiA(value.c_str(), "on") == 0;
}

// The files of --send joined as the transfer object takes them ("a|b").
std::string HeadlessRun::SendList() const
{
    std::string list;
    for (const std::string& arg : m_o.sendFiles) {
        std::string path = FilePath(arg, "--send", true);
        if (IsDirectory(path))
            throw Failure{HOSTEXIT_USAGE, "--send " + arg + ": a directory, not a file"};
        // The bar goes between names, so two files give "C:\w\a|C:\w\b" with none at the end.
        list += (list.empty() ? "" : "|") + path;
    }
    return list;
}

// --receive: the directory the sender's names are used in, or for XMODEM,
// which carries no name, the file to write.
std::string HeadlessRun::ReceiveTarget() const
{
    std::string path = FilePath(m_o.receiveDir, "--receive", false);
    if (TransferMethodOf(m_o.protocol) != "XMODEM") {
        // YMODEM and ZMODEM bring their own file names, so the target must be an existing
        // directory. For XMODEM the rules below are the opposite: the target must be a file name
        // in an existing directory.
        if (!IsDirectory(path))
            throw Failure{HOSTEXIT_USAGE, "--receive " + m_o.receiveDir + ": no such directory"};
        return path;
    }
    if (IsDirectory(path))
        throw Failure{HOSTEXIT_USAGE, "--receive " + m_o.receiveDir + ": " + m_o.protocol +
                                          " carries no file name; give --receive DIR/FILE"};
    if (!IsDirectory(DirectoryOf(path)))
        throw Failure{HOSTEXIT_USAGE, "--receive " + m_o.receiveDir + ": no such directory for the file"};
    // Nobody is there to answer the question about an existing file.
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !SettingIsOn(m_file.Get("Xfer-XMODEM", "OverWriteExistingFile")))
        throw Failure{HOSTEXIT_USAGE, "--receive " + m_o.receiveDir +
                                          ": the file exists; remove it or give --set Xfer-XMODEM/OverWriteExistingFile=1"};
    return path;
}

// Before the session connects: the receives of the session's transfer method
// are counted, and a ZMODEM download the host starts by itself is put into
// the --receive directory.
void HeadlessRun::PrepareTransfer(CBaseDocInfo* session)
{
    if (!m_o.sendFiles.empty())
        SendList();
    if (m_o.receiveDir.empty())
        return;
    std::string target = ReceiveTarget();
    IEventManager* events = session->GetEventManager();
    // Must come before the connection starts, or a download that finishes early would go uncounted
    // and Transfer would start a second receive.
    if (events)
        events->Advise(&m_receivesCookie, "RecordFileReceiveEvent", 0, &m_receives);
    if (m_o.protocol == "ZMODEM")
        FireSessionEvent(session, "XferSetXferDir", EVENTWORD(target.c_str()));
}

long HeadlessRun::TransferState(ITransferMethod* method)
{
    // If the method doesn't fill in a state, the transfer counts as idle.
    long state = XFER_STATE_IDLE;
    method->GetState(&state);
    return state;
}

// Runs one transfer of the session's transfer object, which returns when the
// transfer has ended; once the run's time is up a timer aborts it. A transfer
// the host started by itself (ZMODEM's automatic download) is waited for.
void HeadlessRun::RunTransfer(const char* option, IDispatch* transfer, ITransferMethod* method, const wchar_t* call,
                              const std::string& argument)
{
    const std::string timeoutText = std::string(option) + ": the transfer did not end within --timeout-ms " +
                                    std::to_string(m_o.timeoutMs) + "; it was aborted";
    auto idle = [&] { return TransferState(method) == XFER_STATE_IDLE; };
    bool timedOut = false;
    // A transfer already under way skips this block, so no second one is started; it is waited for
    // further down.
    if (idle()) {
        if (!Remaining())
            throw Failure{HOSTEXIT_TIMEOUT, std::string(option) + ": no time left within --timeout-ms " +
                                                std::to_string(m_o.timeoutMs)};
        // Set before the timer starts and cleared after the call, so AbortOnTimer acts on this
        // transfer alone. The call blocks until the transfer ends, so the main thread can't watch
        // the time itself.
        g_abortOnTimer = method;
        g_abortedOnTimer = false;
        UINT_PTR timer = ::SetTimer(nullptr, 0, Remaining(), AbortOnTimer);
        VARIANT done;
        ::VariantInit(&done);
        std::string error;
        m_app.State().lastQuietMessage.clear();
        bool called = Automation(transfer, call, DISPATCH_METHOD, {TextArg(argument)}, &done, &error);
        ::KillTimer(nullptr, timer);
        g_abortOnTimer = nullptr;
        timedOut = g_abortedOnTimer;
        ::VariantClear(&done);
        if (!called)
            throw Failure{HOSTEXIT_STEP, std::string(option) + ": " + error};
    }
    // The call may return, or may have been skipped, while the method is still busy. The remaining
    // time is spent waiting for idle before the transfer is aborted.
    if (!timedOut && !sessionpipe::PumpUntil(Remaining(), idle)) {
        method->Abort();
        timedOut = true;
    }
    if (timedOut) {
        // Gives the abort up to half a second to take effect, so the session isn't closed under a
        // working method. This fits within the extra second the watchdog allows.
        sessionpipe::PumpUntil(500, idle);
        throw Failure{HOSTEXIT_TIMEOUT, timeoutText};
    }
}

// The outcome of the transfer that ended last.
void HeadlessRun::CheckTransferResult(const char* option, CBaseDocInfo* session)
{
    EVENTWORD result = FireSessionEvent(session, "XferLastError", 0);
    if (result == XFER_RESULT_SUCCESS)
        return;
    // A question the method asked had its default answer, which may be why.
    const std::string asked = OneLine(m_app.State().lastQuietMessage);
    throw Failure{HOSTEXIT_STEP, std::string(option) + " (" + m_o.protocol + "): " +
                                     (result == XFER_RESULT_ABORTED  ? "the transfer was cancelled"
                                      : result == XFER_RESULT_FAILED ? "the transfer failed"
                                                                     : "the transfer ended without success") +
                                     (asked.empty() ? std::string()
                                                    : " (the question \"" + asked + "\" got its default answer in a headless run)")};
}

void HeadlessRun::Transfer(CBaseDocInfo* session)
{
    const char* option = m_o.sendFiles.empty() ? "--receive" : "--send";
    const std::string method = TransferMethodOf(m_o.protocol);
    Ref<IDispatch> transfer;
    // The holder releases this reference, unlike the session script in RunMacro, which is not
    // released.
    transfer.p = session->GetTransfer();
    VARIANT name;
    ::VariantInit(&name);
    std::string error;
    // The session must really have the method that was asked for: --protocol YMODEM-G needs an
    // object that calls itself YMODEM, in any case of letters. Otherwise the file would go out
    // with another protocol.
    bool same = transfer.p && Automation(transfer.p, L"ProtocolName", DISPATCH_PROPERTYGET, {}, &name, &error) &&
                name.vt == VT_BSTR && name.bstrVal;
    if (same) {
        char text[64] = {};
        ::WideCharToMultiByte(CP_ACP, 0, name.bstrVal, -1, text, sizeof text - 1, nullptr, nullptr);
        same = lstrcmpiA(text, method.c_str()) == 0;
    }
    ::VariantClear(&name);
    Ref<ITransferMethod> control;
    if (!same || FAILED(transfer->QueryInterface(IID_ITransferMethod, control.Out())))
        throw Unavailable(option, "the session has no " + method + " transfer method (is its module registered?)");

    // The variant of the protocol, on the session's method object.
    std::vector<std::pair<const wchar_t*, VARIANT>> variant;
    // True for names ending in "-G", here YMODEM-G and XMODEM-1K-G.
    const bool streaming = m_o.protocol.size() > 2 && m_o.protocol.compare(m_o.protocol.size() - 2, 2, "-G") == 0;
    // XMODEM selects the simple checksum and 128-byte packets, XMODEM-CRC changes the check to
    // CRC16, and XMODEM-1K-G has CRC16, 1024-byte packets and streaming. All three properties are
    // set each time, so nothing is left over from the session's settings.
    if (method == "XMODEM") {
        variant.push_back({L"XMODEMCheckSumType", TextArg(m_o.protocol == "XMODEM" ? "SIMPLE" : "CRC16")});
        variant.push_back({L"XMODEMPacketSize", NumberArg(m_o.protocol.find("1K") != std::string::npos ? 1024 : 128)});
        variant.push_back({L"XMODEMStreaming", FlagArg(streaming)});
    } else if (method == "YMODEM") {
        variant.push_back({L"YMODEMStreaming", FlagArg(streaming)});
    }
    for (size_t i = 0; i < variant.size(); ++i)
        if (!Automation(transfer.p, variant[i].first, DISPATCH_PROPERTYPUT, {variant[i].second}, nullptr, &error)) {
            // The VARIANTs not yet passed to Automation still own their strings and are released
            // here.
            for (size_t j = i + 1; j < variant.size(); ++j)
                ::VariantClear(&variant[j].second);
            throw Failure{HOSTEXIT_STEP, std::string(option) + ": cannot choose " + m_o.protocol + ": " + error};
        }

    // With both options given, the files are sent first, and a failed send ends the run before the
    // receive.
    if (!m_o.sendFiles.empty()) {
        RunTransfer("--send", transfer.p, control.p, L"SendFile", SendList());
        CheckTransferResult("--send", session);
    }
    if (!m_o.receiveDir.empty()) {
        std::string target = ReceiveTarget();
        if (method != "XMODEM")
            target += "\\";
        // A download that ran by itself before this step has its outcome already.
        if (m_receives.count == 0 || TransferState(control.p) != XFER_STATE_IDLE)
            RunTransfer("--receive", transfer.p, control.p, L"ReceiveFile", target);
        CheckTransferResult("--receive", session);
    }
}

// One line per row as --screen-text has them, each cell's attribute code.
void HeadlessRun::WriteScreenAttrs(CBaseDocInfo* session)
{
    std::string path = FilePath(m_o.screenAttrs, "--screen-attrs", false);
    const int columns = session->GetTotalColumns() > 0 ? session->GetTotalColumns() : 0;
    // The extra element keeps the buffer from being empty when the session has no columns.
    std::vector<char> codes(size_t(columns) + 1);
    std::string text;
    for (int r = 0; r < session->GetTotalRows(); ++r) {
        // The handler reports through the last member how many codes it wrote. The -1 stays when
        // nobody answers, which sets that case apart from a row with nothing in it.
        SessionRowAttributes row = {r, columns, codes.data(), -1};
        FireSessionEvent(session, SESSION_EVENT_SCREENATTRS, EVENTWORD(&row));
        if (row.written < 0)
            throw Unavailable("--screen-attrs", "the session's personality gives no screen attributes");
        std::string line(codes.data(), size_t(row.written));
        // Short rows are filled with the code of attribute 0: with 80 columns and 60 codes
        // written, 20 are added, so each line has the same length.
        line.resize(size_t(columns), SessionAttributeCode(0));
        text += line + "\n";
    }
    if (!WriteWholeFile(path, text))
        throw Failure{HOSTEXIT_STEP, "--screen-attrs: cannot write " + m_o.screenAttrs};
}

void HeadlessRun::WriteSent()
{
    Ref<ILoopbackControl> loop;
    if (!m_method.p || FAILED(m_method->QueryInterface(IID_ILoopbackControl, loop.Out())))
        throw Failure{HOSTEXIT_USAGE, "--sent needs --connect loopback"};
    std::string path = FilePath(m_o.sent, "--sent", false);
    DWORD total = 0;
    // The first call has no buffer and asks just for the size; the second fetches the bytes. With
    // a size of 0 the second call is skipped and an empty file is written.
    loop->GetSent(nullptr, 0, &total);
    std::string bytes(total, '\0');
    if (total && FAILED(loop->GetSent(reinterpret_cast<BYTE*>(&bytes[0]), total, &total)))
        throw Failure{HOSTEXIT_STEP, "--sent: the loopback method gave no record"};
    if (!WriteWholeFile(path, bytes))
        throw Failure{HOSTEXIT_STEP, "--sent: cannot write " + m_o.sent};
}

void HeadlessRun::WriteScreenshot()
{
    std::string path = FilePath(m_o.screenshot, "--screenshot", false);
    POSITION pos = m_doc->GetFirstViewPosition();
    CView* view = pos ? m_doc->GetNextView(pos) : nullptr;
    if (!view || !view->m_hWnd)
        throw Failure{HOSTEXIT_STEP, "--screenshot: the session has no window"};
    // The view paints into a bitmap of its client size, as it would on screen.
    CRect rc;
    view->GetClientRect(&rc);
    int w = rc.Width(), h = rc.Height();
    // The limit bounds the memory: 8192 by 8192 pixels of 4 bytes are 268435456 bytes, which a
    // 32-bit size can still express.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        throw Failure{HOSTEXIT_STEP, "--screenshot: the session window has no usable size"};
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HBITMAP bmp = ::CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!mem || !bmp || !bits) {
        // Either object may exist without the other, so each is released on its own before the
        // throw.
        if (bmp)
            ::DeleteObject(bmp);
        if (mem)
            ::DeleteDC(mem);
        throw Failure{HOSTEXIT_STEP, "--screenshot: no bitmap for the picture"};
    }
    HGDIOBJ old = ::SelectObject(mem, bmp);
    {
        CDC dc;
        dc.Attach(mem);
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
        // Without the detach, the CDC destructor would delete the device context, which is still
        // needed below to take the bitmap out.
        dc.Detach();
    }
    ::GdiFlush();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    const uint8_t* src = static_cast<const uint8_t*>(bits);
    // The bitmap stores blue, green, red and an unused byte, while the PNG encoder gets red,
    // green, blue. Pixel 5 is read from bytes 20 to 22 and written to bytes 15 to 17. Rows of
    // 4-byte pixels have no padding, so one running index covers the picture.
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        rgb[i * 3] = src[i * 4 + 2];
        rgb[i * 3 + 1] = src[i * 4 + 1];
        rgb[i * 3 + 2] = src[i * 4];
    }
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    std::vector<uint8_t> png = EncodePng(uint32_t(w), uint32_t(h), rgb.data());
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = (f && std::fclose(f) == 0) && ok;
    if (!ok)
        throw Failure{HOSTEXIT_STEP, "--screenshot: cannot write " + m_o.screenshot};
}

// The keys are typed into the session's view as characters, once the host
// can take them: the loopback method is connected or the host has spoken.
void HeadlessRun::TypeKeys(CBaseDocInfo* session)
{
    std::vector<BYTE> bytes(m_o.keys.size() + 1);
    int position = 0, length = 0;
    int rc = TranslateNotationToBytes(m_o.keys.c_str(), bytes.data(), int(bytes.size()), &position, &length, 300, 0,
                                      TRUE);
    if (rc != NOTATION_OK)
        throw Failure{HOSTEXIT_USAGE, "--keys: bad key notation at character " + std::to_string(position + 1)};
    POSITION pos = m_doc->GetFirstViewPosition();
    CView* view = pos ? m_doc->GetNextView(pos) : nullptr;
    if (!view || !view->m_hWnd)
        throw Failure{HOSTEXIT_STEP, "--keys: the session has no view"};
    auto ready = [&] {
        if (ILoopbackControl* loop = sessionpipe::LoopbackOf(session)) {
            // The returned reference must be given back; the loopback method merely being there is
            // what counts.
            loop->Release();
            return true;
        }
        return m_app.State().hostBytes.load() > 0;
    };
    if (!sessionpipe::PumpUntil(Remaining(), ready))
        throw Failure{HOSTEXIT_TIMEOUT, "--keys: the host sent nothing within --timeout-ms " + std::to_string(m_o.timeoutMs)};
    for (int i = 0; i < length; ++i) {
        // SendMessage returns once the view has handled the character, so the keys keep their
        // order. The 1 is the repeat count.
        view->SendMessage(WM_CHAR, WPARAM(bytes[size_t(i)]), 1);
        // Dispatches what the key has caused, such as posted messages, before the next one is
        // typed.
        PumpUntil(nullptr, 0);
    }
}

void HeadlessRun::WaitForText(CBaseDocInfo* session)
{
    // The text must lie within one row and match in case; a phrase that wraps to the next row
    // isn't found.
    auto shown = [&] {
        for (const std::string& row : sessionpipe::ScreenText(session))
            if (row.find(m_o.waitFor) != std::string::npos)
                return true;
        return false;
    };
    if (!sessionpipe::PumpUntil(Remaining(), shown))
        throw Failure{HOSTEXIT_TIMEOUT, "--wait-for " + m_o.waitFor + ": not on the screen within --timeout-ms " +
                                            std::to_string(m_o.timeoutMs)};
}

int HeadlessRun::Run()
{
    // The steps report failure by throwing, so the first one that fails skips all later steps, the
    // output files included.
    try {
        PrepareSession();
        OpenSession();
        // A session document makes its own connection further down, so the separate method is set
        // up for other documents alone.
        if (!m_o.connect.empty() && !IsSessionDocument(m_doc))
            Connect();
        // Steps that need the session pipeline of a personality's document.
        const char* kPipeline = "needs the session pipeline of a personality document, which this build lacks";
        // Null for a plain document. Steps that need the pipeline check it and end the run as
        // unavailable.
        CBaseDocInfo* session = IsSessionDocument(m_doc) ? static_cast<CBaseDocInfo*>(m_doc) : nullptr;
        if (!m_o.sendFiles.empty() || !m_o.receiveDir.empty()) {
            if (!session)
                throw Unavailable(m_o.sendFiles.empty() ? "--receive" : "--send", kPipeline);
            // Has to precede SetStartupMode, because the host may start a download as soon as the
            // session connects.
            PrepareTransfer(session);
        }
        if (session && !m_o.connect.empty())
            session->SetStartupMode(2, TRUE);  // a quiet session connects only when told to
        if (!m_o.capture.empty()) {
            if (!session)
                throw Unavailable("--capture", kPipeline);
            StartCapture(session);
        }
        if (!m_o.feed.empty()) {
            std::string path = FilePath(m_o.feed, "--feed", true);
            if (!session)
                throw Unavailable("--feed", kPipeline);
            std::string bytes, error;
            if (!ReadWholeFile(path, &bytes))
                throw Failure{HOSTEXIT_USAGE, "--feed " + m_o.feed + ": cannot be read"};
            if (!sessionpipe::Feed(session, bytes, Remaining(), &error))
                throw Failure{HOSTEXIT_STEP, "--feed " + m_o.feed + ": " + error};
        }
        if (!m_o.keys.empty()) {
            if (!session)
                throw Unavailable("--keys", kPipeline);
            TypeKeys(session);
        }
        if (!m_o.waitFor.empty()) {
            if (!session)
                throw Unavailable("--wait-for", kPipeline);
            WaitForText(session);
        }
        if (m_o.waitMs >= 0) {
            // With a limit of 30000 and 10000 already used, a wait of 25000 can't fit in the
            // remaining 20000. That rest is still waited out before the run fails. The default of
            // -1 skips the step, and 0 dispatches the waiting messages once.
            if ((DWORD)m_o.waitMs > Remaining()) {
                PumpUntil(nullptr, Remaining());
                throw Failure{HOSTEXIT_TIMEOUT, "--wait-ms " + std::to_string(m_o.waitMs) + " is longer than --timeout-ms " +
                                                    std::to_string(m_o.timeoutMs)};
            }
            PumpUntil(nullptr, (DWORD)m_o.waitMs);
        }
        if (!m_o.runMacro.empty())
            RunMacro();
        if (!m_o.sendFiles.empty() || !m_o.receiveDir.empty()) {
            // The session can't be null here: the same condition was checked before the
            // connection.
            Transfer(session);
            ::SetCurrentDirectoryA(m_callerDir.c_str());
        }
        if (!m_o.sendText.empty()) {
            if (!session)
                throw Unavailable("--send-text", kPipeline);
            SendText(session);
        }
        // Ended before the output files are written, so the capture is complete by then.
        // StartCapture has already made sure that there is a session.
        if (!m_o.capture.empty())
            EndCapture(session);
        if (!m_o.screenText.empty()) {
            if (!session)
                throw Unavailable("--screen-text", kPipeline);
            std::string text;
            for (const std::string& row : sessionpipe::ScreenText(session))
                text += row + "\n";
            if (!WriteWholeFile(FilePath(m_o.screenText, "--screen-text", false), text))
                throw Failure{HOSTEXIT_STEP, "--screen-text: cannot write " + m_o.screenText};
        }
        if (!m_o.screenAttrs.empty()) {
            if (!session)
                throw Unavailable("--screen-attrs", kPipeline);
            WriteScreenAttrs(session);
        }
        if (!m_o.sent.empty())
            WriteSent();
        if (!m_o.screenshot.empty())
            WriteScreenshot();
        return HOSTEXIT_OK;
    } catch (const Failure& f) {
        HostErrorLine(f.text);
        return f.code;
    } catch (CException* e) {
        char text[256] = {};
        // MFC throws its exceptions as pointers; the text has to be copied out before Delete frees
        // the object.
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        HostErrorLine(std::string("failed: ") + text);
        return HOSTEXIT_STEP;
    }
}

// The outer bound of a run: a step that hangs (a macro in an endless loop, a
// module that never answers) ends the program once --timeout-ms has passed.
struct Watchdog {
    HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Both this and the event are set before the constructor body starts the thread, which reads
    // them.
    DWORD ms;
    HANDLE thread = nullptr;
    explicit Watchdog(DWORD timeoutMs) : ms(timeoutMs)
    {
        thread = ::CreateThread(nullptr, 0, Watch, this, 0, nullptr);
    }
    // The thread uses this object, so it must have ended before the members go away. Setting the
    // event wakes it at once and it returns without ending the program.
    ~Watchdog()
    {
        ::SetEvent(done);
        if (thread) {
            ::WaitForSingleObject(thread, INFINITE);
            ::CloseHandle(thread);
        }
        ::CloseHandle(done);
    }
    static DWORD WINAPI Watch(void* p)
    {
        // Waits a second longer than the limit, so 30000 gives 31000 ms. A step that notices the
        // timeout itself thus has time to report its own, more exact message.
        Watchdog* self = static_cast<Watchdog*>(p);
        // The steps bound their own waits by the same time; this catches the rest.
        if (::WaitForSingleObject(self->done, self->ms + 1000) == WAIT_TIMEOUT) {
            HostErrorLine("the run took longer than --timeout-ms " + std::to_string(self->ms));
            ::ExitProcess(HOSTEXIT_TIMEOUT);
        }
        return 0;
    }
};

}  // namespace

int RunHeadless(COrvaHostApp& app, const HostOptions& options)
{
    // Declared before the run, so it is destroyed after it, and a teardown that hangs is cut off
    // as well.
    Watchdog watchdog((DWORD)options.timeoutMs);
    HeadlessRun run(app, options);
    return run.Run();
}

// For the windowed start: whether a document is a session document of the framework.
bool HostIsSessionDocument(CDocument* doc)
{
    // The null check is made here because IsSessionDocument dereferences its argument.
    return doc && IsSessionDocument(doc);
}

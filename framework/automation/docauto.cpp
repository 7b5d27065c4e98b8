// The session document's automation members, its script link and the
// automation state through which the waits and the lock see the session.
#include "automation.h"
#include "autodisp.h"
#include "lockstep.h"
#include "waits.h"

#include <allemdoc.h>
#include <connection.h>
#include <docinternal.h>
#include <host/hostapp.h>

namespace {

// The document's link: its external reference while an export object is attached.
class CDocScriptLink : public CScriptLinkHolder {
public:
    explicit CDocScriptLink(COrvaBaseDoc* doc) : CScriptLinkHolder(doc), m_doc(doc) {}

private:
    void OnFirstAttach() override { m_doc->ExportDispatch_InitialAddRef(); }
    void OnLastDetach() override
    {
        m_doc->ExportDispatch_FinalRelease();
        m_doc->OnExportDispatchFinalRelease();
    }
    COrvaBaseDoc* m_doc;
};

// Null when the document has no view or the view has no window yet or any more; the handlers below
// test for that, so a member called on a session without a window does nothing or answers a
// default.
CFrameWnd* FrameOf(COrvaBaseDoc* doc)
{
    CView* view = doc->GetView();
    return view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr;
}

}  // namespace

// ---- The document's dispatch members -----------------------------------------------------

struct CDocAutomationMembers {
    static LPDISPATCH GetApplication(COrvaBaseDoc*)
    {
        CHostApp* host = OrvaGetHostApp();
        return host ? host->GetApplicationDispatch() : nullptr;
    }
    static BOOL GetConnected(COrvaBaseDoc* doc) { return doc->IsConnectedForOLEAutomation(); }
    static CString GetSessionTitle(COrvaBaseDoc* doc)
    {
        CString text;
        if (CFrameWnd* frame = FrameOf(doc))
            frame->GetWindowText(text);
        return text;
    }
    static void SetSessionTitle(COrvaBaseDoc* doc, LPCSTR text)
    {
        // The document's title too, so the frame keeps the text when it
        // updates its caption.
        doc->SetTitle(text ? text : "");
        if (CFrameWnd* frame = FrameOf(doc))
            frame->SetWindowText(text ? text : "");
    }
    static LPDISPATCH GetCircuit(COrvaBaseDoc* doc) { return doc->GetCircuit(); }
    static long GetLanguage(COrvaBaseDoc* doc) { return long(doc->GetSessionLangID()); }
    static void SetLanguage(COrvaBaseDoc* doc, long language)
    {
        // Nothing is stored here: the put only fires the event, and GetLanguage reads
        // GetSessionLangID instead. Without an event manager the put has no effect.
        if (IEventManager* events = doc->GetEventManager())
            FireNamedEvent(events, DOC_EVENT_LANGCHANGE, EVENTWORD(language));
    }
    // IsWindowVisible also answers FALSE when a parent window is hidden, so hiding the frame in
    // SetVisible is enough to turn this FALSE. A minimized frame still counts as visible.
    static BOOL GetVisible(COrvaBaseDoc* doc)
    {
        CView* view = doc->GetView();
        return view && view->GetSafeHwnd() && view->IsWindowVisible();
    }
    static void SetVisible(COrvaBaseDoc* doc, BOOL show)
    {
        CFrameWnd* frame = FrameOf(doc);
        if (!frame)
            return;
        // Only a real change acts. A second hide in a row would otherwise read the placement of
        // the hidden frame and overwrite the remembered show command.
        const BOOL visible = GetVisible(doc);
        if (show && !visible) {
            // The frame comes back in the state it was hidden in; the member then returns to its
            // default, so a remembered command is used once.
            frame->ShowWindow(doc->m_hiddenShowCommand);
            doc->m_hiddenShowCommand = SW_SHOWNOACTIVATE;
            frame->UpdateWindow();
        } else if (!show && visible) {
            WINDOWPLACEMENT wp = {sizeof wp};
            // A frame in its normal size keeps this value and later reappears without taking the
            // activation. It also stands when the placement cannot be read.
            int command = SW_SHOWNOACTIVATE;
            if (frame->GetWindowPlacement(&wp)) {
                if (wp.showCmd == SW_HIDE || wp.showCmd == SW_MINIMIZE || wp.showCmd == SW_SHOWMINIMIZED ||
                    frame->IsIconic())
                    command = SW_SHOWMINIMIZED;
                else if (wp.showCmd == SW_SHOWMAXIMIZED || frame->IsZoomed())
                    command = SW_SHOWMAXIMIZED;
            }
            // The state has to be taken before SW_HIDE. For example, a maximized frame stores
            // SW_SHOWMAXIMIZED here, and the next Visible = TRUE passes that to ShowWindow.
            doc->m_hiddenShowCommand = command;
            frame->ShowWindow(SW_HIDE);
            frame->UpdateWindow();
        }
    }
    // Answers 0 for minimized, 1 for normal and 2 for maximized, the same numbers SetWindowState
    // takes. Without a frame or a readable placement the answer is 1.
    static long GetWindowState(COrvaBaseDoc* doc)
    {
        CFrameWnd* frame = FrameOf(doc);
        WINDOWPLACEMENT wp = {sizeof wp};
        if (!frame || !frame->GetWindowPlacement(&wp))
            return 1;
        if (wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_MINIMIZE || wp.showCmd == SW_SHOWMINNOACTIVE)
            return 0;
        return wp.showCmd == SW_SHOWMAXIMIZED ? 2 : 1;
    }
    static void SetWindowState(COrvaBaseDoc* doc, long state)
    {
        CFrameWnd* frame = FrameOf(doc);
        WINDOWPLACEMENT wp = {sizeof wp};
        if (!frame || !frame->GetWindowPlacement(&wp))
            return;
        // Any number other than 0 and 2 means normal, so a state of 7 ends as SW_SHOWNORMAL. The
        // rest of the placement read above is written back, which keeps the frame's normal
        // rectangle.
        wp.showCmd = state == 0 ? SW_SHOWMINIMIZED : state == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        if (wp.showCmd == SW_SHOWNORMAL)
            wp.flags &= ~UINT(WPF_RESTORETOMAXIMIZED);   // normal, not the size before minimizing
        frame->SetWindowPlacement(&wp);
        // A child restored from minimized may come back maximized: normal is asked for.
        if (state != 0 && state != 2 && frame->IsZoomed())
            frame->ShowWindow(SW_RESTORE);
    }
    static void CloseSession(COrvaBaseDoc* doc)
    {
        if (CFrameWnd* frame = FrameOf(doc))
            frame->PostMessage(WM_CLOSE);
    }
    static LPDISPATCH LockStepObject(COrvaBaseDoc* doc) { return doc->GetAutomation()->LockStepDispatch(); }
    static LPDISPATCH StringWait(COrvaBaseDoc* doc) { return doc->GetAutomation()->WaitDispatch(WAITKIND_STRING); }
    static LPDISPATCH Collect(COrvaBaseDoc* doc) { return doc->GetAutomation()->WaitDispatch(WAITKIND_COLLECT); }
    static LPDISPATCH KeyWait(COrvaBaseDoc* doc) { return doc->GetAutomation()->WaitDispatch(WAITKIND_KEY); }
    static LPDISPATCH EventWait(COrvaBaseDoc* doc) { return doc->GetAutomation()->WaitDispatch(WAITKIND_EVENT); }
    static BOOL DoMenuFunction(COrvaBaseDoc* doc, LPCSTR name) { return doc->DoMenuFunction(name); }
    // Selector 0 gives the document's path, 1 the folder of the profile file under the Windows
    // directory, 2 the folder of the host program. Any other number gives an empty string.
    static CString GetConfigInfo(COrvaBaseDoc* doc, short which)
    {
        CString text;
        if (which == 0) {
            text = doc->GetPathName();
        } else if (which == 1) {
            char windows[MAX_PATH] = "";
            GetWindowsDirectoryA(windows, MAX_PATH);
            CWinApp* app = AfxGetApp();
            text.Format("%s\\%s", windows, app && app->m_pszProfileName ? app->m_pszProfileName : "");
            // The format above puts in at least one backslash, so a position is found whatever the
            // profile name is. With "C:\Windows" and "app.ini" the text is "C:\Windows\app.ini",
            // cut to "C:\Windows".
            int slash = text.ReverseFind('\\');
            text = text.Left(slash);
        } else if (which == 2) {
            text = DocHostProgramFile();
            int slash = text.ReverseFind('\\');
            text = slash >= 0 ? text.Left(slash) : CString();
        }
        return text;
    }
};

// The dispatch macros use the handlers as template arguments. The number of VTS_ parameters in an
// entry must equal the handler's parameters after the document, or the static_assert in
// autodisp::Call stops the build; change both together.
typedef CDocAutomationMembers M;
BEGIN_DISPATCH_MAP(COrvaBaseDoc, CBaseDocInfo)
    AUTO_PROPERTY_GET("Application", M::GetApplication, VT_DISPATCH)
    AUTO_PROPERTY_GET("Connected", M::GetConnected, VT_BOOL)
    AUTO_PROPERTY("Caption", M::GetSessionTitle, M::SetSessionTitle, VT_BSTR)
    AUTO_PROPERTY_GET("Circuit", M::GetCircuit, VT_DISPATCH)
    AUTO_PROPERTY("Language", M::GetLanguage, M::SetLanguage, VT_I4)
    AUTO_PROPERTY("Visible", M::GetVisible, M::SetVisible, VT_BOOL)
    AUTO_PROPERTY("WindowState", M::GetWindowState, M::SetWindowState, VT_I4)
    AUTO_METHOD("Close", M::CloseSession, VT_EMPTY, VTS_NONE)
    AUTO_METHOD("LockStep", M::LockStepObject, VT_DISPATCH, VTS_NONE)
    AUTO_METHOD("StringWait", M::StringWait, VT_DISPATCH, VTS_NONE)
    AUTO_METHOD("Collect", M::Collect, VT_DISPATCH, VTS_NONE)
    AUTO_METHOD("KeyWait", M::KeyWait, VT_DISPATCH, VTS_NONE)
    AUTO_METHOD("EventWait", M::EventWait, VT_DISPATCH, VTS_NONE)
    AUTO_METHOD("DoMenuFunction", M::DoMenuFunction, VT_BOOL, VTS_BSTR)
    AUTO_PROPERTY_PARAM_GET("ConfigInfo", M::GetConfigInfo, VT_BSTR, VTS_I2)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(COrvaBaseDoc, CBaseDocInfo)
    INTERFACE_PART(COrvaBaseDoc, IID_IScriptOwnerLink, ScriptOwnerLink)
END_INTERFACE_MAP()

IMPLEMENT_SCRIPT_LINK_PART(COrvaBaseDoc, GetAutomation()->Link())

IDispatch* COrvaBaseDoc::GetCircuit()
{
    // The circuit belongs to the connection's current method, so a session without a connection or
    // a method answers null.
    ICommMethod* method = m_connection ? m_connection->GetMethod() : nullptr;
    return method ? QueryDispatch(method) : nullptr;
}

BOOL COrvaBaseDoc::IsConnectionLocked()
{
    // A document that has no automation state counts as not locked.
    return m_automation && m_automation->IsConnectionLocked();
}

// ---- CDocAutomation ------------------------------------------------------------------------

CDocAutomation::CDocAutomation(COrvaBaseDoc* document) : m_doc(document), m_link(new CDocScriptLink(document)) {}

CDocAutomation::~CDocAutomation()
{
    // Shutdown still uses m_link, so the link is deleted after it. If the document has already
    // called Shutdown, m_bClosed makes this call return at once.
    Shutdown();
    delete m_link;
}

void AutomationKickReceive(COrvaBaseDoc* document)
{
    if (CConnection* connection = document ? document->GetConnection() : nullptr)
        connection->Kick();
}

void CDocAutomation::KickReceive()
{
    AutomationKickReceive(m_doc);
}

IDispatch* GetSessionAutomation(COrvaBaseDoc* document)
{
    // Stays null when the document or its automation state is missing, or when the link yields
    // nothing.
    IDispatch* out = nullptr;
    if (document && document->GetAutomation())
        document->GetAutomation()->Link().GetLink(&out);
    return out;
}

// A wait is built once and kept until Shutdown, so scripts that ask again for the same kind share
// one object and its state. A kind outside 0 to 3 answers null.
IDispatch* CDocAutomation::WaitDispatch(int kind)
{
    if (m_bClosed || kind < 0 || kind >= WAITKIND_COUNT)
        return nullptr;
    if (!m_waits[kind]) {
        CWaitBase* wait = nullptr;
        switch (kind) {
        case WAITKIND_STRING: wait = new CStringWait(m_doc); break;
        case WAITKIND_COLLECT: wait = new CCollect(m_doc); break;
        case WAITKIND_KEY: wait = new CKeypressWait; break;
        default: wait = new CEventWait(m_doc); break;
        }
        m_waits[kind] = wait;   // the construction's reference
    }
    IDispatch* dispatch = GetCmdTargetDispatch(m_waits[kind]);
    if (!dispatch) {
        // Without a dispatch the object is of no use to scripts: the array's reference is given
        // back and the slot cleared, so that the next call builds a new wait.
        m_waits[kind]->ExternalRelease();
        m_waits[kind] = nullptr;
    }
    return dispatch;
}

IDispatch* CDocAutomation::LockStepDispatch()
{
    if (m_bClosed)
        return nullptr;
    if (m_lockStep)
        return GetCmdTargetDispatch(m_lockStep);
    CLockStep* lock = new CLockStep(this);
    // Stored before the construction's reference is dropped below, because OnLockStepGone ignores
    // a lock that is not the stored one.
    m_lockStep = lock;
    // The count goes from 1 at construction to 2 with the script's dispatch, then back to 1 with
    // the release. When the script lets go, the lock goes too.
    IDispatch* dispatch = GetCmdTargetDispatch(lock);
    lock->ExternalRelease();   // the script's reference is the only one
    return dispatch;
}

void CDocAutomation::OnLockStepGone(CLockStep* lock)
{
    // After Shutdown has cleared m_lockStep, a lock that a script still held may report its end
    // late; it must not touch the state then.
    if (m_lockStep != lock)
        return;
    m_lockStep = nullptr;
    // Unlock first, then kick: the pump asks IsConnectionLocked again and would go on holding the
    // data back if the flag were still set.
    SetLocked(FALSE);
    KickReceive();
}

BOOL CDocAutomation::IsConnectionLocked()
{
    // A waiting string or collect wait lives on host data, so a lock that held the data back would
    // leave the script waiting for bytes that cannot come. The key wait is left out because it is
    // fed by keys and mouse buttons.
    for (int kind : {WAITKIND_STRING, WAITKIND_COLLECT, WAITKIND_EVENT})
        if (m_waits[kind] && m_waits[kind]->IsWaiting())
            return FALSE;
    return m_locked != 0;
}

int CDocAutomation::Receive(void* data, int length)
{
    BYTE* bytes = static_cast<BYTE*>(data);
    CHostApp* host = OrvaGetHostApp();
    // Shows the bytes in the session first and then reports them to the host application; an empty
    // range reaches neither.
    auto deliver = [&](BYTE* from, int count) {
        if (count <= 0)
            return;
        m_doc->CommReceive(from, DWORD(count));
        if (host)
            host->OnHostData(m_doc, from, count);
    };
    // One wait at most sees a block. When both are waiting, the string wait is served and the
    // collect object gets nothing from it.
    CWaitBase* wait = nullptr;
    if (m_waits[WAITKIND_STRING] && m_waits[WAITKIND_STRING]->IsWaiting())
        wait = m_waits[WAITKIND_STRING];
    else if (m_waits[WAITKIND_COLLECT] && m_waits[WAITKIND_COLLECT]->IsWaiting())
        wait = m_waits[WAITKIND_COLLECT];
    if (!wait) {
        deliver(bytes, length);
        return 0;
    }
    // The wait's end reaches "Start" after the bytes are shown, so a script
    // reads the screen with the match on it.
    wait->HoldSignal(TRUE);
    // The wait takes the bytes one at a time until it reports its end. fed then counts the byte
    // that ended it: in a block of 10 with the match completed by the fourth byte, fed is 4.
    int consume = 0, done = 0, fed = 0;
    while (fed < length && !done)
        wait->OnChar(bytes[fed++], &consume, &done);
    int rest = 0;
    if (!done) {
        // Consumed bytes are not shown; the host hears of them all the same.
        if (!consume)
            m_doc->CommReceive(bytes, DWORD(length));
        if (host)
            host->OnHostData(m_doc, bytes, length);
    } else if (m_lockStep) {
        // The lock holds again after the wait: the bytes after the match go back.
        if (!consume)
            m_doc->CommReceive(bytes, DWORD(fed));
        if (host)
            host->OnHostData(m_doc, bytes, fed);
        // In that example 4 bytes are dealt with now and 6 are answered as not delivered, so the
        // script can act on the match before the rest arrives.
        rest = length - fed;
    } else if (!consume) {
        // With no lock object the block is not split: all 10 bytes of the example are delivered in
        // one go.
        deliver(bytes, length);
    } else {
        deliver(bytes + fed, length - fed);
    }
    wait->HoldSignal(FALSE);
    return rest;
}

void CDocAutomation::OnMouseButton(int button)
{
    CWaitBase* wait = m_waits[WAITKIND_KEY];
    if (wait && wait->IsWaiting())
        wait->OnMouseButton(button);
}

void CDocAutomation::OnSessionEvent(int type, int value)
{
    // Passed on even when no script is waiting, unlike mouse buttons; what to do with the event is
    // left to the wait.
    if (CWaitBase* wait = m_waits[WAITKIND_EVENT])
        wait->OnEvent(type, value);
}

void CDocAutomation::AbortWaits()
{
    // The objects stay in m_waits and keep their session, unlike in Shutdown, where they are
    // detached and released.
    for (CWaitBase* wait : m_waits)
        if (wait)
            wait->Abort(0);
}

void CDocAutomation::Shutdown()
{
    if (m_bClosed)
        return;
    // Set before anything is taken apart, so a call that arrives meanwhile gets null from
    // WaitDispatch or LockStepDispatch and FALSE from Echo instead of creating new objects.
    m_bClosed = TRUE;
    for (CWaitBase*& wait : m_waits)
        if (wait) {
            // Detached before the release: a script may hold its own reference and keep the wait
            // alive after the session, while without one the pointer may be dead after
            // ExternalRelease.
            wait->DetachSession();
            wait->ExternalRelease();
            wait = nullptr;
        }
    if (CLockStep* lock = m_lockStep) {
        // Cleared first, so that an OnLockStepGone call during the detaching finds no match.
        // Nothing is released, since no reference is held.
        m_lockStep = nullptr;
        lock->DetachSession();
    }
    SetLocked(FALSE);
    m_link->SetLink(nullptr);
    if (m_echoWindow) {
        // Echoed bytes not yet shown are freed with the window.
        MSG msg;
        // Destroying a window discards its posted messages without running EchoProc, which would
        // leak their blocks. PeekMessage and DestroyWindow work only on the thread that created
        // the window, so Shutdown must run there once an echo window exists.
        while (PeekMessageA(&msg, m_echoWindow, WM_APP, WM_APP, PM_REMOVE))
            free(reinterpret_cast<void*>(msg.lParam));
        DestroyWindow(m_echoWindow);
        m_echoWindow = nullptr;
    }
}

LRESULT CALLBACK CDocAutomation::EchoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return DefWindowProcA(window, message, wParam, lParam);
    // Null for messages that arrive before Echo has set the window's user data.
    auto* self = reinterpret_cast<CDocAutomation*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    void* bytes = reinterpret_cast<void*>(lParam);
    try {
        if (self && !self->m_bClosed)
            if (auto* doc = DYNAMIC_DOWNCAST(CAllEmDoc, self->m_doc))
                doc->ProcessHostData(bytes, int(wParam));
    } catch (...) {
        // Nothing may cross the system's frame; the bytes are freed all the same.
    }
    free(bytes);
    return 0;
}

// Returns before the bytes are shown: they appear when the window's thread next dispatches
// messages. TRUE means that the block was queued.
BOOL CDocAutomation::Echo(const BYTE* bytes, int length)
{
    if (m_bClosed || !bytes || length <= 0)
        return FALSE;
    if (!m_echoWindow) {
        // The class of this module (each personality module has its own).
        static const char* const kClass = "OrvaAutomationEcho";
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &CDocAutomation::EchoProc;
        // Finds the module that contains EchoProc, which need not be the program itself. The
        // reference count is left unchanged, so no FreeLibrary is owed.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&CDocAutomation::EchoProc), &wc.hInstance);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);   // already registered: the class stands
        m_echoWindow = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        if (!m_echoWindow)
            return FALSE;
        SetWindowLongPtrA(m_echoWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // The caller's buffer may be gone when the message is handled, so the message carries its own
    // copy. Once posted, the block belongs to the message and is freed by EchoProc or Shutdown; if
    // posting fails, it is freed here.
    void* copy = malloc(size_t(length));
    if (!copy)
        return FALSE;
    memcpy(copy, bytes, size_t(length));
    if (!PostMessageA(m_echoWindow, WM_APP, WPARAM(length), LPARAM(copy))) {
        free(copy);
        return FALSE;
    }
    return TRUE;
}

/*
 * Runs a session document from construction to close. The constructor makes the automation object
 * and calls Initialize, which builds the event subscriptions, the event sources and the
 * connection; CleanUp takes them down again and can run more than once. Typed characters go
 * through SendData to the connection, while received blocks enter at ProtectedCommReceive and go
 * to the automation object, or to CommReceive when there is none. The member pointers are shared
 * by all of this and are null once cleaned up, so the operations test them and answer with a
 * neutral value.
 */
#include "basedoc.h"

#include "connection.h"
#include "docinternal.h"
#include "docres.h"
#include "sessionframe.h"
#include <automation.h>

#include <afxdisp.h>
#include <afxole.h>
#include <host/hostapp.h>
#include <modstart.h>

#include <cstdio>
#include <cstring>
#include <mbstring.h>

IMPLEMENT_DYNAMIC(COrvaBaseDoc, CDocument)

CAppLock::CAppLock() { AfxOleLockApp(); }
// The document holds this lock as its first declared member, so it is taken before the others are
// built and given up after they are destroyed.
CAppLock::~CAppLock() { AfxOleUnlockApp(); }

// The number is assigned at run time and is the same for every caller that registers the same
// string, so it cannot serve as a case label or in a plain ON_MESSAGE entry.
UINT OrvaMsgAsynchConnect()
{
    static const UINT msg = RegisterWindowMessageA("WM_ASYNCH_CONNECT");
    return msg;
}

UINT OrvaMsgReconnect()
{
    static const UINT msg = RegisterWindowMessageA("WM_CV_RECONNECT");
    return msg;
}

// Takes the pointer by reference so that the caller's own member becomes null. Deleting null does
// nothing, which lets CleanUp run again from the destructor.
template <class T>
static void DeleteAndNull(T*& p)
{
    delete p;
    p = nullptr;
}

// The host shows the box when there is one; otherwise MFC does. The other two box functions choose
// in the same way, with the Windows call as their second choice.
int DocMessageBox(LPCSTR text, UINT flags, UINT helpId)
{
    if (CHostApp* host = OrvaGetHostApp())
        return host->MessageBox(text, flags, helpId);
    return AfxMessageBox(text, flags, helpId);
}

int DocMessageBoxWnd(CWnd* owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    if (CHostApp* host = OrvaGetHostApp())
        return host->MessageBoxWnd(owner, text, caption, flags);
    return ::MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, text, caption, flags);
}

int DocMessageBoxHwnd(HWND owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    if (CHostApp* host = OrvaGetHostApp())
        return host->MessageBoxHwnd(owner, text, caption, flags);
    return ::MessageBoxA(owner, text, caption, flags);
}

// Gives an empty string, not null, when there is no application object or it has no name, so
// callers can format the result directly.
LPCSTR DocAppName()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : "";
}

CString DocHostProgramFile()
{
    char path[MAX_PATH] = "";
    // A null module handle names the executable of the process, which differs from this module
    // when the code runs in a DLL.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Properties, send break and clear port share one update handler, so a change to
// OnUpdateConnectedOnly affects all three menu items.
BEGIN_MESSAGE_MAP(COrvaBaseDoc, CDocument)
    ON_COMMAND(ID_CONNECTION_CONNECT, OnConnectionConnect)
    ON_UPDATE_COMMAND_UI(ID_CONNECTION_CONNECT, OnUpdateConnectionConnect)
    ON_COMMAND(ID_CONNECTION_PROPERTIES, OnConnectionProperties)
    ON_UPDATE_COMMAND_UI(ID_CONNECTION_PROPERTIES, OnUpdateConnectedOnly)
    ON_COMMAND(ID_CONNECTION_ONLINE, OnConnectionOnline)
    ON_UPDATE_COMMAND_UI(ID_CONNECTION_ONLINE, OnUpdateConnectionOnline)
    ON_COMMAND(ID_CONNECTION_SENDBREAK, OnConnectionSendBreak)
    ON_UPDATE_COMMAND_UI(ID_CONNECTION_SENDBREAK, OnUpdateConnectedOnly)
    ON_COMMAND(ID_CONNECTION_CLEARPORT, OnConnectionClearPort)
    ON_UPDATE_COMMAND_UI(ID_CONNECTION_CLEARPORT, OnUpdateConnectedOnly)
    ON_COMMAND(ID_CONNECTION_TRACE, OnConnectionTrace)
    ON_UPDATE_COMMAND_UI(ID_CONNECTION_TRACE, OnUpdateConnectionTrace)
    ON_UPDATE_COMMAND_UI(ID_CONNECTION_LOCALECHO, OnUpdateLocalEcho)
    ON_COMMAND(ID_SESSION_FILE_SAVE, OnSessionFileSave)
    ON_COMMAND(ID_SESSION_FILE_SAVE_AS, OnSessionFileSaveAs)
    ON_COMMAND(ID_SESSION_FILE_CLOSE, OnSessionFileClose)
    ON_COMMAND(ID_PROPERTIES_LANGUAGE, OnPropertiesLanguage)
    ON_COMMAND(ID_TOOLS_MACROS, OnToolsScripts)
END_MESSAGE_MAP()

// ---- Construction, initialization, clean-up --------------------------------------

COrvaBaseDoc::COrvaBaseDoc() : m_menuMap(10)
{
    m_language = GetDefaultLangID();
    EnableAutomation();
    m_automation = new CDocAutomation(this);
    Initialize();
    // The host learns of the document only after Initialize has ended, so the state is then READY
    // or FAILED. A failed start throws nothing here; callers have to look at the state.
    if (CHostApp* host = OrvaGetHostApp())
        host->AddDocument(this);
    NotifyDocumentCreated();
}

// CleanUp does most of the work. What follows is what it leaves: the host-name subscription, the
// host's entry for the document, the menu map and the automation object, which must outlive
// CleanUp because that calls its Shutdown. Virtual calls made from here, such as OnTraceCap, no
// longer reach the overrides of derived classes.
COrvaBaseDoc::~COrvaBaseDoc()
{
    NotifyDocumentDestroyed();
    CleanUp();
    DeleteAndNull(m_hostNameSub);
    ReleaseAndNull(m_inventory);
    ReleaseAndNull(m_events);
    if (CHostApp* host = OrvaGetHostApp())
        host->RemoveDocument(this);
    if (m_bMenuMapBuilt)
        m_menuMap.RemoveAll();
    delete m_automation;
    m_automation = nullptr;
}

void COrvaBaseDoc::Initialize()
{
    // While this state lasts, OnCloseDocument only notes the request, so the objects being built
    // are not torn down midway.
    m_state = DOCSTATE_INITIALIZING;
    if (CHostApp* host = OrvaGetHostApp())
        SetInventoryManager(host->GetInventoryManager());
    bool ok = CoCreateInstance(CLSID_EventManager, nullptr, CLSCTX_INPROC_SERVER, IID_IEventManager,
                               reinterpret_cast<void**>(&m_events)) == S_OK;
    // Success needs the event manager and all six subscriptions and sources; one invalid object
    // sends the whole set to CleanUp. The connection gets no communication method here, as that is
    // the work of CConnection::Create.
    if (ok) {
        // The document has several handler bases; the cast picks the one this event is meant for.
        m_langSub = new CEventSubscription(m_events, DOC_EVENT_LANGCHANGE, static_cast<CLangChangeEventHandler*>(this));
        m_hostNameSub =
            new CEventSubscription(m_events, DOC_EVENT_GETHOSTNAME, static_cast<CMiscGetHostNameEventHandler*>(this));
        m_connection = new CConnection(m_events);
        m_termTypeSub =
            new CEventSubscription(m_events, COMM_EVENT_NOTIFYTERMTYPE, static_cast<CCommNotifyTermTypeHandler*>(this));
        m_setTermType = new CEventSource(m_events, COMM_EVENT_SETTERMTYPE);
        m_sendBreak = new CEventSource(m_events, COMM_EVENT_SENDBREAK);
        m_clearPort = new CEventSource(m_events, COMM_EVENT_CLEARPORT);
        ok = m_langSub->IsValid() && m_hostNameSub->IsValid() && m_termTypeSub->IsValid() &&
             m_setTermType->IsValid() && m_sendBreak->IsValid() && m_clearPort->IsValid();
    }
    if (ok) {
        LangChangeCommand(0);
        m_state = DOCSTATE_READY;
    } else {
        CleanUp();
        m_state = DOCSTATE_FAILED;
    }
}

void COrvaBaseDoc::DestroyCommLink()
{
    // A block waiting in the hand-over holds the method's thread, which the
    // destruction waits for: wake it first.
    m_handover.Close();
    // Only the link goes. The CConnection object stays, and its Create can build a new link in it.
    if (m_connection)
        m_connection->Destroy();
}

// Called on a failed start, on closing and from the destructor, so each step must bear finding its
// object already gone. The order matters: input and scripts stop first, then the data path, then
// the automation, and the event manager is released after the sources that were made with it.
void COrvaBaseDoc::CleanUp()
{
    if (CView* view = GetView())
        if (view->GetSafeHwnd())
            view->EnableWindow(FALSE);
    AbortScripting(1);
    if (m_trace) {
        m_trace->Stop(GetView());
        ReleaseAndNull(m_trace);
        // Told after m_trace is null, so an override that looks at the member finds no trace
        // running.
        OnTraceCap(TRACEACT_STOPPED);
    }
    DestroyCommLink();
    DeleteAndNull(m_connection);
    // No data path is left: the waits and the lock let go of the session.
    if (m_automation)
        m_automation->Shutdown();
    DeleteAndNull(m_commMethod);
    DeleteAndNull(m_termTypeSub);
    DeleteAndNull(m_setTermType);
    DeleteAndNull(m_sendBreak);
    DeleteAndNull(m_clearPort);
    DeleteAndNull(m_langSub);
    // The host-name subscription, which holds its own reference on the
    // manager, stays until the destructor.
    ReleaseAndNull(m_inventory);
    ReleaseAndNull(m_events);
    CleanUpScripting();
}

void COrvaBaseDoc::OnCloseDocument()
{
    // A close during start-up or the login macro is only remembered. Nothing is closed here;
    // IsCloseRequested lets the code that ends that phase carry it out.
    if (m_state == DOCSTATE_INITIALIZING || m_state == DOCSTATE_LOGIN_MACRO) {
        m_bCloseRequested = TRUE;
        return;
    }
    m_state = DOCSTATE_CLOSING;
    m_bCloseRequested = FALSE;
    // Must come before CleanUp, which releases the event manager.
    if (m_events)
        FireNamedEvent(m_events, DOC_EVENT_XFERMINMAX, 3);
    if (CSessionFrameLink* frame = GetSessionFrame())
        frame->RemoveEvents();
    CleanUp();
    // Copied to a local because the base call below may delete the document; after it, no member
    // may be touched.
    BOOL loaded = m_bCommMethodLoaded;
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = app ? app->m_pMainWnd : nullptr;
    CDocument::OnCloseDocument();   // may delete this
    CHostApp* host = OrvaGetHostApp();
    if (!loaded || !host || host->IsExiting() || !mainWnd || !mainWnd->GetSafeHwnd())
        return;
    // An MDI main frame returns itself from GetActiveFrame only when no child is active, so
    // another open session keeps the application running.
    CFrameWnd* mainFrame = DYNAMIC_DOWNCAST(CFrameWnd, mainWnd);
    if (mainFrame && mainFrame->GetActiveFrame() != mainFrame)
        return;
    // Both settings are required: 1 for the first and nonzero for the second. The close is posted,
    // not sent, so this call can return before the main window goes.
    COptionsStore options("Options");
    if (options.GetInt("Shutdown", "Disconnect Options", 0) == 1 && options.GetInt("Shutdown", "Exit Corvalin", 0) != 0)
        mainWnd->PostMessage(WM_CLOSE);
}

void COrvaBaseDoc::SetTitle(LPCTSTR title)
{
    // The base class stores the title first, so the host finds the new one when it asks the
    // document.
    CDocument::SetTitle(title);
    if (CHostApp* host = OrvaGetHostApp())
        host->OnDocumentTitle(this);
}

// ---- Small operations ---------------------------------------------------------------

void COrvaBaseDoc::SetInventoryManager(IInventoryManager2* inventory)
{
    // The new reference is taken before the old one is released; with the same object passed
    // again, the reverse order could destroy it in between. Null simply clears the member.
    if (inventory)
        inventory->AddRef();
    ReleaseAndNull(m_inventory);
    m_inventory = inventory;
}

const char* COrvaBaseDoc::GetSessionResourceType()
{
    return g_moduleDescriptor.moduleKey;
}

CView* COrvaBaseDoc::GetView() const
{
    POSITION pos = GetFirstViewPosition();
    return pos ? GetNextView(pos) : nullptr;
}

CSessionFrameLink* COrvaBaseDoc::GetSessionFrame() const
{
    CView* view = GetView();
    // The window is tested first because the parent frame is found through it. A null frame passes
    // through dynamic_cast as null, so callers get null for a missing view and for a frame of
    // another kind alike.
    CFrameWnd* frame = view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr;
    return dynamic_cast<CSessionFrameLink*>(frame);
}

BOOL COrvaBaseDoc::IsConnected()
{
    return m_connection && m_connection->IsConnected();
}

BOOL COrvaBaseDoc::IsConnectedForOLEAutomation()
{
    return m_connection && m_connection->IsConnectedForOLEAutomation();
}

STATE_COMM COrvaBaseDoc::GetCommState()
{
    return m_connection ? m_connection->GetCommState() : STATE_COMM_NOTCONNECTED;
}

void COrvaBaseDoc::SetTermType(COMM_TERMTYPE type)
{
    // Kept for the method the session initializes later.
    m_termType = type;
    // The event carries the address of this call's parameter, so a handler that needs the value
    // later has to copy it.
    if (m_setTermType)
        m_setTermType->Fire(EVENTWORD(&type));
}

EVENTWORD COrvaBaseDoc::SendBreak()
{
    // A result of 0 can also mean that there was no event source, before Initialize or after
    // CleanUp.
    return m_sendBreak ? m_sendBreak->Fire(0) : 0;
}

void COrvaBaseDoc::ClearPort()
{
    if (m_clearPort)
        m_clearPort->Fire(0);
}

EVENTWORD COrvaBaseDoc::DoNotifyTermType(COMM_TERMTYPE* type)
{
    if (type)
        NotifyTermType(*type);
    return 0;
}

EVENTWORD COrvaBaseDoc::GetHostName(char* out)
{
    // A result of 1 means failure, with out left untouched. A connection that has no host name
    // succeeds with an empty string.
    if (!m_connection || !out)
        return 1;
    LPCSTR host = m_connection->GetHostName();
    if (!host)
        host = "";
    // The caller's buffer must hold 261 bytes: up to 260 characters and the terminating zero, with
    // a longer name cut.
    lstrcpynA(out, host, 261);
    return 0;
}

int COrvaBaseDoc::GetDisplayListText(CString& out, int, int, int, int)
{
    out.Empty();
    return 0;
}

BOOL COrvaBaseDoc::GetCOMItemInfo(LPCSTR name, LPCSTR category, ITEMInfo* out)
{
    if (!m_inventory || !name || !category || !out)
        return FALSE;
    HANDLE cat = nullptr;
    if (m_inventory->OpenItem(nullptr, category, &cat) != S_OK || !cat)
        return FALSE;
    // Walks the category by index until EnumItem stops answering S_OK, which means the name was
    // not found.
    for (int i = 0;; ++i) {
        int kind = 0;
        CString item;
        if (m_inventory->EnumItem(cat, i, &kind, &item) != S_OK)
            return FALSE;
        // Compares without regard to case and by multi-byte characters, so "TELNET" finds
        // "Telnet". The item is then opened under the inventory's own spelling, and the first
        // match decides the result even if opening it fails.
        if (_mbsicmp(reinterpret_cast<const unsigned char*>((LPCSTR)item),
                     reinterpret_cast<const unsigned char*>(name)) == 0) {
            HANDLE h = nullptr;
            if (m_inventory->OpenItem(cat, item, &h) != S_OK || !h)
                return FALSE;
            return m_inventory->GetItemInfo(h, out) == S_OK;
        }
    }
}

// ---- Sending and receiving --------------------------------------------------------------

BOOL COrvaBaseDoc::SendData(BYTE* data, DWORD length)
{
    if (!IsConnected())
        return FALSE;
    // TRUE marks the end of the data as the last block. A TRUE result does not prove delivery,
    // since SendBlocks also returns it when blocks were dropped.
    return m_connection->Send(data, int(length), TRUE);
}

void COrvaBaseDoc::KeyboardReceive(CKey* key)
{
    if (key && key->message == WM_CHAR) {
        // Only the low byte is sent: a wParam of 0x141 goes out as 0x41.
        BYTE b = BYTE(key->wParam);
        SendData(&b, 1);
    }
}

// The result is the number of bytes at the end of the block that were not taken; the receive pump
// puts them back and offers them again. 0 means the block is used up.
int COrvaBaseDoc::ProtectedCommReceive(void* data, int length)
{
    if (length <= 0 || !data)
        return 0;
    if (m_automation)
        return m_automation->Receive(data, length);   // through the waits
    CommReceive(data, DWORD(length));
    if (CHostApp* host = OrvaGetHostApp())
        host->OnHostData(this, static_cast<const BYTE*>(data), length);
    return 0;
}

void COrvaBaseDoc::CommReceive(void* data, DWORD length)
{
    // Printable text only; a carriage return ends a line and ESC shows as 0x9E.
    // A block longer than the text is cut at the text's end.
    char text[1024];
    const size_t room = sizeof text - 1;
    size_t n = 0;
    const BYTE* p = static_cast<const BYTE*>(data);
    // The disconnect flag is tested for each byte, so a disconnect ends the loop early; the text
    // gathered so far is still passed on.
    for (DWORD i = 0; p && i < length && !m_bDisconnecting; ++i) {
        BYTE c = p[i];
        if (c == '\r') {
            // Needs room for both characters, so a line end is not split: with 1022 of the 1023
            // places used, the loop stops here.
            if (n + 2 > room)
                break;
            text[n++] = '\r';
            text[n++] = '\n';
        } else if (c == 27 || c == ' ' || (c < 128 && (ispunct(c) || isalnum(c)))) {
            if (n + 1 > room)
                break;
            text[n++] = c == 27 ? char(0x9E) : char(c);
        }
    }
    text[n] = 0;
    if (m_connection)
        AddText(text);
}

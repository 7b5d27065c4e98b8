// The session document's side of the connection: connect and disconnect,
// the method's notifications, what follows a disconnect, the question before
// a connected session closes, and the connection commands.
#include "basedoc.h"
#include <automation.h>

#include "connection.h"
#include "docinternal.h"
#include "docres.h"

#include <host/hostapp.h>
#include <modstart.h>

static const DWORD kReconnectDelayMs = 750;

CString COrvaBaseDoc::LoadDocString(UINT id) const
{
    CLocalizedString s(id, g_moduleDescriptor.moduleKey, m_language);
    return s;
}

// The mode is stored first because Connect reads it: in a mode other than STARTUP_CONNECT, Connect
// makes no attempt and still answers TRUE.
void COrvaBaseDoc::SetStartupMode(int mode, BOOL connect)
{
    m_startupMode = mode;
    if (connect && mode == STARTUP_CONNECT && m_connection && !IsConnected())
        Connect(0);
}

BOOL COrvaBaseDoc::Connect(int prompt)
{
    // AsynchConnect is already queued as a posted message and will connect when it runs; until
    // then a second attempt is refused.
    if (m_bAsynchConnectPending)
        return FALSE;
    if (prompt && !(m_connection && m_connection->Configure(GetView(), TRUE)))
        return FALSE;
    // The method answers 0 for success, so another value, such as the 13 given without a method,
    // becomes FALSE.
    if (m_startupMode == STARTUP_CONNECT)
        return m_connection && m_connection->Connect() == 0;
    return TRUE;
}

BOOL COrvaBaseDoc::Disconnect()
{
    if (!IsConnected())
        return TRUE;
    m_connection->Disconnect();
    // The answer is the state right after the call: a link that is still up gives FALSE, and the
    // rest then happens in OnNotifyDisconnected.
    return !IsConnected();
}

BOOL COrvaBaseDoc::AsynchConnect()
{
    // Cleared before the call to Connect, which refuses while this flag is set.
    m_bAsynchConnectPending = FALSE;
    if (m_connection && m_connection->Configure(GetView(), FALSE) && Connect(0))
        return TRUE;
    OnSessionFileClose();
    return FALSE;
}

BOOL COrvaBaseDoc::SettingsDialog(CView* view)
{
    m_bConnectPending = m_connection && m_connection->Configure(view, TRUE);
    return m_bConnectPending;
}

void COrvaBaseDoc::OnNotifyBeginConnect(LPCSTR)
{
    m_bConnectPending = TRUE;
    m_bDisconnecting = FALSE;
    if (m_connection)
        m_connection->OnBeginConnect();
}

void COrvaBaseDoc::OnNotifyConnected()
{
    m_bConnectPending = FALSE;
    m_bDisconnecting = FALSE;
    SetOnline(TRUE);
    if (m_automation)
        m_automation->OnSessionEvent(WAITEVENT_CONNECTED, 0);
}

void COrvaBaseDoc::OnNotifyBeginDisconnect(BOOL)
{
    m_bConnectPending = FALSE;
    m_bDisconnecting = TRUE;
    if (m_connection)
        m_connection->OnBeginDisconnect();
}

// TRUE means that the macro asked to cancel. FALSE covers both "no macro" and "the macro agreed";
// ran tells them apart for CanCloseFrame, which drops its own question once a macro has run. The
// flag is 1 from CanCloseFrame and 0 after a disconnect by the host.
BOOL COrvaBaseDoc::RunQueryClose(int flag, BOOL* ran)
{
    if (ran)
        *ran = FALSE;
    if (!m_sessionScript || !m_scriptEngine)
        return FALSE;
    int a = 0, b = 0;
    if (!m_sessionScript->MacroExists("Session_QueryClose", &a, &b, nullptr))
        return FALSE;
    AbortScripting(1);
    int cancel = 0;
    m_scriptEngine->QueryClose(&cancel, flag);
    if (ran)
        *ran = TRUE;
    return cancel != 0;
}

void COrvaBaseDoc::OnNotifyDisconnected(BOOL byHost)
{
    m_bConnectPending = FALSE;
    m_bDisconnecting = FALSE;
    if (m_automation)
        m_automation->OnSessionEvent(WAITEVENT_DISCONNECTED, byHost);
    // CanCloseFrame is waiting in its message box and tests the link itself when the box returns,
    // so acting here as well would handle one disconnect twice.
    if (m_bConnectedWarningShown)
        return;
    if (m_bCloseAfterDisconnect) {
        // Cleared before the frame gets its WM_CLOSE, because CanCloseFrame turns a close away
        // while the flag is set.
        m_bCloseAfterDisconnect = FALSE;
        OnSessionFileClose();
        return;
    }
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = app ? app->m_pMainWnd : nullptr;
    if (mainWnd && mainWnd->GetSafeHwnd()) {
        if (::GetLastActivePopup(mainWnd->GetSafeHwnd()) != mainWnd->GetSafeHwnd())
            return;   // a dialog or message box of the host is up
        CView* view = GetView();
        CFrameWnd* frame = view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr;
        CMDIFrameWnd* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, mainWnd);
        if (frame && mdi && mdi->m_hWndMDIClient)
            ::SendMessageA(mdi->m_hWndMDIClient, WM_MDIACTIVATE, WPARAM(frame->GetSafeHwnd()), 0);
    }
    // The steps below, macro, automatic reconnect and disconnect choice, are for a disconnect by
    // the host; one begun on this side ends here.
    if (!byHost)
        return;
    if (RunQueryClose(0))
        return;
    if (m_connection && m_connection->IsAutoReconnect()) {
        // The wait blocks this thread for 750 ms. The reconnect is posted, so it starts after this
        // notification has returned.
        Sleep(kReconnectDelayMs);
        if (CView* view = GetView())
            view->PostMessage(OrvaMsgReconnect());
        return;
    }
    DoDisconnectOptions();
}

void COrvaBaseDoc::OnNotifyCommError(STATE_COMM state, ERROR_COMM error)
{
    // Indexed by the ERROR_COMM value: error 9, for example, picks IDS_COMMERR_TIMEOUT.
    static const UINT texts[16] = {
        IDS_COMMERR_NONE,           IDS_COMMERR_COMM,          IDS_COMMERR_MEMORY,     IDS_COMMERR_NOWINSOCK,
        IDS_COMMERR_WINSOCKVERSION, IDS_COMMERR_CONNECT,       IDS_COMMERR_HOSTNOTFOUND, IDS_COMMERR_HOSTUNAVAILABLE,
        IDS_COMMERR_HOSTUNREACHABLE, IDS_COMMERR_TIMEOUT,      IDS_COMMERR_REFUSED,    IDS_COMMERR_HOSTDISCONNECT,
        IDS_COMMERR_NETWORK,        IDS_COMMERR_INVALID,       IDS_COMMERR_BLANK,      IDS_COMMERR_BLANK};
    int e = int(error);
    // Errors 1 to 11 are reported. 0 and values from 12 up are dropped without a message, as is a
    // state outside 0 to 3.
    if (e <= 0 || e >= 12 || int(state) < 0 || int(state) > 3)
        return;
    CString title = LoadDocString(IDS_CONNECT_ERROR_TITLE);
    CString text = LoadDocString(texts[e]);
    if (text.IsEmpty())
        text = CommErrorText(e);
    CString message;
    message.Format("%s\n%s", (LPCSTR)title, (LPCSTR)text);
    DocMessageBox(message, MB_ICONEXCLAMATION, 0);
}

void COrvaBaseDoc::DoDisconnectOptions()
{
    CHostApp* host = OrvaGetHostApp();
    // Without a host application the session closes.
    int choice = host ? host->GetDisconnectChoice() : HOST_DISCONNECT_CLOSE;
    CView* view = GetView();
    switch (choice) {
    case HOST_DISCONNECT_CLOSE:
        OnSessionFileClose();
        break;
    case HOST_DISCONNECT_RECONNECT:
        if (CFrameWnd* frame = view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr)
            frame->PostMessage(WM_COMMAND, ID_CONNECTION_CONNECT, 0);
        break;
    case HOST_DISCONNECT_EXIT:
        if (CWinApp* app = AfxGetApp())
            if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd())
                app->m_pMainWnd->PostMessage(WM_CLOSE);
        break;
    default:
        break;
    }
}

// Closing a connected session takes two passes. The first sets m_bCloseAfterDisconnect, starts the
// disconnect and answers FALSE; OnNotifyDisconnected then clears the flag and posts WM_CLOSE, and
// the second pass finds no connection and goes to SaveModified.
BOOL COrvaBaseDoc::CanCloseFrame(CFrameWnd* frame)
{
    if (m_bCloseAfterDisconnect)
        return FALSE;
    if (m_bDisconnecting) {
        // A disconnect is already under way, so the close is only noted, and OnNotifyDisconnected
        // carries it out.
        m_bCloseAfterDisconnect = TRUE;
        return FALSE;
    }
    if (!IsConnected())
        return SaveModified();
    BOOL macroRan = FALSE;
    if (RunQueryClose(1, &macroRan))
        return FALSE;
    int answer = IDYES;
    if (!macroRan) {
        COptionsStore options("Options");
        // The warning is on unless the option is stored as 0; with it off, answer stays IDYES.
        if (options.GetInt("Shutdown", "Connected Warning", 1)) {
            CString text;
            text.Format(LoadDocString(IDS_STILL_CONNECTED), (LPCSTR)GetTitle());
            // The box runs a message loop, so a disconnect can be notified while it is up. The
            // flag makes OnNotifyDisconnected leave the follow-up to the code below.
            m_bConnectedWarningShown = TRUE;
            answer = DocMessageBoxWnd(frame, text, DocAppName(), MB_YESNO);
            m_bConnectedWarningShown = FALSE;
        }
    }
    // The link went down during the question. Yes closes as for an unconnected session; No runs
    // the disconnect choice that OnNotifyDisconnected skipped.
    if (!IsConnected()) {
        if (answer == IDYES)
            return SaveModified();
        DoDisconnectOptions();
        return FALSE;
    }
    if (answer == IDYES) {
        // Set before the call, so that a notification arriving inside Disconnect already finds it.
        m_bCloseAfterDisconnect = TRUE;
        Disconnect();
    }
    return FALSE;
}

// ---- Commands -------------------------------------------------------------------------

void COrvaBaseDoc::OnConnectionConnect()
{
    if (IsConnected())
        Disconnect();
    else
        Connect(1);
}

void COrvaBaseDoc::OnUpdateConnectionConnect(CCmdUI* ui)
{
    STATE_COMM state = GetCommState();
    ui->SetText(LoadDocString(state == STATE_COMM_CONNECTING || state == STATE_COMM_CONNECTED ? IDS_MENU_DISCONNECT
                                                                                            : IDS_MENU_CONNECT));
    // While connecting, the item reads as the disconnect text but is greyed, so the command can't
    // be given until the state settles.
    ui->Enable(state != STATE_COMM_CONNECTING && state != STATE_COMM_DISCONNECTING);
}

void COrvaBaseDoc::OnConnectionProperties()
{
    if (SettingsDialog(GetView()))
        Connect(0);
}

void COrvaBaseDoc::OnUpdateConnectedOnly(CCmdUI* ui)
{
    ui->Enable(IsConnected());
}

void COrvaBaseDoc::OnConnectionOnline()
{
    SetOnline(!IsOnline());
}

void COrvaBaseDoc::OnUpdateConnectionOnline(CCmdUI* ui)
{
    ui->SetCheck(IsConnected() && IsOnline());
    ui->Enable(IsConnected());
}

void COrvaBaseDoc::OnConnectionSendBreak()
{
    SendBreak();
}

void COrvaBaseDoc::OnConnectionClearPort()
{
    ClearPort();
}

void COrvaBaseDoc::OnConnectionTrace()
{
    // A non-null m_trace is the mark of a running trace, so the command stops that one or else
    // starts a new one.
    BOOL ran = m_trace != nullptr;
    int started = -1;
    if (!ran) {
        if (CoCreateInstance(CLSID_TraceUtility, nullptr, CLSCTX_INPROC_SERVER, IID_ITraceUtility,
                             reinterpret_cast<void**>(&m_trace)) != S_OK) {
            m_trace = nullptr;
            return;
        }
        m_trace->SetEventManager(m_events);
        started = m_trace->Start(GetView(), m_connection ? m_connection->GetSendQueue() : nullptr,
                                 m_connection ? m_connection->GetReceiveQueue() : nullptr);
    }
    // A start that fails shares the teardown of a running trace, which leaves m_trace null and
    // reports TRACEACT_STOPPED.
    if (ran || started != 0) {
        m_trace->Stop(GetView());
        m_trace->Release();
        m_trace = nullptr;
        OnTraceCap(TRACEACT_STOPPED);
    } else {
        OnTraceCap(TRACEACT_STARTED);
    }
}

void COrvaBaseDoc::OnUpdateConnectionTrace(CCmdUI* ui)
{
    // A negative value means not tried yet. One trial creation settles it as 0 or 1, so later menu
    // updates don't create the object again.
    if (m_traceAvailable < 0) {
        ITraceUtility* trial = nullptr;
        m_traceAvailable = CoCreateInstance(CLSID_TraceUtility, nullptr, CLSCTX_INPROC_SERVER, IID_ITraceUtility,
                                            reinterpret_cast<void**>(&trial)) == S_OK;
        if (trial)
            trial->Release();
    }
    ui->SetText(LoadDocString(m_trace ? IDS_STOP_TRACE : IDS_START_TRACE));
    ui->Enable(m_trace || m_traceAvailable == 1);
}

void COrvaBaseDoc::OnUpdateLocalEcho(CCmdUI* ui)
{
    ui->SetCheck(0);
    ui->Enable(FALSE);
}

/*
 * Implements the MDI child frame of a session view and the handler that flashes windows when host
 * data arrives while they are minimized. Create tries to give each frame a window class and icon
 * of its own, and DestroyWindow takes them back. Once AddEvents has supplied the event manager,
 * recorder commands, activation and size changes go out as named events, and settings and toolbar
 * events come in. HostDataArrived only posts a message, so the flash handler does its work on the
 * window's thread.
 */
#include "orvaframe.h"

#include <host/configstore.h>
#include <host/cvutil32.h>
#include <host/hostapp.h>
#include <commctrl.h>
#include <cstdio>

#include "../startup/modstart.h"
#include "orvaview.h"
#include "viewres.h"

UINT OrvaMsgHostDataArrived() {
    static const UINT id = RegisterWindowMessageA("HostDataArrived");
    return id;
}
UINT OrvaMsgKillSessionFocus() {
    static const UINT id = RegisterWindowMessageA("WM_KILL_SESSION_FOCUS");
    return id;
}

namespace {
// ON_REGISTERED_MESSAGE keeps the address of a variable rather than a value, so the ids need
// variables of static lifetime.
UINT s_msgHostDataArrived = OrvaMsgHostDataArrived();
UINT s_msgKillSessionFocus = OrvaMsgKillSessionFocus();
const char kClassPrefix[] = "CorvalinClass";
const UINT kIdlePrompt = 57345;  // AFX_IDS_IDLEMESSAGE
LONG s_classCounter = 0;         // per module, grows with every frame
}  // namespace

// ---- CFlashHandler ----------------------------------------------------------------------

CFlashHandler::CFlashHandler(COrvaBaseFrame* frame, CWnd* mainWindow) : m_frame(frame), m_mainWindow(mainWindow) {}

CFlashHandler::~CFlashHandler() { Stop(); }

// The setting is cached for OPTION_REREAD_MS, so a stream of host data does not read the store
// each time. The unsigned subtraction holds across the tick counter's wrap: from 0xFFFFFF00 to
// 0x00000100 is 0x200, or 512 ms.
BOOL CFlashHandler::FlashOption() {
    DWORD now = GetTickCount();
    if (!m_haveRead || now - m_lastRead >= OPTION_REREAD_MS) {
        m_option = COptionsStore("Options").GetInt("Other Options", "Flash Window", 1) != 0;
        m_lastRead = now;
        m_haveRead = TRUE;
    }
    return m_option;
}

// A minimized frame starts flashing that lasts until Stop, and m_flashing keeps later data from
// starting it again. If only the main window is minimized, a single message is posted per arrival
// and no timer runs, so m_flashing stays clear.
void CFlashHandler::OnHostDataArrived() {
    if (m_flashing || !m_mainWindow) return;
    HWND main = m_mainWindow->GetSafeHwnd();
    if (m_frame->GetSafeHwnd() && ::IsIconic(m_frame->GetSafeHwnd())) {
        if (!FlashOption()) return;
        m_flashing = TRUE;
        ::FlashWindow(main, TRUE);
        m_frame->SetTimer(TIMER_ID, PERIOD_MS, nullptr);
        ::PostMessageA(main, WM_HOST_FLASH, 1, 1);
    } else if (main && ::IsIconic(main)) {
        if (FlashOption()) ::PostMessageA(main, WM_HOST_FLASH, 0, 1);
    }
}

// A timer message still queued after Stop lands here with m_flashing clear and must not flash the
// window again.
void CFlashHandler::OnTimer() {
    if (m_flashing)
        ::FlashWindow(m_frame->GetSafeHwnd(), TRUE);
    else if (m_frame->GetSafeHwnd())
        m_frame->KillTimer(TIMER_ID);
}

void CFlashHandler::OnSize(UINT type) {
    if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) Stop();
}

// Repeated calls do nothing: only a running flash is ended and reported to the main window, with
// lParam 0.
void CFlashHandler::Stop() {
    if (!m_flashing) return;
    m_flashing = FALSE;
    if (m_frame->GetSafeHwnd()) m_frame->KillTimer(TIMER_ID);
    if (m_mainWindow && m_mainWindow->GetSafeHwnd()) ::PostMessageA(m_mainWindow->GetSafeHwnd(), WM_HOST_FLASH, 1, 0);
}

// ---- COrvaBaseFrame -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COrvaBaseFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(COrvaBaseFrame, CMDIChildWnd)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
    ON_WM_MDIACTIVATE()
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_SYSCOMMAND()
    ON_REGISTERED_MESSAGE(s_msgHostDataArrived, OnHostDataArrivedMsg)
    ON_REGISTERED_MESSAGE(s_msgKillSessionFocus, OnKillSessionFocus)
    ON_COMMAND(ID_RECORD_STOP, OnStopRecording)
    ON_COMMAND(ID_RECORD_PAUSE, OnPauseRecording)
    ON_UPDATE_COMMAND_UI(ID_RECORD_PAUSE, OnUpdatePauseRecording)
    ON_COMMAND(ID_RECORD_ABORT, OnAbortRecording)
    ON_COMMAND(ID_HELP_TOPICS, OnHelpTopics)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

COrvaBaseFrame::COrvaBaseFrame() {
    m_mainWindow = AfxGetMainWnd();
    m_flash = new CFlashHandler(this, m_mainWindow);
}

COrvaBaseFrame::~COrvaBaseFrame() {
    RemoveEvents();
    delete m_recorderBar;
    m_recorderBar = nullptr;
    // The handler's destructor calls Stop, which still uses this frame's window handle, so it must
    // run before the CWnd base is destroyed.
    delete m_flash;
    m_flash = nullptr;
}

// Registers a copy of MFC's AfxFrameOrView42 class under a new name, because an icon set in a
// shared class would apply to its other windows too. The name is prefix, module short name and
// counter, with 0 for the first frame. If the lookup or the registration fails, the class name
// passed in is used.
BOOL COrvaBaseFrame::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                            CMDIFrameWnd* parent, CCreateContext* context) {
    HINSTANCE host = AfxGetInstanceHandle();
    WNDCLASSA wc;
    char name[64];
    LPCTSTR useClass = className;
    if (::GetClassInfoA(host, "AfxFrameOrView42", &wc)) {
        LONG n = InterlockedIncrement(&s_classCounter) - 1;
        _snprintf(name, sizeof name, "%s%s%ld", kClassPrefix, g_moduleDescriptor.shortName, n);
        name[sizeof name - 1] = 0;
        char path[MAX_PATH];
        if (GetModuleFileNameA(nullptr, path, MAX_PATH)) {
            HICON icon = ExtractIconA(host, path, 0);
            // ExtractIcon returns 1 for a file that is not a program or icon file, and that is no
            // handle to keep. m_classIcon owns a real one until DestroyWindow.
            if (icon && icon != (HICON)1) wc.hIcon = m_classIcon = icon;
        }
        wc.lpszClassName = name;
        wc.hInstance = host;
        if (AfxRegisterClass(&wc)) useClass = name;
    }
    return CMDIChildWnd::Create(useClass, windowName, style, rect, parent, context);
}

// Class name and icon are copied out first, since no member may be touched after the base call. A
// class can be unregistered only when its last window is gone, and the icon goes after the class
// that uses it. The prefix test leaves shared classes registered.
BOOL COrvaBaseFrame::DestroyWindow() {
    char name[65] = "";
    if (m_hWnd) ::GetClassNameA(m_hWnd, name, sizeof name);
    HICON icon = m_classIcon;
    m_classIcon = nullptr;
    BOOL done = CMDIChildWnd::DestroyWindow();  // may delete this frame
    if (strncmp(name, kClassPrefix, sizeof kClassPrefix - 1) == 0) ::UnregisterClassA(name, AfxGetInstanceHandle());
    if (icon) ::DestroyIcon(icon);
    return done;
}

BOOL COrvaBaseFrame::LoadFrame(UINT nIDResource, DWORD style, CWnd* parent, CCreateContext* context) {
    m_resourceId = nIDResource;
    return CMDIChildWnd::LoadFrame(nIDResource, style, parent, context);
}

int COrvaBaseFrame::OnCreate(LPCREATESTRUCT cs) {
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER);
    if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    int count = 0;
    CWinApp* app = AfxGetApp();
    for (POSITION tp = app ? app->GetFirstDocTemplatePosition() : nullptr; tp;) {
        CDocTemplate* tmpl = app->GetNextDocTemplate(tp);
        for (POSITION dp = tmpl->GetFirstDocPosition(); dp;) {
            tmpl->GetNextDoc(dp);
            ++count;
        }
    }
    // Cascades the frames: each open document moves the new one a step right and down. With step
    // 24, two documents and a client width of 1000, the frame starts at 48 and is 1000 - 48 - 24 =
    // 928 wide.
    const int offset = count * step;
    CRect client(0, 0, 0, 0);
    if (CWnd* mdiClient = GetParent()) mdiClient->GetClientRect(&client);
    MoveWindow(offset, offset, client.Width() - offset - step, client.Height() - offset - step);
    return 0;
}

BOOL COrvaBaseFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    if (!context || !context->m_pNewViewClass) return TRUE;
    CWnd* view = static_cast<CWnd*>(context->m_pNewViewClass->CreateObject());
    if (!view) return FALSE;
    if (!view->Create("AfxFrameOrView42", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                      AFX_IDW_PANE_FIRST, context))
        return FALSE;  // the view deletes itself with its window
    if (view->GetExStyle() & WS_EX_CLIENTEDGE) ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    // GetLanguage and OnMDIActivate find the view through GetActiveView, which relies on this
    // call.
    if (CView* v = DYNAMIC_DOWNCAST(CView, view)) SetActiveView(v);
    return TRUE;
}

// ---- settings -----------------------------------------------------------------------------

CString COrvaBaseFrame::FormatPlacement(const WINDOWPLACEMENT& wp, BOOL maximized) {
    CString text;
    text.Format("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", maximized ? WPF_RESTORETOMAXIMIZED : 0u, wp.showCmd,
                (int)wp.ptMinPosition.x, (int)wp.ptMinPosition.y, (int)wp.ptMaxPosition.x, (int)wp.ptMaxPosition.y,
                (int)wp.rcNormalPosition.left, (int)wp.rcNormalPosition.top, (int)wp.rcNormalPosition.right,
                (int)wp.rcNormalPosition.bottom);
    return text;
}

BOOL COrvaBaseFrame::ScanPlacement(LPCSTR text, WINDOWPLACEMENT* wp) {
    if (!text || !*text) return FALSE;
    unsigned flags, show;
    int v[8];
    char tail;
    // The count is 10 for an exact text and 11 when something follows, and both are accepted; with
    // fewer, wp stays untouched.
    int n = sscanf(text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%c", &flags, &show, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                   &v[6], &v[7], &tail);
    if (n < 10) return FALSE;
    memset(wp, 0, sizeof *wp);
    wp->length = sizeof *wp;
    wp->flags = flags;
    wp->showCmd = show;
    wp->ptMinPosition = {v[0], v[1]};
    wp->ptMaxPosition = {v[2], v[3]};
    wp->rcNormalPosition = {v[4], v[5], v[6], v[7]};
    return TRUE;
}

BOOL COrvaBaseFrame::WriteConfigToFile(IConfigReadWrite* store) {
    WINDOWPLACEMENT wp = {sizeof wp};
    if (!m_hWnd || !GetWindowPlacement(&wp)) return TRUE;
    store->WriteString("Session Settings", "Placement", FormatPlacement(wp, IsZoomed()));
    return TRUE;
}

BOOL COrvaBaseFrame::ReadConfigFromFile(IConfigReadWrite* store) {
    CString text;
    store->GetString("Session Settings", "Placement", "", text, 0);
    WINDOWPLACEMENT wp;
    if (!m_hWnd || !ScanPlacement(text, &wp)) return TRUE;
    const RECT& r = wp.rcNormalPosition;
    // The normal rectangle is set before the show state, so a maximized or minimized frame has it
    // to return to. Only this rectangle and showCmd are applied.
    SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    ShowWindow((int)wp.showCmd);
    return TRUE;
}

// ---- events -------------------------------------------------------------------------------

void COrvaBaseFrame::AddEvents(IEventManager* events) {
    RemoveEvents();
    m_events = events;
    if (!events) return;
    m_configSub = new CEventSubscription(events, "ConfigUsingFile", static_cast<CConfigUsingFileHandler*>(this));
    m_toolbarSub = new CEventSubscription(events, "RecordToggleSRToolbarEvent",
                                          static_cast<CToggleSRToolbarEventHandler*>(this));
}

void COrvaBaseFrame::RemoveEvents() {
    delete m_configSub;
    m_configSub = nullptr;
    delete m_toolbarSub;
    m_toolbarSub = nullptr;
    m_events = nullptr;
}

// Showing a bar that exists, or hiding one that does not, does nothing. 1 is returned only when
// memory runs out; a bar whose window cannot be made still gives 0.
EVENTWORD COrvaBaseFrame::ToggleSRToolbar(int show) {
    if (!show) {
        if (m_recorderBar) {
            m_recorderBar->DestroyWindow();
            delete m_recorderBar;
            m_recorderBar = nullptr;
        }
        return 0;
    }
    if (m_recorderBar) return 0;
    CToolBar* bar = new (std::nothrow) CToolBar;
    if (!bar) return 1;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!bar->Create(this, 0x50002830, 0xE800)) {
        delete bar;
        return 0;
    }
    bar->LoadToolBar(IDR_RECORDER_TOOLBAR);
    bar->SetWindowText("Macro Recorder");
    bar->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(bar);
    // Floated once at the corner so that the client rectangle measured below is that of the
    // floating bar, then centred: frame left 100, frame width 800 and bar width 200 give x = 400.
    FloatControlBar(bar, CPoint(0, 0));
    CRect frame, client;
    GetWindowRect(&frame);
    bar->GetClientRect(&client);
    FloatControlBar(bar, CPoint(frame.left + (frame.Width() - client.Width()) / 2,
                                frame.top + (frame.Height() - client.Height()) / 2), CBRS_ALIGN_TOP);
    m_recorderBar = bar;
    return 0;
}

// The event's handler answers through the pointer, so it must write before FireNamedEvent returns.
// Without an answer the state is 0.
int COrvaBaseFrame::RecordingState() {
    int state = 0;
    FireNamedEvent(m_events, "RecordGetRecordingStateEvent", reinterpret_cast<EVENTWORD>(&state));
    return state;
}

void COrvaBaseFrame::OnStopRecording() { FireNamedEvent(m_events, "RecordStopRecordingEvent", 0); }
void COrvaBaseFrame::OnAbortRecording() { FireNamedEvent(m_events, "RecordStopRecordingEvent", 1); }

// Works as a toggle: state 1 fires the event with 1, state 2 with 0, and other states fire
// nothing.
void COrvaBaseFrame::OnPauseRecording() {
    int state = RecordingState();
    if (state == 1) FireNamedEvent(m_events, "RecordPauseRecordingEvent", 1);
    else if (state == 2) FireNamedEvent(m_events, "RecordPauseRecordingEvent", 0);
}

void COrvaBaseFrame::OnUpdatePauseRecording(CCmdUI* ui) { ui->SetCheck(RecordingState() == 2); }

// ---- activation, size, flashing ---------------------------------------------------------------

void COrvaBaseFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) {
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    if (activate)
        if (COrvaBaseView* view = DYNAMIC_DOWNCAST(COrvaBaseView, GetActiveView())) view->UpdateMenu(this);
    if (m_events) {
        MDIActivateArgs args = {activate, activated, deactivated};
        FireNamedEvent(m_events, "MDIActivate", reinterpret_cast<EVENTWORD>(&args));
    }
    if (activate) {
        // The other frame gets this frame's event manager only to compare it with its own in
        // OnKillSessionFocus, so frames that share a manager do not hide the dialogs. Posting lets
        // the activation finish first.
        if (deactivated && deactivated->GetSafeHwnd())
            deactivated->PostMessage(s_msgKillSessionFocus, 0, reinterpret_cast<LPARAM>(m_events));
        if (activated == this) HideXferDialogs(FALSE);
    }
}

LRESULT COrvaBaseFrame::OnKillSessionFocus(WPARAM, LPARAM lParam) {
    if (reinterpret_cast<IEventManager*>(lParam) != m_events) HideXferDialogs(TRUE);
    return 0;
}

void COrvaBaseFrame::HideXferDialogs(BOOL hide) {
    if (m_events) FireNamedEvent(m_events, "XferMinMaxNotify", hide ? 1 : 0);
}

void COrvaBaseFrame::OnSize(UINT type, int cx, int cy) {
    CMDIChildWnd::OnSize(type, cx, cy);
    m_flash->OnSize(type);
    if (type == SIZE_MINIMIZED) HideXferDialogs(TRUE);
    else if ((type == SIZE_RESTORED || type == SIZE_MAXIMIZED) && !m_wasZoomed) HideXferDialogs(FALSE);
    // Recorded last, so the test above sees the state before this message. Going from maximized to
    // restored fires no event, while coming back from minimized does, since a minimized frame is
    // not zoomed.
    m_wasZoomed = IsZoomed();
}

void COrvaBaseFrame::OnTimer(UINT_PTR id) {
    if (id == CFlashHandler::TIMER_ID) m_flash->OnTimer();
    else Default();
}

void COrvaBaseFrame::HostDataArrived() {
    // Any thread: only a post.
    if (m_mainWindow && m_hWnd) ::PostMessageA(m_hWnd, s_msgHostDataArrived, 0, 0);
}

LRESULT COrvaBaseFrame::OnHostDataArrivedMsg(WPARAM, LPARAM) {
    m_flash->OnHostDataArrived();
    return 0;
}

// ---- localized texts ---------------------------------------------------------------------------

LANGID COrvaBaseFrame::GetLanguage() const {
    if (COrvaBaseView* view = DYNAMIC_DOWNCAST(COrvaBaseView, GetActiveView())) return view->GetSessionLangID();
    return GetDefaultLangID();
}

void COrvaBaseFrame::GetMessageString(UINT id, CString& text) const {
    CLocalizedString s;
    if (!s.LoadString(id, g_moduleDescriptor.moduleKey, GetLanguage())) {
        text.Empty();
        return;
    }
    // Strings hold a prompt, a newline and a tip: "Open file\nOpen" gives "Open file" here, and
    // OnToolTipText takes the part after the newline.
    int lf = s.Find('\n');
    if (lf >= 0) text = s.Left(lf);
}

LRESULT COrvaBaseFrame::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    // The idle prompt is the host's, in the default language.
    if (wParam == kIdlePrompt) {
        CLocalizedString s(kIdlePrompt, "Main", GetDefaultLangID());
        return CFrameWnd::OnSetMessageString(wParam, reinterpret_cast<LPARAM>((LPCSTR)s));
    }
    return CFrameWnd::OnSetMessageString(wParam, lParam);
}

LRESULT COrvaBaseFrame::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
    return wParam == kIdlePrompt ? OnSetMessageString(wParam, lParam) : CFrameWnd::OnPopMessageString(wParam, lParam);
}

BOOL COrvaBaseFrame::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    UINT_PTR id = header->idFrom;
    TOOLTIPTEXTA* tipA = reinterpret_cast<TOOLTIPTEXTA*>(header);
    TOOLTIPTEXTW* tipW = reinterpret_cast<TOOLTIPTEXTW*>(header);
    // The A and W records have text buffers of different size before uFlags, so the flags must be
    // read through the matching type.
    const UINT flags = header->code == TTN_NEEDTEXTA ? tipA->uFlags : tipW->uFlags;
    if (flags & TTF_IDISHWND) id = ::GetDlgCtrlID(reinterpret_cast<HWND>(id));
    CLocalizedString s((UINT)id, g_moduleDescriptor.moduleKey, GetCurrentLangID());
    int lf = s.Find('\n');
    // A string without a newline has no tip. szText holds 80 characters with the terminator, so at
    // most 79 are shown.
    CString tip = lf >= 0 ? s.Mid(lf + 1) : CString();
    if (header->code == TTN_NEEDTEXTA)
        lstrcpynA(tipA->szText, tip, 80);
    else
        MultiByteToWideChar(CP_ACP, 0, tip, -1, tipW->szText, 80), tipW->szText[79] = 0;
    *result = 0;
    ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
    return TRUE;
}

BOOL COrvaBaseFrame::LoadAccelTable(LPCSTR name, LPCSTR moduleKey, LANGID language) {
    HINSTANCE module = nullptr;
    HRSRC resource = nullptr;
    if (FindLocalizedResource(name, RT_ACCELERATOR, moduleKey, language, &module, &resource)) {
        // The old table is destroyed only once a new resource is found. A failed lookup keeps it,
        // so TRUE means that some table is loaded, not that this one was.
        if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
        m_hAccelTable = ::LoadAcceleratorsA(module, name);
    }
    return m_hAccelTable != nullptr;
}

void COrvaBaseFrame::LoadAccelTable(UINT resourceId, LPCSTR moduleKey, LANGID language) {
    LoadAccelTable(MAKEINTRESOURCEA(resourceId), moduleKey, language);
}

void COrvaBaseFrame::OnHelpTopics() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    // Cuts after the last backslash: C:\App\host.exe becomes C:\App\, and the localized file name
    // is added to that.
    if (char* slash = strrchr(path, '\\')) slash[1] = 0;
    CString file = path;
    file += CLocalizedString(IDS_HELP_FILE_NAME, g_moduleDescriptor.moduleKey, GetCurrentLangID());
    HWND main = m_mainWindow ? m_mainWindow->GetSafeHwnd() : nullptr;
    if (!::WinHelpA(main, file, HELP_FINDER, 0))
        if (CHostApp* app = OrvaGetHostApp()) app->ShowHelp(0xF107, 0, -1);
}

/*
 * Builds and drives the status bar panes of a session. A group attaches itself to the main status
 * bar when created and then follows MDI activation, so that the bar shows the panes of the active
 * session frame. Each pane is prepared with its texts first and then handed to the group, which
 * owns it from that point. Later changes come in through UpdatePane as numeric codes, through pane
 * timers for macro state and connect time, and through static click callbacks that receive the
 * group as their value.
 */
#include "statbar.h"

#include "viewres.h"

namespace {
// The position in each table is the state number later given to SetState, so the order must match
// ShowCode, ShowState and UpdatePane. "Paused", for instance, is state 2 in this table but 1 in
// the trace-only one.
const UINT kTraceCapIds[] = {IDS_PANE_CAPTURE, IDS_PANE_TRACE, IDS_PANE_PAUSED};
const UINT kTraceIds[] = {IDS_PANE_TRACE, IDS_PANE_PAUSED};
const UINT kMacroIds[] = {IDS_PANE_MACRO, IDS_PANE_RECORD, IDS_PANE_WAIT};
const UINT kPrintIds[] = {IDS_PANE_PRINT, IDS_PANE_AUTO_PRINT, IDS_PANE_CONTROLLER};

CString Load(CStatBarChildBase* owner, UINT id) {
    CLocalizedString s;
    if (owner) s.LoadString(id, owner->GetModuleKey(), owner->GetLangID());
    return s;
}
}  // namespace

// ---- CStatBarChild --------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatBarChild, CStatBarChildBase)

CStatBarChild::CStatBarChild() {}

CStatBarChild::~CStatBarChild() {
    // Detaching comes first so that the bar no longer refers to a group under destruction. The
    // subscription goes before the event manager reference because it was made on that manager.
    DetachStatBarChild(g_hMainStatusBar, GetRegistration(), 0);
    delete m_activation;
    m_activation = nullptr;
    if (m_events) m_events->Release();
    m_events = nullptr;
}

BOOL CStatBarChild::Create(LPCSTR moduleKey, LANGID langID, CFrameWnd* frame, IEventManager* events) {
    if (!CStatBarChildBase::Create(moduleKey, langID)) return FALSE;
    m_frame = frame;
    if (events) {
        m_events = events;
        m_events->AddRef();
        m_activation = new CEventSubscription(events, "MDIActivate", static_cast<CMDIActivateHandler*>(this));
    }
    // Attaches at once without waiting for an activation event. Without an event manager there is
    // no subscription, and the group then stays attached until it is destroyed.
    AttachStatBarChild(g_hMainStatusBar, GetRegistration(), 0);
    return TRUE;
}

// Every group hears every activation and must pick out its own frame. On a switch from frame A to
// B, A's group matches pDeactivated and detaches, B's matches pActivated and attaches, and the
// others do nothing.
EVENTWORD CStatBarChild::OnMDIActivate(MDIActivateArgs* args) {
    if (!args || !m_frame) return 1;
    if (args->bActivate && args->pActivated == m_frame)
        AttachStatBarChild(g_hMainStatusBar, GetRegistration(), 0);
    else if (!args->bActivate && args->pDeactivated == m_frame)
        DetachStatBarChild(g_hMainStatusBar, GetRegistration(), 0);
    return 1;
}

int CStatBarChild::AddBuiltPane(CPaneCtrl* pane, int index, PANECLICKPROC click, DWORD_PTR value) {
    // Callers must not delete the pane after this, not even when -1 comes back.
    int at = AddPane(pane, index);  // the group owns the pane from here on
    if (at >= 0) pane->SetClick(click, value);
    return at < 0 ? -1 : at;
}

int CStatBarChild::AddTracePane(int index, PANECLICKPROC click, DWORD_PTR value, BOOL traceOnly) {
    CPaneTraceCap* pane = traceOnly ? new CPaneTrace : new CPaneTraceCap;
    int count = 0;
    // The virtual StateIds selects the table, so the same code builds the two-state and the
    // three-state pane.
    const UINT* ids = pane->StateIds(&count);
    // Until AddBuiltPane is called the pane still belongs to this method, hence the delete on
    // failure.
    if (!pane->SetStateTexts(this, ids, count)) {
        delete pane;
        return -1;
    }
    return AddBuiltPane(pane, index, click, value);
}

int CStatBarChild::AddMacroPane(int index, PANECLICKPROC click, DWORD_PTR value) {
    CPaneMacro* pane = new CPaneMacro;
    if (!pane->SetStateTexts(this, kMacroIds, 3)) {
        delete pane;
        return -1;
    }
    int at = AddBuiltPane(pane, index, click, value);
    // Macro state is polled: the pane's OnTimer asks for it once every 1000 ms. The test avoids
    // starting a second timer for a pane that already has one.
    if (at >= 0 && !pane->GetTimerID()) StartPaneTimer(g_hMainStatusBar, 1000, pane);
    return at;
}

namespace {
// Builds a pane that attaches itself (loading its labels) and hands it to the group.
template <class Pane>
int AddSelfAttachingPane(CStatBarChild* group, int index, PANECLICKPROC click, DWORD_PTR value,
                         int (CStatBarChild::*add)(CPaneCtrl*, int, PANECLICKPROC, DWORD_PTR)) {
    Pane* pane = new Pane;
    if (!pane->AttachPane(group)) {
        delete pane;
        return -1;
    }
    return (group->*add)(pane, index, click, value);
}
}  // namespace

int CStatBarChild::AddConnTimePane(int index, PANECLICKPROC click, DWORD_PTR value) {
    return AddSelfAttachingPane<CPaneConnTime>(this, index, click, value, &CStatBarChild::AddBuiltPane);
}

int CStatBarChild::AddRowColPane(int index, PANECLICKPROC click, DWORD_PTR value) {
    return AddSelfAttachingPane<CPaneRowCol>(this, index, click, value, &CStatBarChild::AddBuiltPane);
}

// ---- trace and capture ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaneTraceCap, CPaneCtrl)
IMPLEMENT_DYNAMIC(CPaneTrace, CPaneTraceCap)

const UINT* CPaneTraceCap::StateIds(int* count) const {
    *count = 3;
    return kTraceCapIds;
}

const UINT* CPaneTrace::StateIds(int* count) const {
    *count = 2;
    return kTraceIds;
}

// Answers FALSE, and changes nothing, for a repeated code. The code is kept as well as the state
// because 4 and 5 look the same, yet OnTraceClick must tell them apart to toggle the trace or the
// capture.
BOOL CPaneTraceCap::ShowCode(int code) {
    if (code == m_lastCode) return FALSE;
    m_lastCode = code;
    // States by the pane's own table: the trace-only pane has no "Capture".
    const BOOL traceOnly = IsKindOf(RUNTIME_CLASS(CPaneTrace));
    int state;
    BOOL dimmed = FALSE;
    switch (code) {
    case 0: state = traceOnly ? 0 : 1; break;                    // trace started
    case 2: state = 0; break;                                     // capture started
    case 4: case 5: state = traceOnly ? 1 : 2; break;             // paused
    default: dimmed = TRUE; state = 0; break;                      // stopped
    }
    SetDimmed(dimmed, FALSE);
    SetState(state, 0, TRUE);
    return TRUE;
}

// ---- macro ------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaneMacro, CPaneCtrl)

void CPaneMacro::ShowState(int state) {
    // State 2 selects the second text, IDS_PANE_RECORD, and is always lit. Every other state
    // selects the first text, dimmed for 0 and lit for the rest. Repeats are filtered so that the
    // one-second poll does not touch an unchanged pane.
    if (state == 2) {
        if (m_lastState != 2) {
            m_lastState = 2;
            SetState(1, 0, FALSE);
            SetDimmed(FALSE, TRUE);
        }
        return;
    }
    if (state == m_lastState) return;
    m_lastState = state;
    SetState(0, 0, FALSE);
    SetDimmed(state == 0, TRUE);
}

void CPaneMacro::OnTimer() {
    CStatBarChild* group = DYNAMIC_DOWNCAST(CStatBarChild, GetOwner());
    if (!group) return;
    int state = StatBarMacroState(group);
    // A negative answer leaves the last shown state in place.
    if (state >= 0) ShowState(state);
}

// ---- row and column ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaneRowCol, CPaneCtrl)

BOOL CPaneRowCol::AttachPane(CStatBarChildBase* owner) {
    // The order matters: the labels are loaded with the owner's module and language, and the size
    // is computed from the loaded labels.
    if (!Attach(owner)) return FALSE;
    LoadLabels();
    CalcSize();
    return TRUE;
}

void CPaneRowCol::LoadLabels() {
    m_col = Load(GetOwner(), IDS_PANE_COL);
    m_row = Load(GetOwner(), IDS_PANE_ROW);
}

void CPaneRowCol::CalcSize() {
    CStatBarChildBase* owner = GetOwner();
    if (!owner) return;
    HWND bar = g_hMainStatusBar;
    HDC hdc = GetDC(bar);
    HGDIOBJ oldFont = nullptr;
    if (hdc) {
        // Widths are measured in the bar's own font so that they fit what is drawn. WM_GETFONT
        // answers null for a control that uses the system font, and the stock GUI font is then
        // taken instead.
        HFONT font = bar ? (HFONT)SendMessageA(bar, WM_GETFONT, 0, 0) : nullptr;
        oldFont = SelectObject(hdc, font ? font : (HFONT)GetStockObject(DEFAULT_GUI_FONT));
    }
    CDC* dc = hdc ? CDC::FromHandle(hdc) : nullptr;
    auto width = [&](LPCSTR text) { return dc ? owner->MeasureTextDC(text, dc) : owner->MeasureText(text); };
    // Four offsets from the left edge: row number, column label, column number and the end. With
    // labels 20 and 18 pixels wide and "000" 21 wide, m_x0 is 23, m_x1 is 48, m_x2 is 69 and
    // m_nWidth is 98.
    m_x0 = width(m_row) + 3;
    m_x1 = m_x0 + width("000") + 4;
    m_x2 = m_x1 + width(m_col) + 3;
    m_nWidth = m_x2 + width("000") + 8;
    if (hdc) {
        // The old font must be back in the device context before it is released.
        SelectObject(hdc, oldFont);
        ReleaseDC(bar, hdc);
    }
}

BOOL CPaneRowCol::GetPaneSize(int* minWidth, int* width) {
    if (minWidth) *minWidth = 0;
    if (width) *width = m_nWidth;
    return TRUE;
}

// Takes the first two runs of digits as row and column, at most three digits each; -1 stands for a
// missing one. "R 012, C 045" gives 12 and 45, "7" gives 7 and -1. A longer run is split: "12345"
// reads 123, skips the 4 and gives 5 as the column. Both pointers must be valid, but text may be
// null.
void CPaneRowCol::ParseRowCol(LPCSTR text, int* row, int* column) {
    int* out[2] = {row, column};
    *row = *column = -1;
    const char* p = text ? text : "";
    while (*p == ' ') ++p;
    for (int* target : out) {
        while (*p && (*p < '0' || *p > '9')) ++p;
        if (!*p) return;
        int value = 0, digits = 0;
        while (digits < 3 && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0'), ++digits;
        *target = value;
        if (*p) ++p;  // the character after a run is skipped
    }
}

void CPaneRowCol::Draw(CDC* dc, const CRect& rc) {
    HDC hdc = dc->GetSafeHdc();
    // Saves colors, text alignment and background mode in one go, and RestoreDC at the end puts
    // them back for the next pane.
    const int saved = SaveDC(hdc);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    SetBkColor(hdc, face);
    SetBkMode(hdc, OPAQUE);
    SetTextAlign(hdc, TA_BOTTOM | TA_LEFT);
    SetTextColor(hdc, GetSysColor(m_bDimmed ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT all = rc;
    FillRect(hdc, &all, GetSysColorBrush(COLOR_BTNFACE));
    // With TA_BOTTOM the y coordinate is the lower edge of the text, so the labels and numbers all
    // sit on the bottom of the pane.
    const int y = rc.bottom;
    ExtTextOutA(hdc, rc.left, y, ETO_CLIPPED | ETO_OPAQUE, &all, m_row, m_row.GetLength(), nullptr);
    RECT colRect = {rc.left + m_x1, rc.top, rc.right, rc.bottom};
    ExtTextOutA(hdc, rc.left + m_x1, y, ETO_CLIPPED, &colRect, m_col, m_col.GetLength(), nullptr);
    int row, column;
    ParseRowCol(m_strText, &row, &column);
    char number[16];
    // A missing number is simply not drawn, which leaves the background already painted behind it.
    if (row >= 0) {
        RECT r = {rc.left + m_x0, rc.top, rc.left + m_x1, rc.bottom};
        int n = wsprintfA(number, "%d", row);
        ExtTextOutA(hdc, r.left, y, ETO_CLIPPED | ETO_OPAQUE, &r, number, n, nullptr);
    }
    if (column >= 0) {
        RECT r = {rc.left + m_x2, rc.top, rc.left + m_nWidth, rc.bottom};
        int n = wsprintfA(number, "%d", column);
        ExtTextOutA(hdc, r.left, y, ETO_CLIPPED | ETO_OPAQUE, &r, number, n, nullptr);
    }
    RestoreDC(hdc, saved);
}

void CPaneRowCol::Update() {
    LoadLabels();
    Redraw(TRUE);
}

// ---- connect time -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaneConnTime, CPaneCtrl)

CPaneConnTime::~CPaneConnTime() { Stop(); }

void CPaneConnTime::LoadLabels() {
    m_hr = Load(GetOwner(), IDS_PANE_HR);
    m_min = Load(GetOwner(), IDS_PANE_MIN);
    m_label = Load(GetOwner(), IDS_PANE_CONNECT_TIME);
}

// 125 minutes give 2 and 5. Hours are taken modulo 100 to stay within two digits, so 6000 minutes
// show as 0 and 0 again.
CString CPaneConnTime::TimeText(int minutes) const {
    CString text;
    text.Format("%d %s %d %s", (minutes * 60 / 3600) % 100, (LPCSTR)m_hr, (minutes * 60 / 60) % 60, (LPCSTR)m_min);
    return text;
}

// The counter runs whether or not the time is shown; an inactive pane merely displays its label
// instead.
void CPaneConnTime::ShowTime() { SetText(m_active ? TimeText(m_minutes) : m_label); }

BOOL CPaneConnTime::AttachPane(CStatBarChildBase* owner) {
    if (!Attach(owner)) return FALSE;
    LoadLabels();
    if (m_active) {
        CString widest;
        widest.Format("00 %s 00 %s", (LPCSTR)m_hr, (LPCSTR)m_min);
        // Measured with two digits in both places, so the pane keeps one width as the time grows.
        m_nWidth = owner->MeasureText(widest) + 8;
        ShowTime();
    } else {
        SetText(m_label);
        SetDimmed(TRUE, FALSE);
        m_nWidth = owner->MeasureText(m_label) + 8;
    }
    return TRUE;
}

BOOL CPaneConnTime::GetPaneSize(int* minWidth, int* width) {
    if (minWidth) *minWidth = 0;
    if (width) *width = m_nWidth;
    return TRUE;
}

void CPaneConnTime::Update() {
    LoadLabels();
    ShowTime();
    Redraw(TRUE);
}

void CPaneConnTime::Start() {
    // A running timer means the connection is already being counted, so a repeated start does not
    // set the minutes back to zero.
    if (m_nTimerID) return;
    m_minutes = 0;
    if (m_active) {
        ShowTime();
        Redraw(TRUE);
    }
    // One tick every 60000 ms, which is why OnTimer can count minutes by adding one.
    StartPaneTimer(g_hMainStatusBar, 60000, this);
}

void CPaneConnTime::Stop() {
    // The minutes are left alone, so the length of the last connection stays readable until the
    // next start.
    if (m_nTimerID) StopPaneTimer(g_hMainStatusBar, this);
}

void CPaneConnTime::OnTimer() {
    ++m_minutes;
    if (m_active) {
        ShowTime();
        Redraw(TRUE);
    }
}

void CPaneConnTime::SetActive(BOOL active) {
    // Reduces any nonzero value to 1; otherwise 2 would compare as different from a stored TRUE.
    active = active != FALSE;
    if (active == m_active) return;
    m_active = active;
    ShowTime();
    SetDimmed(!active, TRUE);
}

void CPaneConnTime::Reset() {
    // Stopping first lets the new timer begin a full minute; the rest of the old period would
    // otherwise count toward the first one.
    Stop();
    m_minutes = 0;
    ShowTime();
    StartPaneTimer(g_hMainStatusBar, 60000, this);
    Redraw(TRUE);
}

// ---- the text-display group ---------------------------------------------------------

IMPLEMENT_DYNAMIC(CTextStatBarChild, CStatBarChild)

BOOL CTextStatBarChild::InitPanes() {
    BOOL all = TRUE;
    // The creation call comes first in each step, so one failure does not keep the later panes
    // from being built.
    for (int i = 0; i < PANE_COUNT; i++) all &= CreatePane(i) ? TRUE : FALSE;
    return all;
}

BOOL CTextStatBarChild::CreatePane(int index) {
    if (index < 0 || index >= PANE_COUNT) return FALSE;
    const DWORD_PTR self = reinterpret_cast<DWORD_PTR>(this);
    // The number of a pane and its place in the group are different things: a refused pane takes
    // no place, so later ones can sit lower. m_pane maps the fixed number to the pane and holds
    // null for a refused one.
    int at = -1;
    switch (index) {
    case 0: at = AddTextPane(IDS_PANE_DISCONNECTED, -1, nullptr, 0); break;
    case 1: at = AddMacroPane(-1, OnMacroClick, self); break;
    case 2: at = AddStateTextPane(kPrintIds, 3, -1, nullptr, 0); break;
    case 3: at = AddTracePane(-1, OnTraceClick, self, FALSE); break;
    case 4: at = AddTextPane(IDS_PANE_HOLD, -1, OnHoldClick, self); break;
    case 5: at = AddTextPane(IDS_PANE_UNKNOWN, -1, OnModelClick, self); break;
    case 6: at = AddConnTimePane(-1, OnConnTimeClick, self); break;
    case 7: at = AddRowColPane(-1, nullptr, 0); break;
    }
    CPaneCtrl* pane = at >= 0 ? GetPane(at) : nullptr;
    m_pane[index] = pane;
    // Macro, print, trace and hold start dimmed until a first update reports activity.
    if (pane && index >= 1 && index <= 4) pane->SetDimmed(TRUE, TRUE);
    return TRUE;  // a refused pane is left out
}

// Answers 0 when the pane was never created and 1 otherwise, even for a code that the pane
// ignores.
int CTextStatBarChild::UpdatePane(int index, int code, LPCSTR data) {
    CPaneCtrl* pane = Pane(index);
    if (!pane) return 0;
    switch (index) {
    case 0:
        // Codes 1 and 2 put the host name from data into the text; without a name the old text
        // stays.
        if (code == 0) pane->SetTextId(0, IDS_PANE_DISCONNECTED, 0, TRUE);
        else if (code == 3) pane->SetTextId(0, IDS_PANE_LOCAL_MODE, 0, TRUE);
        else if ((code == 1 || code == 2) && data && *data)
            pane->SetTextId(0, code == 1 ? IDS_PANE_CONNECTING_TO : IDS_PANE_CONNECTED_TO, 0, TRUE, data);
        break;
    case 2: {
        const BOOL on = code >= 1 && code <= 5;
        pane->SetDimmed(!on, FALSE);
        // Code 1 gives state 0, code 2 gives state 1, and 3 to 5 share state 2. Anything else is
        // dimmed with state 0.
        pane->SetState(!on ? 0 : code >= 3 ? 2 : code - 1, 0, TRUE);
        break;
    }
    case 3:
        // The cast relies on CreatePane putting only a trace pane at number 3, just as number 6
        // below is always the connect time pane.
        static_cast<CPaneTraceCap*>(pane)->ShowCode(code);
        break;
    case 4:
        pane->SetDimmed(code == 0, TRUE);
        break;
    case 6: {
        CPaneConnTime* time = static_cast<CPaneConnTime*>(pane);
        // For code 3, data serves as a flag only: any non-null pointer shows the time and null
        // shows the label. The text behind it is not read.
        if (code == 0) time->Stop();
        else if (code == 2) time->Start();
        else if (code == 3) time->SetActive(data != nullptr);
        break;
    }
    case 7:
        // Null becomes an empty text, which ParseRowCol reads as no numbers, so only the two
        // labels remain.
        pane->SetText(data ? data : "");
        pane->Redraw(TRUE);
        break;
    }
    return 1;
}

void CTextStatBarChild::OnMacroClick(CPaneCtrl*, DWORD_PTR group) {
    StatBarOpenMacros(reinterpret_cast<CTextStatBarChild*>(group));
}

void CTextStatBarChild::OnTraceClick(CPaneCtrl* pane, DWORD_PTR group) {
    CTextStatBarChild* self = reinterpret_cast<CTextStatBarChild*>(group);
    int code = static_cast<CPaneTraceCap*>(pane)->LastCode();
    // The last code tells which function the pane is showing: 2, 3 and 5 belong to the capture, 0,
    // 1 and 4 to the trace. Any other code gives 0, and nothing is sent.
    UINT command = (code == 2 || code == 3 || code == 5) ? ID_CAPTURE_TOGGLE
                   : (code == 0 || code == 1 || code == 4) ? ID_TRACE_TOGGLE : 0;
    CView* view = self->GetFrame() ? self->GetFrame()->GetActiveView() : nullptr;
    // Sent as if chosen from a menu, so the command takes the usual MFC route from the active
    // view.
    if (command && view) view->SendMessage(WM_COMMAND, command, 0);
}

void CTextStatBarChild::OnHoldClick(CPaneCtrl*, DWORD_PTR) {}

void CTextStatBarChild::OnModelClick(CPaneCtrl*, DWORD_PTR group) {
    reinterpret_cast<CTextStatBarChild*>(group)->ShowTerminalPage();
}

void CTextStatBarChild::OnConnTimeClick(CPaneCtrl* pane, DWORD_PTR group) {
    CPaneConnTime* time = static_cast<CPaneConnTime*>(pane);
    // While only the label is shown there is no visible time to reset, so the click is ignored.
    if (!time->IsActive()) return;
    CTextStatBarChild* self = reinterpret_cast<CTextStatBarChild*>(group);
    if (LocalizedMessageBox(IDS_PANE_RESET_TIME, self->GetModuleKey(), self->GetLangID(), MB_YESNO | MB_ICONQUESTION,
                            -1) == IDYES)
        time->Reset();
}

// The status-bar library: pane groups that a session puts into the host's
// status bar. The panes of the attached group are parts of the bar after the
// host's own, with their texts, and a strip window, a child of the status bar
// at its right end, draws them (dimmed texts, clicks).
#include "cvu_internal.h"

#include <commctrl.h>
#include <map>

// Stands in for a group's own bar in MeasureText, so panes can be measured before the group is
// attached.
HWND g_hMainStatusBar = nullptr;

namespace {

const char kStripClass[] = "OrvaPaneStrip";
const char kStripProp[] = "OrvaPaneStrip";
const int kPaneGap = 2;     // between panes
const int kPaneEdge = 2;    // sunken edge around each pane

// Finds the pane for a timer, as PaneTimerProc is given only the id. Panes are not owned by the
// map, and it is touched under cvu::AutoLock.
std::map<UINT_PTR, CPaneCtrl*>& Timers()
{
    static std::map<UINT_PTR, CPaneCtrl*> m;
    return m;
}

// A bar that was given no font answers null, so the stock font is used. The caller owns neither
// font and must not delete it.
HFONT BarFont(HWND hBar)
{
    HFONT h = hBar ? (HFONT)SendMessageA(hBar, WM_GETFONT, 0, 0) : nullptr;
    return h ? h : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

// The strip's user data points to the registration of the attached group and is zero when there is
// none. The strip does not own it.
STATBARCHILDREG* ShownGroup(HWND hStrip)
{
    return hStrip ? (STATBARCHILDREG*)GetWindowLongPtrA(hStrip, GWLP_USERDATA) : nullptr;
}

// The parts of a bar: the host's first, then the shown group's panes.
struct BarParts {
    int host = 0;
    int panes = 0;
};

std::map<HWND, BarParts>& PartsOf()
{
    static std::map<HWND, BarParts> m;
    return m;
}

const int kMaxParts = 256;  // what a status bar control holds

// The host's parts (count and edges) as the bar has them now.
int HostParts(HWND hBar, int* edges)
{
    int count = (int)SendMessageA(hBar, SB_GETPARTS, kMaxParts, (LPARAM)edges);
    BarParts& parts = PartsOf()[hBar];
    // A count other than ours means the host laid its parts out again.
    if (count != parts.host + parts.panes || parts.host == 0) {
        // With 3 host parts and 2 panes the bar should report 5. If it reports 4, the host has
        // replaced the layout and all 4 are its own.
        parts.host = count;
        parts.panes = 0;
    }
    return parts.host;
}

// The group's panes as parts from `left` on, with their texts.
void SetPaneParts(HWND hBar, int left, CStatBarChildBase* g)
{
    int edges[kMaxParts];
    int host = HostParts(hBar, edges);
    if (host < 1)
        return;
    int count = host;
    // The host's last part is cut back to where the strip begins if it runs to the bar's end (-1)
    // or reaches under the strip.
    if (edges[host - 1] < 0 || edges[host - 1] > left)
        edges[host - 1] = left;
    // Pane rectangles are in strip coordinates, so the strip's left edge is added. With left 500
    // and a first pane ending at 44, its part ends at 546, gap included.
    for (int i = 0; i < g->GetPaneCount() && count < kMaxParts; i++)
        if (CPaneCtrl* p = g->GetPane(i))
            edges[count++] = left + p->m_rcPane.right + kPaneGap;
    // The last part runs to the end of the bar, so the area of the size grip belongs to it.
    if (count > host)
        edges[count - 1] = -1;
    SendMessageA(hBar, SB_SETPARTS, count, (LPARAM)edges);
    // Skips empty slots just as the loop above does, so each text lands in the part made for its
    // pane. The parts must be set first, or there would be nothing to hold the texts.
    int part = host;
    for (int i = 0; i < g->GetPaneCount() && part < count; i++)
        if (CPaneCtrl* p = g->GetPane(i))
            SendMessageA(hBar, SB_SETTEXTA, part++, (LPARAM)(LPCSTR)p->GetText());
    PartsOf()[hBar].panes = count - host;
}

// The bar goes back to the host's parts alone.
void RemovePaneParts(HWND hBar)
{
    auto it = PartsOf().find(hBar);
    if (it == PartsOf().end())
        return;
    int edges[kMaxParts];
    // Asked again through HostParts, since the host may have changed its layout after the panes
    // were added; in that case its new count is kept.
    const int host = hBar && IsWindow(hBar) ? HostParts(hBar, edges) : 0;
    if (host > 0) {
        edges[host - 1] = -1;
        SendMessageA(hBar, SB_SETPARTS, host, (LPARAM)edges);
    }
    // Erased last, because HostParts would put the entry back.
    PartsOf().erase(hBar);
}

// Lays the group's panes out in the strip and places the strip at the
// right end of the bar (left of the size grip).
void Layout(STATBARCHILDREG* reg)
{
    // A group that is not attached has no strip, so panes can be added and changed beforehand
    // without any layout taking place.
    if (!reg || !reg->hStrip || !IsWindow(reg->hStrip) || !reg->pGroup)
        return;
    CStatBarChildBase* g = reg->pGroup;
    RECT bar;
    GetClientRect(reg->hStatusBar, &bar);
    const int height = bar.bottom - bar.top - 2;
    int x = 0;
    for (int i = 0; i < g->GetPaneCount(); i++) {
        CPaneCtrl* p = g->GetPane(i);
        if (!p)
            continue;
        int minWidth = 0, width = 0;
        p->GetPaneSize(&minWidth, &width);
        width = width > minWidth ? width : minWidth;
        // Two panes of width 40 take 0 to 44 and 46 to 90, leaving x at 92, the strip's width with
        // the closing gap.
        p->m_rcPane = CRect(x, 0, x + width + 2 * kPaneEdge, height);
        x += width + 2 * kPaneEdge + kPaneGap;
    }
    const int grip = (GetWindowLongA(reg->hStatusBar, GWL_STYLE) & SBARS_SIZEGRIP) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    // A bar 800 wide with a grip of 17 and x at 92 puts the strip at 691. If the panes need more
    // than the bar has, the strip starts at 0 and its right end is cut off.
    const int left = bar.right - grip - x > 0 ? bar.right - grip - x : 0;
    // Must follow the loop above, as it reads the rectangles set there.
    SetPaneParts(reg->hStatusBar, left, g);
    SetWindowPos(reg->hStrip, HWND_TOP, left, 2, x, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(reg->hStrip, nullptr, TRUE);
}

void PaintStrip(HWND hWnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    STATBARCHILDREG* reg = ShownGroup(hWnd);
    RECT all;
    GetClientRect(hWnd, &all);
    FillRect(hdc, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (reg && reg->pGroup) {
        HGDIOBJ oldFont = SelectObject(hdc, BarFont(reg->hStatusBar));
        CDC* pDC = CDC::FromHandle(hdc);
        for (int i = 0; i < reg->pGroup->GetPaneCount(); i++) {
            CPaneCtrl* p = reg->pGroup->GetPane(i);
            if (!p)
                continue;
            RECT edge = p->m_rcPane;
            DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_RECT);
            CRect inner = p->m_rcPane;
            inner.DeflateRect(kPaneEdge, kPaneEdge);
            // Draw can be overridden, so it is clipped to the inside of the edge, and restoring
            // the DC also undoes whatever it selected.
            const int saved = SaveDC(hdc);
            IntersectClipRect(hdc, inner.left, inner.top, inner.right, inner.bottom);
            p->Draw(pDC, inner);
            RestoreDC(hdc, saved);
        }
        SelectObject(hdc, oldFont);
    }
    EndPaint(hWnd, &ps);
}

LRESULT CALLBACK StripProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (msg) {
        case WM_PAINT:
            PaintStrip(hWnd);
            return 0;
        case WM_ERASEBKGND:
            // PaintStrip fills the whole client area itself, so erasing first would only add
            // flicker.
            return 1;
        case WM_DESTROY:
            // With its status bar: the group shown is detached.
            if (STATBARCHILDREG* reg = ShownGroup(hWnd)) {
                // With both handles cleared, later calls to Layout, Redraw and the group's
                // destructor leave the dead windows alone.
                reg->hStatusBar = nullptr;
                reg->hStrip = nullptr;
            }
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
            break;
        case WM_LBUTTONDOWN: {
            STATBARCHILDREG* reg = ShownGroup(hWnd);
            // The casts through short keep negative coordinates negative. The point is in strip
            // coordinates, like m_rcPane, so it needs no conversion.
            const CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
            for (int i = 0; reg && reg->pGroup && i < reg->pGroup->GetPaneCount(); i++) {
                CPaneCtrl* p = reg->pGroup->GetPane(i);
                if (p && p->HitTest(pt)) {
                    p->OnClick(pt);
                    // At most one pane gets the click, and the list is not walked further after a
                    // callback that may have changed it.
                    break;
                }
            }
            return 0;
        }
        }
    } catch (...) {
        // Nothing may unwind into user32.
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK BarSubclass(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The bar handles the message first, so Layout reads its new size on WM_SIZE.
    LRESULT r = DefSubclassProc(hWnd, msg, wParam, lParam);
    try {
        if (msg == WM_SIZE)
            Layout(ShownGroup((HWND)GetPropA(hWnd, kStripProp)));
        else if (msg == WM_NCDESTROY) {
            // Window handles are reused, so the counts must not outlive the bar and be taken for
            // those of a later window.
            PartsOf().erase(hWnd);
            RemovePropA(hWnd, kStripProp);
            RemoveWindowSubclass(hWnd, BarSubclass, 1);
        }
    } catch (...) {
    }
    return r;
}

// Each bar has one strip, made on first use and found again through the window property. It starts
// hidden with no size; Layout places and shows it.
HWND StripOf(HWND hBar)
{
    HWND hStrip = (HWND)GetPropA(hBar, kStripProp);
    if (hStrip && IsWindow(hStrip))
        return hStrip;
    static ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = StripProc;
        // The class is registered for the library's module, where StripProc lives, and
        // CreateWindowExA must name the same module to find it.
        wc.hInstance = GetModuleHandleA("cvutil32.dll");
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kStripClass;
        return RegisterClassA(&wc);
    }();
    if (!atom)
        return nullptr;
    hStrip = CreateWindowExA(0, kStripClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, hBar, nullptr,
                             GetModuleHandleA("cvutil32.dll"), nullptr);
    if (!hStrip)
        return nullptr;
    SetPropA(hBar, kStripProp, hStrip);
    SetWindowSubclass(hBar, BarSubclass, 1, 0);
    return hStrip;
}

void CALLBACK PaneTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    CPaneCtrl* p = nullptr;
    {
        // Held for the lookup alone and not while OnTimer runs. A tick still queued after
        // StopPaneTimer finds no entry and is dropped.
        cvu::AutoLock lock;
        auto it = Timers().find(id);
        if (it != Timers().end())
            p = it->second;
    }
    try {
        if (p)
            p->OnTimer();
    } catch (...) {
    }
}

}  // namespace

// ---- CPaneCtrl -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaneCtrl, CObject)

CPaneCtrl::CPaneCtrl() {}

CPaneCtrl::~CPaneCtrl()
{
    // Takes the pane out of the timer map, so a late tick cannot reach a deleted object.
    StopPaneTimer(nullptr, this);
}

// Sizes the pane for its widest state, so it keeps its width as the state changes: texts of 30, 52
// and 41 give 60. A result of 0 means no fixed width, and GetPaneSize then measures the current
// text.
void CPaneCtrl::CalcSize()
{
    int width = 0;
    if (m_pOwner) {
        for (int i = 0; i < m_stateTexts.GetSize(); i++) {
            int w = m_pOwner->MeasureText(m_stateTexts[i]);
            width = w > width ? w : width;
        }
    }
    m_nWidth = width ? width + 8 : 0;
}

void CPaneCtrl::OnClick(CPoint)
{
    if (m_pfnClick)
        m_pfnClick(this, m_dwClickValue);
}

BOOL CPaneCtrl::GetPaneSize(int* pMinWidth, int* pWidth)
{
    int width = m_nWidth;
    if (!width && m_pOwner)
        width = m_pOwner->MeasureText(m_strText) + 8;
    if (pMinWidth)
        *pMinWidth = 0;
    if (pWidth)
        *pWidth = width;
    return TRUE;
}

void CPaneCtrl::Draw(CDC* pDC, const CRect& rc)
{
    HDC hdc = pDC->GetSafeHdc();
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    const int mode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF old = SetTextColor(hdc, GetSysColor(m_bDimmed ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT r = rc;
    r.left += 2;
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    DrawTextA(hdc, m_strText, m_strText.GetLength(), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(hdc, old);
    SetBkMode(hdc, mode);
}

void CPaneCtrl::Update()
{
    if (!m_pOwner)
        return;
    for (int i = 0; i < m_stateIDs.GetSize(); i++) {
        CLocalizedString s;
        // A string that fails to load keeps its earlier text, so a gap in one language does not
        // blank the pane.
        if (s.LoadString(m_stateIDs[i], m_pOwner->GetModuleKey(), m_pOwner->GetLangID()))
            m_stateTexts[i] = s;
    }
    if (m_nState >= 0 && m_nState < m_stateTexts.GetSize())
        m_strText = m_stateTexts[m_nState];
    CalcSize();
}

BOOL CPaneCtrl::HitTest(CPoint pt) const
{
    return m_rcPane.PtInRect(pt);
}

void CPaneCtrl::OnStateChanged() {}

void CPaneCtrl::OnTimer() {}

BOOL CPaneCtrl::Attach(CStatBarChildBase* pOwner)
{
    m_pOwner = pOwner;
    return pOwner != nullptr;
}

// Loads one text per state, keeping m_stateIDs and m_stateTexts in step so that a state indexes
// both. It fails only if no string loads at all; a single missing one still takes its place, or
// later states would shift.
BOOL CPaneCtrl::SetStateTexts(CStatBarChildBase* pOwner, const UINT* pIDs, int nCount)
{
    if (!Attach(pOwner) || !pIDs || nCount <= 0)
        return FALSE;
    m_stateIDs.RemoveAll();
    m_stateTexts.RemoveAll();
    BOOL any = FALSE;
    for (int i = 0; i < nCount; i++) {
        CLocalizedString s;
        any |= s.LoadString(pIDs[i], pOwner->GetModuleKey(), pOwner->GetLangID());
        m_stateIDs.Add(pIDs[i]);
        m_stateTexts.Add(s);
    }
    if (!any)
        return FALSE;
    m_nState = 0;
    m_strText = m_stateTexts[0];
    CalcSize();
    return TRUE;
}

void CPaneCtrl::SetState(int nIndex, int, BOOL bRedraw)
{
    if (nIndex < 0 || nIndex >= m_stateTexts.GetSize())
        return;
    m_nState = nIndex;
    m_strText = m_stateTexts[nIndex];
    // Called once the state and text are new but before the redraw, so an override can still
    // affect what is drawn.
    OnStateChanged();
    if (bRedraw)
        Redraw(TRUE);
}

// Changes the text alone: nothing is redrawn, and the next SetState or Update with a valid state
// replaces it.
void CPaneCtrl::SetText(LPCSTR lpszText, int, int)
{
    m_strText = lpszText ? lpszText : "";
}

BOOL CPaneCtrl::SetTextId(int, UINT nID, int, BOOL bRedraw, LPCSTR lpszInsert, int, int, int)
{
    if (!m_pOwner)
        return FALSE;
    CLocalizedString s;
    if (!s.LoadString(nID, m_pOwner->GetModuleKey(), m_pOwner->GetLangID()))
        return FALSE;
    if (lpszInsert)
        s.Insert(lpszInsert, 1);
    // Kept as the pane's one state, so a language change reloads it.
    m_stateIDs.RemoveAll();
    m_stateTexts.RemoveAll();
    // With no states and index -1, Update leaves the text alone. That is how a text with an insert
    // stays, since reloading its id would lose the insert.
    m_nState = -1;
    SetText(s);
    if (!lpszInsert) {
        m_stateIDs.Add(nID);
        m_stateTexts.Add(s);
        m_nState = 0;
    }
    if (bRedraw)
        Redraw(TRUE);
    return TRUE;
}

void CPaneCtrl::SetDimmed(BOOL bDimmed, BOOL bRedraw)
{
    m_bDimmed = bDimmed != FALSE;
    if (bRedraw)
        Redraw(TRUE);
}

void CPaneCtrl::Redraw(BOOL bNow)
{
    if (!m_pOwner)
        return;
    STATBARCHILDREG* reg = m_pOwner->GetRegistration();
    if (!reg->hStrip || !IsWindow(reg->hStrip))
        return;
    // Measures and places the whole group again, because a new text can move its neighbours, and
    // marks the strip for painting. bNow paints at once instead of waiting for the message loop.
    m_pOwner->RecalcLayout();
    if (bNow)
        UpdateWindow(reg->hStrip);
}

// ---- CStatBarChildBase ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatBarChildBase, CObject)

CStatBarChildBase::CStatBarChildBase()
{
    // The strip keeps a pointer to m_reg while the group is attached, so the group must not move
    // in memory.
    m_reg.pGroup = this;
    m_reg.hStatusBar = nullptr;
    m_reg.hStrip = nullptr;
}

CStatBarChildBase::~CStatBarChildBase()
{
    // Detaching comes before the panes are deleted, so the strip cannot paint or hit-test one that
    // is gone.
    if (m_reg.hStatusBar)
        DetachStatBarChild(m_reg.hStatusBar, &m_reg, 0);
    for (int i = 0; i < m_panes.GetSize(); i++)
        delete m_panes[i];
    m_panes.RemoveAll();
}

// Takes ownership of the pane. A negative index appends, and a taken slot has its old pane deleted
// unless it is the same one. An index past the end leaves empty slots: with two panes, index 4
// makes slots 2 and 3 null, which is why loops over the panes test for null.
int CStatBarChildBase::AddPane(CPaneCtrl* pPane, int nIndex)
{
    if (!pPane)
        return -1;
    if (nIndex < 0)
        nIndex = (int)m_panes.GetSize();
    if (nIndex < m_panes.GetSize() && m_panes[nIndex]) {
        if (m_panes[nIndex] == pPane)
            return nIndex;
        delete m_panes[nIndex];
    }
    while (m_panes.GetSize() <= nIndex)
        m_panes.Add(nullptr);
    m_panes[nIndex] = pPane;
    if (!pPane->GetOwner())
        pPane->Attach(this);
    RecalcLayout();
    return nIndex;
}

void CStatBarChildBase::RecalcLayout()
{
    Layout(&m_reg);
}

void CStatBarChildBase::SetLanguage(LANGID langID)
{
    // A langID of 0 keeps the current language but still reloads the texts.
    if (langID)
        m_langID = langID;
    for (int i = 0; i < m_panes.GetSize(); i++)
        if (m_panes[i])
            m_panes[i]->Update();
    RecalcLayout();
}

BOOL CStatBarChildBase::Create(LPCSTR lpszModuleKey, LANGID langID)
{
    if (!lpszModuleKey)
        return FALSE;
    m_strModuleKey = lpszModuleKey;
    m_langID = cvu::Effective(langID);
    return TRUE;
}

int CStatBarChildBase::AddTextPane(UINT nID, int nIndex, PANECLICKPROC pfn, DWORD_PTR dwValue)
{
    auto* p = new CPaneCtrl;
    // SetTextId refuses a pane without an owner, so this comes first. If it fails, the pane is
    // deleted here, as AddPane has not taken it over yet.
    p->Attach(this);
    if (!p->SetTextId(0, nID, 0, FALSE)) {
        delete p;
        return -1;
    }
    p->SetClick(pfn, dwValue);
    return AddPane(p, nIndex);
}

int CStatBarChildBase::AddStateTextPane(const UINT* pIDs, int nCount, int nIndex, PANECLICKPROC pfn,
                                        DWORD_PTR dwValue)
{
    auto* p = new CPaneCtrl;
    if (!p->SetStateTexts(this, pIDs, nCount)) {
        delete p;
        return -1;
    }
    p->SetClick(pfn, dwValue);
    return AddPane(p, nIndex);
}

int CStatBarChildBase::MeasureText(LPCSTR lpszText)
{
    // The bar's own font is selected so that widths match what PaintStrip draws. With no bar at
    // all, GetDC(nullptr) gives the screen and BarFont the stock font.
    HWND hBar = m_reg.hStatusBar ? m_reg.hStatusBar : g_hMainStatusBar;
    HDC hdc = GetDC(hBar);
    HGDIOBJ old = SelectObject(hdc, BarFont(hBar));
    int w = MeasureTextDC(lpszText, CDC::FromHandle(hdc));
    SelectObject(hdc, old);
    ReleaseDC(hBar, hdc);
    return w;
}

int CStatBarChildBase::MeasureTextDC(LPCSTR lpszText, CDC* pDC)
{
    SIZE size = {0, 0};
    if (!lpszText || !pDC || !pDC->GetSafeHdc())
        return 0;
    GetTextExtentPoint32A(pDC->GetSafeHdc(), lpszText, (int)strlen(lpszText), &size);
    return size.cx;
}

CPaneCtrl* CStatBarChildBase::GetPane(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_panes.GetSize() ? m_panes[nIndex] : nullptr;
}

// ---- Timers, attach and detach --------------------------------------------------------

UINT_PTR StartPaneTimer(HWND, UINT nPeriod, CPaneCtrl* pPane)
{
    if (!pPane || !nPeriod)
        return 0;
    // A pane has one timer at most: a second start returns the running one and its period stays as
    // it was.
    if (pPane->m_nTimerID)
        return pPane->m_nTimerID;
    // A timer without a window gets its id from Windows, and its ticks arrive through this
    // thread's message loop, so the thread has to keep dispatching messages.
    UINT_PTR id = SetTimer(nullptr, 0, nPeriod, PaneTimerProc);
    if (!id)
        return 0;
    cvu::AutoLock lock;
    Timers()[id] = pPane;
    pPane->m_nTimerID = id;
    return id;
}

void StopPaneTimer(HWND, CPaneCtrl* pPane)
{
    if (!pPane || !pPane->m_nTimerID)
        return;
    KillTimer(nullptr, pPane->m_nTimerID);
    cvu::AutoLock lock;
    Timers().erase(pPane->m_nTimerID);
    // Zero marks the timer as stopped, which lets StartPaneTimer set a new one.
    pPane->m_nTimerID = 0;
}

BOOL AttachStatBarChild(HWND hStatusBar, STATBARCHILDREG* pReg, int)
{
    if (!hStatusBar || !IsWindow(hStatusBar) || !pReg || !pReg->pGroup)
        return FALSE;
    HWND hStrip = StripOf(hStatusBar);
    if (!hStrip)
        return FALSE;
    STATBARCHILDREG* shown = ShownGroup(hStrip);
    if (shown && shown != pReg) {
        // The group shown before loses its handles but keeps its panes, so it can be attached
        // again later.
        shown->hStatusBar = nullptr;
        shown->hStrip = nullptr;
    }
    SetWindowLongPtrA(hStrip, GWLP_USERDATA, (LONG_PTR)pReg);
    pReg->hStatusBar = hStatusBar;
    pReg->hStrip = hStrip;
    // Comes last, as Layout does nothing without the strip handle and reads the bar's size through
    // the other one.
    Layout(pReg);
    return TRUE;
}

BOOL DetachStatBarChild(HWND hStatusBar, STATBARCHILDREG* pReg, int)
{
    if (!pReg)
        return FALSE;
    HWND hStrip = pReg->hStrip;
    // A group that another one has replaced must not hide the strip or take away the parts now in
    // use, so only the group shown does this.
    if (hStrip && IsWindow(hStrip) && ShownGroup(hStrip) == pReg) {
        SetWindowLongPtrA(hStrip, GWLP_USERDATA, 0);
        ShowWindow(hStrip, SW_HIDE);
        // Needs the bar's handle, so it runs before the registration is cleared below.
        RemovePaneParts(pReg->hStatusBar);
    }
    pReg->hStatusBar = nullptr;
    pReg->hStrip = nullptr;
    (void)hStatusBar;
    return TRUE;
}

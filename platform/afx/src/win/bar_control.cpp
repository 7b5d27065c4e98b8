// Control bars, their layout in the frame, docking and floating.
#include "afximpl.h"

// Lays out control bars around a frame's content and docks, floats, shows and hides them.
// RepositionBars sends WM_SIZEPARENT to the frame's bars with one shared AFX_SIZEPARENTPARAMS; a
// bar cuts its strip from the rectangle and queues its own move, and the remaining space goes to
// the pane. A frame lists its bars in m_listControlBars and a dock bar lists its own in m_arrBars,
// while the bars point back through m_pDockSite and m_pDockBar, so both sides must be unlinked
// together. A floating bar sits in a CMiniDockFrameWnd, whose inner dock bar has m_bFloating set.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)

// ---- layout ----------------------------------------------------------------------
void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
  AFX_SIZEPARENTPARAMS layout = {};
  layout.bStretch = bStretch;
  if (lpRectClient)
    layout.rect = *lpRectClient;
  else
    ::GetClientRect(m_hWnd, &layout.rect);
  // In a query there is no batch, and bars that see a null hDWP cut the rectangle without moving.
  layout.hDWP = nFlag == reposQuery ? nullptr : ::BeginDeferWindowPos(8);
  HWND hLeftOver = nullptr;
  // Z-order decides who takes space first. A top bar ahead of a left bar spans the full width, and
  // the left bar gets only the height below it.
  for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    UINT nID = (UINT)::GetDlgCtrlID(h);
    // This test comes first because the pane's ID may also lie in the bar range, as it does when
    // RecalcLayout passes 0 to 0xFFFF.
    if (nID == nIDLeftOver)
      hLeftOver = h;
    else if (nID >= nIDFirst && nID <= nIDLast && CWnd::FromHandlePermanent(h))
      ::SendMessageA(h, WM_SIZEPARENT, 0, (LPARAM)&layout);
  }
  if (nFlag == reposQuery) {
    if (lpRectParam)
      *lpRectParam = layout.rect;
    return;
  }
  if (nFlag == reposExtra && lpRectParam) {
    // Here lpRectParam holds margins, not a rectangle: what is left of (0,50,400,300) with margins
    // of 2 becomes (2,52,398,298).
    layout.rect.left += lpRectParam->left;
    layout.rect.top += lpRectParam->top;
    layout.rect.right -= lpRectParam->right;
    layout.rect.bottom -= lpRectParam->bottom;
  }
  if (hLeftOver && layout.hDWP) {
    RECT r = layout.rect;
    // Bars and margins can use up more than the window has, so the size is held at zero instead of
    // going negative.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    // DeferWindowPos may return a different handle, or null on failure, so its result must replace
    // the old one.
    layout.hDWP = ::DeferWindowPos(layout.hDWP, hLeftOver, nullptr, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
  }
  if (layout.hDWP)
    ::EndDeferWindowPos(layout.hDWP);
}

void CFrameWnd::RecalcLayout(BOOL)
{
  // Moving windows can lead back here through their size messages; the flag stops a nested layout.
  if (m_bInRecalcLayout || !m_hWnd)
    return;
  m_bInRecalcLayout = TRUE;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
  m_bInRecalcLayout = FALSE;
}

BOOL CFrameWnd::NegotiateBorderSpace(UINT, LPRECT) { return TRUE; }

// ---- the frame's bars -------------------------------------------------------------
void CFrameWnd::AddControlBar(CControlBar* pBar)
{
  // A bar is listed once, however often it is added.
  if (!m_listControlBars.Find(pBar))
    m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
  if (POSITION pos = m_listControlBars.Find(pBar))
    m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
  for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
    CControlBar* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    if (pBar->m_hWnd && (UINT)pBar->GetDlgCtrlID() == nID)
      return pBar;
  }
  return nullptr;
}

namespace {
// The order of the rows matters: DockControlBar takes the first side that fits, so top is tried
// before bottom, left and right.
const struct { DWORD align; UINT id; } kDockSides[] = {
    {CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
    {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
    {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
    {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT},
};
}  // namespace

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
  // Sides add up over several calls, and a side that already has its dock bar is skipped below.
  m_dwDockStyle |= dwDockStyle & CBRS_ALIGN_ANY;
  for (auto& side : kDockSides) {
    if (!(dwDockStyle & side.align) || GetControlBar(side.id))
      continue;
    // The dock bar joins the frame's list while its window is created, which is how GetControlBar
    // finds it later. With m_bAutoDelete it deletes itself after its window is gone.
    CDockBar* pDock = new CDockBar;
    pDock->m_bAutoDelete = TRUE;
    if (!pDock->Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | side.align, side.id)) {
      delete pDock;
      AfxThrowResourceException();
    }
  }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT)
{
  if (!pBar || !pBar->m_hWnd)
    return;
  // A side must be allowed by both the bar and the frame. This limits only the automatic choice; a
  // given nDockBarID is used as it is.
  DWORD allowed = pBar->m_dwDockStyle & m_dwDockStyle;
  if (nDockBarID == 0) {
    for (auto& side : kDockSides)
      if ((allowed & side.align) && GetControlBar(side.id)) {
        nDockBarID = side.id;
        break;
      }
  }
  CControlBar* pDock = GetControlBar(nDockBarID);
  if (!pDock || !pDock->IsDockBar()) {
    TRACE("DockControlBar: docking is not enabled for that side\n");
    return;
  }
  // The old floating frame is noted now because docking changes m_pDockBar.
  CMiniDockFrameWnd* pOldMini = nullptr;
  if (pBar->m_pDockBar && pBar->m_pDockBar->m_bFloating)
    pOldMini = static_cast<CMiniDockFrameWnd*>(pBar->m_pDockBar->GetParent());
  static_cast<CDockBar*>(pDock)->DockControlBar(pBar);
  // Removing its last bar has already hidden the old frame and posted WM_CLOSE to it. Destroying
  // it here does not wait for that message.
  if (pOldMini && pOldMini->m_wndDockBar.GetDockedCount() == 0)
    pOldMini->DestroyWindow();
  RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
  if (!pBar || !pBar->m_hWnd)
    return;
  CMiniDockFrameWnd* pMini = nullptr;
  // A bar that already floats keeps its mini frame and is only moved.
  if (pBar->m_pDockBar && pBar->m_pDockBar->m_bFloating) {
    pMini = static_cast<CMiniDockFrameWnd*>(pBar->m_pDockBar->GetParent());
  } else {
    pMini = new CMiniDockFrameWnd;
    if (!pMini->Create(this, dwStyle))
      return;  // the frame deleted itself
  }
  pMini->m_wndDockBar.DockControlBar(pBar);
  // This must follow DockControlBar, which sets the alignment bits itself. When the bar was
  // already in this dock bar that call returns early, and only this line applies the new
  // alignment.
  pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | CBRS_FLOATING | (dwStyle & CBRS_ALIGN_ANY);
  // Only the position is set here; the mini frame's RecalcLayout works out the size. The frame's
  // own layout at the end closes the gap the bar left.
  pMini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pMini->RecalcLayout();
  pMini->ShowWindow(SW_SHOWNOACTIVATE);
  RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
  if (!pBar || !pBar->m_hWnd)
    return;
  pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  // A floating bar is visible only if its mini frame is, so both are switched together.
  if (pBar->IsFloating()) {
    CWnd* pMini = pBar->m_pDockBar->GetParent();
    pMini->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  if (bDelay)
    DelayRecalcLayout();
  else
    RecalcLayout();
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
  CControlBar* pBar = GetControlBar(pCmdUI->m_nID);
  if (!pBar) {
    // The command ID is not one of this frame's bars, so other handlers get their chance to update
    // the item.
    pCmdUI->ContinueRouting();
    return;
  }
  pCmdUI->SetCheck(pBar->IsVisible());
}

// Toggles the bar whose control ID equals the command ID; FALSE tells the caller that no such bar
// exists.
BOOL CFrameWnd::OnBarCheck(UINT nID)
{
  CControlBar* pBar = GetControlBar(nID);
  if (!pBar)
    return FALSE;
  ShowControlBar(pBar, !pBar->IsVisible(), FALSE);
  return TRUE;
}

// ---- CControlBar -------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

// OnDestroy has normally cleared both links already. They are still set when the object goes
// without that, and the dock bar or frame would then keep a dangling pointer.
CControlBar::~CControlBar()
{
  if (m_pDockBar)
    m_pDockBar->RemoveControlBar(this);
  if (m_pDockSite)
    m_pDockSite->RemoveControlBar(this);
  ::free(m_pData);
}

// Replaces the bar's element array with a zero-filled one and discards the old contents. On
// failure the bar is left with no elements.
BOOL CControlBar::AllocElements(int nElements, int cbElement)
{
  ::free(m_pData);
  m_pData = nullptr;
  m_nCount = 0;
  // Zero elements succeed whatever the element size, while (-1, 8) and (3, 0) fail.
  if (nElements < 0 || cbElement <= 0)
    return nElements == 0;
  if (nElements > 0) {
    m_pData = ::calloc((size_t)nElements, (size_t)cbElement);
    if (!m_pData)
      return FALSE;
  }
  m_nCount = nElements;
  return TRUE;
}

BOOL CControlBar::PreCreateWindow(CREATESTRUCT& cs)
{
  CWnd::PreCreateWindow(cs);
  // Only a missing or default class is replaced, so a derived bar can name its own.
  if (!cs.lpszClass || lstrcmpA(cs.lpszClass, AFX_WND) == 0)
    cs.lpszClass = AFX_WNDCONTROLBAR;
  cs.style |= WS_CLIPSIBLINGS;
  return TRUE;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
  m_dwStyle = dwStyle;
  if (m_pDockSite)
    m_pDockSite->DelayRecalcLayout();
}

void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom)
{
  m_cxLeftBorder = cxLeft;
  m_cyTopBorder = cyTop;
  m_cxRightBorder = cxRight;
  m_cyBottomBorder = cyBottom;
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
  m_dwDockStyle = dwDockStyle;
  // A frame already recorded is kept, since a floating bar's parent frame would be the mini frame.
  if (!m_pDockSite)
    m_pDockSite = GetParentFrame();
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }
BOOL CControlBar::IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE); }

// The stored frame comes first so that a floating bar still serves the main frame instead of the
// mini frame around it.
CFrameWnd* CControlBar::GetDockingFrame() const
{
  if (m_pDockSite)
    return m_pDockSite;
  return GetParentFrame();
}

int CControlBar::OnCreate(LPCREATESTRUCT lpcs)
{
  if (CWnd::OnCreate(lpcs) == -1)
    return -1;
  // CDockBar::Create sets m_pDockSite before the window exists, and that choice is kept.
  if (!m_pDockSite)
    m_pDockSite = GetParentFrame();
  if (m_pDockSite)
    m_pDockSite->AddControlBar(this);
  return 0;
}

void CControlBar::OnDestroy()
{
  // The frame may go before this object does: forget it with the window.
  if (m_pDockSite)
    m_pDockSite->RemoveControlBar(this);
  m_pDockSite = nullptr;
  if (m_pDockBar) {
    m_pDockBar->RemoveControlBar(this);
    m_pDockBar = nullptr;
  }
  CWnd::OnDestroy();
}

BOOL CControlBar::DestroyWindow()
{
  return CWnd::DestroyWindow();
}

// This is the window's last call, so the object can be deleted here; nothing may use it
// afterwards.
void CControlBar::PostNcDestroy()
{
  if (m_bAutoDelete)
    delete this;
}

LRESULT CControlBar::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
  // Commands and notifications of the bar's buttons go to the frame it serves.
  if (nMsg == WM_COMMAND || nMsg == WM_NOTIFY) {
    LRESULT lResult = 0;
    // The bar's own handlers come first, and only what they leave goes on to the frame.
    if (OnWndMsg(nMsg, wParam, lParam, &lResult))
      return lResult;
    CFrameWnd* pFrame = GetDockingFrame();
    // Sending the message to the bar itself would bring it straight back here without end.
    if (pFrame && pFrame->m_hWnd && pFrame != (CWnd*)this)
      return pFrame->SendMessage(nMsg, wParam, lParam);
  }
  return CWnd::WindowProc(nMsg, wParam, lParam);
}

void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const
{
  rect.left += m_cxLeftBorder;
  rect.top += m_cyTopBorder;
  rect.right -= m_cxRightBorder;
  rect.bottom -= m_cyBottomBorder;
  (void)bHorz;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
  CSize size;
  // 32767 means as long as possible, and OnSizeParent cuts it to the room left. The other
  // dimension is 0, so a derived bar must supply its own thickness.
  size.cx = (bStretch && bHorz) ? 32767 : 0;
  size.cy = (bStretch && !bHorz) ? 32767 : 0;
  return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD nMode)
{
  // Bit 0x10 asks for stretching and 0x04 for a horizontal layout, so a mode of 0x14 calls
  // CalcFixedLayout(TRUE, TRUE).
  return CalcFixedLayout((nMode & 0x10) != 0, (nMode & 0x04) != 0);
}

void CControlBar::DoPaint(CDC* pDC)
{
  CRect rect;
  GetClientRect(&rect);
  DrawBorders(pDC, rect);
}

// Draws lines one pixel wide just inside the edges. The right and bottom coordinates lie outside
// the rectangle, hence the - 1. The rectangle itself is not reduced.
void CControlBar::DrawBorders(CDC* pDC, CRect& rect)
{
  COLORREF hi = ::GetSysColor(COLOR_BTNHIGHLIGHT), sh = ::GetSysColor(COLOR_BTNSHADOW);
  if (m_dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(rect.left, rect.top, rect.Width(), 1, sh);
  if (m_dwStyle & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, sh);
  if (m_dwStyle & CBRS_BORDER_LEFT) pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), hi);
  if (m_dwStyle & CBRS_BORDER_RIGHT) pDC->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), sh);
}

void CControlBar::OnPaint()
{
  CPaintDC dc(this);
  DoPaint(&dc);
}

BOOL CControlBar::OnEraseBkgnd(CDC* pDC)
{
  CRect rect;
  GetClientRect(&rect);
  pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
  return TRUE;
}

// Takes this bar's strip off the shared rectangle, so the next bar asked sees only what remains.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  // A hidden bar takes no space, so showing or hiding one needs a new layout.
  if (!(GetStyle() & WS_VISIBLE))
    return 0;
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  // CBRS_ORIENT_HORZ covers the top and bottom alignments; a bar with no alignment is measured as
  // horizontal too.
  BOOL bHorz = (align & CBRS_ORIENT_HORZ) != 0 || align == 0;
  CSize size = CalcFixedLayout(layout->bStretch, bHorz);
  CRect rect(layout->rect);
  CRect avail(layout->rect);
  // This turns the 32767 of a stretched bar into the real length and keeps the strip within the
  // space left.
  if (size.cx > avail.Width()) size.cx = avail.Width();
  if (size.cy > avail.Height()) size.cy = avail.Height();
  if (align & CBRS_ALIGN_TOP) {
    // With (0,0,400,300) left and a bar 28 high, the bar gets (0,0,400,28) and (0,28,400,300)
    // remains.
    rect.bottom = rect.top + size.cy;
    layout->rect.top += size.cy;
  } else if (align & CBRS_ALIGN_BOTTOM) {
    rect.top = rect.bottom - size.cy;
    layout->rect.bottom -= size.cy;
  } else if (align & CBRS_ALIGN_LEFT) {
    rect.right = rect.left + size.cx;
    layout->rect.left += size.cx;
  } else if (align & CBRS_ALIGN_RIGHT) {
    rect.left = rect.right - size.cx;
    layout->rect.right -= size.cx;
  } else {
    return 0;  // not aligned: placed by its owner
  }
  // Without stretching the bar is only as wide as it needs to be, but its whole row has already
  // been taken.
  if (bHorz && size.cx < rect.Width() && !layout->bStretch)
    rect.right = rect.left + size.cx;
  // During a query hDWP is null, so the space is counted but the window stays where it is.
  if (layout->hDWP)
    layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                                    SWP_NOACTIVATE | SWP_NOZORDER);
  return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
  if (!(GetStyle() & WS_VISIBLE))
    return 0;
  // The docking frame is the command target, so its handlers decide which buttons are enabled or
  // checked.
  CFrameWnd* pTarget = GetDockingFrame();
  if (pTarget)
    OnUpdateCmdUI(pTarget, (BOOL)wParam);
  return 0;
}

void CControlBar::OnLButtonDblClk(UINT, CPoint) {}

// ---- CDockBar ----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParentDock)
END_MESSAGE_MAP()

CDockBar::CDockBar()
{
  m_bDockBar = TRUE;
  SetBorders(0, 0, 0, 0);
}

// Docked bars can outlive the dock bar. Without this their destructors would call RemoveControlBar
// on a deleted object.
CDockBar::~CDockBar()
{
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); i++)
    static_cast<CControlBar*>(m_arrBars[i])->m_pDockBar = nullptr;
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
  m_pDockSite = pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(pParentWnd) : nullptr;
  // The CBRS_* bits are the bar's, not the window's.
  m_dwStyle = dwStyle & CBRS_ALL;
  // The window starts empty and gets its real size from the next layout.
  return CWnd::CreateEx(0, AFX_WNDCONTROLBAR, nullptr, dwStyle & ~CBRS_ALL, CRect(0, 0, 0, 0), pParentWnd, nID);
}

void CDockBar::DockControlBar(CControlBar* pBar)
{
  // Docking a bar where it already sits would list it twice.
  if (pBar->m_pDockBar == this)
    return;
  // The old dock bar must let go before the new link is set, so that the bar is never in two
  // lists.
  if (pBar->m_pDockBar)
    pBar->m_pDockBar->RemoveControlBar(pBar);
  m_arrBars.Add(pBar);
  pBar->m_pDockBar = this;
  // A docked bar takes over the side of its dock bar, while a floating one keeps its own. A
  // left-aligned bar docked at the top thus becomes CBRS_ALIGN_TOP and loses CBRS_FLOATING.
  DWORD align = m_bFloating ? (pBar->m_dwStyle & CBRS_ALIGN_ANY) : (m_dwStyle & CBRS_ALIGN_ANY);
  pBar->m_dwStyle = (pBar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | align | (m_bFloating ? CBRS_FLOATING : 0);
  ::SetParent(pBar->m_hWnd, m_hWnd);
}

void CDockBar::RemoveControlBar(CControlBar* pBar)
{
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); i++) {
    if (m_arrBars[i] == pBar) {
      m_arrBars.RemoveAt(i);
      break;
    }
  }
  // The link is cleared only if it still points here, so another dock bar's claim is left alone.
  if (pBar->m_pDockBar == this)
    pBar->m_pDockBar = nullptr;
  // A floating frame left empty (its bar deleted or docked) goes away, once it is safe to.
  if (m_bFloating && m_arrBars.GetSize() == 0 && m_hWnd) {
    HWND hMini = ::GetParent(m_hWnd);
    ::ShowWindow(hMini, SW_HIDE);
    ::PostMessageA(hMini, WM_CLOSE, 0, 0);
  }
}

// Adds up the thickness of the visible bars and takes the length of the longest. Two horizontal
// bars of 200x26 and 150x30 give 200x56.
CSize CDockBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
  // One bar per row (column for the side bars).
  CSize total(0, 0);
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); i++) {
    CControlBar* pBar = static_cast<CControlBar*>(m_arrBars[i]);
    if (!pBar->IsVisible())
      continue;
    // A floating dock bar is measured as horizontal whatever the caller passes.
    CSize s = pBar->CalcFixedLayout(FALSE, bHorz || m_bFloating);
    if (bHorz || m_bFloating) {
      total.cy += s.cy;
      total.cx = s.cx > total.cx ? s.cx : total.cx;
    } else {
      total.cx += s.cx;
      total.cy = s.cy > total.cy ? s.cy : total.cy;
    }
  }
  return total;
}

// Does for the dock bar what OnSizeParent does for a single bar, then places the bars inside it.
// The docked bars are its children, not the frame's, so RepositionBars does not reach them itself.
LRESULT CDockBar::OnSizeParentDock(WPARAM, LPARAM lParam)
{
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  BOOL bHorz = (align & CBRS_ORIENT_HORZ) != 0;
  // With no visible bars the size is zero and the dock bar takes nothing from the frame.
  CSize size = CalcFixedLayout(FALSE, bHorz);
  CRect rect(layout->rect);
  if (align & CBRS_ALIGN_TOP) { rect.bottom = rect.top + size.cy; layout->rect.top += size.cy; }
  else if (align & CBRS_ALIGN_BOTTOM) { rect.top = rect.bottom - size.cy; layout->rect.bottom -= size.cy; }
  else if (align & CBRS_ALIGN_LEFT) { rect.right = rect.left + size.cx; layout->rect.left += size.cx; }
  else if (align & CBRS_ALIGN_RIGHT) { rect.left = rect.right - size.cx; layout->rect.right -= size.cx; }
  if (layout->hDWP) {
    layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                                    SWP_NOACTIVATE | SWP_NOZORDER);
    // The docked bars, one after another inside the dock bar.
    int pos = 0;
    // These windows have another parent than the dock bar, and one deferred batch must not mix
    // parents, so they are moved directly.
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); i++) {
      CControlBar* pBar = static_cast<CControlBar*>(m_arrBars[i]);
      if (!pBar->IsVisible())
        continue;
      CSize s = pBar->CalcFixedLayout(FALSE, bHorz);
      // Bars 26 and 30 high land at y = 0 and y = 26; in a side dock bar the same is done along x.
      if (bHorz)
        ::SetWindowPos(pBar->m_hWnd, nullptr, 0, pos, s.cx, s.cy, SWP_NOACTIVATE | SWP_NOZORDER), pos += s.cy;
      else
        ::SetWindowPos(pBar->m_hWnd, nullptr, pos, 0, s.cx, s.cy, SWP_NOACTIVATE | SWP_NOZORDER), pos += s.cx;
    }
  }
  return 0;
}

// ---- floating frames ------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd()
{
  // This must be set before a bar is docked, since DockControlBar reads it to mark the bar as
  // floating.
  m_wndDockBar.m_bFloating = TRUE;
}

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle)
{
  // The window is created hidden with a placeholder size. FloatControlBar positions, sizes and
  // shows it once the bar is inside.
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (!CreateEx(WS_EX_TOOLWINDOW, AFX_WNDFRAMEORVIEW, nullptr, style, CRect(0, 0, 10, 10), pParent, 0))
    return FALSE;
  if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | (dwBarStyle & CBRS_ALIGN_ANY), AFX_IDW_DOCKBAR_FLOAT))
    return FALSE;
  // During creation the dock bar registered itself with this mini frame. From now on its docking
  // frame is the outer one.
  m_wndDockBar.m_pDockSite = pParent->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(pParent) : nullptr;
  return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
  // A layout can be asked for before the dock bar's window exists, for example while the frame is
  // being created.
  if (!m_wndDockBar.m_hWnd)
    return;
  CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
  // AdjustWindowRectEx grows the client area by the caption and borders. Its left and top may
  // become negative, so only the width and height are used.
  CRect rect(0, 0, size.cx, size.cy);
  ::AdjustWindowRectEx(&rect, GetStyle(), FALSE, GetExStyle());
  SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_wndDockBar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  int pos = 0;
  for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); i++) {
    CControlBar* pBar = static_cast<CControlBar*>(m_wndDockBar.m_arrBars[i]);
    CSize s = pBar->CalcFixedLayout(FALSE, TRUE);
    ::SetWindowPos(pBar->m_hWnd, nullptr, 0, pos, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    pos += s.cy;
  }
}

void CMiniDockFrameWnd::OnClose()
{
  // The WM_CLOSE posted by RemoveControlBar for an emptied frame ends up here.
  if (m_wndDockBar.GetDockedCount() == 0) {
    DestroyWindow();
    return;
  }
  // Closing a floating bar hides it; the View menu shows it again.
  for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); i++)
    static_cast<CControlBar*>(m_wndDockBar.m_arrBars[i])->ShowWindow(SW_HIDE);
  // The frame is kept with its bars, so ShowControlBar can show it again in the same place.
  ShowWindow(SW_HIDE);
}

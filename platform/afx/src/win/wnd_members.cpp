// CWnd's thin members over the Win32 window functions, and its default handlers.
#include "afximpl.h"

#include <string>
#include <vector>

// Gives CWnd its members over the Win32 window functions, mostly by passing m_hWnd on and wrapping
// returned handles with FromHandle. Around these sit larger pieces: sending to descendants,
// centring, command-UI updates for child controls, loading dialog init data and the modal loop.
// RunModalLoop and EndModalLoop work together through m_nFlags and m_nModalResult. The default
// message handlers near the end all defer to Default(), so a derived class overrides just those it
// needs.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

DWORD CWnd::GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE); }

namespace {
BOOL ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
  // Bits are removed before others are added, so a bit named in both masks ends up set. With style
  // 6, removing 2 and adding 8 gives 12.
  DWORD dwStyle = (DWORD)::GetWindowLongA(hWnd, nIndex);
  DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
  // FALSE here means there was nothing to change, in which case the window is not repositioned or
  // redrawn either.
  if (dwStyle == dwNew)
    return FALSE;
  ::SetWindowLongA(hWnd, nIndex, (LONG)dwNew);
  // Windows caches frame data, so a change to borders or captions shows only after SetWindowPos
  // with SWP_FRAMECHANGED. Callers pass that in nFlags; size, position, order and activation stay
  // as they are.
  if (nFlags)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags); }
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the previous id, not a success flag.
int CWnd::SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
CWnd* CWnd::GetOwner() const
{
  // An owner set with SetOwner wins; without one the parent stands in.
  return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}
void CWnd::SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd->GetSafeHwnd(); }

CWnd* CWnd::GetTopLevelParent() const
{
  if (!m_hWnd)
    return nullptr;
  HWND h = m_hWnd, hParent;
  // The style test is needed because ::GetParent returns the owner for a popup. The climb thus
  // stops at the first window that is not a child, instead of crossing over to its owner.
  while ((::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && (hParent = ::GetParent(h)) != nullptr)
    h = hParent;
  return FromHandle(h);
}

// Looks at ancestors only, so a frame window does not find itself. That lets GetTopLevelFrame call
// it repeatedly and still make progress.
CFrameWnd* CWnd::GetParentFrame() const
{
  if (!m_hWnd)
    return nullptr;
  for (CWnd* p = GetParent(); p; p = p->GetParent())
    if (p->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
      return static_cast<CFrameWnd*>(p);
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
  if (!m_hWnd)
    return nullptr;
  // A frame starts from itself and any other window from its nearest frame; the loop then climbs
  // until a frame has no frame above it. The result is null when there is none at all.
  CFrameWnd* pFrame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? (CFrameWnd*)this : GetParentFrame();
  while (pFrame) {
    CFrameWnd* pNext = pFrame->GetParentFrame();
    if (!pNext)
      break;
    pFrame = pNext;
  }
  return pFrame;
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
// Hands out the plain handle, without involving a CWnd.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
CWnd* PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* PASCAL CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* PASCAL CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName)
{
  return FromHandle(::FindWindowA(lpszClassName, lpszWindowName));
}
CWnd* PASCAL CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::PostMessageA(m_hWnd, message, wParam, lParam); }
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
  return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

namespace {
void SendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
  // Collect first: a handler may create or destroy children.
  std::vector<HWND> children;
  for (HWND h = ::GetTopWindow(hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT))
    children.push_back(h);
  for (HWND h : children) {
    // The list was taken before any message was sent, so a handler that ran for an earlier child
    // may have destroyed this one.
    if (!::IsWindow(h))
      continue;
    if (bOnlyPerm) {
      // Calls the object's window procedure directly, and windows without a permanent CWnd get
      // nothing. Their children are still visited when bDeep is set.
      if (CWnd* p = CWnd::FromHandlePermanent(h))
        AfxCallWndProc(p, h, message, wParam, lParam);
    } else {
      ::SendMessageA(h, message, wParam, lParam);
    }
    // Checked again because the message just delivered may have destroyed the window. Each window
    // gets the message before its own children do.
    if (bDeep && ::IsWindow(h))
      SendToDescendants(h, message, wParam, lParam, bDeep, bOnlyPerm);
  }
}
}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
  SendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) { ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint); }
// Turns corners into a size: left 10, top 20, right 110, bottom 70 becomes a width of 100 and a
// height of 50.
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint); }
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
  // The four wnd constants are told apart by address, since they hold no window. They must be
  // passed as &CWnd::wndTop and so on; a copy would not be recognised.
  HWND hAfter = pWndInsertAfter == &CWnd::wndTop ? HWND_TOP
              : pWndInsertAfter == &CWnd::wndBottom ? HWND_BOTTOM
              : pWndInsertAfter == &CWnd::wndTopMost ? HWND_TOPMOST
              : pWndInsertAfter == &CWnd::wndNoTopMost ? HWND_NOTOPMOST
              : pWndInsertAfter->GetSafeHwnd();
  return ::SetWindowPos(m_hWnd, hAfter, x, y, cx, cy, nFlags);
}
// Windows requires the length field to be set, so it is filled in here. SetWindowPlacement takes a
// const structure and leaves that to the caller.
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const { p->length = sizeof *p; return ::GetWindowPlacement(m_hWnd, p); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// A RECT is passed as two points. With a count of exactly 2, MapWindowPoints also keeps left and
// right in order for mirrored windows, which converting the corners one by one would not.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, (LPPOINT)r, 2); }
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)r, 2); }
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT r) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), (LPPOINT)r, 2); }
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT p, UINT n) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), p, n); }

// Centres a child in its parent's client area, and a top-level window over its owner or, failing
// that, in the work area. An alternate owner replaces the parent or owner as the thing to centre
// on.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
  RECT rc, rcArea;
  ::GetWindowRect(m_hWnd, &rc);
  HWND hCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  if (GetStyle() & WS_CHILD) {
    ::GetClientRect(::GetParent(m_hWnd), &rcArea);
    // An alternate window may lie elsewhere on the screen, so its rectangle is converted to the
    // parent's client coordinates, the system SetWindowPos uses for a child.
    if (hCenter && hCenter != ::GetParent(m_hWnd)) {
      ::GetWindowRect(hCenter, &rcArea);
      ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&rcArea, 2);
    }
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&rc, 2);
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
    // A hidden or minimised owner has no useful place on the screen, so the work area read just
    // before stays in force.
    if (hCenter && ::IsWindowVisible(hCenter) && !::IsIconic(hCenter))
      ::GetWindowRect(hCenter, &rcArea);
  }
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // Midpoint less half the size: an area from 100 to 500 has its middle at 300, so a window 200
  // wide starts at 200.
  int x = (rcArea.left + rcArea.right) / 2 - w / 2;
  int y = (rcArea.top + rcArea.bottom) / 2 - h / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType)
{
  DWORD dwExStyle = GetExStyle();
  // Adjust type 0 leaves the sunken client edge out of the calculation. The FALSE in the call
  // below means no menu bar is counted, so a window with a menu needs extra height.
  if (nAdjustType == 0)
    dwExStyle &= ~WS_EX_CLIENTEDGE;
  ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, dwExStyle);
}

void CWnd::SetWindowText(LPCTSTR s) { ::SetWindowTextA(m_hWnd, s ? s : ""); }
int CWnd::GetWindowText(LPTSTR buf, int n) const { return ::GetWindowTextA(m_hWnd, buf, n); }
void CWnd::GetWindowText(CString& rString) const
{
  // The buffer holds n characters plus the terminator, hence n + 1 in the call. The reported
  // length can be larger than the real text, so ReleaseBuffer measures the string again
  // afterwards.
  int n = ::GetWindowTextLengthA(m_hWnd);
  ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(n), n + 1);
  rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::SetDlgItemText(int nID, LPCTSTR s) { ::SetDlgItemTextA(m_hWnd, nID, s); }
int CWnd::GetDlgItemText(int nID, LPTSTR s, int n) const { return (int)::GetDlgItemTextA(m_hWnd, nID, s, n); }
int CWnd::GetDlgItemText(int nID, CString& rString) const
{
  // Emptied first, so a missing control leaves an empty string and not the caller's old text.
  rString.Empty();
  HWND h = ::GetDlgItem(m_hWnd, nID);
  if (!h)
    return 0;
  int n = ::GetWindowTextLengthA(h);
  ::GetWindowTextA(h, rString.GetBufferSetLength(n), n + 1);
  rString.ReleaseBuffer();
  return rString.GetLength();
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const { return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned); }
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
void CWnd::CheckRadioButton(int a, int b, int c) { ::CheckRadioButton(m_hWnd, a, b, c); }
// Returns the first id in the inclusive range whose state is not zero, or 0 when none is checked.
// The ids of a group must therefore be consecutive.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton)
{
  for (int id = nIDFirstButton; id <= nIDLastButton; id++)
    if (::IsDlgButtonChecked(m_hWnd, id))
      return id;
  return 0;
}
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) { SendMessage(WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw); }
CFont* CWnd::GetFont() const { return CFont::FromHandle((HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* PASCAL CWnd::GetCapture() { return FromHandle(::GetCapture()); }
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD))
{
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
BOOL CWnd::CreateSolidCaret(int w, int h) { return ::CreateCaret(m_hWnd, nullptr, w, h); }
// The zero width and height are ignored by Windows, as a bitmap brings its own size.
BOOL CWnd::CreateCaret(CBitmap* pBitmap) { return ::CreateCaret(m_hWnd, (HBITMAP)pBitmap->GetSafeHandle(), 0, 0); }
void CWnd::ShowCaret() { ::ShowCaret(m_hWnd); }
void CWnd::HideCaret() { ::HideCaret(m_hWnd); }
void PASCAL CWnd::SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
CPoint PASCAL CWnd::GetCaretPos() { POINT p = {}; ::GetCaretPos(&p); return CPoint(p.x, p.y); }

// Each context obtained here or from GetWindowDC must be given back with ReleaseDC on the same
// window.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()); }
// To be paired with EndPaint using the same structure, while handling WM_PAINT. BeginPaint also
// validates the update region, which is what stops further paint messages.
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT r, BOOL bErase) { ::InvalidateRect(m_hWnd, r, bErase); }
void CWnd::InvalidateRgn(HRGN h, BOOL bErase) { ::InvalidateRgn(m_hWnd, h, bErase); }
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT r, HRGN h, UINT flags) { return ::RedrawWindow(m_hWnd, r, h, flags); }
BOOL CWnd::GetUpdateRect(LPRECT r, BOOL bErase) { return ::GetUpdateRect(m_hWnd, r, bErase); }
// Turning drawing back on does not repaint what changed in the meantime, so follow it with
// Invalidate.
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
void CWnd::GetScrollRange(int nBar, LPINT a, LPINT b) const { ::GetScrollRange(m_hWnd, nBar, a, b); }
void CWnd::SetScrollRange(int nBar, int a, int b, BOOL bRedraw) { ::SetScrollRange(m_hWnd, nBar, a, b, bRedraw); }
// Sets the size and mask itself, so callers need not prepare the structure. With SIF_TRACKPOS it
// yields the full 32-bit thumb position, while the scroll message carries just 16 bits.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO p, UINT nMask)
{
  p->cbSize = sizeof *p;
  p->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, nBar, p);
}
// The caller sets fMask to say which fields count. The Win32 function returns the thumb position
// and no success flag, so the result here is a constant TRUE.
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO p, BOOL bRedraw)
{
  p->cbSize = sizeof *p;
  ::SetScrollInfo(m_hWnd, nBar, p, bRedraw);
  return TRUE;
}
int CWnd::GetScrollLimit(int nBar)
{
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE};
  if (!::GetScrollInfo(m_hWnd, nBar, &si))
    return 0;
  // The thumb covers a whole page, so the last reachable position is below nMax. With a maximum of
  // 100 and a page of 10 it is 91. A page larger than the range gives a negative number, which is
  // cut to 0.
  int n = si.nMax - (si.nPage ? (int)si.nPage - 1 : 0);
  return n < 0 ? 0 : n;
}
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, (int)nBar, bShow); }
BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrowFlags) { return ::EnableScrollBar(m_hWnd, (UINT)nSBFlags, nArrowFlags); }
void CWnd::ScrollWindow(int x, int y, LPCRECT r, LPCRECT c) { ::ScrollWindow(m_hWnd, x, y, r, c); }
int CWnd::ScrollWindowEx(int dx, int dy, LPCRECT r, LPCRECT c, HRGN h, LPRECT u, UINT flags)
{
  return ::ScrollWindowEx(m_hWnd, dx, dy, r, c, h, u, flags);
}
// The base class reports no scroll bar control; a derived class that has one overrides this.
CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
  // A null caption would make Windows show its own default title, so the application name is used.
  if (!lpszCaption)
    lpszCaption = AfxGetAppName();
  return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
void CWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }

// Does for a window's direct children what AfxUpdateMenu does for menu items, with m_pOther in
// place of the menu. Controls with id 0 or -1 cannot be matched to a command and are skipped.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  CCmdUI state;
  for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    state.m_nID = (UINT)::GetDlgCtrlID(h);
    if (state.m_nID == 0 || state.m_nID == (UINT)-1)
      continue;
    state.m_pOther = FromHandle(h);
    // Buttons that do not send commands (check boxes, group boxes) stay as they are.
    BOOL bDisable = bDisableIfNoHndler;
    UINT code = (UINT)::SendMessageA(h, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_BUTTON) {
      // The low four bits of a button's style give its kind, and the remaining bits have to be
      // masked off before the comparison.
      DWORD style = (DWORD)::GetWindowLongA(h, GWL_STYLE) & 0x0F;
      if (style != BS_PUSHBUTTON && style != BS_DEFPUSHBUTTON && style != BS_USERBUTTON)
        bDisable = FALSE;
    } else {
      // An edit or list box without a command handler is normal, so it is not disabled for that
      // reason. An update handler may still enable or disable it.
      bDisable = FALSE;
    }
    state.DoUpdate(pTarget, bDisable);
  }
}

namespace {
// Dialog init data: records of WORD id, WORD message, DWORD length and the
// bytes, ending with id 0. Every record is checked against the data's size.
BOOL RunDlgInit(HWND hWnd, const BYTE* p, size_t cb)
{
  size_t pos = 0;
  // Needs just two bytes to go on, because the closing id of 0 stands alone without the rest of a
  // record header.
  while (pos + 2 <= cb) {
    WORD nID, nMsg;
    DWORD dwLen;
    // Copied byte by byte, since text of odd length leaves the records after it at unaligned
    // offsets.
    memcpy(&nID, p + pos, 2);
    if (nID == 0)
      return TRUE;
    if (pos + 8 > cb)
      break;
    memcpy(&nMsg, p + pos + 2, 2);
    memcpy(&dwLen, p + pos + 4, 4);
    // Written as a subtraction so that a huge length cannot overflow the sum. The check above
    // ensures that cb - pos - 8 is not negative.
    if (dwLen > cb - pos - 8)
      break;
    // The text as a string of its own: the record need not end with a NUL.
    std::string text(reinterpret_cast<const char*>(p + pos + 8), dwLen);
    // Cuts the text at its first NUL, if it has one, so the string's size matches what the control
    // will see.
    text.resize(strnlen(text.c_str(), text.size()));
    if (nMsg == 0x0401) nMsg = LB_ADDSTRING;  // the old list and combo box numbers
    else if (nMsg == 0x0403) nMsg = CB_ADDSTRING;
    // Records with other messages are stepped over without being sent, and the ones after them are
    // still processed.
    if (nMsg == LB_ADDSTRING || nMsg == CB_ADDSTRING)
      ::SendDlgItemMessageA(hWnd, nID, nMsg, 0, (LPARAM)text.c_str());
    // Header plus text, with no padding: a record with 6 bytes of text moves pos on by 14.
    pos += 8 + dwLen;
  }
  // Reached when a record does not fit or the data runs out before the closing id. Items added up
  // to then stay in their controls.
  TRACE("ExecuteDlgInit: malformed dialog init data\n");
  return FALSE;
}
}  // namespace

// A missing resource counts as success, because many dialogs have no init data. FALSE means the
// resource could not be loaded or its records were malformed.
BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName)
{
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_DLGINIT);
  HRSRC hRes = ::FindResourceA(hInst, lpszResourceName, RT_DLGINIT);
  if (!hRes)
    return TRUE;  // nothing to initialise
  const BYTE* p = static_cast<const BYTE*>(::LockResource(::LoadResource(hInst, hRes)));
  return p ? RunDlgInit(m_hWnd, p, ::SizeofResource(hInst, hRes)) : FALSE;
}

// The caller must supply records that end with id 0. The limit is half the range of size_t, which
// leaves room for the offset sums in RunDlgInit. A null pointer means nothing to do.
BOOL CWnd::ExecuteDlgInit(LPVOID lpResource)
{
  // No size is known here: the records' own lengths and the end marker bound it.
  return lpResource ? RunDlgInit(m_hWnd, static_cast<const BYTE*>(lpResource), (size_t)-1 / 2) : TRUE;
}

void CWnd::OnCommandHelp() {}
// FALSE lets RunModalLoop translate and dispatch the message as usual; an override returns TRUE
// once it has consumed it.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::DoDataExchange(CDataExchange*) {}
BOOL CWnd::OnToolHitTest(CPoint, void*) const { return FALSE; }

// ---- modal loop -------------------------------------------------------------
BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
void CWnd::EndModalLoop(int nResult)
{
  // Stored before the flag test, so a second call still replaces the result although the loop has
  // already been told to stop.
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    // Clearing the flag is not enough when the loop is asleep in WaitMessage. The empty message
    // wakes it so that it tests ContinueModal again.
    m_nFlags &= ~WF_CONTINUEMODAL;
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  }
}

// Pumps the thread's messages until EndModalLoop clears the flag, the window is destroyed or
// WM_QUIT arrives, then returns m_nModalResult. Messages for all the thread's windows pass through
// here, so disabling the owner is up to the caller.
int CWnd::RunModalLoop(DWORD dwFlags)
{
  m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
  // Kept in a local because m_hWnd may change when the window is destroyed, and the checks below
  // need the original handle.
  HWND hWnd = m_hWnd;
  BOOL bShown = (GetStyle() & WS_VISIBLE) != 0;
  MSG msg;
  while (ContinueModal()) {
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // A window that starts hidden is shown when the queue first runs empty, so its setup
      // messages are handled before it appears. Setting bit 0x0002 in dwFlags turns this off.
      if (!bShown && !(dwFlags & 0x0002 /*MLF_SHOWONIDLE off*/)) {
        bShown = TRUE;
        ::ShowWindow(hWnd, SW_SHOWNORMAL);
      }
      ::WaitMessage();
      continue;
    }
    // WM_QUIT is meant for the whole thread, so it is posted again for the outer loop before this
    // one ends.
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage((int)msg.wParam);
      break;
    }
    // GetMessage also delivers messages sent from other threads, so the window may be gone before
    // this one is dispatched. The same test follows the dispatch.
    if (!::IsWindow(hWnd))
      break;
    if (!PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (!::IsWindow(hWnd))
      break;
  }
  // The flags are cleared only while the handle still belongs to this object.
  if (FromHandlePermanent(hWnd) == this)
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

// ---- default handlers: the window's default processing ---------------------
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// Default() takes no arguments, so an override that passes changed values to its base handler does
// not alter the default processing. Data changed through a pointer, such as MINMAXINFO, is still
// seen. The handlers below follow the same pattern and cast the result to their own return type.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT) { return (int)Default(); }
void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return (BOOL)Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }
BOOL CWnd::OnQueryEndSession() { return (BOOL)Default(); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnQueryNewPalette() { return (BOOL)Default(); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }

// Markers for SetWindowPos, used for their addresses alone.
const CWnd CWnd::wndTop, CWnd::wndBottom, CWnd::wndTopMost, CWnd::wndNoTopMost;

// Tries the direct children first and then searches below each child in turn, so a nearer window
// wins over a deeper one with the same id. With bOnlyPerm set, a match without a permanent CWnd is
// passed over and the search goes on.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
  if (HWND hChild = ::GetDlgItem(m_hWnd, nID)) {
    CWnd* p = bOnlyPerm ? FromHandlePermanent(hChild) : FromHandle(hChild);
    if (p) return p;
  }
  for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    // A throwaway object that lends its member function to a child that may have no CWnd. The
    // handle is stored directly, without Attach, so the handle map is not changed.
    CWnd tmp;
    tmp.m_hWnd = h;
    CWnd* p = tmp.GetDescendantWindow(nID, bOnlyPerm);
    // Must be cleared before tmp goes out of scope, or the destructor would run with a handle it
    // does not own.
    tmp.m_hWnd = nullptr;
    if (p) return p;
  }
  return nullptr;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
#if __has_include("afx/dlg.h")
  // The exchange object carries the direction: TRUE reads the controls into members and validates
  // them, FALSE fills the controls. DoDataExchange is written once and serves both.
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
    return TRUE;
  } catch (CException* e) {
    // Validation failed: the exchange has already told the user and set the focus.
    e->Delete();
    return FALSE;
  }
#else
  (void)bSaveAndValidate;
  // Without the dialog header at compile time there is no exchange to run, so the call reports
  // failure.
  return FALSE;
#endif
}

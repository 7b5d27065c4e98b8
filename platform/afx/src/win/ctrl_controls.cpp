// Controls: creation, the members that need more than one message, and the
// owner-draw overridables reached through the parent's reflection.
#include "afx/ctrl.h"
#include "dlg_internal.h"
#include <string>

// Wraps the standard and common controls: each Create names the window class and goes through one
// helper, and the other members pack arguments into structures or messages and unpack the replies.
// Nothing is cached, so the control itself holds all state and a valid m_hWnd is assumed.
// Owner-draw messages reflected by the parent enter at OnChildNotify, which offers them to CWnd
// first and then to the DrawItem family that derived classes override. The common control classes
// are registered on first use, before the spin, progress or list window is created.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

static BOOL CreateControl(CWnd* pWnd, LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, const RECT& rect,
                          CWnd* pParentWnd, UINT nID) {
  // The qualified name calls CWnd's own version without virtual dispatch.
  return pWnd->CWnd::Create(lpszClass, lpszText, dwStyle, rect, pParentWnd, nID);
}

void AfxInitCommonControls() {
  // A function-local static runs the lambda once, even with several threads. A failure is not
  // retried or reported here; it shows up when the window cannot be created.
  static const bool s_done = [] {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    return ::InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)s_done;
}

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}
BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The window class has to be registered before a window of it can be created; the progress and
  // list controls follow the same order.
  AfxInitCommonControls();
  return CreateControl(this, UPDOWN_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  AfxInitCommonControls();
  return CreateControl(this, PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  AfxInitCommonControls();
  return CreateControl(this, WC_LISTVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// ---- owner draw ----------------------------------------------------------------
// The parent reflects WM_DRAWITEM and friends to the control's OnChildNotify;
// a reflection entry in the control's own map (ON_WM_DRAWITEM_REFLECT) wins.
template <class T>
static BOOL OwnerDrawNotify(T* pCtrl, UINT message, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_DRAWITEM:
      pCtrl->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      break;
    case WM_MEASUREITEM:
      pCtrl->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      break;
    case WM_COMPAREITEM: {
      LRESULT r = pCtrl->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      if (pResult) *pResult = r;
      // Returns at once so that the comparison result is not overwritten by the TRUE that the
      // other messages report.
      return TRUE;
    }
    case WM_DELETEITEM:
      pCtrl->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      break;
    default:
      return FALSE;
  }
  if (pResult) *pResult = TRUE;
  return TRUE;
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // CWnd goes first so that a reflection entry in the message map takes the message before the
  // virtual function does.
  if (CWnd::OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
  if (message != WM_DRAWITEM) return FALSE;
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}
// An owner-draw button whose class does not override this draws nothing, though the message still
// counts as handled.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CWnd::OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
  return OwnerDrawNotify(this, message, lParam, pResult);
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// 0 reports every pair of items as equal, so a sorted owner-draw list without strings needs an
// override to get an order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CWnd::OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
  return OwnerDrawNotify(this, message, lParam, pResult);
}
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// ---- text helpers ------------------------------------------------------------------
static void ItemText(HWND hWnd, UINT msgLen, UINT msgText, int nIndex, CString& rString) {
  int n = (int)::SendMessageA(hWnd, msgLen, (WPARAM)nIndex, 0);
  // The control answers -1 for an index that does not exist, and the caller then gets an empty
  // string.
  if (n < 0) {
    rString.Empty();
    return;
  }
  n = (int)::SendMessageA(hWnd, msgText, (WPARAM)nIndex, (LPARAM)rString.GetBuffer(n));
  // The copied count sets the final length, as the first answer may be larger than the text. An
  // error is turned into 0 because ReleaseBuffer takes -1 to mean that it should search for the
  // terminator.
  rString.ReleaseBuffer(n < 0 ? 0 : n);
}

void CListBox::GetText(int nIndex, CString& rString) const {
  ItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
  ItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

int CListBox::ItemFromPoint(POINT pt, BOOL& bOutside) const {
  DWORD r = (DWORD)::SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  // The high word is nonzero when the point lies outside the client area; the low word is then
  // still the nearest item.
  bOutside = HIWORD(r) != 0;
  return LOWORD(r);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  ::SendMessageA(m_hWnd, EM_SETSEL, (WPARAM)nStartChar, (LPARAM)nEndChar);
  // EM_SETSEL does not scroll, so the caret is brought into view separately. A range of 0 to -1
  // selects everything.
  if (!bNoScroll) ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  // The positions are fetched through pointers because the message's return value has only 16 bits
  // for each.
  DWORD s = 0, e = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  nStartChar = (int)s;
  nEndChar = (int)e;
}

// Returns the number of characters copied. The text is terminated only when there is room: a
// buffer of 4 and the line "hello" give 4 and "hell" with no terminator, so callers must rely on
// the count or pass a larger buffer.
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
  if (!lpszBuffer || nMaxLength < 1) return 0;
  // EM_GETLINE reads the buffer size from its first word.
  if (nMaxLength >= (int)sizeof(WORD)) {
    *(WORD*)lpszBuffer = (WORD)(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
  } else {
    // A single character cannot hold the size word, so the result is an empty string.
    lpszBuffer[0] = '\0';
    return 0;
  }
  int n = (int)::SendMessageA(m_hWnd, EM_GETLINE, (WPARAM)nIndex, (LPARAM)lpszBuffer);
  // For an empty line this also wipes the size word written above.
  if (n < nMaxLength) lpszBuffer[n] = '\0';
  return n;
}

// ---- scroll bar --------------------------------------------------------------------
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
  // The system call returns the thumb position, where 0 is a valid value, so it is not used as a
  // success flag.
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  // The caller's mask is replaced by nMask, and the size is filled in as well.
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}
int CScrollBar::GetScrollLimit() {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!::GetScrollInfo(m_hWnd, SB_CTL, &si)) return 0;
  // The last position the thumb can reach is lower than nMax by the page less one: a range of 0 to
  // 100 with a page of 10 gives 91. Without a page it is nMax.
  int limit = si.nMax - (si.nPage ? (int)si.nPage - 1 : 0);
  // A page larger than the range would put the limit below the minimum.
  return limit < si.nMin ? si.nMin : limit;
}

// ---- spin button ---------------------------------------------------------------------
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
  // Returns the previous buddy. GetSafeHwnd accepts a null pointer, and FromHandle may return a
  // temporary object that should not be stored.
  return CWnd::FromHandle((HWND)::SendMessageA(m_hWnd, UDM_SETBUDDY, (WPARAM)pWndBuddy->GetSafeHwnd(), 0));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  return CWnd::FromHandle((HWND)::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0));
}

// ---- list view -------------------------------------------------------------------------
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNA col = {};
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.fmt = nFormat;
  col.pszText = const_cast<LPSTR>(lpszColumnHeading);
  // -1 means not given: the field stays out of the mask and the control applies its default.
  if (nWidth != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = nWidth;
  }
  if (nSubItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = nSubItem;
  }
  return (int)::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, (WPARAM)nCol, (LPARAM)&col);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  // Inserting only reads the text, so casting away const does no harm.
  item.pszText = const_cast<LPSTR>(lpszItem);
  return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEMA item = {};
  // The item index travels in wParam, and the structure needs just the column and the text.
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszText);
  return (BOOL)::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  LVITEMA item = {};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return (int)::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The control gives no length: grow until the text fits with room to spare.
  std::string buf(256, '\0');
  for (;;) {
    int n = GetItemText(nItem, nSubItem, &buf[0], (int)buf.size());
    // A count of size - 1 may mean an exact fit or a cut, so 255 characters in 256 bytes lead to
    // another try with 512. Growth stops at 1 MiB, where the text is returned as far as it fits.
    if (n < (int)buf.size() - 1 || buf.size() >= (1u << 20)) return CString(buf.c_str(), n < 0 ? 0 : n);
    buf.assign(buf.size() * 2, '\0');
  }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = (LPARAM)dwData;
  return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // A failed lookup and a stored value of 0 look the same to the caller.
  return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMA item = {};
  item.state = nState;
  // Only the bits in nMask change, and an item index of -1 applies the change to all items.
  item.stateMask = nMask;
  return (BOOL)::SendMessageA(m_hWnd, LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}

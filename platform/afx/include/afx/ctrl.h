// Controls: thin CWnd wrappers over the standard and common controls.
// Owner-draw lists, combos and buttons get DrawItem/MeasureItem/CompareItem/
// DeleteItem through the parent's reflection of the owner-draw messages.
#pragma once
#include "afx/wnd.h"
#include <commctrl.h>

// Turns C++ calls into window messages: most inline methods pack their arguments into wParam and
// lParam, send them to m_hWnd through this macro and cast the LRESULT to the type the caller
// expects. The classes declare no data members, so text, selection, ranges and item data live in
// the control itself, and the methods need an m_hWnd that names a live window. The inline methods
// pass on the control's own failure codes, such as LB_ERR or CB_ERR (both -1), without throwing.
// Because the send is the ANSI one, string arguments must be char text.
#define AFX_CTRL_SEND(msg, w, l) ::SendMessageA(m_hWnd, (msg), (WPARAM)(w), (LPARAM)(l))

class AFX_API CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic() = default;
  // The default nID 0xFFFF is -1 in 16 bits, the customary id of a static that nobody needs to
  // look up.
  BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
  HICON SetIcon(HICON hIcon) { return (HICON)AFX_CTRL_SEND(STM_SETICON, hIcon, 0); }
  HICON GetIcon() const { return (HICON)AFX_CTRL_SEND(STM_GETICON, 0, 0); }
  // Returns the bitmap shown before, or null. The control does not delete the one it gives back,
  // so the caller must keep track of who frees it.
  HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)AFX_CTRL_SEND(STM_SETIMAGE, IMAGE_BITMAP, hBitmap); }
  HBITMAP GetBitmap() const { return (HBITMAP)AFX_CTRL_SEND(STM_GETIMAGE, IMAGE_BITMAP, 0); }
};

class AFX_API CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  CButton() = default;
  BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCheck() const { return (int)AFX_CTRL_SEND(BM_GETCHECK, 0, 0); }
  void SetCheck(int nCheck) { AFX_CTRL_SEND(BM_SETCHECK, nCheck, 0); }
  // The result is a set of bits: the check state shares it with flags such as BST_PUSHED and
  // BST_FOCUS. Mask it before comparing, or use GetCheck for the check state alone.
  UINT GetState() const { return (UINT)AFX_CTRL_SEND(BM_GETSTATE, 0, 0); }
  void SetState(BOOL bHighlight) { AFX_CTRL_SEND(BM_SETSTATE, bHighlight, 0); }
  // The BS_ styles occupy the low word of the window style; the mask drops the WS_ bits such as
  // WS_CHILD and WS_VISIBLE in the high word.
  UINT GetButtonStyle() const { return (UINT)::GetWindowLongA(m_hWnd, GWL_STYLE) & 0xFFFF; }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { AFX_CTRL_SEND(BM_SETSTYLE, nStyle, bRedraw); }
  HICON SetIcon(HICON hIcon) { return (HICON)AFX_CTRL_SEND(BM_SETIMAGE, IMAGE_ICON, hIcon); }
  HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)AFX_CTRL_SEND(BM_SETIMAGE, IMAGE_BITMAP, hBitmap); }
  // Owner-draw (BS_OWNERDRAW).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class AFX_API CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  CEdit() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Zero does not forbid input but asks for the largest limit the control supports. The limit
  // holds for what the user types or pastes, not for text set by the program.
  void LimitText(int nChars = 0) { AFX_CTRL_SEND(EM_LIMITTEXT, nChars, 0); }
  void SetLimitText(UINT nMax) { AFX_CTRL_SEND(EM_SETLIMITTEXT, nMax, 0); }
  UINT GetLimitText() const { return (UINT)AFX_CTRL_SEND(EM_GETLIMITTEXT, 0, 0); }
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  // Unpacks the form that GetSel() returns, start in the low word and end in the high word:
  // 0x00050002 selects from 2 to 5. The words are widened unsigned, so 0xFFFF arrives as 65535 and
  // not as the special value -1; use the two-integer overload for that.
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { SetSel((int)LOWORD(dwSelection), (int)HIWORD(dwSelection), bNoScroll); }
  // Both positions must fit in 16 bits here. For longer text use the overload with two int
  // references.
  DWORD GetSel() const { return (DWORD)AFX_CTRL_SEND(EM_GETSEL, 0, 0); }
  void GetSel(int& nStartChar, int& nEndChar) const;
  // With nothing selected, the text is inserted at the caret. bCanUndo is FALSE by default, so a
  // replacement cannot be undone unless the caller asks for it.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) { AFX_CTRL_SEND(EM_REPLACESEL, bCanUndo, lpszNewText); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)AFX_CTRL_SEND(EM_SETREADONLY, bReadOnly, 0); }
  int GetLineCount() const { return (int)AFX_CTRL_SEND(EM_GETLINECOUNT, 0, 0); }
  // Copies line nIndex (no NUL is added by the control; this adds one when it fits).
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  // Gives the character index at which a line starts; -1 means the line holding the caret. A line
  // number past the end gives -1.
  int LineIndex(int nLine = -1) const { return (int)AFX_CTRL_SEND(EM_LINEINDEX, nLine, 0); }
  int LineLength(int nLine = -1) const { return (int)AFX_CTRL_SEND(EM_LINELENGTH, nLine, 0); }
  int LineFromChar(int nIndex = -1) const { return (int)AFX_CTRL_SEND(EM_LINEFROMCHAR, nIndex, 0); }
  // The message wants the horizontal amount in wParam and the vertical one in lParam, the reverse
  // of this method's argument order.
  void LineScroll(int nLines, int nChars = 0) { AFX_CTRL_SEND(EM_LINESCROLL, nChars, nLines); }
  BOOL GetModify() const { return (BOOL)AFX_CTRL_SEND(EM_GETMODIFY, 0, 0); }
  void SetModify(BOOL bModified = TRUE) { AFX_CTRL_SEND(EM_SETMODIFY, bModified, 0); }
  BOOL CanUndo() const { return (BOOL)AFX_CTRL_SEND(EM_CANUNDO, 0, 0); }
  BOOL Undo() { return (BOOL)AFX_CTRL_SEND(EM_UNDO, 0, 0); }
  void Clear() { AFX_CTRL_SEND(WM_CLEAR, 0, 0); }
  void Copy() { AFX_CTRL_SEND(WM_COPY, 0, 0); }
  void Cut() { AFX_CTRL_SEND(WM_CUT, 0, 0); }
  void Paste() { AFX_CTRL_SEND(WM_PASTE, 0, 0); }
  // The cast to BYTE stops sign extension: as a signed char, 0x95 would otherwise widen to a
  // negative number and reach the control as a huge wParam.
  void SetPasswordChar(TCHAR ch) { AFX_CTRL_SEND(EM_SETPASSWORDCHAR, (BYTE)ch, 0); }
};

class AFX_API CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  CListBox() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const { return (int)AFX_CTRL_SEND(LB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return (int)AFX_CTRL_SEND(LB_GETCURSEL, 0, 0); }
  // Passing -1 clears the selection, and the control then returns LB_ERR although nothing went
  // wrong. This is for single-selection lists; multiple-selection ones use SetSel.
  int SetCurSel(int nSelect) { return (int)AFX_CTRL_SEND(LB_SETCURSEL, nSelect, 0); }
  // Positive if selected, 0 if not and LB_ERR for a bad index. Test for > 0, since LB_ERR counts
  // as true.
  int GetSel(int nIndex) const { return (int)AFX_CTRL_SEND(LB_GETSEL, nIndex, 0); }
  // The flag travels in wParam and the index in lParam. An index of -1 applies the flag to every
  // item of a multiple-selection list.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)AFX_CTRL_SEND(LB_SETSEL, bSelect, nIndex); }
  int GetSelCount() const { return (int)AFX_CTRL_SEND(LB_GETSELCOUNT, 0, 0); }
  int GetSelItems(int nMaxItems, LPINT rgIndex) const { return (int)AFX_CTRL_SEND(LB_GETSELITEMS, nMaxItems, rgIndex); }
  int GetTopIndex() const { return (int)AFX_CTRL_SEND(LB_GETTOPINDEX, 0, 0); }
  int SetTopIndex(int nIndex) { return (int)AFX_CTRL_SEND(LB_SETTOPINDEX, nIndex, 0); }
  int GetCaretIndex() const { return (int)AFX_CTRL_SEND(LB_GETCARETINDEX, 0, 0); }
  // A bad index yields LB_ERR cast to DWORD_PTR, which looks the same as a stored value of -1.
  // GetItemDataPtr inherits this, so a failure there is not a null pointer.
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)AFX_CTRL_SEND(LB_GETITEMDATA, nIndex, 0); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)AFX_CTRL_SEND(LB_SETITEMDATA, nIndex, dwItemData); }
  void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
  int GetItemRect(int nIndex, LPRECT lpRect) const { return (int)AFX_CTRL_SEND(LB_GETITEMRECT, nIndex, lpRect); }
  int GetItemHeight(int nIndex) const { return (int)AFX_CTRL_SEND(LB_GETITEMHEIGHT, nIndex, 0); }
  // Only a list with LBS_OWNERDRAWVARIABLE has a height for each item; for other lists nIndex must
  // be 0 and the height applies to all items.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)AFX_CTRL_SEND(LB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0)); }
  // The control does not know the buffer's size. It must hold GetTextLen(nIndex) + 1 characters,
  // as that length leaves out the terminating NUL.
  int GetText(int nIndex, LPTSTR lpszBuffer) const { return (int)AFX_CTRL_SEND(LB_GETTEXT, nIndex, lpszBuffer); }
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return (int)AFX_CTRL_SEND(LB_GETTEXTLEN, nIndex, 0); }
  int AddString(LPCTSTR lpszItem) { return (int)AFX_CTRL_SEND(LB_ADDSTRING, 0, lpszItem); }
  // An index of -1 appends. Unlike AddString, this does not sort the list even under LBS_SORT, so
  // mixing the two can leave a sorted list out of order.
  int InsertString(int nIndex, LPCTSTR lpszItem) { return (int)AFX_CTRL_SEND(LB_INSERTSTRING, nIndex, lpszItem); }
  int DeleteString(UINT nIndex) { return (int)AFX_CTRL_SEND(LB_DELETESTRING, nIndex, 0); }
  void ResetContent() { AFX_CTRL_SEND(LB_RESETCONTENT, 0, 0); }
  // The search begins after nStartAfter and wraps round to the top, so -1 covers the whole list
  // from its first item. It matches prefixes; FindStringExact compares the whole string.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const { return (int)AFX_CTRL_SEND(LB_FINDSTRING, nStartAfter, lpszItem); }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const { return (int)AFX_CTRL_SEND(LB_FINDSTRINGEXACT, nIndexStart, lpszFind); }
  int SelectString(int nStartAfter, LPCTSTR lpszItem) { return (int)AFX_CTRL_SEND(LB_SELECTSTRING, nStartAfter, lpszItem); }
  void SetHorizontalExtent(int cxExtent) { AFX_CTRL_SEND(LB_SETHORIZONTALEXTENT, cxExtent, 0); }
  void SetColumnWidth(int cxWidth) { AFX_CTRL_SEND(LB_SETCOLUMNWIDTH, cxWidth, 0); }
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) { return (BOOL)AFX_CTRL_SEND(LB_SETTABSTOPS, nTabStops, rgTabStops); }
  int ItemFromPoint(POINT pt, BOOL& bOutside) const;

  // Owner-draw overridables (LBS_OWNERDRAW*).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // Windows asks for the height once, while the control is being created, for LBS_OWNERDRAWFIXED,
  // and once per inserted item for LBS_OWNERDRAWVARIABLE.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // Gives the sort order of two items as a negative, zero or positive value. Windows needs it for
  // a sorted owner-draw list without LBS_HASSTRINGS, where it has no text to compare.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  // The place to free what an item's data points to: Windows reports items removed singly, by
  // ResetContent or when the list is destroyed.
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class AFX_API CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const { return (int)AFX_CTRL_SEND(CB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return (int)AFX_CTRL_SEND(CB_GETCURSEL, 0, 0); }
  int SetCurSel(int nSelect) { return (int)AFX_CTRL_SEND(CB_SETCURSEL, nSelect, 0); }
  DWORD GetEditSel() const { return (DWORD)AFX_CTRL_SEND(CB_GETEDITSEL, 0, 0); }
  BOOL LimitText(int nMaxChars) { return (BOOL)AFX_CTRL_SEND(CB_LIMITTEXT, nMaxChars, 0); }
  // Each position is cut to 16 bits, so -1 becomes 0xFFFF, which the control reads as -1 again:
  // (0, -1) packs to 0xFFFF0000 and selects all the text.
  BOOL SetEditSel(int nStartChar, int nEndChar) { return (BOOL)AFX_CTRL_SEND(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)); }
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)AFX_CTRL_SEND(CB_GETITEMDATA, nIndex, 0); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)AFX_CTRL_SEND(CB_SETITEMDATA, nIndex, dwItemData); }
  void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
  // As with a list box, the buffer needs room for GetLBTextLen(nIndex) + 1 characters.
  int GetLBText(int nIndex, LPTSTR lpszText) const { return (int)AFX_CTRL_SEND(CB_GETLBTEXT, nIndex, lpszText); }
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return (int)AFX_CTRL_SEND(CB_GETLBTEXTLEN, nIndex, 0); }
  // Index -1 sets the height of the selection field rather than that of a list item.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)AFX_CTRL_SEND(CB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0)); }
  int GetItemHeight(int nIndex) const { return (int)AFX_CTRL_SEND(CB_GETITEMHEIGHT, nIndex, 0); }
  int SetDroppedWidth(UINT nWidth) { return (int)AFX_CTRL_SEND(CB_SETDROPPEDWIDTH, nWidth, 0); }
  int GetDroppedWidth() const { return (int)AFX_CTRL_SEND(CB_GETDROPPEDWIDTH, 0, 0); }
  BOOL GetDroppedState() const { return (BOOL)AFX_CTRL_SEND(CB_GETDROPPEDSTATE, 0, 0); }
  void ShowDropDown(BOOL bShowIt = TRUE) { AFX_CTRL_SEND(CB_SHOWDROPDOWN, bShowIt, 0); }
  // The rectangle comes back in screen coordinates, so convert it before using it with client
  // ones.
  void GetDroppedControlRect(LPRECT lprect) const { AFX_CTRL_SEND(CB_GETDROPPEDCONTROLRECT, 0, lprect); }
  int AddString(LPCTSTR lpszString) { return (int)AFX_CTRL_SEND(CB_ADDSTRING, 0, lpszString); }
  int InsertString(int nIndex, LPCTSTR lpszString) { return (int)AFX_CTRL_SEND(CB_INSERTSTRING, nIndex, lpszString); }
  int DeleteString(UINT nIndex) { return (int)AFX_CTRL_SEND(CB_DELETESTRING, nIndex, 0); }
  void ResetContent() { AFX_CTRL_SEND(CB_RESETCONTENT, 0, 0); }
  int FindString(int nStartAfter, LPCTSTR lpszString) const { return (int)AFX_CTRL_SEND(CB_FINDSTRING, nStartAfter, lpszString); }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const { return (int)AFX_CTRL_SEND(CB_FINDSTRINGEXACT, nIndexStart, lpszFind); }
  int SelectString(int nStartAfter, LPCTSTR lpszString) { return (int)AFX_CTRL_SEND(CB_SELECTSTRING, nStartAfter, lpszString); }
  void Clear() { AFX_CTRL_SEND(WM_CLEAR, 0, 0); }
  void Copy() { AFX_CTRL_SEND(WM_COPY, 0, 0); }
  void Cut() { AFX_CTRL_SEND(WM_CUT, 0, 0); }
  void Paste() { AFX_CTRL_SEND(WM_PASTE, 0, 0); }

  // Owner-draw overridables (CBS_OWNERDRAW*).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class AFX_API CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  CScrollBar() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // SB_CTL tells Windows that m_hWnd is itself the scroll bar, not a window with bars on its
  // edges. The :: prefix is needed because the method hides the API function of the same name.
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw); }
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  int GetScrollLimit();
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
};

class AFX_API CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  CSpinButtonCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // This message takes the upper limit in the low word and the lower in the high word: (0, 100)
  // packs to 0x00000064. CProgressCtrl::SetRange uses the opposite order, so do not copy one
  // packing to the other.
  void SetRange(short nLower, short nUpper) { AFX_CTRL_SEND(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  void SetRange32(int nLower, int nUpper) { AFX_CTRL_SEND(UDM_SETRANGE32, nLower, nUpper); }
  // Packed as in SetRange: the upper limit is the low word and the lower limit the high word.
  DWORD GetRange() const { return (DWORD)AFX_CTRL_SEND(UDM_GETRANGE, 0, 0); }
  void GetRange(int& lower, int& upper) const { AFX_CTRL_SEND(UDM_GETRANGE32, &lower, &upper); }
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  // The control returns the previous position in 16 bits; the cast to short restores its sign, so
  // 0xFFFB comes back as -5 and not 65531. Use SetPos32 for values beyond that range.
  int SetPos(int nPos) { return (int)(short)AFX_CTRL_SEND(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)); }
  // The position; a buddy whose text is not a number in range gives the
  // nearest valid position's low word with the error bit set (as the control does).
  int GetPos() const { return (int)AFX_CTRL_SEND(UDM_GETPOS, 0, 0); }
  int SetPos32(int nPos) { return (int)AFX_CTRL_SEND(UDM_SETPOS32, 0, nPos); }
  // Errors are reported through lpbError, which is set nonzero on failure; with null they go
  // unreported.
  int GetPos32(LPBOOL lpbError = nullptr) const { return (int)AFX_CTRL_SEND(UDM_GETPOS32, 0, lpbError); }
  CWnd* SetBuddy(CWnd* pWndBuddy);
  // Returns the previous buddy's handle, or null if there was none.
  HWND SetBuddy(HWND hWndBuddy) { return (HWND)AFX_CTRL_SEND(UDM_SETBUDDY, hWndBuddy, 0); }
  CWnd* GetBuddy() const;
  int SetBase(int nBase) { return (int)AFX_CTRL_SEND(UDM_SETBASE, nBase, 0); }
  UINT GetBase() const { return (UINT)AFX_CTRL_SEND(UDM_GETBASE, 0, 0); }
  BOOL SetAccel(int nAccel, UDACCEL* pAccel) { return (BOOL)AFX_CTRL_SEND(UDM_SETACCEL, nAccel, pAccel); }
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const { return (UINT)AFX_CTRL_SEND(UDM_GETACCEL, nAccel, pAccel); }
};

class AFX_API CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  CProgressCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Lower limit in the low word, upper in the high word: (0, 100) packs to 0x00640000. Limits
  // beyond 16 bits need SetRange32.
  void SetRange(short nLower, short nUpper) { AFX_CTRL_SEND(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { AFX_CTRL_SEND(PBM_SETRANGE32, nLower, nUpper); }
  void GetRange(int& nLower, int& nUpper) const {
    // Zeroed first so that both outputs are 0, not garbage, if the message never reaches a
    // control.
    PBRANGE r = {};
    // The message's return value carries just one limit, so both are read from the structure
    // instead.
    AFX_CTRL_SEND(PBM_GETRANGE, TRUE, &r);
    nLower = r.iLow;
    nUpper = r.iHigh;
  }
  // SetPos, OffsetPos and StepIt return the position before the change, not the new one.
  int SetPos(int nPos) { return (int)AFX_CTRL_SEND(PBM_SETPOS, nPos, 0); }
  int GetPos() const { return (int)AFX_CTRL_SEND(PBM_GETPOS, 0, 0); }
  int OffsetPos(int nPos) { return (int)AFX_CTRL_SEND(PBM_DELTAPOS, nPos, 0); }
  int SetStep(int nStep) { return (int)AFX_CTRL_SEND(PBM_SETSTEP, nStep, 0); }
  int StepIt() { return (int)AFX_CTRL_SEND(PBM_STEPIT, 0, 0); }
};

class AFX_API CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  CListCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  int InsertColumn(int nCol, const LVCOLUMNA* pColumn) { return (int)AFX_CTRL_SEND(LVM_INSERTCOLUMNA, nCol, pColumn); }
  BOOL DeleteColumn(int nCol) { return (BOOL)AFX_CTRL_SEND(LVM_DELETECOLUMN, nCol, 0); }
  int GetColumnWidth(int nCol) const { return (int)AFX_CTRL_SEND(LVM_GETCOLUMNWIDTH, nCol, 0); }
  // Only the low 16 bits of cx are sent, so LVSCW_AUTOSIZE (-1) travels as 0xFFFF.
  BOOL SetColumnWidth(int nCol, int cx) { return (BOOL)AFX_CTRL_SEND(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)); }
  // Returns the index the item really got, which can differ from iItem in a sorted list, or -1 on
  // failure. Use that index for later calls. iSubItem must be 0; subitem text is set afterwards.
  int InsertItem(const LVITEMA* pItem) { return (int)AFX_CTRL_SEND(LVM_INSERTITEMA, 0, pItem); }
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem) { return (BOOL)AFX_CTRL_SEND(LVM_DELETEITEM, nItem, 0); }
  BOOL DeleteAllItems() { return (BOOL)AFX_CTRL_SEND(LVM_DELETEALLITEMS, 0, 0); }
  int GetItemCount() const { return (int)AFX_CTRL_SEND(LVM_GETITEMCOUNT, 0, 0); }
  // The mask field selects what is fetched. For LVIF_TEXT the caller must also supply pszText and
  // cchTextMax.
  BOOL GetItem(LVITEMA* pItem) const { return (BOOL)AFX_CTRL_SEND(LVM_GETITEMA, 0, pItem); }
  BOOL SetItem(const LVITEMA* pItem) { return (BOOL)AFX_CTRL_SEND(LVM_SETITEMA, 0, pItem); }
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const { return (UINT)AFX_CTRL_SEND(LVM_GETITEMSTATE, nItem, nMask); }
  // The search excludes nItem itself, so start with -1 and pass each result back in:
  // GetNextItem(-1, LVNI_SELECTED) finds the first selected item, and a result of -1 ends the
  // loop.
  int GetNextItem(int nItem, int nFlags) const { return (int)AFX_CTRL_SEND(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)); }
  UINT GetSelectedCount() const { return (UINT)AFX_CTRL_SEND(LVM_GETSELECTEDCOUNT, 0, 0); }
  int GetSelectionMark() const { return (int)AFX_CTRL_SEND(LVM_GETSELECTIONMARK, 0, 0); }
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return (BOOL)AFX_CTRL_SEND(LVM_ENSUREVISIBLE, nItem, bPartialOK); }
  // The zero wParam means no mask, so dwNewStyle replaces the whole set of extended styles. To add
  // one, pass GetExtendedStyle() | the new bit; a lone bit would clear the others. Returns the
  // previous styles.
  DWORD SetExtendedStyle(DWORD dwNewStyle) { return (DWORD)AFX_CTRL_SEND(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle); }
  DWORD GetExtendedStyle() const { return (DWORD)AFX_CTRL_SEND(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0); }
  // Returns the list that was replaced. Unless the control has LVS_SHAREIMAGELISTS, it destroys
  // its current image lists when it is destroyed, so the caller must not free them as well.
  HIMAGELIST SetImageList(HIMAGELIST hList, int nImageListType) { return (HIMAGELIST)AFX_CTRL_SEND(LVM_SETIMAGELIST, nImageListType, hList); }
  // The item at nStart is left out of the search, and -1 starts from the beginning.
  int FindItem(LVFINDINFOA* pFindInfo, int nStart = -1) const { return (int)AFX_CTRL_SEND(LVM_FINDITEMA, nStart, pFindInfo); }
};

#undef AFX_CTRL_SEND

// CWnd: the C++ object of one window. Maps HWNDs to objects, dispatches
// messages through message maps, routes commands.
#pragma once
#include "afx/cmdtarget.h"
#include "afx/geometry.h"

// The declarations below use these classes through pointers, so a forward declaration is enough
// here. Code that calls through such a pointer has to include the full header.
class CDC;
class CFont;
class CMenu;
class CScrollBar;
class CFrameWnd;
class CDataExchange;
class CToolTipCtrl;
class CBitmap;

// Window messages the library itself uses.
#define WM_IDLEUPDATECMDUI  0x0363  // wParam: disable items nobody handles
#define WM_INITIALUPDATE    0x0364  // sent to views after the frame is built
// These message numbers lie below WM_USER (0x0400), so they cannot collide with private messages
// that a window class numbers from WM_USER up.
#define WM_COMMANDHELP      0x0365
#define WM_HELPHITTEST      0x0366
#define WM_EXITHELPMODE     0x0367
#define WM_RECALCPARENT     0x0368
#define WM_SIZECHILD        0x0369
#define WM_KICKIDLE         0x036A
#define WM_QUERYCENTERWND   0x036B
#define WM_DISABLEMODAL     0x036C
#define WM_FLOATSTATUS      0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_SETMESSAGESTRING 0x0362
#define WM_POPMESSAGESTRING 0x0375
#define WM_HELPPROMPTADDR   0x0376
// Added to a message number when a notification is handed back to the control that caused it:
// WM_COMMAND (0x0111) becomes 0xBD11. The shift keeps a control's entries for its own
// notifications apart from entries for those its children send.
#define WM_REFLECT_BASE     0xBC00
#ifndef WM_CTLCOLOR
// Win32 sends a separate message for each kind of control, numbered 0x0132 to 0x0138. None of them
// equals 0x0019, so dispatch has to translate them to this number before it searches a map.
#  define WM_CTLCOLOR 0x0019  // stands for every WM_CTLCOLOR* in message maps
#endif  // reflected control notifications: WM_REFLECT_BASE + msg

// The window class name every frame and view window is registered under.
#define AFX_WNDFRAMEORVIEW "AfxFrameOrView42"
#define AFX_WND            "AfxWnd42"
#define AFX_WNDMDIFRAME    "AfxMDIFrame42"
#define AFX_WNDCONTROLBAR  "AfxControlBar42"

// Ids the framework reserves (AFX_IDW_*) and the standard command ids.
#include "afxres.h"

// winuser.h spells these as macros; CWnd has members of the same names.
#ifdef GetNextWindow
#  undef GetNextWindow
#endif
#ifndef RT_DLGINIT
// MAKEINTRESOURCE turns the number into the pointer form that FindResource takes for a resource
// type. Resources of this type hold the initial contents of dialog controls, such as combo box
// strings.
#  define RT_DLGINIT MAKEINTRESOURCE(240)
#endif

// The object and its window have separate lifetimes, joined by m_hWnd. A CWnd may exist before its
// window is created, take over an existing one through Attach or SubclassWindow, and outlive it.
// Messages enter at WindowProc, are looked up in the message maps by OnWndMsg and, if nobody
// handles them, end in DefWindowProc.
class AFX_API CWnd : public CCmdTarget {
  // Creating an object from its runtime class needs a constructor without arguments, so the
  // default constructor must stay.
  DECLARE_DYNCREATE(CWnd)
 public:
  // Null while no window is joined to the object, so test it before making calls that need a real
  // window.
  HWND m_hWnd = nullptr;
  HWND m_hWndOwner = nullptr;  // owner to use for modal dialogs
  WNDPROC m_pfnSuper = nullptr;  // previous window procedure when subclassed

  CWnd();
  virtual ~CWnd();
  // Lets a CWnd object be passed where a Win32 function wants an HWND. The conversion applies to
  // objects and not to pointers, so a CWnd* still needs m_hWnd or GetSafeHwnd.
  operator HWND() const { return this ? m_hWnd : nullptr; }
  HWND GetSafeHwnd() const { return this ? m_hWnd : nullptr; }
  // Compares handles, not object addresses: two objects that refer to the same window are equal,
  // and so are two objects that have no window at all.
  BOOL operator==(const CWnd& w) const { return w.m_hWnd == m_hWnd; }
  BOOL operator!=(const CWnd& w) const { return w.m_hWnd != m_hWnd; }

  // HWND <-> object. FromHandle makes a temporary object for a foreign window
  // (freed at idle); FromHandlePermanent finds only attached objects.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  // The child (at any depth) with id nID; bOnlyPerm: only attached objects.
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  // Insert-after markers for SetWindowPos.
  static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;
  // Pointers to temporary objects dangle after this runs. Code that must remember a foreign window
  // between messages should keep its HWND and call FromHandle again.
  static void PASCAL DeleteTempMap();
  // Pairs the object with an existing window but leaves the window procedure alone. Use
  // SubclassWindow when the object's message map must see the window's messages.
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Replaces the window procedure and keeps the previous one in m_pfnSuper, so messages the maps
  // leave unhandled still get the control's original behaviour.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  // Undoes SubclassWindow and returns the handle of the window, which goes on living without the
  // object. Call it when the object must go away before the window does.
  HWND UnsubclassWindow();

  // Creation.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                        LPVOID lpParam = nullptr);
  // Takes the parent as an object and the child id as a number in place of raw handles. It is not
  // virtual, so customise creation in the other overload or in PreCreateWindow. A derived class
  // that declares either CreateEx hides both names unless it adds a using declaration.
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  // The last chance to change class name, styles, position or size before the window exists;
  // returning FALSE cancels creation. Windows that already exist when they are subclassed, such as
  // controls from a dialog template, do not pass through here, so their setup belongs in
  // PreSubclassWindow.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  // An override that deletes the object requires it to have been made with new and not to be
  // deleted by its creator as well. A CWnd on the stack or embedded as a member must not delete
  // itself.
  virtual void PostNcDestroy();  // called after WM_NCDESTROY; frames and views delete themselves here

  // Styles, identity, hierarchy.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Clears the dwRemove bits first and then sets the dwAdd bits, so a bit named in both ends up
  // set. A nonzero nFlags is also used for a SetWindowPos call, which border and caption styles
  // need because Windows caches the frame metrics.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  // Gives the window set by SetOwner, or the parent when none was set. Control bars use this to
  // send commands to a frame that is not their direct parent.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetTopLevelParent() const;
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetDlgItem(int nID) const;
  // Delivers the raw handle, which avoids making a temporary CWnd for a control that has no
  // attached object.
  void GetDlgItem(int nID, HWND* phWnd) const;
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
  CWnd* GetTopWindow() const;
  CWnd* GetLastActivePopup() const;
  BOOL IsChild(const CWnd* pWnd) const;
  static CWnd* PASCAL GetActiveWindow();
  CWnd* SetActiveWindow();
  static CWnd* PASCAL GetForegroundWindow();
  BOOL SetForegroundWindow();
  static CWnd* PASCAL GetDesktopWindow();
  static CWnd* PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
  static CWnd* PASCAL WindowFromPoint(POINT point);
  CWnd* ChildWindowFromPoint(POINT point) const;

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Returns before the message is handled, so anything wParam or lParam points to must still exist
  // when the receiver gets it. A local variable of the caller will not do.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // With bDeep the message also goes to children of children. Set bOnlyPerm for messages private
  // to the library, since a window without an attached object has no use for them.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  // Works from the stored message, not from the handler's arguments, so changing an argument first
  // has no effect on what the default procedure sees. To pass changed values on, call
  // DefWindowProc directly.
  LRESULT Default();  // calls the default procedure with the current message
  // The record belongs to the thread, not to this window. Copy the values you need instead of
  // keeping the pointer, because later messages reuse the record.
  const MSG* GetCurrentMessage();

  // Showing, enabling, placing.
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  // pWndInsertAfter is a sibling window or one of the wndTop, wndBottom, wndTopMost and
  // wndNoTopMost markers. Those hold special handle values, not real windows, so they are of use
  // only as this argument. SWP_NOZORDER makes the argument irrelevant.
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  // Rewrites the caller's rectangle in place. To move a child, take its GetWindowRect, convert it
  // with the parent's ScreenToClient, then call MoveWindow. With the parent's client origin at
  // screen (300,200), a child corner at (310,240) becomes (10,40).
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  void BringWindowToTop();
  BOOL FlashWindow(BOOL bInvert);
  // Turns a wanted client rectangle into the window rectangle that surrounds it, in place. Use it
  // before sizing a window whose client area must have an exact size.
  virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);
  // Lays out the child bars with ids nIDFirst to nIDLast along the edges and gives the space that
  // remains to the child nIDLeftOver. Ids outside the range are not treated as bars, so a new bar
  // needs an id inside it.
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = 0,
                      LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);

  // Text and font.
  void SetWindowText(LPCTSTR lpszString);
  // nMaxCount includes the terminating null: a buffer of 10 characters receives at most 9 of text.
  // Longer text is cut, which the CString overload avoids.
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  // Zero is both a valid value and the failure result, so pass lpTrans to tell them apart. With
  // bSigned, a negative number comes back as its bit pattern, -5 as 0xFFFFFFFB; cast the result to
  // int.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  UINT IsDlgButtonChecked(int nIDButton) const;
  // The window stores the font handle without taking ownership, so the CFont must live for as long
  // as the window uses it.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;

  // Focus, capture, timers, caret.
  CWnd* SetFocus();
  static CWnd* PASCAL GetFocus();
  CWnd* SetCapture();
  static CWnd* PASCAL GetCapture();
  // With a null lpfnTimer the ticks arrive as WM_TIMER, and so at OnTimer with the same nIDEvent.
  // Setting an id this window already uses replaces that timer.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD));
  // A WM_TIMER already in the queue is not removed, so OnTimer may still run once after this call.
  BOOL KillTimer(UINT_PTR nIDEvent);
  BOOL CreateSolidCaret(int nWidth, int nHeight);
  // A message queue has one caret, shared by its windows. Create it when the window gains the
  // focus, and keep the bitmap alive while the caret uses it.
  BOOL CreateCaret(CBitmap* pBitmap);
  void ShowCaret();
  void HideCaret();
  static void PASCAL SetCaretPos(POINT point);
  static CPoint PASCAL GetCaretPos();

  // Painting and scrolling.
  CDC* GetDC();
  CDC* GetWindowDC();
  // Pairs with GetDC and GetWindowDC. A DC from BeginPaint must go to EndPaint instead.
  int ReleaseDC(CDC* pDC);
  // Belongs in the handling of WM_PAINT. It also validates the update region; a paint handler that
  // skips this step is sent WM_PAINT again and again.
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(LPPAINTSTRUCT lpPaint);
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void InvalidateRgn(HRGN hRgn, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  // Invalidate just marks an area, and painting waits until the queue is otherwise empty. This
  // call sends WM_PAINT at once if something is marked and does nothing if not.
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
  // Turn redrawing off around a large change, such as filling a list, to avoid flicker. After
  // turning it on again, call Invalidate, since changes made meanwhile were not painted.
  void SetRedraw(BOOL bRedraw = TRUE);
  int GetScrollPos(int nBar) const;
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  // Gives the highest position the user can scroll to, which is below the range maximum when a
  // page size is set: for a range of 0 to 99 and a page of 10 it is 99 - (10 - 1) = 90.
  int GetScrollLimit(int nBar);
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
  BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH);
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr);
  int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, HRGN hrgnUpdate,
                     LPRECT lpRectUpdate, UINT flags);
  // Null means the scroll bars are part of the window itself. A class that uses separate scroll
  // bar controls returns them here, and the scroll functions above then act on those.
  virtual CScrollBar* GetScrollBarCtrl(int nBar) const;

  // Menus and misc.
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();
  CMenu* GetSystemMenu(BOOL bRevert) const;
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  // Builds a CDataExchange and runs DoDataExchange with it. TRUE copies controls to members and
  // checks them, FALSE copies members to controls. A FALSE result means that a check failed, and
  // some members may already have changed by then.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void DragAcceptFiles(BOOL bAccept = TRUE);
  BOOL IsWindowVisibleAndEnabled() const { return IsWindowVisible() && IsWindowEnabled(); }
  // Runs the command-update handlers for the child controls. bDisableIfNoHndler plays the same
  // role as wParam of WM_IDLEUPDATECMDUI: controls whose command has no handler are disabled.
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  BOOL ExecuteDlgInit(LPCTSTR lpszResourceName);
  // Works on resource data already in memory; the overload above finds the data by dialog name
  // first.
  BOOL ExecuteDlgInit(LPVOID lpResource);
  void OnCommandHelp();

  // Overridables of the message pipeline.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // TRUE means handled, with the message's return value in *pResult; FALSE lets WindowProc go on
  // to DefWindowProc. An override must set *pResult before it returns TRUE.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The low word of wParam is the id and the high word the notification code. lParam is the
  // control's handle, or 0 when the command came from a menu or an accelerator.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Looks the notification up in the control's own map under its number plus WM_REFLECT_BASE. A
  // parent starts this through ReflectLastMsg, which reaches OnChildNotify of the child object.
  // The child must therefore have an attached object.
  virtual BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  // One override serves both directions, as pDX carries the direction. Call UpdateData and not
  // this function, because UpdateData prepares pDX and deals with failed checks.
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual WNDPROC* GetSuperWndProcAddr();
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);
  // Pumps messages until ContinueModal reports FALSE, then returns m_nModalResult. EndModalLoop
  // stores that result and clears WF_CONTINUEMODAL, so the loop ends at its next test and not
  // inside the call.
  virtual int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL OnToolHitTest(CPoint point, void* pTI) const;

  // Default handlers used by derived classes' message maps.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // These handlers are not virtual. A derived class declares a function of the same name and adds
  // the matching ON_WM_* entry to its map; without the entry the function is not called. Calling
  // the base version asks for default processing.
  afx_msg void OnDestroy();
  // Handles the last message a window gets and leads to PostNcDestroy, which may delete the
  // object. A handler in a derived class should call the base last and touch no members
  // afterwards.
  afx_msg void OnNcDestroy();
  afx_msg void OnPaint();
  // A nonzero result tells Windows the background is done. A window that paints its whole area can
  // return TRUE without drawing, to avoid flicker.
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  // The default destroys the window, so a handler that wants to keep it open returns without
  // calling the base.
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  // pt is in screen coordinates, unlike the point of the button and move handlers. One wheel notch
  // is 120, and finer wheels send smaller steps, so add up zDelta rather than count calls.
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // The message carries a 16-bit position, so in a large range nPos wraps: 70000 arrives as 4464.
  // For such ranges read the position with GetScrollInfo.
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // pos is (-1,-1) when the menu was asked for from the keyboard, so pick a place for it in that
  // case.
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
  // The brush is still used after the handler returns and is not freed by the system. Keep it in a
  // member, not in a local object.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnSysColorChange();
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnCancelMode();
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
  // FALSE objects to the end of the session. Do the final cleanup in OnEndSession when bEnding is
  // TRUE, because another program may still object.
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnNcPaint();
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);

 protected:
  DECLARE_MESSAGE_MAP()
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT AFXAPI AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
  // Unused: the message being handled is kept per thread (GetCurrentMessage).
  MSG m_msgCur = {};
  int m_nModalResult = -1;
  // WF_MODALLOOP and WF_CONTINUEMODAL are separate bits, so a running modal loop has both set
  // (0x0018). Change single bits with a mask and leave the others alone.
  UINT m_nFlags = 0;  // WF_* state bits
};

// Window state bits of CWnd::m_nFlags.
#define WF_TOOLTIPS     0x0001
#define WF_TEMPHIDE     0x0002
#define WF_STAYDISABLED 0x0004
#define WF_MODALLOOP    0x0008
#define WF_CONTINUEMODAL 0x0010
#define WF_OLECTLCONTAINER 0x0100
#define WF_ISDIALOG     0x0200  // a dialog box: dispatch dialog-style (IsDialogMessage)

// The window procedure of every window the library owns. A C++ exception
// thrown by a handler stops here: it is reported and a default result returned.
AFX_API LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Sends one message to pWnd's WindowProc as AfxWndProc does.
AFX_API LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
// Hooks window creation on the calling thread so the first messages (WM_NCCREATE,
// WM_CREATE) reach pWnd; AfxUnhookWindowCreate ends it.
AFX_API void AFXAPI AfxHookWindowCreate(CWnd* pWnd);
// Must follow the creation call even when that failed; otherwise the hook would stay in place and
// could tie the next window made on this thread to pWnd.
AFX_API BOOL AFXAPI AfxUnhookWindowCreate();
// Registers a window class (once) and returns its name; the name lives as long as the process.
AFX_API LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                                           HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
// Takes a WNDCLASS whose name the caller has chosen, whereas AfxRegisterWndClass makes up the name
// from its arguments.
AFX_API BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass);
// Registers the library's own window classes (AFX_WND, AFX_WNDFRAMEORVIEW,
// AFX_WNDMDIFRAME, AFX_WNDCONTROLBAR) and the common controls when first asked.
#define AFX_WND_REG           0x0001
// Each flag is one bit, so one AfxDeferRegisterClass call can ask for several classes: AFX_WND_REG
// with AFX_WNDFRAMEORVIEW_REG is 0x0009.
#define AFX_WNDCONTROLBAR_REG 0x0002
#define AFX_WNDMDIFRAME_REG   0x0004
#define AFX_WNDFRAMEORVIEW_REG 0x0008
#define AFX_WNDCOMMCTLS_REG   0x0010
AFX_API BOOL AFXAPI AfxDeferRegisterClass(LONG fToRegister);
AFX_API CWnd* AFXAPI AfxGetMainWnd();

// ---- Window-message map entries (ON_WM_*) -------------------------------
#define ON_WM_CREATE()        {WM_CREATE, 0, 0, 0, AfxSig_iis, AFX_MSGCAST(int (CWnd::*)(LPCREATESTRUCT), OnCreate)},
// An entry holds the message, the notification code, the first and last id, a signature and the
// handler. The signature tells the dispatcher how to unpack wParam and lParam, so it must agree
// with the cast beside it. The handler name is fixed by the macro.
#define ON_WM_DESTROY()       {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_MSGCAST(void (CWnd::*)(), OnDestroy)},
#define ON_WM_NCDESTROY()     {WM_NCDESTROY, 0, 0, 0, AfxSig_vv, AFX_MSGCAST(void (CWnd::*)(), OnNcDestroy)},
#define ON_WM_PAINT()         {WM_PAINT, 0, 0, 0, AfxSig_vv, AFX_MSGCAST(void (CWnd::*)(), OnPaint)},
#define ON_WM_ERASEBKGND()    {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, AFX_MSGCAST(BOOL (CWnd::*)(CDC*), OnEraseBkgnd)},
#define ON_WM_SIZE()          {WM_SIZE, 0, 0, 0, AfxSig_vwii, AFX_MSGCAST(void (CWnd::*)(UINT, int, int), OnSize)},
#define ON_WM_CLOSE()         {WM_CLOSE, 0, 0, 0, AfxSig_vv, AFX_MSGCAST(void (CWnd::*)(), OnClose)},
#define ON_WM_TIMER()         {WM_TIMER, 0, 0, 0, AfxSig_vt, AFX_MSGCAST(void (CWnd::*)(UINT_PTR), OnTimer)},
#define ON_WM_SETFOCUS()      {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, AFX_MSGCAST(void (CWnd::*)(CWnd*), OnSetFocus)},
#define ON_WM_KILLFOCUS()     {WM_KILLFOCUS, 0, 0, 0, AfxSig_vW, AFX_MSGCAST(void (CWnd::*)(CWnd*), OnKillFocus)},
#define ON_WM_KEYDOWN()       {WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)},
#define ON_WM_KEYUP()         {WM_KEYUP, 0, 0, 0, AfxSig_vwww, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)},
#define ON_WM_CHAR()          {WM_CHAR, 0, 0, 0, AfxSig_vwww, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, UINT), OnChar)},
#define ON_WM_SYSKEYDOWN()    {WM_SYSKEYDOWN, 0, 0, 0, AfxSig_vwww, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)},
#define ON_WM_SYSKEYUP()      {WM_SYSKEYUP, 0, 0, 0, AfxSig_vwww, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, UINT), OnSysKeyUp)},
#define ON_WM_SYSCHAR()       {WM_SYSCHAR, 0, 0, 0, AfxSig_vwww, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, UINT), OnSysChar)},
#define ON_WM_LBUTTONDOWN()   {WM_LBUTTONDOWN, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnLButtonDown)},
#define ON_WM_LBUTTONUP()     {WM_LBUTTONUP, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnLButtonUp)},
#define ON_WM_LBUTTONDBLCLK() {WM_LBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)},
#define ON_WM_RBUTTONDOWN()   {WM_RBUTTONDOWN, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnRButtonDown)},
#define ON_WM_RBUTTONUP()     {WM_RBUTTONUP, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnRButtonUp)},
#define ON_WM_RBUTTONDBLCLK() {WM_RBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)},
#define ON_WM_MBUTTONDOWN()   {WM_MBUTTONDOWN, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnMButtonDown)},
#define ON_WM_MBUTTONUP()     {WM_MBUTTONUP, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnMButtonUp)},
#define ON_WM_MBUTTONDBLCLK() {WM_MBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnMButtonDblClk)},
#define ON_WM_MOUSEMOVE()     {WM_MOUSEMOVE, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnMouseMove)},
#define ON_WM_MOUSEWHEEL()    {WM_MOUSEWHEEL, 0, 0, 0, AfxSig_bwsp, AFX_MSGCAST(BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)},
#define ON_WM_SETCURSOR()     {WM_SETCURSOR, 0, 0, 0, AfxSig_bWww, AFX_MSGCAST(BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)},
#define ON_WM_HSCROLL()       {WM_HSCROLL, 0, 0, 0, AfxSig_vwwW, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)},
#define ON_WM_VSCROLL()       {WM_VSCROLL, 0, 0, 0, AfxSig_vwwW, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)},
#define ON_WM_CONTEXTMENU()   {WM_CONTEXTMENU, 0, 0, 0, AfxSig_vWp, AFX_MSGCAST(void (CWnd::*)(CWnd*, CPoint), OnContextMenu)},
#define ON_WM_INITMENUPOPUP() {WM_INITMENUPOPUP, 0, 0, 0, AfxSig_vMwb, AFX_MSGCAST(void (CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)},
#define ON_WM_MENUSELECT()    {WM_MENUSELECT, 0, 0, 0, AfxSig_vwwh, AFX_MSGCAST(void (CWnd::*)(UINT, UINT, HMENU), OnMenuSelect)},
#define ON_WM_SYSCOMMAND()    {WM_SYSCOMMAND, 0, 0, 0, AfxSig_vwwx, AFX_MSGCAST(void (CWnd::*)(UINT, LPARAM), OnSysCommand)},
#define ON_WM_SHOWWINDOW()    {WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, AFX_MSGCAST(void (CWnd::*)(BOOL, UINT), OnShowWindow)},
#define ON_WM_ACTIVATE()      {WM_ACTIVATE, 0, 0, 0, AfxSig_vWww, AFX_MSGCAST(void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)},
#define ON_WM_ACTIVATEAPP()   {WM_ACTIVATEAPP, 0, 0, 0, AfxSig_vbh, AFX_MSGCAST(void (CWnd::*)(BOOL, DWORD), OnActivateApp)},
#define ON_WM_GETMINMAXINFO() {WM_GETMINMAXINFO, 0, 0, 0, AfxSig_vGETMINMAX, AFX_MSGCAST(void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)},
#define ON_WM_WINDOWPOSCHANGING() {WM_WINDOWPOSCHANGING, 0, 0, 0, AfxSig_vPOS, AFX_MSGCAST(void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)},
#define ON_WM_WINDOWPOSCHANGED()  {WM_WINDOWPOSCHANGED, 0, 0, 0, AfxSig_vPOS, AFX_MSGCAST(void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)},
#define ON_WM_DRAWITEM()      {WM_DRAWITEM, 0, 0, 0, AfxSig_vOWNER, AFX_MSGCAST(void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)},
#define ON_WM_MEASUREITEM()   {WM_MEASUREITEM, 0, 0, 0, AfxSig_vMEASURE, AFX_MSGCAST(void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)},
// One entry serves all kinds of control; the handler tells them apart by nCtlColor.
#define ON_WM_CTLCOLOR()      {WM_CTLCOLOR, 0, 0, 0, AfxSig_hDWw, AFX_MSGCAST(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)},
#define ON_WM_GETDLGCODE()    {WM_GETDLGCODE, 0, 0, 0, AfxSig_uv, AFX_MSGCAST(UINT (CWnd::*)(), OnGetDlgCode)},
#define ON_WM_DROPFILES()     {WM_DROPFILES, 0, 0, 0, AfxSig_vh, AFX_MSGCAST(void (CWnd::*)(HDROP), OnDropFiles)},
#define ON_WM_HELPINFO()      {WM_HELP, 0, 0, 0, AfxSig_vHELPINFO, AFX_MSGCAST(BOOL (CWnd::*)(HELPINFO*), OnHelpInfo)},
#define ON_WM_MOUSEACTIVATE() {WM_MOUSEACTIVATE, 0, 0, 0, AfxSig_iWww_ma, AFX_MSGCAST(int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)},
// Defined after the macro that uses it, which works because macros expand where they are used. The
// number sits past AfxSig_COUNT, so another extra signature must not take AfxSig_COUNT + 2 as
// well.
#define AfxSig_iWww_ma ((UINT_PTR)AfxSig_COUNT + 2)
#define ON_WM_MOVE()          {WM_MOVE, 0, 0, 0, AfxSig_vii, AFX_MSGCAST(void (CWnd::*)(int, int), OnMove)},
#define ON_WM_ENABLE()        {WM_ENABLE, 0, 0, 0, AfxSig_vw, AFX_MSGCAST(void (CWnd::*)(BOOL), OnEnable)},
#define ON_WM_NCHITTEST()     {WM_NCHITTEST, 0, 0, 0, AfxSig_up, AFX_MSGCAST(LRESULT (CWnd::*)(CPoint), OnNcHitTest)},
#define ON_WM_NCLBUTTONDOWN() {WM_NCLBUTTONDOWN, 0, 0, 0, AfxSig_vwp, AFX_MSGCAST(void (CWnd::*)(UINT, CPoint), OnNcLButtonDown)},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, 0, AfxSig_vv, AFX_MSGCAST(void (CWnd::*)(), OnSysColorChange)},
#define ON_WM_SETTINGCHANGE() {WM_SETTINGCHANGE, 0, 0, 0, AfxSig_vws, AFX_MSGCAST(void (CWnd::*)(UINT, LPCTSTR), OnSettingChange)},
#define ON_WM_CANCELMODE()    {WM_CANCELMODE, 0, 0, 0, AfxSig_vv, AFX_MSGCAST(void (CWnd::*)(), OnCancelMode)},
#define ON_WM_ENTERIDLE()     {WM_ENTERIDLE, 0, 0, 0, AfxSig_vwW, AFX_MSGCAST(void (CWnd::*)(UINT, CWnd*), OnEnterIdle)},
// Windows passes the other window in lParam here, but in wParam for WM_SETFOCUS and WM_KILLFOCUS,
// hence a signature different from AfxSig_vW.
#define ON_WM_CAPTURECHANGED() {WM_CAPTURECHANGED, 0, 0, 0, AfxSig_vW2, AFX_MSGCAST(void (CWnd::*)(CWnd*), OnCaptureChanged)},
#define ON_WM_COMPAREITEM()   {WM_COMPAREITEM, 0, 0, 0, AfxSig_iCOMPARE, AFX_MSGCAST(int (CWnd::*)(int, LPCOMPAREITEMSTRUCT), OnCompareItem)},
#define ON_WM_DELETEITEM()    {WM_DELETEITEM, 0, 0, 0, AfxSig_vDELETE, AFX_MSGCAST(void (CWnd::*)(int, LPDELETEITEMSTRUCT), OnDeleteItem)},
#define ON_WM_QUERYENDSESSION() {WM_QUERYENDSESSION, 0, 0, 0, AfxSig_bv, AFX_MSGCAST(BOOL (CWnd::*)(), OnQueryEndSession)},
#define ON_WM_ENDSESSION()    {WM_ENDSESSION, 0, 0, 0, AfxSig_vw, AFX_MSGCAST(void (CWnd::*)(BOOL), OnEndSession)},
#define ON_WM_QUERYNEWPALETTE() {WM_QUERYNEWPALETTE, 0, 0, 0, AfxSig_bv, AFX_MSGCAST(BOOL (CWnd::*)(), OnQueryNewPalette)},
#define ON_WM_PALETTECHANGED() {WM_PALETTECHANGED, 0, 0, 0, AfxSig_vW, AFX_MSGCAST(void (CWnd::*)(CWnd*), OnPaletteChanged)},
#define ON_WM_NCPAINT()       {WM_NCPAINT, 0, 0, 0, AfxSig_vv, AFX_MSGCAST(void (CWnd::*)(), OnNcPaint)},
#define ON_WM_NCCALCSIZE()    {WM_NCCALCSIZE, 0, 0, 0, AfxSig_vCALC, AFX_MSGCAST(void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)},
// Reflected WM_CTLCOLOR*: HBRUSH CtlColor(CDC*, UINT nCtlColor); a null brush lets the parent decide.
#define ON_WM_CTLCOLOR_REFLECT() {WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0, 0, AfxSig_hDu, AFX_MSGCAST(HBRUSH (CWnd::*)(CDC*, UINT), CtlColor)},
// Reflected owner-draw and control notifications, handled by the control itself.
#define ON_WM_DRAWITEM_REFLECT()    {WM_DRAWITEM + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vDRAWREFLECT, AFX_MSGCAST(void (CWnd::*)(LPDRAWITEMSTRUCT), DrawItem)},
// A control with fixed-height items gets this message while it is being created. If it is
// subclassed from a dialog template, its object is attached too late to answer, and the parent has
// to.
#define ON_WM_MEASUREITEM_REFLECT() {WM_MEASUREITEM + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vMEASUREREFLECT, AFX_MSGCAST(void (CWnd::*)(LPMEASUREITEMSTRUCT), MeasureItem)},

// Control notifications (WM_COMMAND with a code) and WM_NOTIFY entries.
#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND, (WORD)(code), (WORD)(id), (WORD)(id), AfxSigCtl_v, AFX_MSGCAST(void (CCmdTarget::*)(), fn)},
// Both ends of the id range are included, and the handler receives the id: with ids 100 to 104, a
// notification from control 102 calls fn(102).
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
  {WM_COMMAND, (WORD)(code), (WORD)(id), (WORD)(idLast), AfxSigCtl_RANGE, AFX_MSGCAST(void (CCmdTarget::*)(UINT), fn)},
// The ids are 0 because the entry sits in the map of the control itself, where no choice between
// controls is needed.
#define ON_CONTROL_REFLECT(code, fn) \
  {WM_COMMAND + WM_REFLECT_BASE, (WORD)(code), 0, 0, AfxSigCtl_v, AFX_MSGCAST(void (CCmdTarget::*)(), fn)},
// The handler's result decides what follows: TRUE ends the matter, FALSE lets the parent handle
// the notification too.
#define ON_CONTROL_REFLECT_EX(code, fn) \
  {WM_COMMAND + WM_REFLECT_BASE, (WORD)(code), 0, 0, AfxSigCtl_b, AFX_MSGCAST(BOOL (CCmdTarget::*)(), fn)},
// The code keeps its full 32 bits here, unlike the WORD in ON_CONTROL, because WM_NOTIFY codes are
// negative numbers: NM_CLICK (-2) is stored as 0xFFFFFFFE, and cutting it to 16 bits would break
// the match.
#define ON_NOTIFY(code, id, fn) \
  {WM_NOTIFY, (UINT)(code), (WORD)(id), (WORD)(id), AfxSigNotify_v, AFX_MSGCAST(void (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_RANGE(code, id, idLast, fn) \
  {WM_NOTIFY, (UINT)(code), (WORD)(id), (WORD)(idLast), AfxSigNotify_RANGE, AFX_MSGCAST(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), fn)},
// The handler gets the id even for a single control, so this form and the range form share one
// signature. Returning FALSE lets the search for a handler continue.
#define ON_NOTIFY_EX(code, id, fn) \
  {WM_NOTIFY, (UINT)(code), (WORD)(id), (WORD)(id), AfxSigNotify_EX, AFX_MSGCAST(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_EX_RANGE(code, id, idLast, fn) \
  {WM_NOTIFY, (UINT)(code), (WORD)(id), (WORD)(idLast), AfxSigNotify_EX, AFX_MSGCAST(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_REFLECT(code, fn) \
  {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(code), 0, 0, AfxSigNotify_v, AFX_MSGCAST(void (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_REFLECT_EX(code, fn) \
  {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(code), 0, 0, AfxSigNotify_b, AFX_MSGCAST(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},

// BN_CLICKED is 0, the same code a menu command carries, so a menu item with the same id reaches
// this handler as well.
#define ON_BN_CLICKED(id, fn)       ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
// Focus notifications from a button need the BS_NOTIFY style.
#define ON_BN_SETFOCUS(id, fn)      ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn)     ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn)        ON_CONTROL(EN_CHANGE, id, fn)
// Sent before the edit control shows the changed text, whereas EN_CHANGE comes after. Setting the
// text of a single-line edit inside either handler raises the notification again, so guard against
// recursion.
#define ON_EN_UPDATE(id, fn)        ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn)      ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn)     ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn)       ON_CONTROL(EN_MAXTEXT, id, fn)
// When this arrives the edit part may still show the old text, so read the new choice from the
// list by its selected index.
#define ON_CBN_SELCHANGE(id, fn)    ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn)     ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn)   ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn)   ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn)     ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn)      ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_KILLFOCUS(id, fn)    ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SETFOCUS(id, fn)     ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_DBLCLK(id, fn)       ON_CONTROL(CBN_DBLCLK, id, fn)
// The list box needs the LBS_NOTIFY style to send this. Selecting an item from code does not raise
// it, so call the handler's work yourself in that case.
#define ON_LBN_SELCHANGE(id, fn)    ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn)       ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn)     ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn)    ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCANCEL(id, fn)    ON_CONTROL(LBN_SELCANCEL, id, fn)
// Static controls send this only with the SS_NOTIFY style, and each needs an id of its own to be
// told apart.
#define ON_STN_CLICKED(id, fn)      ON_CONTROL(STN_CLICKED, id, fn)

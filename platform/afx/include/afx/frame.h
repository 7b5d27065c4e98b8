// Frame windows: the single frame, the MDI frame and the MDI child frame.
#pragma once
#include "afx/view.h"
#include "afx/menu.h"

// Three kinds of frame window build on one another: a plain frame, a main frame that hosts an MDI
// client window, and a child frame that lives inside that client. Each frame tracks one active
// view and a list of control bars, and builds its title from the document. The Delay functions
// only set bits in a shared flag word, so repeated requests for menu, title or layout work merge
// into one. The MDI classes inherit all of this and replace the virtuals for routing, menus,
// titles, layout and default message handling.
class CControlBar;
class CDockBar;
class CMDIFrameWnd;
class CMDIChildWnd;

// Docking sides for EnableDocking / DockControlBar (also CBRS_ALIGN_* of bars).
#define CBRS_ALIGN_LEFT     0x1000L
#define CBRS_ALIGN_TOP      0x2000L
#define CBRS_ALIGN_RIGHT    0x4000L
#define CBRS_ALIGN_BOTTOM   0x8000L
#define CBRS_ALIGN_ANY      0xF000L
// Each border bit is the align bit of the same side shifted right by four: 0x1000 for left becomes
// 0x0100, and 0x8000 for bottom becomes 0x0800.
#define CBRS_BORDER_LEFT    0x0100L
#define CBRS_BORDER_TOP     0x0200L
#define CBRS_BORDER_RIGHT   0x0400L
#define CBRS_BORDER_BOTTOM  0x0800L
#define CBRS_BORDER_ANY     0x0F00L
#define CBRS_TOOLTIPS       0x0010L
#define CBRS_FLYBY          0x0020L
#define CBRS_FLOAT_MULTI    0x0040L
#define CBRS_BORDER_3D      0x0080L
#define CBRS_HIDE_INPLACE   0x0008L
#define CBRS_SIZE_DYNAMIC   0x0004L
#define CBRS_SIZE_FIXED     0x0002L
#define CBRS_FLOATING       0x0001L
#define CBRS_GRIPPER        0x00400000L
// A bar on the top or bottom edge lies horizontally (0x2000 | 0x8000 = 0xA000), one at the left or
// right stands vertically (0x5000). Together they equal CBRS_ALIGN_ANY, 0xF000.
#define CBRS_ORIENT_HORZ    (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT    (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY     (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
// Covers the low 16 bits plus CBRS_GRIPPER, which lies above them. Bar styles therefore have to be
// kept in a DWORD; a 16-bit variable would lose the gripper.
#define CBRS_ALL            0x0040FFFFL
#define CBRS_NOALIGN        0x00000000L
// The four side styles put the border on the edge opposite the docking side, where the bar meets
// the rest of the frame. CBRS_LEFT is 0x1000 | 0x0400 = 0x1400.
#define CBRS_LEFT           (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP            (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT          (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM         (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// FWS_* frame styles.
#define FWS_ADDTOTITLE  0x00008000L  // "document - app" titles
// The FWS_ bits sit in the low word of the window style, which Windows leaves to each window
// class, so they can be combined with WS_ styles in one DWORD.
#define FWS_PREFIXTITLE 0x00004000L  // document name first
#define FWS_SNAPTOBARS  0x00002000L

// RepositionBars flags.
#define reposDefault 0
#define reposQuery 1
#define reposExtra 2

class AFX_API CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  static const CRect rectDefault;
  CFrameWnd();
  ~CFrameWnd() override;

  // Creates the frame with the menu, accelerators, icon and title of nIDResource.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  // Unlike LoadFrame, the default style here lacks FWS_ADDTOTITLE, so a caller that wants document
  // names in the caption must pass that bit itself.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                      DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                      CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr, DWORD dwExStyle = 0,
                      CCreateContext* pContext = nullptr);
  BOOL LoadAccelTable(LPCTSTR lpszResourceName);

  // Views and documents.
  virtual CView* GetActiveView() const { return m_pViewActive; }
  // The frame holds the view by plain pointer in m_pViewActive. A view must stop being the active
  // one before it is destroyed, or GetActiveView would return a dangling pointer.
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame() { return this; }
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  virtual void ActivateFrame(int nCmdShow = -1);
  virtual BOOL IsFrameWnd() const { return TRUE; }

  // Title.
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
  // Stores the base title only; the caption on screen stays as it is until the frame title is next
  // updated.
  void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
  CString GetTitle() const { return m_strTitle; }
  void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }

  // Menu help: the text before "\n" of the string nID.
  virtual void GetMessageString(UINT nID, CString& rMessage) const;
  void SetMessageText(LPCTSTR lpszText);
  void SetMessageText(UINT nID);
  CWnd* GetMessageBar();

  // Control bars.
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  // Bits are only added here. From 0, a call with bNotify TRUE gives 8 | 4 = 12, and a later call
  // with FALSE leaves it at 12, so a pending notification is not lost.
  void DelayRecalcLayout(BOOL bNotify = TRUE) { m_nIdleFlags |= (idleLayout | (bNotify ? idleNotify : 0)); }
  void EnableDocking(DWORD dwDockStyle);
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  CControlBar* GetControlBar(UINT nID);
  void AddControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  virtual BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder);
  void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
  BOOL OnBarCheck(UINT nID);

  // Overridables.
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  virtual HACCEL GetDefaultAccelerator();
  // This and the two modal-state hooks below have empty bodies, so calling them changes nothing
  // unless a derived class overrides them.
  virtual void OnSetPreviewMode(BOOL, void*) {}
  virtual void BeginModalState() {}
  virtual void EndModalState() {}
  // Only the last menu passed is remembered, and it is read later, so the handle must stay valid
  // until the delayed update has run.
  virtual void DelayUpdateFrameMenu(HMENU hMenuAlt) { m_hMenuAlt = hMenuAlt; m_nIdleFlags |= idleMenu; }
  virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  HACCEL m_hAccelTable = nullptr;
  BOOL m_bAutoMenuEnable = TRUE;  // disable menu items that no handler updates or handles
  HMENU m_hMenuDefault = nullptr;
  UINT m_nIDHelp = 0;
  UINT m_nIDTracking = 0;     // menu item under the cursor
  UINT m_nIDLastMessage = 0;  // last message shown in the status bar
  int m_nWindow = -1;         // window number in the title (":2"), -1 none
  // CPtrList stores untyped pointers and does not own them: cast each one back to CControlBar*,
  // and take a bar out before it is freed.
  CPtrList m_listControlBars;
  enum { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
  UINT m_nIdleFlags = 0;
  CDockBar* m_pFloatingFrameBars = nullptr;

  // Returning -1 from WM_CREATE makes Windows destroy the window and the creation call fail; 0
  // lets it continue.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  // Windows uses the low four bits of nID itself, so mask them before comparing: 0xF063 & 0xFFF0
  // is 0xF060, SC_CLOSE.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnInitMenuPopup(CMenu* pMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
  afx_msg void OnFileClose();
  // The active view realizes its palette; a palette change reaches every child.
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd* pFocusWnd);

 protected:
  CView* m_pViewActive = nullptr;
  CString m_strTitle;
  HMENU m_hMenuAlt = nullptr;
  // Marks a layout pass in progress. Moving bars and panes sends size messages, which could
  // otherwise start a second pass inside the first.
  BOOL m_bInRecalcLayout = FALSE;
  CRect m_rectBorder;
  UINT m_nIDResource = 0;
  DWORD m_dwDockStyle = 0;  // sides that accept bars
  virtual LPCTSTR GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource);
  DECLARE_MESSAGE_MAP()
};

class AFX_API CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd();
  // Null until the client window exists. Windows expects the MDI requests (activate, tile,
  // cascade, next) to be sent to this window, not to the frame.
  HWND m_hWndMDIClient = nullptr;

  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  // Creates the MDI client with the window list under pWindowMenu.
  virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
  virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);  // the popup holding ID_WINDOW_* items

  // The result is null when no child is open, so check it before use.
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  void MDIIconArrange();
  void MDIMaximize(CWnd* pWnd);
  void MDINext();
  void MDIPrev();
  void MDIRestore(CWnd* pWnd);
  CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
  void MDITile();
  void MDITile(int nType);
  void MDICascade();
  void MDICascade(int nType);

  CFrameWnd* GetActiveFrame() override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  void OnUpdateFrameMenu(HMENU hMenuAlt) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Unhandled messages of an MDI frame must go to DefFrameProc with the client's handle instead of
  // the ordinary DefWindowProc; otherwise the window list and maximized children stop working.
  LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  HACCEL GetDefaultAccelerator() override;

  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnMDIWindowCmd(UINT nID);
  afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
  afx_msg void OnWindowNew();
  afx_msg LRESULT OnCommandHelpMsg(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()
};

class AFX_API CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;

  // The parameter list differs from the base Create, so this is a new virtual that hides the
  // inherited one rather than overriding it.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                      CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  // The Win32 parent of a child frame is the MDI client, so the MDI frame is two levels up, not
  // one.
  CMDIFrameWnd* GetMDIFrame();
  void MDIDestroy();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  // Keeps both handles as given. They are shared with the other children of the template, so they
  // must outlive this window and must not be destroyed with it.
  void SetHandles(HMENU hMenu, HACCEL hAccel) { m_hMenuShared = hMenu; m_hAccelTable = hAccel; }

  HMENU m_hMenuShared = nullptr;  // the menu bar while this child is active (the template's)

  // An MDI child is closed by sending WM_MDIDESTROY to the client, which then updates its window
  // list and activates another child; a plain DestroyWindow call bypasses that.
  BOOL DestroyWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void ActivateFrame(int nCmdShow = -1) override;
  // A separate function, not an override: it hides the one-argument version for calls through
  // CMDIChildWnd, while virtual calls through a CFrameWnd pointer still reach the inherited one.
  void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  BOOL IsFrameWnd() const override { return TRUE; }

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  // One switch sends WM_MDIACTIVATE to both the child losing activation and the one gaining it;
  // bActivate tells which side this window is on. Either pointer can be null when there is no
  // other child.
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpWndPos);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

// The signature code must agree with the handler's parameter list, since it tells the dispatcher
// how to unpack the message before calling through the converted pointer.
#define ON_WM_MDIACTIVATE() \
  {WM_MDIACTIVATE, 0, 0, 0, AfxSig_vbWW, AFX_MSGCAST(void (CWnd::*)(BOOL, CWnd*, CWnd*), OnMDIActivate)},

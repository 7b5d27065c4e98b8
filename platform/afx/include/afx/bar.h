// Control bars: tool bars, status bars and the dock bars that hold them
// along the frame's sides or in a small floating frame.
#pragma once
#include "afx/frame.h"

class CDockBar;
class CToolBar;
class CStatusBar;

// Layout request sent as WM_SIZEPARENT (lParam) to the bars of a frame: each
// takes its part off rect and moves itself (hDWP null: query only).
struct AFX_SIZEPARENTPARAMS {
  HDWP hDWP;
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};
#define WM_SIZEPARENT 0x0361

class AFX_API CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 protected:
  CControlBar();
 public:
  ~CControlBar() override;

  int m_cxLeftBorder = 6, m_cxRightBorder = 6, m_cyTopBorder = 2, m_cyBottomBorder = 2;
  int m_cxDefaultGap = 2;
  int m_nCount = 0;          // elements in m_pData
  void* m_pData = nullptr;   // per-element data of the derived bar (AllocElements)
  DWORD m_dwStyle = 0;       // CBRS_* bar style
  DWORD m_dwDockStyle = 0;   // sides it may dock to
  CFrameWnd* m_pDockSite = nullptr;  // the frame it belongs to
  CDockBar* m_pDockBar = nullptr;    // the dock bar holding it, or null
  BOOL m_bAutoDelete = FALSE;

  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
  virtual void DoPaint(CDC* pDC);
  virtual void DrawBorders(CDC* pDC, CRect& rect);
  virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;
  virtual void SetBarStyle(DWORD dwStyle);
  DWORD GetBarStyle() const { return m_dwStyle; }
  void EnableDocking(DWORD dwDockStyle);
  BOOL IsFloating() const;
  BOOL IsVisible() const;
  BOOL IsDockBar() const { return m_bDockBar; }
  CFrameWnd* GetDockingFrame() const;
  int GetCount() const { return m_nCount; }
  void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;
  BOOL DestroyWindow() override;
  LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);

 protected:
  BOOL AllocElements(int nElements, int cbElement);  // zeroed; FALSE on no memory
  BOOL m_bDockBar = FALSE;
  DECLARE_MESSAGE_MAP()
};

// One button of a tool bar.
struct AFX_TBBUTTONINFO {
  UINT nID;
  UINT nStyle;  // TBBS_*
  int iImage;   // image index, or for a separator its width
};
#define TBBS_BUTTON     0x0000
#define TBBS_SEPARATOR  0x0001
#define TBBS_CHECKBOX   0x0002
#define TBBS_GROUP      0x0004
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_CHECKED    0x00010000
#define TBBS_PRESSED    0x00020000
#define TBBS_DISABLED   0x00040000
#define TBBS_INDETERMINATE 0x00100000

// A tool bar on the common controls' toolbar window.
class AFX_API CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  CToolBar();
  ~CToolBar() override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0x0800 /*TBSTYLE_FLAT*/,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                        CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  void SetHeight(int cyHeight);
  // An RT_TOOLBAR resource (version 1: version, width, height, count, ids) and
  // the bitmap of the same name, both from the resource chain.
  BOOL LoadToolBar(LPCTSTR lpszResourceName);
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadBitmap(LPCTSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  BOOL SetBitmap(HBITMAP hbmImageWell);
  // ids: ID_SEPARATOR makes a separator; null makes nIDCount empty buttons.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

  int CommandToIndex(UINT nIDFind) const;  // -1 when absent
  UINT GetItemID(int nIndex) const;
  virtual void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
  CString GetButtonText(int nIndex) const;
  CSize GetButtonSize() const { return m_sizeButton; }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override {}

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

 protected:
  HBITMAP m_hbmImageWell = nullptr;  // owned
  CSize m_sizeButton{23, 22};
  CSize m_sizeImage{16, 15};
  HWND m_hWndTip = nullptr;
  void SyncButtons();  // m_pData -> the control
  AFX_TBBUTTONINFO* Buttons() const { return static_cast<AFX_TBBUTTONINFO*>(m_pData); }
  DECLARE_MESSAGE_MAP()
};

// Status bar panes.
#define SBPS_NORMAL     0x0000
#define SBPS_NOBORDERS  0x0100
#define SBPS_POPOUT     0x0200
#define SBPS_OWNERDRAW  0x1000
#define SBPS_DISABLED   0x04000000
#define SBPS_STRETCH    0x08000000

struct AFX_STATUSPANE {
  UINT nID;
  UINT nStyle;
  int cxText;  // width of the text in pixels
  CString strText;
};

// A status bar on the common controls' status window.
class AFX_API CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar();
  ~CStatusBar() override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                      UINT nID = AFX_IDW_STATUS_BAR);
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  // Pane ids; each id's string is the pane's text and sets its width. ID_SEPARATOR
  // makes an empty pane; the first pane stretches.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  CString GetPaneText(int nIndex) const;
  void GetPaneText(int nIndex, CString& rString) const;
  BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override {}

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);

 protected:
  AFX_STATUSPANE* Panes() const { return static_cast<AFX_STATUSPANE*>(m_pData); }
  void UpdateParts();
  void FreePanes();
  int m_cyHeight = 0;
  DECLARE_MESSAGE_MAP()
};

// Holds the docked bars of one side of a frame (or of a floating frame),
// one bar per row.
class AFX_API CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)
 public:
  CDockBar();
  ~CDockBar() override;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  void DockControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  int GetDockedCount() const { return (int)m_arrBars.GetSize(); }
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
  afx_msg LRESULT OnSizeParentDock(WPARAM wParam, LPARAM lParam);
  BOOL m_bFloating = FALSE;
  CPtrArray m_arrBars;  // CControlBar*
 protected:
  DECLARE_MESSAGE_MAP()
};

// The small frame a floating bar lives in.
class AFX_API CMiniDockFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniDockFrameWnd)
 public:
  CMiniDockFrameWnd();
  virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
  void RecalcLayout(BOOL bNotify = TRUE) override;
  CDockBar m_wndDockBar;
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()
};

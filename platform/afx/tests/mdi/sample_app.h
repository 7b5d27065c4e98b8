// The sample MDI program: a document with a flag, a view that counts timer
// ticks and worker messages, MDI frames with a tool bar and a status bar.
#pragma once
#include "afxwin.h"
#include "afxext.h"
#include "sample_res.h"

#define WM_SAMPLE_WORKER (WM_APP + 1)  // wParam: value from a worker thread
#define WM_SAMPLE_THROW  (WM_APP + 2)  // the handler throws
#define WM_SAMPLE_THROW_AFX (WM_APP + 3)  // the handler throws a class library exception

extern UINT g_msgSamplePing;  // registered message: answers wParam + 1

class CSampleDoc : public CDocument {
  DECLARE_DYNCREATE(CSampleDoc)
 public:
  BOOL m_bFlag = FALSE;
  BOOL m_bToggleEnabled = TRUE;
  int m_nToggles = 0;
  int m_nCount = 0;
  // The document's file is one line: "flag=0" or "flag=1".
  BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
  afx_msg void OnToggle();
  afx_msg void OnUpdateToggle(CCmdUI* pCmdUI);
  afx_msg void OnUpdateCount(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

class CSampleView : public CView {
  DECLARE_DYNCREATE(CSampleView)
 public:
  CSampleDoc* GetDocument() const { return static_cast<CSampleDoc*>(m_pDocument); }
  void OnDraw(CDC* pDC) override;
  int m_nTicks = 0;
  WPARAM m_lastWorker = 0;
  int m_nWorkerMessages = 0;
  int m_nThrows = 0;
  int m_nBeginPrinting = 0, m_nPagesPrinted = 0, m_nEndPrinting = 0;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  int m_nPaletteQueries = 0;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg LRESULT OnPing(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWorker(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnThrow(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnThrowAfx(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)
};

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  DECLARE_MESSAGE_MAP()
};

class CSampleApp : public CWinApp {
 public:
  CSampleApp() : CWinApp("Orva Sample") {}
  BOOL InitInstance() override;
  CMultiDocTemplate* m_pTemplate = nullptr;
  UINT m_nExitAfterMs = 0;  // close the main window after this long (0: never)
};

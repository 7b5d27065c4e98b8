// Views: the window showing a document inside a frame, and its printing.
#pragma once
#include "afx/doc.h"
#include "afx/gdi.h"
#include "afx/dlg.h"  // CPrintDialog

// The state of one print job, handed through the view's printing steps.
struct AFX_API CPrintInfo {
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  // The print dialog, owned; a view may put its own in its place (deleting
  // this one and its DC first). The printer DC ends up in m_pPD->m_pd.hDC.
  CPrintDialog* m_pPD;
  BOOL m_bDirect = FALSE;     // print to the default printer without asking
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  CString m_strPageDesc;
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;

  void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = (WORD)nMinPage; }
  void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = (WORD)nMaxPage; }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
  UINT GetToPage() const { return m_pPD->m_pd.nToPage; }
  UINT GetOffsetPage() const { return 0; }
};

class AFX_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 protected:
  CView();
 public:
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  virtual void OnInitialUpdate();  // OnUpdate(nullptr, 0, nullptr)
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);  // invalidates
  virtual void OnDraw(CDC* pDC) = 0;
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
  virtual BOOL IsSelected(const CObject* pDocItem) const { return FALSE; }

  // Printing: OnFilePrint runs the steps below.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);  // FALSE cancels
  BOOL DoPreparePrinting(CPrintInfo* pInfo);  // the print dialog (or the default printer when direct)
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);  // OnDraw
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;  // deletes the view
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnFilePrint();
  afx_msg void OnFilePrintPreview();
  afx_msg LRESULT OnInitialUpdateMsg(WPARAM, LPARAM);

 protected:
  CDocument* m_pDocument = nullptr;
  friend class CDocument;
  DECLARE_MESSAGE_MAP()
};

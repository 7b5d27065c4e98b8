// Views and their printing.
#include "afximpl.h"

#include <commdlg.h>

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION | PD_HIDEPRINTTOFILE))
{
  // 0xFFFF also serves as the mark for "no page count set", which CView::OnPrepareDC tests.
  m_pPD->m_pd.nMinPage = 1;
  m_pPD->m_pd.nMaxPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo()
{
  // Covers a print job that was dropped after the dialog had made a DC. OnFilePrint clears hDC
  // once its CDC has taken over, so the DC is not deleted twice.
  if (m_pPD && m_pPD->m_pd.hDC)
    ::DeleteDC(m_pPD->m_pd.hDC);
  delete m_pPD;
}

CView::CView() = default;

CView::~CView()
{
  if (m_pDocument)
    m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
  CWnd::PreCreateWindow(cs);
  // Only a missing class or the plain AFX_WND is replaced; a class chosen by a derived view stays.
  if (!cs.lpszClass || lstrcmpA(cs.lpszClass, AFX_WND) == 0)
    cs.lpszClass = AFX_WNDFRAMEORVIEW;
  cs.style |= WS_CLIPSIBLINGS;
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
  if (CWnd::OnCreate(lpcs) == -1)
    return -1;
  // The creation context names the document to join.
  auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  // A view created without a context joins no document here, so later code has to test m_pDocument
  // for null.
  if (pContext && pContext->m_pCurrentDoc)
    pContext->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy()
{
  CFrameWnd* pFrame = GetParentFrame();
  // The frame must forget this view before PostNcDestroy deletes it, or it would be left with a
  // dangling active view.
  if (pFrame && pFrame->GetActiveView() == this)
    pFrame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

// Views must therefore be made with new, and nothing may touch the object after this call.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint()
{
  // The CPaintDC stays alive through both calls, since its destructor ends the paint cycle. OnDraw
  // also serves the printer, by way of OnPrint.
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
  int nResult = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  // A refusal to activate is passed on before the frame's active view is touched.
  if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
    return nResult;
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame) {
    if (pFrame->GetActiveView() != this)
      pFrame->SetActiveView(this);
  }
  return nResult;
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM)
{
  OnInitialUpdate();
  return 0;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
  if (bActivate && pActivateView == this) {
    // Focus already inside a child window of the view is left there, so an edit control does not
    // lose it on activation.
    if (::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
      ::SetFocus(m_hWnd);
  }
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

// The view gets the first chance at a command and its document the second, so a handler in the
// view hides one in the document.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- printing ------------------------------------------------------------------
BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

// Succeeds only when a printer DC exists at the end. A cancelled dialog or a missing default
// printer gives FALSE, and OnFilePrint then stops quietly.
BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
  CPrintDialog* pDlg = pInfo->m_pPD;
  if (!pDlg)
    return FALSE;
  if (pInfo->m_bDirect) {
    // The default printer without asking.
    if (!pDlg->GetDefaults()) {
      TRACE("DoPreparePrinting: no default printer\n");
      return FALSE;
    }
  } else {
    pDlg->m_pd.Flags |= PD_RETURNDC;
    if (pDlg->DoModal() != IDOK)
      return FALSE;
  }
  // Settings may come back without a DC, so one is made from them here.
  if (!pDlg->m_pd.hDC)
    pDlg->CreatePrinterDC();
  return pDlg->m_pd.hDC != nullptr;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
  // Printing: one page unless the view set a page count.
  if (pInfo)
    pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
  (void)pDC;
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

// OnBeginPrinting and OnEndPrinting run as a pair, even when StartDoc fails in between, so a view
// can create its fonts in the first and release them in the second.
void CView::OnFilePrint()
{
  CPrintInfo info;
  const MSG* pMsg = GetCurrentMessage();
  if (pMsg && pMsg->message == WM_COMMAND && LOWORD(pMsg->wParam) == ID_FILE_PRINT_DIRECT)
    info.m_bDirect = TRUE;
  if (!OnPreparePrinting(&info) || !info.m_pPD || !info.m_pPD->m_pd.hDC)
    return;

  CDC dc;
  dc.Attach(info.m_pPD->m_pd.hDC);
  info.m_pPD->m_pd.hDC = nullptr;  // the CDC owns it now
  dc.m_bPrinting = TRUE;

  CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
  DOCINFOA di = {sizeof di};
  di.lpszDocName = title;
  // Runs before the page range is read below, so a view can still set its page count here.
  OnBeginPrinting(&dc, &info);
  BOOL bError = dc.StartDoc(&di) <= 0;
  if (!bError) {
    // Every page unless the user chose a range.
    UINT nStart = info.GetMinPage(), nEnd = info.GetMaxPage();
    if (info.m_pPD->m_pd.Flags & PD_PAGENUMS) {
      nStart = info.GetFromPage();
      nEnd = info.GetToPage();
    }
    // A range of 2 to 4 prints pages 2, 3 and 4, and a start of 0 counts as 1. With no page count
    // set, OnPrepareDC allows page 1 and clears m_bContinuePrinting at page 2, which ends the
    // loop.
    for (info.m_nCurPage = nStart ? nStart : 1; info.m_nCurPage <= nEnd; info.m_nCurPage++) {
      // Comes before StartPage so that stopping here leaves no blank sheet, and before DPtoLP so
      // that the rectangle follows any mapping mode the view selects.
      OnPrepareDC(&dc, &info);
      if (!info.m_bContinuePrinting)
        break;
      info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
      dc.DPtoLP(&info.m_rectDraw);
      if (dc.StartPage() <= 0) {
        bError = TRUE;
        break;
      }
      OnPrint(&dc, &info);
      if (dc.EndPage() <= 0) {
        bError = TRUE;
        break;
      }
    }
    if (bError)
      dc.AbortDoc();
    else
      dc.EndDoc();
  }
  OnEndPrinting(&dc, &info);
}

void CView::OnFilePrintPreview() { OnFilePrint(); }

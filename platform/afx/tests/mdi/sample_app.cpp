/*
 * Implements a small MDI program whose document, view and frames expose their state in public
 * fields. InitInstance registers the template joining document, child frame and view, creates the
 * main frame, and then opens the first document inside it. Message maps bring commands and command
 * UI updates to the document, which holds the flag and has its views redrawn after a toggle. The
 * view draws that flag and counts the timer, worker, palette and printing calls it receives.
 */
#include "sample_app.h"

#include <cstring>
#include <stdexcept>

// The system picks this number at run time, so the view's map refers to the variable through
// ON_REGISTERED_MESSAGE instead of a constant.
UINT g_msgSamplePing = ::RegisterWindowMessageA("OrvaSamplePing");

// The menu item ID_SAMPLE_COUNT and the status bar pane share one update handler, and
// ID_SAMPLE_COUNT has no ON_COMMAND entry here.
IMPLEMENT_DYNCREATE(CSampleDoc, CDocument)
BEGIN_MESSAGE_MAP(CSampleDoc, CDocument)
  ON_COMMAND(ID_SAMPLE_TOGGLE, OnToggle)
  ON_UPDATE_COMMAND_UI(ID_SAMPLE_TOGGLE, OnUpdateToggle)
  ON_UPDATE_COMMAND_UI(ID_SAMPLE_COUNT, OnUpdateCount)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SAMPLE, OnUpdateCount)
END_MESSAGE_MAP()

BOOL CSampleDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
  HANDLE h = ::CreateFileA(lpszPathName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char buf[16] = {};
  DWORD n = 0;
  // Reads at most 15 bytes, so the zeroed buffer stays terminated. An empty or short file leaves
  // zeros that fail the checks; "flag=1" passes with '1' at index 5.
  BOOL ok = h != INVALID_HANDLE_VALUE && ::ReadFile(h, buf, sizeof buf - 1, &n, nullptr) &&
            strncmp(buf, "flag=", 5) == 0 && (buf[5] == '0' || buf[5] == '1');
  if (h != INVALID_HANDLE_VALUE)
    ::CloseHandle(h);
  if (!ok) {
    ReportSaveLoadException(lpszPathName, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  // Reached after the file has been checked, so a failed open leaves the current flag alone.
  DeleteContents();
  m_bFlag = buf[5] == '1';
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CSampleDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
  HANDLE h = ::CreateFileA(lpszPathName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  // Writes six characters without the terminating zero, and a shorter write counts as failure.
  BOOL ok = h != INVALID_HANDLE_VALUE && ::WriteFile(h, m_bFlag ? "flag=1" : "flag=0", 6, &n, nullptr) && n == 6;
  if (h != INVALID_HANDLE_VALUE)
    ::CloseHandle(h);
  if (!ok) {
    ReportSaveLoadException(lpszPathName, nullptr, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    return FALSE;
  }
  // A failed save returns earlier, so the document keeps its modified state.
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CSampleDoc::OnToggle()
{
  m_bFlag = !m_bFlag;
  m_nToggles++;
  // A null sender excludes no view from the redraw.
  UpdateAllViews(nullptr);
}

void CSampleDoc::OnUpdateToggle(CCmdUI* pCmdUI)
{
  pCmdUI->Enable(m_bToggleEnabled);
  pCmdUI->SetCheck(m_bFlag ? 1 : 0);
  pCmdUI->SetText(m_bFlag ? "Flag is &on" : "Flag is &off");
}

void CSampleDoc::OnUpdateCount(CCmdUI* pCmdUI)
{
  CString s;
  s.Format("Count %d", m_nCount);
  pCmdUI->SetText(s);
}

IMPLEMENT_DYNCREATE(CSampleView, CView)
BEGIN_MESSAGE_MAP(CSampleView, CView)
  ON_WM_TIMER()
  ON_WM_QUERYNEWPALETTE()
  ON_REGISTERED_MESSAGE(g_msgSamplePing, OnPing)
  ON_MESSAGE(WM_SAMPLE_WORKER, OnWorker)
  ON_MESSAGE(WM_SAMPLE_THROW, OnThrow)
  ON_MESSAGE(WM_SAMPLE_THROW_AFX, OnThrowAfx)
END_MESSAGE_MAP()

void CSampleView::OnDraw(CDC* pDC)
{
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, RGB(255, 255, 255));
  CString s;
  // && binds tighter than ?:, so a view without a document shows "off".
  s.Format("Flag: %s   ticks: %d", GetDocument() && GetDocument()->m_bFlag ? "on" : "off", m_nTicks);
  pDC->SetBkMode(TRANSPARENT);
  pDC->TextOut(8, 8, s);
}

// Counts ticks of any timer id without invalidating, so the drawn number changes at the next
// paint.
void CSampleView::OnTimer(UINT_PTR) { m_nTicks++; }
BOOL CSampleView::OnQueryNewPalette()
{
  m_nPaletteQueries++;
  return TRUE;
}

void CSampleView::OnBeginPrinting(CDC*, CPrintInfo*) { m_nBeginPrinting++; }
void CSampleView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
  m_nPagesPrinted++;
  // The base class calls OnDraw for the page, so paper and window share the drawing code.
  CView::OnPrint(pDC, pInfo);
}
void CSampleView::OnEndPrinting(CDC*, CPrintInfo*) { m_nEndPrinting++; }
LRESULT CSampleView::OnPing(WPARAM wParam, LPARAM) { return (LRESULT)wParam + 1; }
LRESULT CSampleView::OnWorker(WPARAM wParam, LPARAM)
{
  m_lastWorker = wParam;
  m_nWorkerMessages++;
  return 0;
}
LRESULT CSampleView::OnThrow(WPARAM, LPARAM)
{
  // Counted before the throw, so the count shows that the handler ran although it returns no
  // result.
  m_nThrows++;
  throw std::runtime_error("handler failed");
}
LRESULT CSampleView::OnThrowAfx(WPARAM, LPARAM)
{
  m_nThrows++;
  AfxThrowResourceException();
}

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_SAMPLE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
  // The base class sets up the frame first; returning -1 at any step makes the window's creation
  // fail.
  if (CMDIFrameWnd::OnCreate(lpcs) == -1)
    return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  if (!m_wndStatusBar.Create(this) ||
      !m_wndStatusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
    return -1;
  // Both the bar and the frame must allow docking before the bar is docked.
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);
  return 0;
}

static void CALLBACK CloseMainWindow(HWND, UINT, UINT_PTR, DWORD)
{
  // Posts the close, so it runs from the message loop and not inside this timer callback.
  if (CWnd* pMain = AfxGetMainWnd())
    pMain->PostMessage(WM_CLOSE);
}

BOOL CSampleApp::InitInstance()
{
  m_pTemplate = new CMultiDocTemplate(IDR_SAMPLETYPE, RUNTIME_CLASS(CSampleDoc), RUNTIME_CLASS(CChildFrame),
                                      RUNTIME_CLASS(CSampleView));
  AddDocTemplate(m_pTemplate);
  CMainFrame* pFrame = new CMainFrame;
  if (!pFrame->LoadFrame(IDR_MAINFRAME))
    return FALSE;
  // Set before OnFileNew, because the new child frame is created inside the main window.
  m_pMainWnd = pFrame;
  pFrame->ShowWindow(m_nCmdShow == -1 ? SW_SHOWNORMAL : m_nCmdShow);
  pFrame->UpdateWindow();
  OnFileNew();
  // A timer without a window reaches its callback through this thread's message loop, so the delay
  // ends only while messages are dispatched.
  if (m_nExitAfterMs)
    ::SetTimer(nullptr, 0, m_nExitAfterMs, CloseMainWindow);
  return TRUE;
}

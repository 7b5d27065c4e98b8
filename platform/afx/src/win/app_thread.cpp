// Threads: the message pump with its idle pass, and worker threads.
#include "afximpl.h"

#include <process.h>

// Runs a thread from start to end, either through a worker procedure or through InitInstance, a
// message loop and ExitInstance. CreateThread starts ThreadEntry, which records the object in the
// thread state, where AfxGetThread finds it, and cleans up once the body returns. Run alternates
// idle passes with pumped messages, and PumpMessage offers a message to PreTranslateMessage before
// dispatching it. The pump, the idle test and ExitInstance share m_msgCur, so the exit code comes
// from the last message fetched.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;
CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

// The thread state belongs to the thread running the destructor, so pThread is cleared only when
// the object dies on its own thread.
CWinThread::~CWinThread()
{
  if (m_hThread)
    ::CloseHandle(m_hThread);
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  if (ts->pThread == this)
    ts->pThread = nullptr;
}

// A thread with no object of its own gets the application object instead.
CWinThread* AFXAPI AfxGetThread()
{
  CWinThread* p = AfxGetThreadState()->pThread;
  return p ? p : AfxGetApp();
}

namespace {
void FreeThreadTemps()
{
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
}

unsigned __stdcall ThreadEntry(void* pv)
{
  CWinThread* pThread = static_cast<CWinThread*>(pv);
  AfxGetThreadState()->pThread = pThread;
  UINT nResult = 0;
  try {
    // A worker procedure takes precedence over the virtual methods. When InitInstance returns
    // FALSE the loop is skipped, but ExitInstance still supplies the exit code.
    if (pThread->m_pfnThreadProc)
      nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    else if (!pThread->InitInstance())
      nResult = (UINT)pThread->ExitInstance();
    else
      nResult = (UINT)pThread->Run();
  } catch (CException* e) {
    TRACE("thread %lu: class library exception ended the thread\n", ::GetCurrentThreadId());
    e->Delete();
    nResult = (UINT)-1;
  } catch (...) {
    TRACE("thread %lu: exception ended the thread\n", ::GetCurrentThreadId());
    nResult = (UINT)-1;
  }
  FreeThreadTemps();
  AfxGetThreadState()->pThread = nullptr;
  // The object may be gone after Delete, so the rest uses only the local nResult. With
  // m_bAutoDelete off, whoever created the object must delete it.
  if (pThread->m_bAutoDelete)
    pThread->Delete();
  AfxDeleteThreadState();
  return nResult;
}
}  // namespace

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  // The handle stays set until the destructor, so one object starts at most one thread.
  if (m_hThread)
    return FALSE;
  unsigned id = 0;
  // Always start suspended so the object is complete before the thread runs.
  HANDLE h = (HANDLE)_beginthreadex(lpSecurityAttrs, nStackSize, ThreadEntry, this, CREATE_SUSPENDED, &id);
  if (!h)
    return FALSE;
  m_hThread = h;
  m_nThreadID = id;
  // The handle and id are stored before this point because a resumed thread may finish and delete
  // the object at once. Nothing below may touch a member.
  if (!(dwCreateFlags & CREATE_SUSPENDED))
    ::ResumeThread(h);
  return TRUE;
}

// A thread object with neither a procedure nor an override of this ends straight away.
BOOL CWinThread::InitInstance() { return FALSE; }
// GetMessage leaves WM_QUIT in m_msgCur, so wParam is the code given to PostQuitMessage.
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }
CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }
void CWinThread::Delete()
{
  if (m_bAutoDelete)
    delete this;
}

LRESULT CWinThread::ProcessWndProcException(CException*, const MSG* pMsg)
{
  // A result of -1 for WM_CREATE makes the window's creation fail.
  if (pMsg && pMsg->message == WM_CREATE)
    return -1;
  return 0;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
  // Mouse moves to the same place, paints and the caret timer do not restart the idle pass.
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // Two WM_MOUSEMOVE messages at (10,20) give TRUE, then FALSE; a move to (11,20) gives TRUE
    // again.
    if (m_ptCursorLast == CPoint(pMsg->pt.x, pMsg->pt.y) && pMsg->message == m_nMsgLast)
      return FALSE;
    m_ptCursorLast = CPoint(pMsg->pt.x, pMsg->pt.y);
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /*WM_SYSTIMER*/;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg)
{
  // The walk goes from the most derived map to its bases, so a derived class's entry wins.
  for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
      BOOL match = e->nSig == AfxSig_vwl_thread && e->nMessage == pMsg->message;
      // For a registered message nMessage holds only the marker 0xC000, and nSig holds the address
      // of the variable with the real number. The size test tells such an address from an ordinary
      // signature.
      if (!match && e->nMessage == 0xC000 && pMsg->message >= 0xC000 && e->nSig > AfxSig_COUNT + 16)
        match = *reinterpret_cast<const UINT*>(e->nSig) == pMsg->message;
      if (match) {
        (this->*reinterpret_cast<void (CCmdTarget::*)(WPARAM, LPARAM)>(e->pfn))(pMsg->wParam, pMsg->lParam);
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
  // Messages posted to the thread itself have no window and go to the thread's message map.
  if (!pMsg->hwnd)
    return DispatchThreadMessageEx(pMsg);
  // From the window up to the main window: the first that translates it wins.
  HWND hWndStop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* p = CWnd::FromHandlePermanent(h)) {
      if (p->PreTranslateMessage(pMsg))
        return TRUE;
    }
    // The main window was already asked in this round, so stopping here keeps it from seeing the
    // message twice.
    if (h == hWndStop)
      return FALSE;
  }
  // Outside the main window (a popup it owns): the main window still sees it.
  if (CWnd* pMain = CWnd::FromHandlePermanent(hWndStop))
    return pMain->PreTranslateMessage(pMsg);
  return FALSE;
}

BOOL CWinThread::PumpMessage()
{
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
    return FALSE;
  // WM_KICKIDLE is swallowed here, yet IsIdleMessage accepts it, so it restarts the idle pass.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
  // Pass 0 updates the user interface and returns TRUE to ask for another; pass 1 frees the
  // temporary wrappers and returns FALSE.
  if (lCount <= 0) {
    CWnd* pMain = m_pMainWnd;
    if (pMain && pMain->m_hWnd && ::IsWindowVisible(pMain->m_hWnd)) {
      AfxCallWndProc(pMain, pMain->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      // The handler just called may have destroyed the window, so the handle is tested again.
      if (pMain->m_hWnd)
        pMain->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
  } else if (lCount == 1) {
    FreeThreadTemps();
  }
  return lCount < 1;
}

int CWinThread::Run()
{
  LONG lIdleCount = 0;
  BOOL bIdle = TRUE;
  for (;;) {
    // Peeking without removing lets a waiting message end the idle passes and still reach
    // PumpMessage.
    while (bIdle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(lIdleCount++))
        bIdle = FALSE;
    }
    do {
      if (!PumpMessage())
        return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL AFXAPI AfxPumpMessage()
{
  CWinThread* p = AfxGetThread();
  if (p)
    return p->PumpMessage();
  MSG msg;
  if (!::GetMessageA(&msg, nullptr, 0, 0))
    return FALSE;
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
  return TRUE;
}

namespace {
// Starts pThread (deleting it when that fails) with the priority, suspended if asked.
CWinThread* StartThread(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                        LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  // The thread is created suspended whatever the caller asked, so that its priority is set before
  // it runs any code.
  if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    delete pThread;
    return nullptr;
  }
  pThread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED))
    pThread->ResumeThread();
  // An auto-deleting thread may already have finished here. A caller that needs the pointer starts
  // the thread suspended and clears m_bAutoDelete before resuming it.
  return pThread;
}
}  // namespace

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  if (!pfnThreadProc)
    return nullptr;
  return StartThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
    return nullptr;
  CWinThread* pThread = static_cast<CWinThread*>(pThreadClass->CreateObject());
  if (!pThread)
    return nullptr;
  return StartThread(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

// Ends the calling thread and does not return, so ThreadEntry's own cleanup is repeated here. The
// application object is never deleted this way.
void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete)
{
  CWinThread* pThread = AfxGetThreadState()->pThread;
  FreeThreadTemps();
  AfxGetThreadState()->pThread = nullptr;
  if (pThread && bDelete && pThread->m_bAutoDelete && pThread != AfxGetApp())
    pThread->Delete();
  AfxDeleteThreadState();
  _endthreadex(nExitCode);
}

// The window core: HWND maps, creation hook, the library's window procedure,
// window classes, attach/subclass and creation.
#include "afximpl.h"

#include <mutex>
#include <set>
#include <string>
#include <exception>

// Ties CWnd objects to window handles and routes window messages to them. CreateEx sets a thread
// hook that attaches the object and installs AfxWndProc before the window gets its first message;
// SubclassWindow does the same for existing windows. AfxWndProc then finds the object in the
// process-wide permanent map, and AfxCallWndProc runs its WindowProc, stops exceptions and
// detaches it on WM_NCDESTROY. The current message, the temporary objects and the creation hook
// are kept per thread.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// ---- thread state -------------------------------------------------------
// A plain pointer per thread: a thread_local object with a destructor would
// be torn down by the runtime at thread exit, which is not reliable in a DLL.
namespace {
thread_local AFX_THREAD_STATE* t_pThreadState = nullptr;
}

AFX_THREAD_STATE* AfxGetThreadState()
{
  // Created on first use by each thread. It stays until AfxDeleteThreadState runs on that same
  // thread, and a later call would start a new one.
  if (!t_pThreadState)
    t_pThreadState = new AFX_THREAD_STATE;
  return t_pThreadState;
}

void AfxDeleteThreadState()
{
  delete t_pThreadState;
  t_pThreadState = nullptr;
}

// ---- permanent map: one per process, shared by every thread ---------------
namespace {
std::mutex& PermMutex()
{
  // Not recursive, so it is held just for the map access itself and never while a window function
  // or an override runs.
  static std::mutex m;
  return m;
}
std::unordered_map<HWND, CWnd*>& PermMap()
{
  static auto* m = new std::unordered_map<HWND, CWnd*>;  // outlives static destructors
  return *m;
}
BOOL MapAdd(HWND h, CWnd* p)
{
  // One object per window: a second would be left holding a stale handle.
  std::lock_guard<std::mutex> lock(PermMutex());
  return PermMap().emplace(h, p).second;
}
void MapRemove(HWND h, CWnd* p)
{
  std::lock_guard<std::mutex> lock(PermMutex());
  auto it = PermMap().find(h);
  // The entry goes only when it still belongs to p; the handle may meanwhile be mapped to another
  // object.
  if (it != PermMap().end() && it->second == p)
    PermMap().erase(it);
}
}  // namespace

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
  if (!hWnd)
    return nullptr;
  std::lock_guard<std::mutex> lock(PermMutex());
  auto it = PermMap().find(hWnd);
  return it == PermMap().end() ? nullptr : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
  if (!hWnd)
    return nullptr;
  if (CWnd* p = FromHandlePermanent(hWnd))
    return p;
  // No object owns this handle, so a temporary one is made for the calling thread. It is not in
  // the permanent map, and its pointer must not be kept past DeleteTempMap.
  return AfxTempObject(AfxGetThreadState()->tempWnd, hWnd, [](HWND h) {
    CWnd* p = new CWnd;
    p->m_hWnd = h;
    return p;
  });
}

void PASCAL CWnd::DeleteTempMap()
{
  // The handle is cleared first because the window does not belong to the temporary object.
  AfxFreeTempObjects(AfxGetThreadState()->tempWnd, [](CWnd* p) { p->m_hWnd = nullptr; });
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
  // Temporary and detached objects fail this test, and their windows are left alone.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // A window still alive when its object goes: destroy it so no message
    // reaches a dead object.
    HWND h = m_hWnd;
    ::DestroyWindow(h);
    // Usually WM_NCDESTROY has removed the entry already. This covers a window that never
    // delivered that message to the object.
    MapRemove(h, this);
  }
  m_hWnd = nullptr;
}

BOOL CWnd::Attach(HWND hWndNew)
{
  // MapAdd comes last, so a null handle or an object already in use leaves no entry behind.
  if (!hWndNew || m_hWnd || !MapAdd(hWndNew, this))
    return FALSE;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach()
{
  HWND h = m_hWnd;
  if (h)
    MapRemove(h, this);
  m_hWnd = nullptr;
  return h;
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

BOOL CWnd::SubclassWindow(HWND hWnd)
{
  // Attached before the procedure is swapped, because AfxWndProc finds the object through the map
  // from its first message on.
  if (!Attach(hWnd))
    return FALSE;
  PreSubclassWindow();
  WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
  if (!old) {
    Detach();
    return FALSE;
  }
  // Saving AfxWndProc as its own predecessor would make DefWindowProc call it again without end.
  if (old != AfxWndProc)
    *GetSuperWndProcAddr() = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
  HWND hCtl = pParent ? ::GetDlgItem(pParent->m_hWnd, (int)nID) : nullptr;
  return hCtl ? SubclassWindow(hCtl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
  WNDPROC* pSuper = GetSuperWndProcAddr();
  // With no saved procedure there is nothing to restore, and the window is just detached.
  if (m_hWnd && *pSuper) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)*pSuper);
    *pSuper = nullptr;
  }
  return Detach();
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

// ---- creation hook ------------------------------------------------------
namespace {
LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  // HCBT_CREATEWND arrives before WM_NCCREATE, so the object sees the window's messages from the
  // very first.
  if (code == HCBT_CREATEWND && ts->pWndInit) {
    HWND hWnd = (HWND)wParam;
    char cls[32] = {};
    ::GetClassNameA(hWnd, cls, sizeof cls);
    // Windows the system makes on its own during a creation are not ours.
    if (lstrcmpiA(cls, "IME") != 0 && lstrcmpiA(cls, "MSCTFIME UI") != 0) {
      CWnd* pWnd = ts->pWndInit;
      // Cleared before anything else runs, so that windows created from within this creation are
      // not attached to the same object.
      ts->pWndInit = nullptr;
      if (pWnd->Attach(hWnd)) {
        try {
          pWnd->PreSubclassWindow();
        } catch (...) {
          TRACE("PreSubclassWindow: exception ignored\n");  // must not reach user32
        }
        WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
        if (old && old != AfxWndProc)
          *pWnd->GetSuperWndProcAddr() = old;
      }
    }
  }
  return ::CallNextHookEx(ts->hHookCbt, code, wParam, lParam);
}
}  // namespace

void AFXAPI AfxHookWindowCreate(CWnd* pWnd)
{
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  // An existing hook is reused, and it covers the calling thread only.
  if (!ts->hHookCbt)
    ts->hHookCbt = ::SetWindowsHookExA(WH_CBT, AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
  ts->pWndInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate()
{
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  // The hook clears pWndInit when it takes a window, so null means that it ran for this creation,
  // not that Attach succeeded.
  BOOL attached = ts->pWndInit == nullptr;
  ts->pWndInit = nullptr;
  if (ts->hHookCbt) {
    ::UnhookWindowsHookEx(ts->hHookCbt);
    ts->hHookCbt = nullptr;
  }
  return attached;
}

// ---- the window procedure ------------------------------------------------
namespace {
LRESULT ExceptionResult(UINT nMsg)
{
  // For WM_NCCREATE the 0 also refuses the window.
  return nMsg == WM_CREATE ? -1 : 0;  // a failed WM_CREATE fails the creation
}
}  // namespace

LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  // Handlers can send messages that come back through here. Restoring the outer message at the end
  // keeps Default and GetCurrentMessage right for the outer handler.
  MSG saved = ts->msgCur;
  ts->msgCur.hwnd = hWnd;
  ts->msgCur.message = nMsg;
  ts->msgCur.wParam = wParam;
  ts->msgCur.lParam = lParam;
  LRESULT lResult = 0;
  try {
    lResult = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    TRACE("window message 0x%04X: class library exception, handler abandoned\n", nMsg);
    // Set first, so that this result stands when there is no thread object or its handler throws
    // as well.
    lResult = ExceptionResult(nMsg);
    try {
      if (CWinThread* pThread = AfxGetThread())
        lResult = pThread->ProcessWndProcException(e, &ts->msgCur);
    } catch (...) {
    }
    // Deleted only after ProcessWndProcException has used it.
    e->Delete();
  } catch (const std::exception& e) {
    TRACE("window message 0x%04X: exception \"%s\", handler abandoned\n", nMsg, e.what());
    lResult = ExceptionResult(nMsg);
  } catch (...) {
    TRACE("window message 0x%04X: unknown exception, handler abandoned\n", nMsg);
    lResult = ExceptionResult(nMsg);
  }
  // The handler may have detached or deleted the object, so the pointer is compared with the map's
  // entry before it is used.
  if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) {
    // The window is gone: detach the object, then let it clean up (frames and views delete themselves).
    pWnd->m_pfnSuper = nullptr;
    pWnd->Detach();
    // The main window going ends the thread's message loop.
    CWinThread* pThread = AfxGetThread();
    // Checked before PostNcDestroy, which may delete the object; pWnd is not used after that call.
    if (pThread && pThread->m_pMainWnd == pWnd) {
      pThread->m_pMainWnd = nullptr;
      ::PostQuitMessage(0);
    }
    try {
      pWnd->PostNcDestroy();
    } catch (...) {
      TRACE("PostNcDestroy: exception ignored\n");
    }
  }
  ts->msgCur = saved;
  return lResult;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  // A window whose object has been detached can still have this procedure; it gets the system's
  // default handling.
  if (!pWnd)
    return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  LRESULT lResult = 0;
  // The message map comes first. Only a message it does not handle goes on to the previous window
  // procedure.
  if (!OnWndMsg(message, wParam, lParam, &lResult))
    lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  WNDPROC super = *GetSuperWndProcAddr();
  if (super)
    return ::CallWindowProcA(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
  // Takes the parameters as the message arrived, so changes a handler made to its own arguments
  // have no effect here.
  const MSG& m = AfxGetThreadState()->msgCur;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage()
{
  MSG* m = &AfxGetThreadState()->msgCur;
  m->time = ::GetMessageTime();
  DWORD pos = ::GetMessagePos();
  // Coordinates are signed: on a monitor left of the primary one, 0xFFF6 means -10, not 65526.
  m->pt.x = (short)LOWORD(pos);
  m->pt.y = (short)HIWORD(pos);
  return m;
}

// ---- window classes -------------------------------------------------------
BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass)
{
  WNDCLASSA wc;
  // A class already registered under this name is accepted as it is, without comparing its
  // settings.
  if (::GetClassInfoA(lpWndClass->hInstance, lpWndClass->lpszClassName, &wc))
    return TRUE;
  return ::RegisterClassA(lpWndClass) != 0;
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
  static std::mutex m;
  static auto* names = new std::set<std::string>;
  char buf[96];
  // The name contains every parameter, so equal requests share one class and different ones cannot
  // collide.
  wsprintfA(buf, "Afx:%p:%x:%p:%p:%p", (void*)AfxGetLibraryHandle(), nClassStyle, (void*)hCursor,
            (void*)hbrBackground, (void*)hIcon);
  // Held through the registration, so two threads asking for the same class do not both register
  // it.
  std::lock_guard<std::mutex> lock(m);
  auto it = names->find(buf);
  if (it != names->end())
    return it->c_str();
  WNDCLASSA wc = {};
  // CreateEx passes the instance handle of the program, not of the library. Only a global class is
  // found under both.
  wc.style = nClassStyle | CS_GLOBALCLASS;
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = AfxGetLibraryHandle();
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.hIcon = hIcon;
  wc.lpszClassName = buf;
  if (!AfxRegisterClass(&wc))
    AfxThrowResourceException();
  // Set elements do not move and the set is never destroyed, so the returned name stays valid.
  return names->insert(buf).first->c_str();
}

void AfxRegisterStandardClasses()
{
  static std::once_flag once;
  std::call_once(once, [] {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    struct { LPCSTR name; UINT style; int brush; } classes[] = {
        {AFX_WND, CS_DBLCLKS, 0},
        {AFX_WNDFRAMEORVIEW, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW + 1},
        {AFX_WNDMDIFRAME, CS_DBLCLKS, 0},
        {AFX_WNDCONTROLBAR, CS_DBLCLKS, COLOR_BTNFACE + 1},
    };
    for (auto& c : classes) {
      WNDCLASSA wc = {};
      wc.style = c.style | CS_GLOBALCLASS;
      wc.lpfnWndProc = ::DefWindowProcA;  // AfxWndProc takes over at creation
      wc.hInstance = AfxGetLibraryHandle();
      wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
      // Windows takes a system colour index plus 1 as a brush. 0 means none, and the background is
      // then not erased by default handling.
      wc.hbrBackground = c.brush ? (HBRUSH)(INT_PTR)c.brush : nullptr;
      wc.hIcon = ::LoadIconA(nullptr, IDI_APPLICATION);
      wc.lpszClassName = c.name;
      AfxRegisterClass(&wc);
    }
  });
}

BOOL AFXAPI AfxDeferRegisterClass(LONG)
{
  AfxRegisterStandardClasses();  // all of them at once, the first time
  return TRUE;
}

// ---- creation and destruction ----------------------------------------------
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
  // Here as well as in CreateEx, so the default class exists even when this is called on its own.
  AfxRegisterStandardClasses();
  if (!cs.lpszClass)
    cs.lpszClass = AFX_WND;
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
  if (m_hWnd)
    return FALSE;
  AfxRegisterStandardClasses();
  CREATESTRUCTA cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = (LONG)dwStyle;
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    // No window means no WM_NCDESTROY, so objects that delete themselves in PostNcDestroy get
    // their chance here.
    PostNcDestroy();
    return FALSE;
  }
  AfxHookWindowCreate(this);
  // Every value comes from cs, because PreCreateWindow may have changed it.
  HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  AfxUnhookWindowCreate();
  // If creation failed after the hook attached the object, WM_NCDESTROY has already run
  // PostNcDestroy and the object may be gone. No member is touched on this path.
  if (!hWnd) {
    TRACE("CreateWindowEx of class %s failed: error %lu\n",
          HIWORD((ULONG_PTR)cs.lpszClass) ? cs.lpszClass : "#atom", ::GetLastError());
    return FALSE;
  }
  // Also catches a window that was created but that the hook could not attach.
  return m_hWnd == hWnd;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
  // The rectangle becomes position and size: (10, 20, 110, 70) gives 100 by 50 at (10, 20). For a
  // child window the menu argument carries the control ID.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext)
{
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow()
{
  if (!m_hWnd)
    return FALSE;
  // Copied because WM_NCDESTROY clears m_hWnd and may delete the object during the call.
  // Afterwards the map is asked by handle, and Detach runs only if the object is still entered
  // there.
  HWND h = m_hWnd;
  BOOL bOk = ::DestroyWindow(h);
  // A window of another thread, or one DestroyWindow refused: leave the object attached.
  if (bOk && FromHandlePermanent(h) == this)
    Detach();
  return bOk;
}

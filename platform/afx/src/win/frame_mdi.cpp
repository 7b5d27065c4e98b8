// MDI frames and MDI child frames.
#include "afximpl.h"

// Ties frames for several documents to Windows' own MDICLIENT window, which sits between the main
// frame and its children. A child reaches the main frame through two parent steps, and the frame
// finds its active child by asking the client. Commands, accelerators, menus and titles try the
// active child first and fall back to the frame. There is one menu bar: activating a child puts
// its menu there, and losing the last child brings back the frame's own. Children are created by a
// message to the client, so their creation context travels inside an MDICREATESTRUCT.
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_COMMAND_EX_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
  ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
  ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
  return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

// Returns null for a null bar or when no popup holds such a command; callers pass that on, and the
// client then simply keeps no window list.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar)
{
  if (!hMenuBar)
    return nullptr;
  // The popup (from the right) that holds a window-arranging command.
  for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; i--) {
    HMENU hPopup = ::GetSubMenu(hMenuBar, i);
    // A plain item on the bar has no submenu and is skipped.
    if (!hPopup)
      continue;
    for (int j = ::GetMenuItemCount(hPopup) - 1; j >= 0; j--) {
      UINT id = ::GetMenuItemID(hPopup, j);
      if (id >= AFX_IDM_WINDOW_FIRST && id <= AFX_IDM_WINDOW_LAST)
        return hPopup;
    }
  }
  return nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*)
{
  // Relies on Create having stored m_hMenuDefault before the window was made. The context goes
  // unused because views belong to the children, not to this frame.
  return CreateClient(lpcs, CMenu::FromHandle(GetWindowMenuPopup(m_hMenuDefault)));
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu)
{
  CLIENTCREATESTRUCT ccs;
  ccs.hWindowMenu = pWindowMenu->GetSafeHmenu();
  // Windows numbers the children upwards from this id, so the second child gets
  // AFX_IDM_FIRST_MDICHILD + 1. OnCommand and OnMenuSelect test against the same constant.
  ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
  // MDIS_ALLCHILDSTYLES lets children have any window style instead of the few the client
  // otherwise accepts. The client starts with no size and gets one from the layout; its pane id is
  // the one a view has in a single-document frame.
  m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL |
                                          MDIS_ALLCHILDSTYLES,
                                      0, 0, 0, 0, m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST,
                                      AfxGetInstanceHandle(), &ccs);
  if (!m_hWndMDIClient) {
    TRACE("CMDIFrameWnd: the MDI client could not be made (error %lu)\n", ::GetLastError());
    return FALSE;
  }
  return TRUE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
  // An MDI frame must use DefFrameProc in place of DefWindowProc, or choosing from the window list
  // and activating children would not work.
  return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, nMsg, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
  // This early return leaves *pbMaximized untouched, so callers should set it beforehand, as
  // ActivateFrame does.
  if (!m_hWndMDIClient)
    return nullptr;
  BOOL bMax = FALSE;
  HWND h = (HWND)::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
  if (pbMaximized)
    *pbMaximized = h && bMax;
  CWnd* p = CWnd::FromHandlePermanent(h);
  // An active window that is not a CMDIChildWnd is reported as null, the same as having no child.
  return p && p->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(p) : nullptr;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
  CMDIChildWnd* p = MDIGetActive();
  // Falls back to the frame itself, so the result is never null.
  return p ? static_cast<CFrameWnd*>(p) : this;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWnd) { ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pWnd->GetSafeHwnd(), 0); }
void CMDIFrameWnd::MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) { ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)pWnd->GetSafeHwnd(), 0); }
void CMDIFrameWnd::MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
// A nonzero lParam reverses the direction of WM_MDINEXT.
void CMDIFrameWnd::MDIPrev() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
void CMDIFrameWnd::MDIRestore(CWnd* pWnd) { ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, (WPARAM)pWnd->GetSafeHwnd(), 0); }
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu)
{
  // The client swaps the bar and moves its window list to the given popup, but the bar is not
  // repainted until DrawMenuBar is called. The old menu is returned, not destroyed.
  HMENU hOld = (HMENU)::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, (WPARAM)pFrameMenu->GetSafeHmenu(),
                                     (LPARAM)pWindowMenu->GetSafeHmenu());
  ::DrawMenuBar(m_hWnd);
  return CMenu::FromHandle(hOld);
}
// A wParam of 0 equals MDITILE_VERTICAL, so the form without an argument tiles side by side.
void CMDIFrameWnd::MDITile() { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, 0, 0); }
void CMDIFrameWnd::MDITile(int nType) { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, (WPARAM)nType, 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMDIFrameWnd::MDICascade(int nType) { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, (WPARAM)nType, 0); }

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
  switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); return TRUE;
    case ID_WINDOW_CASCADE: MDICascade(); return TRUE;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); return TRUE;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); return TRUE;
    // The message map covers a whole range of ids; FALSE lets routing go on for one without a case
    // here.
    default: return FALSE;
  }
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

void CMDIFrameWnd::OnWindowNew()
{
  CMDIChildWnd* pActive = MDIGetActive();
  CDocument* pDoc = pActive ? pActive->GetActiveDocument() : nullptr;
  CDocTemplate* pTemplate = pDoc ? pDoc->GetDocTemplate() : nullptr;
  if (!pTemplate)
    return;
  // Opens a second window on the same document, modelled on the active child. The new frame is
  // still hidden when it comes back, and InitialUpdateFrame fills and shows it.
  CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, pActive);
  if (pFrame)
    pTemplate->InitialUpdateFrame(pFrame, pDoc);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  // The active child (its view, its document) first.
  CMDIChildWnd* pChild = MDIGetActive();
  // The child goes through the whole of CFrameWnd::OnCmdMsg, which ends at the application, so
  // application handlers are asked before those of this frame.
  if (pChild && pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Returning FALSE for a window list item leaves the message to DefFrameProcA, which activates the
// chosen child.
BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The window list's items are the MDI client's business.
  if (!lParam && LOWORD(wParam) >= AFX_IDM_FIRST_MDICHILD)
    return FALSE;
  return CFrameWnd::OnCommand(wParam, lParam);
}

HACCEL CMDIFrameWnd::GetDefaultAccelerator()
{
  CMDIChildWnd* pChild = MDIGetActive();
  if (pChild && pChild->m_hAccelTable)
    return pChild->m_hAccelTable;
  return CFrameWnd::GetDefaultAccelerator();
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    CMDIChildWnd* pChild = MDIGetActive();
    // The child's table comes first, then the frame's, and the built-in MDI keys such as Ctrl+F4
    // last, so either table can redefine them. Both tables send to this window, whose routing
    // begins with the active child again.
    if (pChild && pChild->m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, pChild->m_hAccelTable, pMsg))
      return TRUE;
    if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
      return TRUE;
    if (m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
      return TRUE;
  }
  return FALSE;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
  CMDIChildWnd* pChild = MDIGetActive();
  if (pChild) {
    // Calls the child's three-argument form, which installs the child's menu on this frame.
    pChild->OnUpdateFrameMenu(TRUE, pChild, hMenuAlt);
    return;
  }
  HMENU hMenu = hMenuAlt ? hMenuAlt : m_hMenuDefault;
  if (hMenu && m_hWndMDIClient) {
    ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, (WPARAM)hMenu, (LPARAM)GetWindowMenuPopup(hMenu));
    ::DrawMenuBar(m_hWnd);
  }
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
  if (!(GetStyle() & FWS_ADDTOTITLE))
    return;
  CMDIChildWnd* pChild = MDIGetActive();
  CDocument* pDoc = pChild ? pChild->GetActiveDocument() : nullptr;
  if (bAddToTitle && pDoc) {
    int nSaved = m_nWindow;
    // UpdateFrameTitleForDocument takes the ":2" suffix from m_nWindow, so the child's number is
    // lent to the frame for that one call and then put back.
    m_nWindow = pChild->m_nWindow;
    UpdateFrameTitleForDocument(pDoc->GetTitle());
    m_nWindow = nSaved;
  } else {
    UpdateFrameTitleForDocument(nullptr);
  }
}

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

void CMDIFrameWnd::OnSize(UINT nType, int, int)
{
  // Not the default: it would stretch the MDI client over the bars.
  if (nType != SIZE_MINIMIZED)
    RecalcLayout();
}

void CMDIFrameWnd::OnDestroy()
{
  CFrameWnd::OnDestroy();
}

// ---- MDI child frames --------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_MDIACTIVATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
  CWnd::PreCreateWindow(cs);
  if (!cs.lpszClass || lstrcmpA(cs.lpszClass, AFX_WND) == 0)
    cs.lpszClass = AFX_WNDFRAMEORVIEW;
  // MDI children have to be child windows of the client, whatever style the caller passed.
  cs.style |= WS_CHILD;
  return TRUE;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
  // Default handling for an MDI child needs this procedure to keep activation, maximizing and the
  // menu bar in step with the client. OnMDIActivate and OnSize depend on reaching it.
  return ::DefMDIChildProcA(m_hWnd, nMsg, wParam, lParam);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame()
{
  // The direct parent is the MDI client and the parent of that is the frame. The result can be
  // null, and callers check for it.
  HWND hClient = ::GetParent(m_hWnd);
  CWnd* p = CWnd::FromHandlePermanent(hClient ? ::GetParent(hClient) : nullptr);
  return p && p->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(p) : nullptr;
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
  // Without a parent the main window is used, provided it is an MDI frame.
  if (!pParentWnd) {
    CWnd* pMain = AfxGetMainWnd();
    pParentWnd = pMain && pMain->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(pMain) : nullptr;
  }
  if (!pParentWnd || !pParentWnd->m_hWndMDIClient) {
    TRACE("CMDIChildWnd::Create: no MDI frame\n");
    PostNcDestroy();
    return FALSE;
  }
  CREATESTRUCTA cs = {};
  // Maximizing is held back here and applied from dwStyle once the child exists.
  cs.style = (LONG)(dwStyle & ~WS_MAXIMIZE);
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  cs.cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  cs.hwndParent = pParentWnd->m_hWndMDIClient;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = pContext;
  // The structure is filled mainly for PreCreateWindow, which may change it; the values it leaves
  // are what get copied into the MDI structure below.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  m_strTitle = cs.lpszName;
  MDICREATESTRUCTA mcs = {};
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  mcs.style = (DWORD)cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
  // At WM_CREATE the child receives a pointer to the MDI structure rather than to the context, so
  // the context rides in lParam and OnCreate unpacks it.
  mcs.lParam = (LPARAM)pContext;
  // The hook attaches this object to the window as it is being created, so that WM_CREATE already
  // reaches it. It must enclose just this one message, or another window could be attached
  // instead.
  AfxHookWindowCreate(this);
  HWND hWnd = (HWND)::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
  AfxUnhookWindowCreate();
  // The returned handle is tested first: after a failed creation the object may already have
  // deleted itself, and m_hWnd must not be read then.
  if (!hWnd || m_hWnd != hWnd)
    return FALSE;
  if (dwStyle & WS_VISIBLE) {
    ::ShowWindow(hWnd, (dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)hWnd, 0);
  }
  return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
  m_nIDHelp = nIDResource;
  m_nIDResource = nIDResource;
  // The shared menu and accelerators come from the template, before the first activation.
  if (pContext && pContext->m_pNewDocTemplate) {
    CDocTemplate* pTemplate = pContext->m_pNewDocTemplate;
    if (pTemplate->IsKindOf(RUNTIME_CLASS(CMultiDocTemplate)))
      SetHandles(pTemplate->m_hMenuShared, pTemplate->m_hAccelTable);
  }
  CString strFull;
  strFull.LoadString(nIDResource);
  int nl = strFull.Find('\n');
  CString title = nl < 0 ? strFull : strFull.Left(nl);
  LPCTSTR lpszClass = GetIconWndClass(dwDefaultStyle, nIDResource);
  CMDIFrameWnd* pFrame = nullptr;
  // A parent of another type is passed on as null, which makes Create fall back to the main
  // window.
  if (pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
    pFrame = static_cast<CMDIFrameWnd*>(pParentWnd);
  // Created hidden: InitialUpdateFrame shows it once the view is ready.
  if (!Create(lpszClass, title, dwDefaultStyle & ~WS_VISIBLE, rectDefault, pFrame, pContext))
    return FALSE;
  if (!pContext)
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs)
{
  // Here lpCreateParams points to the MDICREATESTRUCT. That is why CWnd::OnCreate is called and
  // not CFrameWnd::OnCreate, which would take the pointer for a context.
  auto* pMcs = static_cast<MDICREATESTRUCTA*>(lpcs->lpCreateParams);
  auto* pContext = pMcs ? reinterpret_cast<CCreateContext*>(pMcs->lParam) : nullptr;
  if (CWnd::OnCreate(lpcs) == -1)
    return -1;
  if (!OnCreateClient(lpcs, pContext))
    return -1;
  RecalcLayout();
  return 0;
}

BOOL CMDIChildWnd::DestroyWindow()
{
  if (!m_hWnd)
    return FALSE;
  // The client must destroy its own children so that it can activate another one and update the
  // window list. The object is deleted by the time this returns, hence the constant result.
  MDIDestroy();
  return TRUE;
}

void CMDIChildWnd::MDIDestroy()
{
  HWND hClient = ::GetParent(m_hWnd);
  ::SendMessageA(hClient, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIActivate()
{
  ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIMaximize() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, (WPARAM)m_hWnd, 0); }
void CMDIChildWnd::MDIRestore() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, (WPARAM)m_hWnd, 0); }

BOOL CMDIChildWnd::PreTranslateMessage(MSG*) { return FALSE; }  // the MDI frame translates accelerators

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
  CMDIFrameWnd* pFrame = GetMDIFrame();
  if (nCmdShow == -1) {
    BOOL bMax = FALSE;
    CMDIChildWnd* pActive = pFrame ? pFrame->MDIGetActive(&bMax) : nullptr;
    // A child being shown for the first time takes over the maximized state of the active one;
    // otherwise it opens at normal size.
    if (!IsWindowVisible())
      nCmdShow = (pActive && pActive != this && bMax) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    else if (IsIconic())
      nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1)
    ShowWindow(nCmdShow);
  // Activation happens even when nCmdShow stayed -1. The menu and title are then refreshed
  // directly, since a child that was already active need not get a WM_MDIACTIVATE.
  MDIActivate();
  OnUpdateFrameMenu(TRUE, this, nullptr);
  if (pFrame) {
    pFrame->OnUpdateFrameTitle(TRUE);
    ::DrawMenuBar(pFrame->m_hWnd);
  }
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt)
{
  CMDIFrameWnd* pFrame = GetMDIFrame();
  if (!pFrame)
    return;
  HMENU hMenu = nullptr;
  // On activation the order is the menu passed in, the document's, then the shared one. On
  // deactivation with another child coming, hMenu stays null and nothing is done, because that
  // child installs its own menu.
  if (bActivate) {
    if (!hMenuAlt) {
      CDocument* pDoc = GetActiveDocument();
      if (pDoc)
        hMenuAlt = pDoc->GetDefaultMenu();
    }
    hMenu = hMenuAlt ? hMenuAlt : m_hMenuShared;
  } else if (!pActivateWnd) {
    hMenu = pFrame->m_hMenuDefault;  // the last child went: the frame's own menu
  }
  if (!hMenu)
    return;
  // Menus already in place are not set again, but the bar is redrawn either way.
  if (::GetMenu(pFrame->m_hWnd) != hMenu)
    ::SendMessageA(pFrame->m_hWndMDIClient, WM_MDISETMENU, (WPARAM)hMenu,
                   (LPARAM)pFrame->GetWindowMenuPopup(hMenu));
  ::DrawMenuBar(pFrame->m_hWnd);
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*)
{
  // The default procedure runs first, so the client has finished its own part of the switch before
  // the menu is changed.
  Default();
  OnUpdateFrameMenu(bActivate, pActivateWnd, nullptr);
  // The same view is passed as old and new: the child gains or loses activation, but its active
  // view does not change.
  if (m_pViewActive)
    m_pViewActive->OnActivateView(bActivate, m_pViewActive, m_pViewActive);
  if (CMDIFrameWnd* pFrame = GetMDIFrame())
    pFrame->DelayUpdateFrameTitle();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
  // The child's caption holds just the document name and number, such as "Notes:2". Without a
  // document the caption is left alone, and the frame's title is refreshed in each case.
  if (GetStyle() & FWS_ADDTOTITLE) {
    CDocument* pDoc = GetActiveDocument();
    if (bAddToTitle && pDoc) {
      CString text = pDoc->GetTitle();
      if (m_nWindow > 0) {
        CString n;
        n.Format(":%d", m_nWindow);
        text += n;
      }
      CString cur;
      GetWindowText(cur);
      if (cur != text)
        SetWindowText(text);
    }
  }
  if (CMDIFrameWnd* pFrame = GetMDIFrame())
    pFrame->OnUpdateFrameTitle(bAddToTitle);
}

int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
  return CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

void CMDIChildWnd::OnWindowPosChanging(WINDOWPOS* lpWndPos) { CWnd::OnWindowPosChanging(lpWndPos); }

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy)
{
  // The default keeps the MDI client's maximized state in step.
  CWnd::OnSize(nType, cx, cy);
  if (nType != SIZE_MINIMIZED)
    RecalcLayout();
}

// The base handler matters here for clearing m_pViewActive and destroying floating bars docked to
// this child; Create in this class does not set m_hMenuDefault.
void CMDIChildWnd::OnDestroy() { CFrameWnd::OnDestroy(); }

// Frame windows: creation from resources, the active view, command routing,
// titles, menu help, accelerators and the layout of control bars.
#include "afximpl.h"

#include <vector>

// Turns a resource id into a framed window and keeps that window in step with its active view.
// LoadFrame gathers title, icon class and menu and calls Create; the WM_CREATE this raises runs
// OnCreate, which builds the view from the CCreateContext and then does the layout. From then on
// m_pViewActive steers command routing, focus and erasing, and through its document the title,
// menu and accelerators. Menu help passes through m_nIDTracking, the text wanted, and
// m_nIDLastMessage, the text last set. Title, menu and layout work queued in m_nIdleFlags waits
// for the idle handler.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// Both bar ids share one pair of handlers, which therefore has to tell the bars apart by command
// id. The three key indicators likewise share OnUpdateKeyIndicator.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUSELECT()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

// A frame owns itself, so it must be allocated with new and no pointer to it may be used once its
// window is gone. Create also calls this directly when it gives up before a window exists.
void CFrameWnd::PostNcDestroy() { delete this; }

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
  CWnd::PreCreateWindow(cs);
  // A null class, as GetIconWndClass returns when there is no icon, ends up here as the frame
  // class; a class registered with an icon passes through unchanged.
  if (!cs.lpszClass || lstrcmpA(cs.lpszClass, AFX_WND) == 0)
    cs.lpszClass = AFX_WNDFRAMEORVIEW;
  return TRUE;
}

LPCTSTR CFrameWnd::GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource)
{
  LPCSTR name = MAKEINTRESOURCEA(nIDResource);
  HINSTANCE hInst = AfxFindResourceHandle(name, RT_GROUP_ICON);
  // The lookup comes first so that a missing icon yields null, which makes this method return null
  // and leaves the choice of class to PreCreateWindow.
  HICON hIcon = ::FindResourceA(hInst, name, RT_GROUP_ICON) ? ::LoadIconA(hInst, name) : nullptr;
  if (!hIcon)
    return nullptr;
  (void)dwDefaultStyle;
  // Windows reads a small brush value as a system colour index plus one, hence the + 1.
  return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1), hIcon);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
  HMENU hMenu = nullptr;
  if (lpszMenuName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszMenuName, RT_MENU);
    hMenu = ::LoadMenuA(hInst, lpszMenuName);
    if (!hMenu) {
      TRACE("CFrameWnd::Create: no menu resource\n");
      // Without a window no WM_NCDESTROY will arrive to free the object, so it is freed by hand.
      // The caller must not touch the frame after this FALSE.
      PostNcDestroy();
      return FALSE;
    }
  }
  // Stored before CreateEx because WM_CREATE runs inside that call, and
  // CMDIFrameWnd::OnCreateClient already searches this menu for its window popup.
  m_hMenuDefault = hMenu;
  m_strTitle = lpszWindowName;
  // A default left edge makes both sizes default too; subtracting CW_USEDEFAULT would overflow. An
  // ordinary rect of (10, 20, 110, 70) gives cx 100 and cy 50.
  int cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  int cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy,
                pParentWnd->GetSafeHwnd(), hMenu, pContext)) {
    if (hMenu && !m_hWnd)
      ::DestroyMenu(hMenu);
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCTSTR lpszResourceName)
{
  // A table is loaded only once: a second call returns FALSE and leaves the first table in use.
  if (m_hAccelTable)
    return FALSE;
  m_hAccelTable = ::LoadAcceleratorsA(AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR), lpszResourceName);
  return m_hAccelTable != nullptr;
}

// One id names the title string, icon, menu and accelerators. FALSE comes only from Create; a
// missing icon, menu or accelerator table is tolerated.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
  m_nIDHelp = nIDResource;
  m_nIDResource = nIDResource;
  CString strFull;
  strFull.LoadString(nIDResource);
  int nl = strFull.Find('\n');
  // Only the part before the first newline is the title: "Editor\nText" gives "Editor".
  m_strTitle = nl < 0 ? strFull : strFull.Left(nl);
  LPCTSTR lpszClass = GetIconWndClass(dwDefaultStyle, nIDResource);
  LPCSTR menuName = MAKEINTRESOURCEA(nIDResource);
  // Create fails on a menu name it cannot load, so the resource is looked up first and an absent
  // menu is passed as null.
  if (!::FindResourceA(AfxFindResourceHandle(menuName, RT_MENU), menuName, RT_MENU))
    menuName = nullptr;  // a frame without a menu
  // Create assigns its lpszWindowName argument to m_strTitle, so it is handed a separate string
  // rather than a pointer taken from m_strTitle itself.
  CString title = m_strTitle;
  if (!Create(lpszClass, title, dwDefaultStyle, rectDefault, pParentWnd, menuName, 0, pContext))
    return FALSE;
  LoadAccelTable(MAKEINTRESOURCEA(nIDResource));
  // With a context the first update is left to InitialUpdateFrame, which sends the same message;
  // without one it has to happen here.
  if (!pContext)
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
  // This is the pContext that Create handed to CreateEx. An MDI child gets a different structure
  // here and so has its own OnCreate.
  auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (CWnd::OnCreate(lpcs) == -1)
    return -1;
  if (!OnCreateClient(lpcs, pContext)) {
    TRACE("CFrameWnd::OnCreate: the client could not be made\n");
    // Returning -1 makes Windows destroy the half-made window, and the CreateEx call in progress
    // fails.
    return -1;
  }
  // Must follow OnCreateClient, since CreateView makes the view with an empty rectangle.
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
  // Having no view class counts as success. The pane id used here is the one InitialUpdateFrame
  // later searches for.
  if (pContext && pContext->m_pNewViewClass)
    return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
  if (!pContext || !pContext->m_pNewViewClass)
    return nullptr;
  CObject* pObj = pContext->m_pNewViewClass->CreateObject();
  CWnd* pView = static_cast<CWnd*>(AfxDynamicDownCast(RUNTIME_CLASS(CWnd), pObj));
  if (!pView) {
    TRACE("CreateView: %s is not a dyncreate window class\n", pContext->m_pNewViewClass->m_lpszClassName);
    // Reached both when CreateObject returned null and when the object is not a CWnd; deleting
    // null does nothing.
    delete pObj;
    return nullptr;
  }
  if (!pView->CreateEx(WS_EX_CLIENTEDGE, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID,
                       pContext)) {
    // A view whose WM_CREATE failed has deleted itself (PostNcDestroy).
    return nullptr;
  }
  return pView;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
  CView* pViewOld = m_pViewActive;
  if (pViewNew == pViewOld)
    return;
  // Set before either notification, so a handler that asks for the active view gets the new one,
  // and a nested call with the same view returns at once. The old view is told first, then the new
  // one.
  m_pViewActive = pViewNew;
  if (bNotify && pViewOld)
    pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
  if (bNotify && pViewNew)
    pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument()
{
  // Going through GetActiveFrame makes this work on an MDI frame too, where the answer comes from
  // the active child's view. No view means null.
  CFrameWnd* pFrame = GetActiveFrame();
  CView* pView = pFrame ? pFrame->GetActiveView() : nullptr;
  return pView ? pView->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
  CView* pView = GetActiveView();
  if (!pView) {
    CWnd* pWnd = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CView))) {
      pView = static_cast<CView*>(pWnd);
      // No notification yet: the view has not had its initial update. The activation call at the
      // end of this method makes up for it when the frame is shown.
      SetActiveView(pView, FALSE);
    }
  }
  // The views are filled before ActivateFrame shows the window, so they do not appear without
  // their content.
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  // Runs before the title update, which reads m_nWindow for its ":2" suffix.
  if (pDoc)
    pDoc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
  if (bMakeVisible) {
    int nCmdShow = -1;
    CWinApp* pApp = AfxGetApp();
    // The show command given to the application applies to its main window and is used up here;
    // later calls pass -1 and let ActivateFrame choose.
    if (pApp && pApp->m_pMainWnd == this) {
      nCmdShow = pApp->m_nCmdShow;
      pApp->m_nCmdShow = -1;  // only the first time
    }
    ActivateFrame(nCmdShow);
    if (pView)
      pView->OnActivateView(TRUE, pView, pView);
  }
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
  // -1 means choose by state: a hidden frame is shown normally and a minimized one restored. A
  // frame already visible and not minimized keeps -1, so it is neither shown again nor raised.
  if (nCmdShow == -1) {
    if (!IsWindowVisible())
      nCmdShow = SW_SHOWNORMAL;
    else if (IsIconic())
      nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) {
    ShowWindow(nCmdShow);
    BringWindowToTop();
  }
}

HACCEL CFrameWnd::GetDefaultAccelerator()
{
  // The frame's own table hides the document's; the two are not merged.
  if (m_hAccelTable)
    return m_hAccelTable;
  CDocument* pDoc = GetActiveDocument();
  return pDoc ? pDoc->GetDefaultAccelerator() : nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    HACCEL hAccel = GetDefaultAccelerator();
    // A match is sent to this window as a command, so TRUE must keep the key from being dispatched
    // as well.
    if (hAccel && ::TranslateAcceleratorA(m_hWnd, hAccel, pMsg))
      return TRUE;
  }
  return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  // The active view (and through it the document) first, then the frame, then the application.
  CView* pView = GetActiveView();
  if (pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  CWinApp* pApp = AfxGetApp();
  return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
  HWND hWndCtrl = (HWND)lParam;
  // Control notifications carry a window handle in lParam, so only menu and accelerator commands
  // get here. With the last id at 0, OnMenuSelect sends the help text again even if the same item
  // is selected next.
  if (!hWndCtrl && LOWORD(wParam) != 0)
    m_nIDLastMessage = 0;  // a menu command ends its help text
  return CWnd::OnCommand(wParam, lParam);
}

// ---- titles ---------------------------------------------------------------------
void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
  if (!(GetStyle() & FWS_ADDTOTITLE))
    return;
  CDocument* pDoc = GetActiveDocument();
  if (bAddToTitle && pDoc)
    UpdateFrameTitleForDocument(pDoc->GetTitle());
  else
    UpdateFrameTitleForDocument(nullptr);
}

// With m_strTitle "Editor", document "Notes" and m_nWindow 2, the result is "Notes:2 - Editor"
// under FWS_PREFIXTITLE and "Editor - Notes:2" otherwise. An m_nWindow of 0 adds no number, and a
// null or empty name leaves just m_strTitle.
void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName)
{
  CString text;
  if (lpszDocName && *lpszDocName) {
    CString doc(lpszDocName);
    if (m_nWindow > 0) {
      CString n;
      n.Format(":%d", m_nWindow);
      doc += n;
    }
    if (GetStyle() & FWS_PREFIXTITLE)
      text = m_strTitle.IsEmpty() ? doc : doc + " - " + m_strTitle;
    else
      text = m_strTitle.IsEmpty() ? doc : m_strTitle + " - " + doc;
  } else {
    text = m_strTitle;
  }
  CString cur;
  GetWindowText(cur);
  // The idle handler can bring control here repeatedly, so the caption is set, and repainted, only
  // when the text differs.
  if (cur != text)
    SetWindowText(text);
}

// ---- menus and menu help ------------------------------------------------------------
void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu)
{
  if (bSysMenu || !pMenu)
    return;
  AfxUpdateMenu(pMenu, this, m_bAutoMenuEnable);
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
  // Flags of 0xFFFF with a null menu are how Windows reports that a menu has closed.
  if (nFlags == 0xFFFF && !hSysMenu) {
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;  // the menu closed
  } else if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP))) {
    m_nIDTracking = 0;
  } else if (nItemID >= 0xF000 && nItemID < 0xF1F0) {
    // System command ids step by 16, so the shift turns them into consecutive string ids: 0xF060
    // gives AFX_IDS_SCSIZE + 6. The low four bits are dropped.
    m_nIDTracking = AFX_IDS_SCSIZE + ((nItemID - 0xF000) >> 4);  // system commands
  } else if (nItemID >= AFX_IDM_FIRST_MDICHILD) {
    // These ids are handed out at run time to the MDI window list and have no help string of their
    // own.
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;
  } else {
    m_nIDTracking = nItemID;
  }
  if (m_nIDTracking != m_nIDLastMessage)
    SendMessage(WM_SETMESSAGESTRING, (WPARAM)m_nIDTracking);
}

void CFrameWnd::OnEnterIdle(UINT, CWnd*) {}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
  CString s;
  if (s.LoadString(nID)) {
    int nl = s.Find('\n');
    // The prompt is the text before the newline. For an id without a string the output is emptied,
    // so the caller's old text does not linger.
    rMessage = nl < 0 ? s : s.Left(nl);
  } else {
    rMessage.Empty();
  }
}

CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
  UINT nIDLast = m_nIDLastMessage;
  // Recorded even when there is no status bar, because OnMenuSelect and the idle handler compare
  // against it.
  m_nIDLastMessage = (UINT)wParam;
  CWnd* pBar = GetMessageBar();
  if (pBar) {
    CString text;
    // Text in lParam wins over the id in wParam; with both zero the bar is blanked.
    if (lParam)
      text = reinterpret_cast<LPCSTR>(lParam);
    else if (wParam)
      GetMessageString((UINT)wParam, text);
    pBar->SetWindowText(text);
  }
  return nIDLast;
}

// No stack is kept: the caller names the message to go back to.
LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) { return OnSetMessageString(wParam, lParam); }

// The pointer travels in lParam, which works because SendMessage returns only after the handler
// has used the text. Posting it could outlive the string.
void CFrameWnd::SetMessageText(LPCTSTR lpszText) { SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM)lpszText); }
void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, (WPARAM)nID); }

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
  // The menu is picked in order: the one passed in, the document's default, then the frame's own.
  // SetMenu does not destroy the menu it replaces, so switching back and forth is possible.
  if (!hMenuAlt) {
    CDocument* pDoc = GetActiveDocument();
    if (pDoc)
      hMenuAlt = pDoc->GetDefaultMenu();
    if (!hMenuAlt)
      hMenuAlt = m_hMenuDefault;
  }
  if (hMenuAlt && ::GetMenu(m_hWnd) != hMenuAlt)
    ::SetMenu(m_hWnd, hMenuAlt);
}

// ---- idle and close ----------------------------------------------------------------
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
  UINT flags = m_nIdleFlags;
  // Cleared before the work is done, so a request raised while it runs is kept for the next idle
  // pass.
  m_nIdleFlags = 0;
  if (flags & idleMenu)
    OnUpdateFrameMenu(m_hMenuAlt);
  if (flags & idleTitle)
    OnUpdateFrameTitle(TRUE);
  if (flags & idleLayout)
    RecalcLayout((flags & idleNotify) != 0);
  // Nothing shown yet (or a menu command just ran): the idle prompt.
  if (m_nIDLastMessage == 0 && m_nIDTracking != AFX_IDS_IDLEMESSAGE && GetMessageBar())
    SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  // Floating bars live in their own frames, outside this window's children.
  for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
    CControlBar* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    if (pBar->m_hWnd && pBar->IsFloating() && pBar->IsWindowVisible())
      pBar->OnUpdateCmdUI(this, TRUE);
  }
  return 0;
}

void CFrameWnd::OnClose()
{
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->m_pMainWnd == this) {
    // The main window: every document may stop it, then all of them close.
    if (!pApp->SaveAllModified())
      return;
    pApp->CloseAllDocuments(FALSE);
  } else {
    // A frame that is not the main window asks only its own document, which may refuse.
    CDocument* pDoc = GetActiveDocument();
    if (pDoc && !pDoc->CanCloseFrame(this))
      return;
  }
  // Destroying the window ends in PostNcDestroy, which deletes this object, so no member may be
  // used after this call.
  DestroyWindow();
}

// Goes through WM_CLOSE so that the same questions about unsaved documents are asked.
void CFrameWnd::OnFileClose() { SendMessage(WM_CLOSE); }

// A floating bar's frame is a popup: when this frame is a child window its
// owner is the top-level window, so it would outlive this frame and keep
// pointing at it. It goes with this frame.
namespace {
struct FloatingFrames {
  CFrameWnd* pDockSite;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectFloatingFrame(HWND hWnd, LPARAM lParam)
{
  auto* frames = reinterpret_cast<FloatingFrames*>(lParam);
  // Only windows already tied to a C++ object are considered; others give null and are passed
  // over.
  auto* pMini = dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(hWnd));
  if (pMini && pMini->m_wndDockBar.m_pDockSite == frames->pDockSite)
    frames->found.push_back(hWnd);
  return TRUE;
}

void DestroyFloatingFrames(CFrameWnd* pFrame)
{
  // Handles are collected first and destroyed after the enumeration, so the set of windows does
  // not change while it is being walked. Each handle is tested again because destroying one frame
  // may take another with it.
  FloatingFrames frames{pFrame, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), CollectFloatingFrame, reinterpret_cast<LPARAM>(&frames));
  for (HWND hWnd : frames.found)
    if (::IsWindow(hWnd))
      ::DestroyWindow(hWnd);
}
}  // namespace

void CFrameWnd::OnDestroy()
{
  // The menu bar may be a template's shared menu: put the frame's own back
  // so destroying the window frees only what the frame owns.
  if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault)
    ::SetMenu(m_hWnd, m_hMenuDefault);
  // A parent gets WM_DESTROY before its children do, so the view still exists here. Clearing the
  // pointer now keeps it from outliving the view.
  if (m_pViewActive)
    SetActiveView(nullptr, FALSE);
  DestroyFloatingFrames(this);
  CWnd::OnDestroy();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
  CWnd::OnSize(nType, cx, cy);
  // A minimized frame has no useful client area to lay out; restoring it sends another WM_SIZE.
  if (nType != SIZE_MINIMIZED)
    RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
  // The frame passes focus on so that typing reaches the view.
  if (m_pViewActive && m_pViewActive->m_hWnd)
    m_pViewActive->SetFocus();
  else
    CWnd::OnSetFocus(pOldWnd);
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
  // The view covers the client area; erasing under it only flickers.
  if (m_pViewActive && m_pViewActive->m_hWnd && (m_pViewActive->GetStyle() & WS_VISIBLE))
    return TRUE;
  return CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) { CWnd::OnActivate(nState, pWndOther, bMinimized); }
void CFrameWnd::OnSysCommand(UINT nID, LPARAM lParam) { CWnd::OnSysCommand(nID, lParam); }

LRESULT CFrameWnd::OnSizeParent(WPARAM, LPARAM) { return 0; }

BOOL CFrameWnd::OnQueryNewPalette()
{
  CFrameWnd* pFrame = GetActiveFrame();
  CView* pView = pFrame ? pFrame->GetActiveView() : nullptr;
  if (pView && pView->m_hWnd)
    return (BOOL)pView->SendMessage(WM_QUERYNEWPALETTE);
  return CWnd::OnQueryNewPalette();
}

void CFrameWnd::OnPaletteChanged(CWnd* pFocusWnd)
{
  CWnd::OnPaletteChanged(pFocusWnd);
  // Windows sends this message only to top-level windows, so child views hear of it through the
  // frame. The handle lets a view recognise a change it caused itself.
  SendMessageToDescendants(WM_PALETTECHANGED, (WPARAM)pFocusWnd->GetSafeHwnd(), 0, TRUE, TRUE);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
  int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
  // The low bit of GetKeyState is the toggle state, so this reports whether the lock is on, not
  // whether the key is held down.
  pCmdUI->Enable(::GetKeyState(vk) & 1);
}

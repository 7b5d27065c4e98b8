// Message-map dispatch: command targets, command routing, the command-UI
// object, window messages by signature, and reflection to child controls.
#include "afximpl.h"
#include <windowsx.h>

// Finds and runs the handler for a window message or command by searching static tables, each
// linked to its base class's table. A window message enters through CWnd::OnWndMsg, which hands
// WM_COMMAND and WM_NOTIFY to OnCommand and OnNotify and looks the rest up itself, using the
// entry's signature to unpack wParam and lParam. Commands and notifications end in
// CCmdTarget::OnCmdMsg, which also carries the queries CCmdUI uses to enable or check menu items
// and controls. Messages about a child control are offered to the child first, by replaying the
// thread's current message with WM_REFLECT_BASE added. A FALSE result means not handled, so the
// caller goes on to its next choice.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() : m_xDispatch{0} {}
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }
// Root of the map chain: it has no entries but the AfxSig_end marker and no base-map function, and
// that null is what stops the loops in OnCmdMsg and FindWindowEntry.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

// Calls are not counted: a single EndWaitCursor puts the arrow back however many BeginWaitCursor
// calls came before it.
void CCmdTarget::BeginWaitCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
void CCmdTarget::EndWaitCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW)); }
void CCmdTarget::RestoreWaitCursor() { BeginWaitCursor(); }

namespace {
BOOL EntryMatches(const AFX_MSGMAP_ENTRY* e, UINT nMsg, UINT nCode, UINT nID)
{
  if (e->nMessage != nMsg || e->nSig == AfxSig_end)
    return FALSE;
  // Notification codes are negative 32-bit numbers, but OnCmdMsg receives them packed into 16
  // bits, so just the low words can be compared. NM_CLICK is -2, or 0xFFFFFFFE, and arrives here
  // as 0xFFFE. Other messages need the whole code to agree.
  BOOL codeOk = (nMsg == WM_NOTIFY || nMsg == WM_NOTIFY + WM_REFLECT_BASE) ? LOWORD(e->nCode) == LOWORD(nCode)
                                                                            : e->nCode == nCode;
  // Both ends of the id range are included. An entry for a single command has the same value in
  // nID and nLastID, while one for 100 to 109 takes ten ids.
  return codeOk && e->nID <= nID && nID <= e->nLastID;
}
}  // namespace

// Returns the first match, so the order of entries matters when id ranges overlap. The table must
// end with an AfxSig_end entry, since no length is passed.
const AFX_MSGMAP_ENTRY* PASCAL CCmdTarget::FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                            UINT nID)
{
  for (; lpEntry->nSig != AfxSig_end; ++lpEntry)
    if (EntryMatches(lpEntry, nMsg, nCode, nID))
      return lpEntry;
  return nullptr;
}

BOOL AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig,
                       AFX_CMDHANDLERINFO* pHandlerInfo)
{
  // With pHandlerInfo given this is a query: the handler is reported but not called, and pExtra is
  // not touched. CCmdUI::DoUpdate relies on this to ask whether a command has a handler without
  // running it.
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = pTarget;
    pHandlerInfo->pmf = pfn;
    return TRUE;
  }
  AFX_NOTIFY* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
  switch (nSig) {
    case AfxSigCmd_v:
    case AfxSigCtl_v:
      (pTarget->*pfn)();
      return TRUE;
    case AfxSigCmd_b:
    case AfxSigCtl_b:
      // The handler's own BOOL becomes the result, so a handler can decline a command by returning
      // FALSE. The void forms count as handled once they return.
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSigCmd_RANGE:
    case AfxSigCtl_RANGE:
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(pfn))(nID);
      return TRUE;
    case AfxSigCmd_EX:
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
    case AfxSigCmdUI:
    case AfxSigCmdUI_RANGE: {
      CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
      // Cleared before the call, so an update handler counts as having handled the query unless it
      // sets the flag again. The result is therefore the flag negated.
      pCmdUI->m_bContinueRouting = FALSE;
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(pCmdUI);
      return !pCmdUI->m_bContinueRouting;
    }
    case AfxSigNotify_v:
      // The notify forms read both fields of the AFX_NOTIFY, so a call that brings no pExtra is
      // turned down before the handler is reached.
      if (!pNotify) return FALSE;
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(pNotify->pNMHDR, pNotify->pResult);
      return TRUE;
    case AfxSigNotify_b:
      if (!pNotify) return FALSE;
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(pNotify->pNMHDR,
                                                                                       pNotify->pResult);
    case AfxSigNotify_RANGE:
      if (!pNotify) return FALSE;
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, pNotify->pNMHDR,
                                                                                     pNotify->pResult);
      return TRUE;
    case AfxSigNotify_EX:
      if (!pNotify) return FALSE;
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(
          nID, pNotify->pNMHDR, pNotify->pResult);
    default:
      TRACE("command %u: entry with signature %u is not a command signature\n", nID, (UINT)nSig);
      return FALSE;
  }
}

// Walks this object's maps from the most derived class to the root and dispatches the first
// matching entry. A handler that returns FALSE ends the search here too: base-class maps are not
// tried after it, and the FALSE goes to the caller.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  UINT nMsg = WM_COMMAND;
  UINT code = (UINT)nCode;
  // A high word in nCode names the message and the low word holds its code, as built by MAKELONG
  // in OnNotify and ReflectChildNotify. A plain command has a zero high word and stays WM_COMMAND.
  // The two special codes are compared whole first, so they are not taken apart as if they were
  // packed.
  if (code != CN_UPDATE_COMMAND_UI && code != CN_OLECOMMAND && HIWORD(code) != 0) {
    nMsg = HIWORD(code);
    code = LOWORD(code);
  }
  for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
       pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(pMap->lpEntries, nMsg, code, nID))
      return AfxDispatchCmdMsg(this, nID, nCode, e->pfn, pExtra, e->nSig, pHandlerInfo);
  }
  return FALSE;
}

// ---- CCmdUI ------------------------------------------------------------------
void CCmdUI::Enable(BOOL bOn)
{
  // Menu items are addressed by position. An m_nIndexMax of 0 means no item count was given, so
  // the bound is not applied; otherwise an index at or past the end is ignored.
  if (m_pMenu) {
    if (m_nIndex < m_nIndexMax || m_nIndexMax == 0)
      m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // Focus has to move on before the control is disabled, because a disabled window that kept it
    // would leave the keyboard with nowhere to go. WM_NEXTDLGCTL with two zero arguments asks the
    // parent dialog to select the next control.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      HWND hParent = ::GetParent(m_pOther->m_hWnd);
      if (hParent)
        ::SendMessageA(hParent, WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Set whichever branch ran, and even if neither did, because DoUpdate reads it to learn that a
  // handler has already decided the enabled state.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
  if (m_pMenu) {
    if (m_nIndex < m_nIndexMax || m_nIndexMax == 0)
      m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    // Controls that do not report themselves as buttons are left alone, since BM_SETCHECK is a
    // button message. nCheck is passed on unchanged: a value of 2 makes a three-state button
    // indeterminate, while a menu item given 2 is simply checked.
    if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)
      m_pOther->SendMessage(BM_SETCHECK, (WPARAM)nCheck);
  }
}

void CCmdUI::SetRadio(BOOL bOn)
{
  // SetCheck sets or clears the mark itself; the code after it only changes the mark's shape to a
  // bullet.
  SetCheck(bOn ? 1 : 0);
  if (m_pMenu && (m_nIndex < m_nIndexMax || m_nIndexMax == 0)) {
    MENUITEMINFOA mii = {sizeof mii};
    mii.fMask = MIIM_FTYPE;
    // The type is read first and written back with one bit added, so the item's other type flags
    // survive.
    if (::GetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii)) {
      mii.fType |= MFT_RADIOCHECK;
      ::SetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii);
    }
  }
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
  if (!lpszText)
    lpszText = "";
  if (m_pMenu) {
    if (m_nIndex >= m_nIndexMax && m_nIndexMax != 0)
      return;
    MENUITEMINFOA mii = {sizeof mii};
    mii.fMask = MIIM_STRING;
    mii.dwTypeData = const_cast<LPSTR>(lpszText);
    ::SetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii);
  } else if (m_pOther) {
    // The text is compared before it is set, so that an update repeated with the same string does
    // not make the control repaint each time.
    CString cur;
    m_pOther->GetWindowText(cur);
    if (cur != lpszText)
      m_pOther->SetWindowText(lpszText);
  }
}

// Asks the target to update this item, then falls back to a default. If no handler called Enable
// and bDisableIfNoHndler is set, the item is enabled exactly when a command handler for its id
// exists. The return value tells of the update query alone, not of that fallback.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  if (!pTarget)
    return FALSE;
  // Cleared on each call because callers such as AfxUpdateMenu reuse one CCmdUI for many items,
  // and a value left from the item before would suppress the fallback.
  m_bEnableChanged = FALSE;
  BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info = {};
    // Passing &info turns this into a query, so the command is looked up but not carried out.
    BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(bHandler);
  }
  return bResult;
}

// Updates each command item of one menu. Popups are skipped and not entered, so a submenu needs a
// call of its own.
void AfxUpdateMenu(CMenu* pMenu, CCmdTarget* pTarget, BOOL bAutoEnable)
{
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = (UINT)pMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    state.m_nID = pMenu->GetMenuItemID((int)state.m_nIndex);
    if (state.m_nID == 0 || state.m_nID == (UINT)-1)
      continue;  // separator or popup
    state.m_pSubMenu = nullptr;
    // System and window-list ids are the system's; they are never auto-disabled.
    state.DoUpdate(pTarget, bAutoEnable && state.m_nID < 0xF000);
    UINT nCount = (UINT)pMenu->GetMenuItemCount();
    if (nCount < state.m_nIndexMax) {  // the handler removed items
      // Steps back by the number of items removed, so that the loop's increment lands on what slid
      // into place. If the item at index 3 of six removes itself, nCount is 5, the index becomes 2
      // and the next pass looks at 3 again. At index 0 the unsigned value wraps and the increment
      // brings it back to 0.
      state.m_nIndex -= (state.m_nIndexMax - nCount);
      // Moves past items that still carry the id just handled, so they are not updated a second
      // time.
      while (state.m_nIndex < nCount && pMenu->GetMenuItemID((int)state.m_nIndex) == state.m_nID)
        state.m_nIndex++;
    }
    state.m_nIndexMax = nCount;
  }
}

// ---- window messages --------------------------------------------------------
namespace {
// A CCmdUI that only records whether the command is enabled.
class CTestCmdUI : public CCmdUI {
 public:
  // Starts as TRUE, so a command without an update handler counts as enabled when OnCommand asks.
  BOOL m_bEnabled = TRUE;
  // Stores the answer instead of acting on a menu or window. The other overrides are empty, as the
  // query must have no visible effect.
  void Enable(BOOL bOn) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCTSTR) override {}
};

// Walks the maps from derived to base as OnCmdMsg does, but matches on message and code with an id
// of 0, which keeps command entries for particular ids out of the result.
const AFX_MSGMAP_ENTRY* FindWindowEntry(const CWnd* pWnd, UINT message, UINT nCode)
{
  for (const AFX_MSGMAP* pMap = static_cast<const CCmdTarget*>(pWnd)->GetMessageMap(); pMap;
       pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
      // Numbers in this range are handed out at run time by RegisterWindowMessage, so they cannot
      // be constants in a static table. The size test on nSig tells an address from a small
      // signature number before it is read through.
      if (message >= 0xC000 && message <= 0xFFFF) {
        // Registered message: nSig holds the address of the variable with its number.
        if (e->nMessage == 0xC000 && e->nSig > AfxSig_COUNT + 16 && *reinterpret_cast<const UINT*>(e->nSig) == message)
          return e;
      } else if (e->nMessage == message && e->nCode == nCode && e->nID == 0) {
        return e;
      }
    }
  }
  return nullptr;
}
}  // namespace

// Returns whether the message was handled; the value for the sender goes separately through
// pResult, which may be null. On FALSE, *pResult is not written here.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam))
      return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    // A notification without a sender window is refused at once, since OnNotify reflects to
    // hwndFrom first.
    if (pNMHDR && pNMHDR->hwndFrom && OnNotify(wParam, lParam, &lResult)) {
      if (pResult) *pResult = lResult;
      return TRUE;
    }
    return FALSE;
  }

  // Messages that reach a child control first when it has a handler for them.
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM: {
      HWND hChild = nullptr;
      if (message == WM_DRAWITEM) {
        auto* p = (LPDRAWITEMSTRUCT)lParam;
        // For an owner-drawn menu hwndItem holds a menu handle, not a window, so it must not be
        // used for reflection.
        if (p && p->CtlType != ODT_MENU) hChild = p->hwndItem;
      } else if (message == WM_MEASUREITEM) {
        auto* p = (LPMEASUREITEMSTRUCT)lParam;
        // This structure carries no window handle, so the control has to be found from its id.
        if (p && p->CtlType != ODT_MENU) hChild = ::GetDlgItem(m_hWnd, (int)p->CtlID);
      } else if (message == WM_COMPAREITEM) {
        auto* p = (LPCOMPAREITEMSTRUCT)lParam;
        if (p) hChild = p->hwndItem;
      } else {
        auto* p = (LPDELETEITEMSTRUCT)lParam;
        if (p) hChild = p->hwndItem;
      }
      if (hChild && ReflectLastMsg(hChild, &lResult)) {
        if (pResult) *pResult = lResult;
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      // lParam is the control's handle, but for a dialog's own background it is the dialog itself.
      // The comparison keeps a window from treating itself as its own child.
      if (lParam && (HWND)lParam != m_hWnd && ReflectLastMsg((HWND)lParam, &lResult)) {
        if (pResult) *pResult = lResult;
        return TRUE;
      }
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
      // lParam is null when the window's own scroll bars send the message, so only scroll bar
      // controls are reflected. WM_PARENTNOTIFY is left out because its lParam can hold mouse
      // coordinates.
      if (lParam && message != WM_PARENTNOTIFY && ReflectLastMsg((HWND)lParam, &lResult)) {
        if (pResult) *pResult = lResult;
        return TRUE;
      }
      break;
  }

  UINT lookup = message;
  UINT nCtlColor = 0;
  // The seven colour messages share one map entry, and the offset from the first tells the handler
  // which kind of control asks. WM_CTLCOLOREDIT is one past WM_CTLCOLORMSGBOX and gives 1. The
  // reflected block is folded in the same way.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    lookup = WM_CTLCOLOR;
    nCtlColor = message - WM_CTLCOLORMSGBOX;
  } else if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX && message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC) {
    lookup = WM_REFLECT_BASE + WM_CTLCOLOR;
    nCtlColor = message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX;
  }
  const AFX_MSGMAP_ENTRY* e = FindWindowEntry(this, lookup, 0);
  if (!e)
    return FALSE;

  // The map stores handlers of all shapes as one pointer type. Writing pfn and reading the member
  // chosen by nSig restores the real type, so a new signature needs both a member and a case whose
  // arguments match the handler exactly.
  union {
    AFX_PMSG pfn;
    void (CWnd::*pfn_vv)();
    BOOL (CWnd::*pfn_bv)();
    void (CWnd::*pfn_vw)(UINT);
    void (CWnd::*pfn_vwww)(UINT, UINT, UINT);
    void (CWnd::*pfn_vwii)(UINT, int, int);
    void (CWnd::*pfn_vii)(int, int);
    void (CWnd::*pfn_vwp)(UINT, CPoint);
    BOOL (CWnd::*pfn_bwsp)(UINT, short, CPoint);
    void (CWnd::*pfn_vWww)(UINT, CWnd*, BOOL);
    void (CWnd::*pfn_vbWW)(BOOL, CWnd*, CWnd*);
    void (CWnd::*pfn_vW)(CWnd*);
    int (CWnd::*pfn_is)(LPCREATESTRUCT);
    void (CWnd::*pfn_vD)(CDC*);
    BOOL (CWnd::*pfn_bD)(CDC*);
    HBRUSH (CWnd::*pfn_hDWw)(CDC*, CWnd*, UINT);
    HBRUSH (CWnd::*pfn_hDu)(CDC*, UINT);
    BOOL (CWnd::*pfn_bWww)(CWnd*, UINT, UINT);
    int (CWnd::*pfn_iWww)(CWnd*, UINT, UINT);
    void (CWnd::*pfn_vwwW)(UINT, UINT, CScrollBar*);
    void (CWnd::*pfn_vwl)(UINT, LPARAM);
    void (CWnd::*pfn_vs)(LPTSTR);
    void (CWnd::*pfn_vws)(UINT, LPCTSTR);
    void (CWnd::*pfn_vwW)(UINT, CWnd*);
    void (CWnd::*pfn_vOWNER)(int, LPDRAWITEMSTRUCT);
    void (CWnd::*pfn_vMEASURE)(int, LPMEASUREITEMSTRUCT);
    int (CWnd::*pfn_iCOMPARE)(int, LPCOMPAREITEMSTRUCT);
    void (CWnd::*pfn_vDELETE)(int, LPDELETEITEMSTRUCT);
    void (CWnd::*pfn_vDRAW)(LPDRAWITEMSTRUCT);
    void (CWnd::*pfn_vMEAS)(LPMEASUREITEMSTRUCT);
    void (CWnd::*pfn_vMINMAX)(MINMAXINFO*);
    void (CWnd::*pfn_vwwh)(UINT, UINT, HMENU);
    void (CWnd::*pfn_vMwb)(CMenu*, UINT, BOOL);
    void (CWnd::*pfn_vWp)(CWnd*, CPoint);
    UINT (CWnd::*pfn_uv)();
    LRESULT (CWnd::*pfn_lp)(CPoint);
    void (CWnd::*pfn_vPOS)(WINDOWPOS*);
    void (CWnd::*pfn_vbh)(BOOL, DWORD);
    void (CWnd::*pfn_vbw)(BOOL, UINT);
    BOOL (CWnd::*pfn_bHELP)(HELPINFO*);
    void (CWnd::*pfn_vh)(HDROP);
    void (CWnd::*pfn_vww)(UINT, UINT);
    void (CWnd::*pfn_vt)(UINT_PTR);
    void (CWnd::*pfn_vCALC)(BOOL, NCCALCSIZE_PARAMS*);
    void (CWnd::*pfn_vSTYLE)(int, LPSTYLESTRUCT);
    BOOL (CWnd::*pfn_bwl)(WPARAM, LPARAM);
    int (CWnd::*pfn_ii)(int);
    UINT (CWnd::*pfn_uu)(UINT);
    LRESULT (CWnd::*pfn_lwl)(WPARAM, LPARAM);
  } mmf;
  mmf.pfn = e->pfn;
  // The macros keep the sign, which matters on a monitor left of or above the primary one: a low
  // word of 0xFFF6 becomes -10, not 65526.
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));

  UINT_PTR nSig = e->nSig;
  // In a registered-message entry nSig is an address, so the handler shape is fixed as WPARAM and
  // LPARAM in, LRESULT out.
  if (e->nMessage == 0xC000)
    nSig = AfxSig_lwl;
  switch (nSig) {
    case AfxSig_lwl: lResult = (this->*mmf.pfn_lwl)(wParam, lParam); break;
    case AfxSig_vwl_thread: (this->*mmf.pfn_vwl)((UINT)wParam, lParam); break;
    case AfxSig_vv: case AfxSig_vv_reflect: (this->*mmf.pfn_vv)(); break;
    case AfxSig_bv: lResult = (this->*mmf.pfn_bv)(); break;
    case AfxSig_vw: (this->*mmf.pfn_vw)((UINT)wParam); break;
    case AfxSig_vwww: (this->*mmf.pfn_vwww)((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case AfxSig_vwii: (this->*mmf.pfn_vwii)((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case AfxSig_vii: (this->*mmf.pfn_vii)((short)LOWORD(lParam), (short)HIWORD(lParam)); break;
    case AfxSig_vwp: (this->*mmf.pfn_vwp)((UINT)wParam, pt); break;
    case AfxSig_bwsp:
      // The wheel distance is signed: a high word of 0xFF88 means -120, one notch towards the
      // user.
      lResult = (this->*mmf.pfn_bwsp)(LOWORD(wParam), (short)HIWORD(wParam), pt);
      break;
    case AfxSig_vWww:
      (this->*mmf.pfn_vWww)(LOWORD(wParam), CWnd::FromHandle((HWND)lParam), HIWORD(wParam));
      break;
    case AfxSig_vbWW:
      (this->*mmf.pfn_vbWW)((HWND)lParam == m_hWnd, CWnd::FromHandle((HWND)lParam), CWnd::FromHandle((HWND)wParam));
      break;
    case AfxSig_vW: (this->*mmf.pfn_vW)(CWnd::FromHandle((HWND)wParam)); break;
    case AfxSig_vW2: (this->*mmf.pfn_vW)(CWnd::FromHandle((HWND)lParam)); break;
    case AfxSig_iis: lResult = (this->*mmf.pfn_is)((LPCREATESTRUCT)lParam); break;
    case AfxSig_vD: (this->*mmf.pfn_vD)(CDC::FromHandle((HDC)wParam)); break;
    case AfxSig_bD: lResult = (this->*mmf.pfn_bD)(CDC::FromHandle((HDC)wParam)); break;
    case AfxSig_hDWw:
      lResult = (LRESULT)(this->*mmf.pfn_hDWw)(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), nCtlColor);
      break;
    case AfxSig_hDu:
      lResult = (LRESULT)(this->*mmf.pfn_hDu)(CDC::FromHandle((HDC)wParam), nCtlColor);
      // FALSE makes the reflection fail, and the parent's OnWndMsg then goes on to its own colour
      // handler.
      if (!lResult)
        return FALSE;  // no brush: the parent decides
      break;
    case AfxSig_bWww:
      lResult = (this->*mmf.pfn_bWww)(CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_iWww_ma:
      lResult = (this->*mmf.pfn_iWww)(CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vwwW:
      (this->*mmf.pfn_vwwW)(LOWORD(wParam), (UINT)(short)HIWORD(wParam),
                            reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)lParam)));
      break;
    case AfxSig_vwwx: (this->*mmf.pfn_vwl)((UINT)wParam, lParam); break;
    case AfxSig_vs: (this->*mmf.pfn_vs)((LPTSTR)lParam); break;
    case AfxSig_vws: (this->*mmf.pfn_vws)((UINT)wParam, (LPCTSTR)lParam); break;
    case AfxSig_vwW: (this->*mmf.pfn_vwW)((UINT)wParam, CWnd::FromHandle((HWND)lParam)); break;
    // The owner-draw handlers return nothing, so TRUE is supplied as the reply that the message
    // was processed.
    case AfxSig_vOWNER: (this->*mmf.pfn_vOWNER)((int)wParam, (LPDRAWITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_vMEASURE: (this->*mmf.pfn_vMEASURE)((int)wParam, (LPMEASUREITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_iCOMPARE: lResult = (this->*mmf.pfn_iCOMPARE)((int)wParam, (LPCOMPAREITEMSTRUCT)lParam); break;
    case AfxSig_vDELETE: (this->*mmf.pfn_vDELETE)((int)wParam, (LPDELETEITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_vDRAWREFLECT: (this->*mmf.pfn_vDRAW)((LPDRAWITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_vMEASUREREFLECT: (this->*mmf.pfn_vMEAS)((LPMEASUREITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_vGETMINMAX: (this->*mmf.pfn_vMINMAX)((MINMAXINFO*)lParam); break;
    case AfxSig_vwwh: (this->*mmf.pfn_vwwh)(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam); break;
    case AfxSig_vMwb:
      (this->*mmf.pfn_vMwb)(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vWp: (this->*mmf.pfn_vWp)(CWnd::FromHandle((HWND)wParam), pt); break;
    case AfxSig_uv: lResult = (this->*mmf.pfn_uv)(); break;
    case AfxSig_up: lResult = (this->*mmf.pfn_lp)(pt); break;
    case AfxSig_vPOS: (this->*mmf.pfn_vPOS)((WINDOWPOS*)lParam); break;
    case AfxSig_vbh: (this->*mmf.pfn_vbh)((BOOL)wParam, (DWORD)lParam); break;
    case AfxSig_vbw: (this->*mmf.pfn_vbw)((BOOL)wParam, (UINT)lParam); break;
    case AfxSig_vHELPINFO: lResult = (this->*mmf.pfn_bHELP)((HELPINFO*)lParam); break;
    case AfxSig_vh: (this->*mmf.pfn_vh)((HDROP)wParam); break;
    case AfxSig_vww: case AfxSig_vwwu: (this->*mmf.pfn_vww)((UINT)wParam, (UINT)lParam); break;
    case AfxSig_vt: (this->*mmf.pfn_vt)((UINT_PTR)wParam); break;
    case AfxSig_vCALC: (this->*mmf.pfn_vCALC)((BOOL)wParam, (NCCALCSIZE_PARAMS*)lParam); break;
    case AfxSig_vSTYLE: (this->*mmf.pfn_vSTYLE)((int)wParam, (LPSTYLESTRUCT)lParam); break;
    case AfxSig_bwl: lResult = (this->*mmf.pfn_bwl)(wParam, lParam); break;
    case AfxSig_ii: lResult = (this->*mmf.pfn_ii)((int)wParam); break;
    case AfxSig_uu: lResult = (this->*mmf.pfn_uu)((UINT)wParam); break;
    case AfxSig_vwh: (this->*mmf.pfn_vwl)((UINT)wParam, lParam); break;
    default:
      TRACE("message 0x%04X: entry has unknown signature %u\n", message, (UINT)nSig);
      return FALSE;
  }
  // Handlers without a return value leave lResult at the 0 it started with, apart from the
  // owner-draw cases above.
  if (pResult) *pResult = lResult;
  return TRUE;
}

// A null lParam means a menu or accelerator; otherwise it is the control that sent the
// notification. Controls get the first chance through reflection, and what they leave goes to
// OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = (HWND)lParam;
  int nCode = HIWORD(wParam);
  if (!hWndCtrl) {
    // Menu or accelerator: a command whose UI says disabled is not run.
    if (nCode == 1) nCode = CN_COMMAND;
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
    if (!state.m_bEnabled) {
      TRACE("command %u is disabled\n", nID);
      // TRUE marks the disabled command as dealt with, so nothing further is tried for it.
      return TRUE;
    }
    nCode = CN_COMMAND;
  } else {
    // A control that belongs to another thread is not reflected to, because the lookup and the
    // saved message both belong to the current thread.
    if (::GetWindowThreadProcessId(hWndCtrl, nullptr) == ::GetCurrentThreadId() && ReflectLastMsg(hWndCtrl))
      return TRUE;  // the control handled its own notification
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
  NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
  HWND hWndCtrl = pNMHDR->hwndFrom;
  UINT nID = (UINT)pNMHDR->idFrom;
  int nCode = (int)pNMHDR->code;
  // The control comes before the parent's map. If it declines, the same result pointer goes on to
  // the parent's handler.
  if (ReflectLastMsg(hWndCtrl, pResult))
    return TRUE;
  AFX_NOTIFY notify = {pResult, pNMHDR};
  return OnCmdMsg(nID, (int)MAKELONG(LOWORD(nCode), WM_NOTIFY), &notify, nullptr);
}

// Takes the message from the thread state rather than from arguments, so it must be called while
// the message being handled is still the current one. A child without a permanent CWnd has no map
// to search and gives FALSE.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (!pWnd)
    return FALSE;
  const MSG& m = AfxGetThreadState()->msgCur;
  return pWnd->OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Replays a parent's message on the child under a shifted number, so that a class can have
// separate entries for messages it receives and messages about itself. Types not listed here give
// FALSE and stay with the parent.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  switch (message) {
    case WM_COMMAND: {
      int nCode = HIWORD(wParam);
      // Naming CWnd in the call bypasses overrides of OnCmdMsg, so a reflected command is looked
      // up in this window's own maps and not routed further. The id is 0 because the control is
      // the sender itself.
      if (CWnd::OnCmdMsg(0, (int)MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
      // A notify handler writes through its result pointer, so it is given a local one when the
      // caller wants no result.
      LRESULT tmp = 0;
      AFX_NOTIFY notify = {pResult ? pResult : &tmp, pNMHDR};
      return CWnd::OnCmdMsg(0, (int)MAKELONG(LOWORD(pNMHDR->code), WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_HSCROLL: case WM_VSCROLL: case WM_DRAWITEM: case WM_MEASUREITEM: case WM_COMPAREITEM:
    case WM_DELETEITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    default:
      return FALSE;
  }
}

// Menus.
#include "afximpl.h"

// Wraps a Win32 menu handle in an object that owns it: the destructor destroys whatever m_hMenu
// still holds. Creating and loading go through Attach, while Detach gives the handle up.
// FromHandle instead yields temporary wrappers from a per-thread store, which only borrow their
// menus. Most other methods hand m_hMenu straight to the matching system call.
IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
  if (!hMenu)
    return nullptr;
  return AfxTempObject(AfxGetThreadState()->tempMenu, hMenu, [](HMENU h) {
    CMenu* p = new CMenu;
    p->m_hMenu = h;
    return p;
  });
}

void PASCAL CMenu::DeleteTempMap()
{
  // The handle is cleared first because ~CMenu would otherwise destroy a menu that the temporary
  // wrapper only borrowed.
  AfxFreeTempObjects(AfxGetThreadState()->tempMenu, [](CMenu* p) { p->m_hMenu = nullptr; });
}

BOOL CMenu::Attach(HMENU hMenu)
{
  // An object holds one menu at a time, so it refuses a second. A null handle from a failed create
  // or load also ends here as FALSE.
  if (!hMenu || m_hMenu)
    return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach()
{
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
  return Attach(::LoadMenuA(hInst, lpszResourceName));
}
BOOL CMenu::LoadMenuIndirect(const void* p) { return Attach(::LoadMenuIndirectA(p)); }
BOOL CMenu::DestroyMenu()
{
  if (!m_hMenu)
    return FALSE;
  // Detach empties m_hMenu before the system call, so a later DestroyMenu, or the destructor,
  // finds null and stops.
  return ::DestroyMenu(Detach());
}

// Gives a temporary wrapper, or null when the item opens no submenu. Don't keep it past
// DeleteTempMap.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
{
  return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
  // With a null buffer the call returns the text length without its terminator: "Open" gives 4,
  // and the second call then passes 5. A missing item and an empty text both end as 0.
  int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
  if (n <= 0) {
    rString.Empty();
    return 0;
  }
  ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(n), n + 1, nFlags);
  rString.ReleaseBuffer();
  return rString.GetLength();
}
BOOL CMenu::GetMenuItemInfo(UINT u, LPMENUITEMINFO p, BOOL fByPos) { return ::GetMenuItemInfoA(m_hMenu, u, fByPos, p); }
BOOL CMenu::SetMenuItemInfo(UINT u, LPMENUITEMINFO p, BOOL fByPos) { return ::SetMenuItemInfoA(m_hMenu, u, fByPos, p); }
UINT CMenu::GetDefaultItem(UINT f, BOOL fByPos) { return ::GetMenuDefaultItem(m_hMenu, fByPos, f); }
BOOL CMenu::SetDefaultItem(UINT u, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, u, fByPos); }

BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCTSTR s) { return ::AppendMenuA(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::InsertMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::ModifyMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return ::CheckMenuItem(m_hMenu, id, c); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return ::EnableMenuItem(m_hMenu, id, e); }
BOOL CMenu::CheckMenuRadioItem(UINT a, UINT b, UINT i, UINT f) { return ::CheckMenuRadioItem(m_hMenu, a, b, i, f); }
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

// Localized texts, menus, message boxes and dialog bases.
#include "cvu_internal.h"

// ---- Strings -------------------------------------------------------------------

BOOL CLocalizedString::LoadString(UINT nID, LPCSTR lpszModuleKey, LANGID langID)
{
    Empty();
    langID = cvu::Effective(langID);
    for (HINSTANCE h : cvu::Candidates(lpszModuleKey, langID))
        if (cvu::LoadStringFrom(h, nID, langID, *this))
            return TRUE;
    if (HINSTANCE h = AfxFindStringResource(nID))
        if (cvu::LoadStringFrom(h, nID, langID, *this))
            return TRUE;
    Empty();
    return FALSE;
}

int CLocalizedString::Insert(LPCSTR lpszText, int nIndex)
{
    if (nIndex < 1 || nIndex > 9)
        return 0;
    const char mark[3] = {'%', char('0' + nIndex), 0};
    const CString with = lpszText ? lpszText : "";
    // Built in one pass, so a "%1" inside the inserted text stays as it is.
    CString out;
    int count = 0, from = 0;
    for (int at; (at = Find(mark, from)) >= 0; from = at + 2) {
        out += Mid(from, at - from);
        out += with;
        count++;
    }
    out += Mid(from);
    CString::operator=(out);
    return count;
}

int CLocalizedString::FindNth(char ch, int n) const
{
    if (n < 1)
        return -1;
    for (int at = 0; (at = Find(ch, at)) >= 0; at++)
        if (--n == 0)
            return at;
    return -1;
}

int LocalizedMessageBox(UINT nID, LPCSTR lpszModuleKey, LANGID langID, UINT nType, int nIDHelp)
{
    CLocalizedString text;
    if (!text.LoadString(nID, lpszModuleKey, langID))
        text.Format("Message %u of %s is missing.", nID, lpszModuleKey ? lpszModuleKey : "");
    return AfxMessageBox(text, nType, nIDHelp < 0 ? 0 : (UINT)nIDHelp);
}

// ---- Menus ---------------------------------------------------------------------

BOOL CMenuMulti::LoadMenu(UINT nID, LPCSTR lpszModuleKey, LANGID langID)
{
    HINSTANCE hInst = nullptr;
    HRSRC hRes = nullptr;
    if (!FindLocalizedResource(MAKEINTRESOURCEA(nID), (LPCSTR)RT_MENU, lpszModuleKey, langID, &hInst, &hRes))
        return FALSE;
    HGLOBAL hData = LoadResource(hInst, hRes);
    const void* p = hData ? LockResource(hData) : nullptr;
    HMENU hMenu = p ? ::LoadMenuIndirectA((const MENUTEMPLATEA*)p) : nullptr;
    if (!hMenu)
        return FALSE;
    DestroyMenu();
    return Attach(hMenu);
}

BOOL CMenuMulti::SetCommandText(UINT nCmd, LPCSTR lpszText)
{
    if (!m_hMenu || !lpszText || ::GetMenuState(m_hMenu, nCmd, MF_BYCOMMAND) == (UINT)-1)
        return FALSE;
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STRING;
    mii.dwTypeData = (LPSTR)lpszText;
    return ::SetMenuItemInfoA(m_hMenu, nCmd, FALSE, &mii);
}

BOOL CMenuMulti::RemoveCommand(UINT nCmd)
{
    if (!m_hMenu || ::GetMenuState(m_hMenu, nCmd, MF_BYCOMMAND) == (UINT)-1)
        return FALSE;
    return ::RemoveMenu(m_hMenu, nCmd, MF_BYCOMMAND);
}

// ---- Help maps -------------------------------------------------------------------

void CLocalizedHelpMap::SetHelpMap(UINT nHelpFileID, const DWORD* pPairs)
{
    m_nHelpFileID = nHelpFileID;
    m_pPairs = pPairs;
}

DWORD CLocalizedHelpMap::FindHelpID(UINT nControl) const
{
    for (const DWORD* p = m_pPairs; p && p[0]; p += 2)
        if (p[0] == nControl)
            return p[1];
    return 0;
}

BOOL CLocalizedHelpMap::ShowHelp(HWND hWnd, const HELPINFO* pInfo, LPCSTR lpszModuleKey, LANGID langID) const
{
    if (!m_pPairs || !pInfo || pInfo->iContextType != HELPINFO_WINDOW)
        return FALSE;
    CLocalizedString file;
    if (!file.LoadString(m_nHelpFileID, lpszModuleKey, langID))
        return FALSE;
    return ::WinHelpA((HWND)pInfo->hItemHandle, file, HELP_WM_HELP, (ULONG_PTR)m_pPairs);
}

namespace {
// WM_HELP of a window with a help map; FALSE: not handled here.
BOOL HandleHelp(const CLocalizedHelpMap& map, CWnd* pWnd, UINT message, LPARAM lParam, LPCSTR key, LANGID langID,
                LRESULT* pResult)
{
    if (message != WM_HELP || !map.GetHelpPairs())
        return FALSE;
    map.ShowHelp(pWnd->GetSafeHwnd(), (const HELPINFO*)lParam, key, langID);
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}
}  // namespace

// ---- Dialog bases ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLocalizedDialog, CDialog)

CLocalizedDialog::CLocalizedDialog(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nIDLocalTemplate(nIDTemplate), m_strModuleKey(lpszModuleKey),
      m_langID(cvu::Effective(langID))
{
}

INT_PTR CLocalizedDialog::DoModal()
{
    m_hTemplateInstance = FindLocalizedDialog(m_nIDLocalTemplate, m_strModuleKey, m_langID);
    return CDialog::DoModal();
}

BOOL CLocalizedDialog::Create(CWnd* pParentWnd)
{
    m_hTemplateInstance = FindLocalizedDialog(m_nIDLocalTemplate, m_strModuleKey, m_langID);
    return CDialog::Create(m_nIDLocalTemplate, pParentWnd ? pParentWnd : m_pParentWnd);
}

BOOL CLocalizedDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return HandleHelp(*this, this, message, lParam, m_strModuleKey, m_langID, pResult) ||
           CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

IMPLEMENT_DYNAMIC(CLocalizedPropertyPage, CPropertyPage)

CLocalizedPropertyPage::CLocalizedPropertyPage(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID,
                                               UINT nIDCaption)
    : CPropertyPage(nIDTemplate, 0), m_strModuleKey(lpszModuleKey), m_langID(cvu::Effective(langID))
{
    m_hTemplateInstance = FindLocalizedDialog(nIDTemplate, m_strModuleKey, m_langID);
    m_psp.hInstance = m_hTemplateInstance;
    if (nIDCaption) {
        CLocalizedString caption;
        if (caption.LoadString(nIDCaption, m_strModuleKey, m_langID))
            m_strCaption = caption;
    }
}

BOOL CLocalizedPropertyPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return HandleHelp(*this, this, message, lParam, m_strModuleKey, m_langID, pResult) ||
           CPropertyPage::OnWndMsg(message, wParam, lParam, pResult);
}

IMPLEMENT_DYNAMIC(CLocalizedPropertySheet, CPropertySheet)

CLocalizedPropertySheet::CLocalizedPropertySheet(UINT nIDCaption, LPCSTR lpszModuleKey, LANGID langID,
                                                 CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet("", pParentWnd, iSelectPage), m_strModuleKey(lpszModuleKey), m_langID(cvu::Effective(langID))
{
    CLocalizedString caption;
    if (caption.LoadString(nIDCaption, m_strModuleKey, m_langID))
        m_strCaption = caption;
}

BOOL CLocalizedPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return HandleHelp(*this, this, message, lParam, m_strModuleKey, m_langID, pResult) ||
           CPropertySheet::OnWndMsg(message, wParam, lParam, pResult);
}

IMPLEMENT_DYNAMIC(CLocalizedFileDialog, CFileDialog)

CLocalizedFileDialog::CLocalizedFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                                           DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd,
                                           LPCSTR lpszModuleKey, LANGID langID, UINT nIDTemplate)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd),
      m_strModuleKey(lpszModuleKey), m_langID(cvu::Effective(langID)), m_nIDFullTemplate(nIDTemplate)
{
}

INT_PTR CLocalizedFileDialog::DoModal()
{
    const UINT nID = m_nIDChildTemplate ? m_nIDChildTemplate : m_nIDFullTemplate;
    HINSTANCE hInst = nID ? FindLocalizedDialog(nID, m_strModuleKey, m_langID) : nullptr;
    if (hInst) {
        m_ofn.hInstance = hInst;
        m_ofn.lpTemplateName = MAKEINTRESOURCEA(nID);
        m_ofn.Flags |= OFN_ENABLETEMPLATE;
        if (m_nIDChildTemplate)
            m_ofn.Flags |= OFN_EXPLORER;
        else
            m_ofn.Flags &= ~OFN_EXPLORER;
    }
    return CFileDialog::DoModal();
}

CLocalizedPrintDialog::CLocalizedPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd,
                                             LPCSTR lpszModuleKey, LANGID langID)
    : CPrintDialog(bPrintSetupOnly, dwFlags, pParentWnd), m_strModuleKey(lpszModuleKey),
      m_langID(cvu::Effective(langID))
{
}

CLocalizedColorDialog::CLocalizedColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd, LPCSTR lpszModuleKey,
                                             LANGID langID)
    : CColorDialog(clrInit, dwFlags, pParentWnd), m_strModuleKey(lpszModuleKey), m_langID(cvu::Effective(langID))
{
}

CLocalizedFontDialog::CLocalizedFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, CWnd* pParentWnd,
                                           LPCSTR lpszModuleKey, LANGID langID)
    : CFontDialog(lplfInitial, dwFlags, (CDC*)nullptr, pParentWnd), m_strModuleKey(lpszModuleKey),
      m_langID(cvu::Effective(langID))
{
}

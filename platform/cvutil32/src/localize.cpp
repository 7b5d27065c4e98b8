// Localized texts, menus, message boxes and dialog bases.
#include "cvu_internal.h"

// ---- Strings -------------------------------------------------------------------

BOOL CLocalizedString::LoadString(UINT nID, LPCSTR lpszModuleKey, LANGID langID)
{
    // Cleared first, and again at the end, so a failed load leaves an empty string and not the
    // earlier text.
    Empty();
    langID = cvu::Effective(langID);
    // Each module is tried in langID and then in any language before the next one is asked, so an
    // earlier candidate with the text in another language wins over a later one that has it in
    // langID.
    for (HINSTANCE h : cvu::Candidates(lpszModuleKey, langID))
        if (cvu::LoadStringFrom(h, nID, langID, *this))
            return TRUE;
    if (HINSTANCE h = AfxFindStringResource(nID))
        if (cvu::LoadStringFrom(h, nID, langID, *this))
            return TRUE;
    Empty();
    return FALSE;
}

// Replaces every marker %nIndex with lpszText (null counts as empty) and returns how many there
// were. On "%1 of %2", Insert("5", 1) leaves "5 of %2" and returns 1. An index outside 1 to 9
// changes nothing, as a marker has a single digit.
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

// n counts from 1: in "a,b,c" the second ',' is at index 3. Returns -1 when there are fewer than
// n.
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
    // A missing text still brings up a box, which names the ID and the module key.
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
    // The old menu goes only once the new one is built, so a failed load leaves the object as it
    // was. It has to go before Attach, which would otherwise overwrite its handle.
    DestroyMenu();
    return Attach(hMenu);
}

BOOL CMenuMulti::SetCommandText(UINT nCmd, LPCSTR lpszText)
{
    // GetMenuState gives -1 for a command that is in neither the menu nor its submenus.
    if (!m_hMenu || !lpszText || ::GetMenuState(m_hMenu, nCmd, MF_BYCOMMAND) == (UINT)-1)
        return FALSE;
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    // Only the text is replaced; the item's ID, state and data stay.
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

// ---- Localized base ----------------------------------------------------------------

CLocalizedBase::CLocalizedBase(LPCSTR lpszModuleKey, LANGID langID)
    : m_strModuleKey(lpszModuleKey), m_langID(cvu::Effective(langID))
{
}

// Keeps the pointer, not a copy: the pairs must outlive this object or the next call.
void CLocalizedBase::SetHelpMap(UINT nHelpFileID, const DWORD* pPairs)
{
    m_nHelpFileID = nHelpFileID;
    m_pPairs = pPairs;
}

// The table is a run of (control, help ID) pairs ended by control 0: with {100, 5001, 0, 0},
// control 100 gives 5001 and any other gives 0, as does a null table.
DWORD CLocalizedBase::FindHelpID(UINT nControl) const
{
    for (const DWORD* p = m_pPairs; p && p[0]; p += 2)
        if (p[0] == nControl)
            return p[1];
    return 0;
}

BOOL CLocalizedBase::HandleHelpMessage(UINT message, LPARAM lParam, LRESULT* pResult) const
{
    // Without a help map the message is left to the caller. With one it counts as handled, even
    // when the help file's name is missing and nothing is shown.
    if (message != WM_HELP || !m_pPairs)
        return FALSE;
    const auto* info = (const HELPINFO*)lParam;
    CLocalizedString file;
    if (info && info->iContextType == HELPINFO_WINDOW && file.LoadString(m_nHelpFileID, m_strModuleKey, m_langID))
        ::WinHelpA((HWND)info->hItemHandle, file, HELP_WM_HELP, (ULONG_PTR)m_pPairs);
    // WinHelp itself looks up the control in the pairs, so they must keep the layout it expects,
    // with the zero end.
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// ---- Dialog bases ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLocalizedDialog, CDialog)

CLocalizedDialog::CLocalizedDialog(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID, CWnd* pParentWnd)
    : CLocalizedWndT<CDialog>(lpszModuleKey, langID, nIDTemplate, pParentWnd), m_nIDLocalTemplate(nIDTemplate)
{
}

INT_PTR CLocalizedDialog::DoModal()
{
    // Looked up at each opening and not in the constructor, so a language module registered in the
    // meantime is found.
    m_hTemplateInstance = FindLocalizedDialog(m_nIDLocalTemplate, m_strModuleKey, m_langID);
    return CDialog::DoModal();
}

BOOL CLocalizedDialog::Create(CWnd* pParentWnd)
{
    m_hTemplateInstance = FindLocalizedDialog(m_nIDLocalTemplate, m_strModuleKey, m_langID);
    return CDialog::Create(m_nIDLocalTemplate, pParentWnd ? pParentWnd : m_pParentWnd);
}

IMPLEMENT_DYNAMIC(CLocalizedPropertyPage, CPropertyPage)

CLocalizedPropertyPage::CLocalizedPropertyPage(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID,
                                               UINT nIDCaption)
    : CLocalizedWndT<CPropertyPage>(lpszModuleKey, langID, nIDTemplate, 0u)
{
    // Done in the constructor because the sheet builds the page from m_psp, which therefore has to
    // name the template's module beforehand.
    m_hTemplateInstance = FindLocalizedDialog(nIDTemplate, m_strModuleKey, m_langID);
    m_psp.hInstance = m_hTemplateInstance;
    CLocalizedString caption;
    if (nIDCaption && caption.LoadString(nIDCaption, m_strModuleKey, m_langID))
        m_strCaption = caption;
}

IMPLEMENT_DYNAMIC(CLocalizedPropertySheet, CPropertySheet)

CLocalizedPropertySheet::CLocalizedPropertySheet(UINT nIDCaption, LPCSTR lpszModuleKey, LANGID langID,
                                                 CWnd* pParentWnd, UINT iSelectPage)
    : CLocalizedWndT<CPropertySheet>(lpszModuleKey, langID, "", pParentWnd, iSelectPage)
{
    // The base is built with an empty caption; the real one needs the module key and language,
    // which are set only once the base exists.
    CLocalizedString caption;
    if (caption.LoadString(nIDCaption, m_strModuleKey, m_langID))
        m_strCaption = caption;
}

IMPLEMENT_DYNAMIC(CLocalizedFileDialog, CFileDialog)

CLocalizedFileDialog::CLocalizedFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                                           DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd,
                                           LPCSTR lpszModuleKey, LANGID langID, UINT nIDTemplate)
    : CLocalizedWndT<CFileDialog>(lpszModuleKey, langID, bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags,
                                  lpszFilter, pParentWnd),
      m_nIDFullTemplate(nIDTemplate)
{
}

INT_PTR CLocalizedFileDialog::DoModal()
{
    // A child template takes precedence over a full one. When the chosen template is in no module,
    // the dialog opens without it.
    const UINT nID = m_nIDChildTemplate ? m_nIDChildTemplate : m_nIDFullTemplate;
    HINSTANCE hInst = nID ? FindLocalizedDialog(nID, m_strModuleKey, m_langID) : nullptr;
    if (hInst) {
        m_ofn.hInstance = hInst;
        m_ofn.lpTemplateName = MAKEINTRESOURCEA(nID);
        m_ofn.Flags |= OFN_ENABLETEMPLATE;
        // A child template is added to the Explorer-style dialog, while a full template replaces
        // the old-style one, so the flag has to match the kind.
        if (m_nIDChildTemplate)
            m_ofn.Flags |= OFN_EXPLORER;
        else
            m_ofn.Flags &= ~OFN_EXPLORER;
    }
    return CFileDialog::DoModal();
}

// Property pages and sheets over comctl32's PropertySheetA.
#include "afx/dlg.h"
#include "afx/testhook.h"
#include "dlg_internal.h"

// Shows comctl32 property sheets built from page objects and turns the sheet's notifications into
// virtual calls on those pages. RunSheet has BuildPages fill one structure per page, then calls
// PropertySheetA; SheetCallback attaches the sheet's window, and AfxPropPageDlgProc attaches a
// page when its dialog is created. Notifications then pass through OnSheetNotify, whose answer
// returns to the sheet in DWLP_MSGRESULT. The sheet keeps plain pointers to its pages and does not
// delete them, so they must outlive its use of them.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// The sheet being created on this thread (PropertySheetA's callback has no user data).
static thread_local CPropertySheet* t_pSheetInit = nullptr;

// ---- CPropertyPage ------------------------------------------------------------
CPropertyPage::CPropertyPage() { Construct((LPCTSTR) nullptr, 0); }
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) { Construct(nIDTemplate, nIDCaption); }
CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption) { Construct(lpszTemplateName, nIDCaption); }
CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
  Construct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
  ZeroMemory(&m_psp, sizeof m_psp);
  m_psp.dwSize = sizeof m_psp;
  SetTemplateName(lpszTemplateName);
  // Has to follow SetTemplateName, because a string name is copied there and this pointer refers
  // to the copy.
  m_psp.pszTemplate = m_lpszTemplateName;
  if (nIDCaption && !m_strCaption.LoadString(nIDCaption)) m_strCaption.Empty();
}

void CPropertyPage::BuildPage(PROPSHEETPAGEA& psp, BOOL bSheetHasHelp) {
  // Works on a copy, so settings a caller put in m_psp survive and the page can be built again for
  // another run.
  psp = m_psp;
  psp.dwSize = sizeof psp;
  // With PSP_DLGINDIRECT already set, the caller's own pResource stays. It shares a union with
  // pszTemplate, so exactly one of the two may be filled in.
  if (!(psp.dwFlags & PSP_DLGINDIRECT)) {
    if (m_lpDialogTemplate) {
      psp.dwFlags |= PSP_DLGINDIRECT;
      psp.pResource = m_lpDialogTemplate;
    } else {
      if (!psp.pszTemplate) psp.pszTemplate = m_lpszTemplateName;
      if (!psp.hInstance) psp.hInstance = m_hTemplateInstance;
      if (!psp.hInstance) psp.hInstance = AfxTemplateInstance(psp.pszTemplate);
    }
  }
  // Without a caption of its own, the page's tab shows the title from the dialog template.
  if (!m_strCaption.IsEmpty()) {
    psp.dwFlags |= PSP_USETITLE;
    psp.pszTitle = m_strCaption;
  }
  if (bSheetHasHelp) psp.dwFlags |= PSP_HASHELP;
  psp.pfnDlgProc = AfxPropPageDlgProc;
  // This is how AfxPropPageDlgProc finds the object. It replaces any lParam the caller put in
  // m_psp.
  psp.lParam = (LPARAM)this;
}

INT_PTR CALLBACK AfxPropPageDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM lParam) {
  try {
    if (nMsg == WM_INITDIALOG) {
      // At WM_INITDIALOG a page receives a pointer to its PROPSHEETPAGE, not the value itself, so
      // the page object is one step further, in that structure's lParam.
      auto* pPage = reinterpret_cast<CPropertyPage*>(reinterpret_cast<LPPROPSHEETPAGEA>(lParam)->lParam);
      if (!pPage || !AfxAttachDialog(pPage, hWnd)) return TRUE;
      pPage->m_nFlags |= WF_ISDIALOG;
      return pPage->OnInitDialog();
    }
    if (nMsg == WM_NOTIFY) {
      // Finds the page just when its window is attached; notifications before that are left
      // unhandled.
      CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
      if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CPropertyPage))) return FALSE;
      // A dialog procedure's return value says no more than whether the message was handled. The
      // real answer, such as a refusal to leave the page, has to go into DWLP_MSGRESULT.
      LRESULT lResult = 0;
      if (!static_cast<CPropertyPage*>(pWnd)->OnSheetNotify(reinterpret_cast<NMHDR*>(lParam), &lResult))
        return FALSE;
      ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lResult);
      return TRUE;
    }
  } catch (...) {
    AfxReportUnexpected("property page");
  }
  return FALSE;
}

BOOL CPropertyPage::OnSheetNotify(NMHDR* pNMHDR, LRESULT* pResult) {
  switch (pNMHDR->code) {
    // Zero accepts the activation; -1 makes the sheet move on to another page.
    case PSN_SETACTIVE:
      *pResult = OnSetActive() ? 0 : -1;
      return TRUE;
    // The answer is inverted: TRUE tells the sheet to keep this page active, so a failed
    // UpdateData holds the user here.
    case PSN_KILLACTIVE:
      *pResult = OnKillActive() ? FALSE : TRUE;
      return TRUE;
    // lParam is nonzero when OK was pressed and zero for Apply. On a refusal m_bChanged stays set
    // and the sheet stays open.
    case PSN_APPLY: {
      BOOL bOK = OnApply();
      if (bOK) m_bChanged = FALSE;
      if (m_pSheet) m_pSheet->OnPageApply(this, bOK, reinterpret_cast<PSHNOTIFY*>(pNMHDR)->lParam != 0);
      *pResult = bOK ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      return TRUE;
    }
    case PSN_RESET:
      OnReset();
      *pResult = 0;
      return TRUE;
    case PSN_QUERYCANCEL:
      *pResult = OnQueryCancel() ? FALSE : TRUE;
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CPropertyPage::OnSetActive() {
  // The first activation follows OnInitDialog, which already loaded the
  // controls; later ones show what other pages may have changed.
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}

// The sheet sends this to the active page before PSN_APPLY, so the members already hold the
// checked values when OnApply runs.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// This empty body and the one of OnCancel replace CDialog's versions, which would call EndDialog
// on the page's window. Closing is up to the sheet.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// Before the page has a window the flag alone is recorded. Afterwards the sheet is told too, and
// it enables Apply while some page is changed.
void CPropertyPage::SetModified(BOOL bChanged) {
  m_bChanged = bChanged;
  HWND hSheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (hSheet) ::SendMessageA(hSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

void CPropertyPage::CancelToClose() {
  HWND hSheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  // The sheet disables Cancel and renames OK to Close, which fits a change that can no longer be
  // undone.
  if (hSheet) ::SendMessageA(hSheet, PSM_CANCELTOCLOSE, 0, 0);
}

// The sheet forwards the message to its pages in turn and stops at the first nonzero answer. Zero
// also comes back when there is no sheet window.
LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
  HWND hSheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return hSheet ? ::SendMessageA(hSheet, PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

// ---- CPropertySheet -----------------------------------------------------------
CPropertySheet::CPropertySheet() { CommonConstruct(nullptr, 0); }
CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(nIDCaption, pParentWnd, iSelectPage);
}
CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(pszCaption, pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  if (nIDCaption && !m_strCaption.LoadString(nIDCaption)) m_strCaption.Empty();
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  m_strCaption = pszCaption;
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage) {
  ZeroMemory(&m_psh, sizeof m_psh);
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
  m_psh.nStartPage = iSelectPage;
  m_pParentWnd = pParentWnd;
}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CPropertySheet::BuildPages(std::vector<PROPSHEETPAGEA>& pages) {
  pages.resize(m_pages.size());
  for (size_t i = 0; i < m_pages.size(); ++i) {
    m_pages[i]->m_pSheet = this;
    // Reset for each run, so a page shown a second time again leaves its first loading of controls
    // to OnInitDialog.
    m_pages[i]->m_bFirstSetActive = TRUE;
    m_pages[i]->BuildPage(pages[i], (m_psh.dwFlags & PSH_HASHELP) != 0);
  }
}

int CALLBACK CPropertySheet::SheetCallback(HWND hWnd, UINT uMsg, LPARAM lParam) {
  CPropertySheet* pSheet = t_pSheetInit;
  // The pointer is set just while RunSheet is inside PropertySheetA on this thread.
  if (!pSheet) return 0;
  // A callback of the caller's own runs as well.
  if (pSheet->m_pfnUserCallback) pSheet->m_pfnUserCallback(hWnd, uMsg, lParam);
  // The sheet's window exists from this message on; the earlier PSCB_PRECREATE brings no window to
  // attach to.
  if (uMsg != PSCB_INITIALIZED) return 0;
  try {
    if (AfxAttachDialog(pSheet, hWnd)) {
      pSheet->m_nFlags |= WF_ISDIALOG;
      AfxTestHook::NoteDialog(hWnd, 0, !pSheet->m_bModeless);
      pSheet->OnInitDialog();
    }
  } catch (...) {
    AfxReportUnexpected("property sheet initialisation");
  }
  return 0;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

void CPropertySheet::OnPageApply(CPropertyPage*, BOOL bAccepted, BOOL bOK) {
  // A refusal keeps the sheet open, whatever pages before it said.
  if (!bAccepted)
    m_bOkApplied = FALSE;
  else if (bOK)
    m_bOkApplied = TRUE;
}

// Runs PropertySheetA with the pages; returns its result.
INT_PTR CPropertySheet::RunSheet(BOOL bModeless, HWND hWndParent) {
  AfxInitCommonControls();
  std::vector<PROPSHEETPAGEA> pages;
  BuildPages(pages);
  // Leaves before m_psh is touched; DoModal and Create both treat -1 as failure.
  if (pages.empty()) return -1;
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags |= PSH_PROPSHEETPAGE;
  // Clears what an earlier run or the caller left. PSH_USEPSTARTPAGE would make the sheet read a
  // page name from the union that holds nStartPage.
  m_psh.dwFlags &= ~(DWORD)(PSH_MODELESS | PSH_USEPSTARTPAGE);
  if (bModeless) m_psh.dwFlags |= PSH_MODELESS;
  // On a second run pfnCallback already is SheetCallback. Without this test it would be stored as
  // the user's callback and call itself without end.
  if ((m_psh.dwFlags & PSH_USECALLBACK) && m_psh.pfnCallback != SheetCallback)
    m_pfnUserCallback = m_psh.pfnCallback;
  m_psh.dwFlags |= PSH_USECALLBACK;
  m_psh.pfnCallback = SheetCallback;
  m_psh.nPages = (UINT)pages.size();
  m_psh.ppsp = pages.data();
  // A start page out of range falls back to the first: 5 with three pages becomes 0.
  if (m_psh.nStartPage >= m_psh.nPages) m_psh.nStartPage = 0;
  m_psh.hwndParent = hWndParent;
  m_psh.pszCaption = m_strCaption;
  if (!m_psh.hInstance) m_psh.hInstance = AfxTemplateInstance(nullptr);
  m_bOkApplied = FALSE;
  m_bModeless = bModeless;

  // A page may open another sheet while this one is still inside PropertySheetA. Saving and
  // restoring the pointer keeps the outer sheet's callback working.
  CPropertySheet* pPrev = t_pSheetInit;
  t_pSheetInit = this;
  INT_PTR r = ::PropertySheetA(&m_psh);
  t_pSheetInit = pPrev;
  // The page array is local to this call, so the pointer must not outlive it.
  m_psh.ppsp = nullptr;
  return r;
}

INT_PTR CPropertySheet::DoModal() {
  HWND hOwner = AfxModalOwner(m_pParentWnd);
  INT_PTR r = RunSheet(FALSE, hOwner);
  // Pages and the sheet lose their windows with the sheet.
  for (CPropertyPage* pPage : m_pages) AfxDetachDestroyed(pPage);
  AfxDetachDestroyed(this);
  if (hOwner && ::IsWindow(hOwner) && !::GetActiveWindow()) ::SetActiveWindow(hOwner);
  if (r < 0) return -1;
  // PropertySheetA returns 0 when no changes were saved, which can also happen after OK.
  // m_bOkApplied tells that case from Cancel.
  return (r > 0 || m_bOkApplied) ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  (void)dwStyle;
  (void)dwExStyle;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HWND hParent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  HWND hWnd = (HWND)RunSheet(TRUE, hParent);
  // A handle that differs from m_hWnd means SheetCallback did not attach the object, so the sheet
  // counts as not created.
  if (!hWnd || hWnd == (HWND)-1 || m_hWnd != hWnd) {
    if (hWnd && hWnd != (HWND)-1 && !m_hWnd) ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  // The sheet handles these keys itself through PSM_ISDIALOGMESSAGE, which covers its own
  // page-switching keys as well as the dialog keys.
  if (m_bModeless && m_hWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
    return (BOOL)::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0, (LPARAM)pMsg);
  return FALSE;
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage) return;
  m_pages.push_back(pPage);
  // Without a window, listing the page is enough: RunSheet builds it later. With one, the page is
  // added to the live sheet, and a failure takes it off the list again so that indices match the
  // tabs.
  if (!m_hWnd) return;
  PROPSHEETPAGEA psp;
  pPage->m_pSheet = this;
  pPage->m_bFirstSetActive = TRUE;
  pPage->BuildPage(psp, (m_psh.dwFlags & PSH_HASHELP) != 0);
  HPROPSHEETPAGE hPage = ::CreatePropertySheetPageA(&psp);
  if (!hPage || !::SendMessageA(m_hWnd, PSM_ADDPAGE, 0, (LPARAM)hPage)) {
    if (hPage) ::DestroyPropertySheetPage(hPage);
    m_pages.pop_back();
  }
}

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  // The sheet is told first, while nPage still means the same page on both sides. The page's
  // window may be destroyed by this, hence the detach below.
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_REMOVEPAGE, (WPARAM)nPage, 0);
  m_pages[nPage]->m_pSheet = nullptr;
  AfxDetachDestroyed(m_pages[nPage]);
  m_pages.erase(m_pages.begin() + nPage);
}

// A page not in the sheet gives index -1, which the range test turns into no action.
void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[nPage] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i] == pPage) return (int)i;
  return -1;
}

int CPropertySheet::GetActiveIndex() const {
  // Before creation this is the page the sheet will open on, the value SetActivePage stores.
  if (!m_hWnd) return (int)m_psh.nStartPage;
  HWND hTab = (HWND)::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0);
  return hTab ? (int)::SendMessageA(hTab, TCM_GETCURSEL, 0, 0) : -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = (UINT)nPage;
    return TRUE;
  }
  return (BOOL)::SendMessageA(m_hWnd, PSM_SETCURSEL, (WPARAM)nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText;
  // A live sheet changes its title at once. Otherwise the caption and the PSH_PROPTITLE flag wait
  // for RunSheet.
  if (m_hWnd)
    ::SendMessageA(m_hWnd, PSM_SETTITLEA, nStyle, (LPARAM)(LPCSTR)m_strCaption);
  else
    m_psh.dwFlags = (m_psh.dwFlags & ~(DWORD)PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
}

CWnd* CPropertySheet::GetTabControl() const {
  return m_hWnd ? CWnd::FromHandle((HWND)::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0)) : nullptr;
}

BOOL CPropertySheet::PressButton(int nButton) {
  return m_hWnd && ::SendMessageA(m_hWnd, PSM_PRESSBUTTON, (WPARAM)nButton, 0);
}

// Pressing the button sends the usual notifications, so with IDOK a page can still refuse and keep
// the sheet open. Other IDs count as Cancel.
void CPropertySheet::EndDialog(int nEndID) { PressButton(nEndID == IDOK ? PSBTN_OK : PSBTN_CANCEL); }

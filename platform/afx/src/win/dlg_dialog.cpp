// CDialog: modal and modeless dialog boxes, and the library's message boxes.
#include "afx/dlg.h"
#include "afx/testhook.h"
#include "dlg_internal.h"
#include <exception>

// Runs dialog boxes, modal or modeless, from a resource or an in-memory template, and shows
// message boxes. DoModal and the Create functions hand the object's address to the system as the
// creation parameter; AfxDlgProc gets it back at WM_INITDIALOG, attaches the object to the new
// window and calls OnInitDialog. m_bModal has to be set before the window is created, because
// AfxDlgProc reads it while creation is still under way. UpdateData moves values between members
// and controls at both ends, and a modal result travels from EndDialog back to the caller of
// DoModal.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
  SetTemplateName(lpszTemplateName);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
  m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
  m_nIDHelp = nIDTemplate;
}

// Virtual calls made while the window goes down here stop at CDialog, since the derived part is
// already destroyed. A class that needs its own handlers during destruction must close the window
// earlier.
CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// A template name is either a string or an integer ID packed into the pointer: values below 65536,
// such as MAKEINTRESOURCE(102), count as IDs. An ID also becomes the help ID; a null name leaves
// the help ID as it was.
void CDialog::SetTemplateName(LPCTSTR lpszTemplateName) {
  if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
    m_strTemplateName = lpszTemplateName;
    // Points into the member's own copy, so the caller's buffer may go away. The pointer has to be
    // set again whenever m_strTemplateName changes.
    m_lpszTemplateName = m_strTemplateName;
  } else {
    m_lpszTemplateName = lpszTemplateName;
    if (lpszTemplateName) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
  }
}

UINT CDialog::TemplateID() const {
  return m_lpszTemplateName && IS_INTRESOURCE(m_lpszTemplateName) ? (UINT)(UINT_PTR)m_lpszTemplateName : 0;
}

// Sources are tried in order: template pointer, template handle, then named resource. *phInst is
// filled in even when the result is null.
LPCDLGTEMPLATE CDialog::LockTemplate(HINSTANCE* phInst) const {
  *phInst = m_hTemplateInstance ? m_hTemplateInstance : AfxTemplateInstance(nullptr);
  if (m_lpDialogTemplate) return m_lpDialogTemplate;
  if (m_hDialogTemplate) return (LPCDLGTEMPLATE)::LockResource(m_hDialogTemplate);
  if (!m_lpszTemplateName) return nullptr;
  // An instance set on the object wins; otherwise the module is looked up again, this time by the
  // template's name.
  if (!m_hTemplateInstance) *phInst = AfxTemplateInstance(m_lpszTemplateName);
  return AfxLoadDialogTemplate(*phInst, m_lpszTemplateName);
}

HINSTANCE AfxTemplateInstance(LPCTSTR lpszName) {
  HINSTANCE hInst = lpszName ? AfxFindResourceHandle(lpszName, RT_DIALOG) : AfxGetResourceHandle();
  return hInst ? hInst : ::GetModuleHandleA(nullptr);
}

LPCDLGTEMPLATE AfxLoadDialogTemplate(HINSTANCE hInst, LPCTSTR lpszName) {
  HRSRC hRes = ::FindResourceA(hInst, lpszName, RT_DIALOG);
  if (!hRes) return nullptr;
  HGLOBAL hGlobal = ::LoadResource(hInst, hRes);
  // Memory from LoadResource belongs to its module, so callers have nothing to unlock or free.
  return hGlobal ? (LPCDLGTEMPLATE)::LockResource(hGlobal) : nullptr;
}

HWND AfxModalOwner(CWnd* pParentWnd) {
  HWND hWnd = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  if (!hWnd) {
    HWND hActive = ::GetActiveWindow();
    // With attached input queues the active window can belong to another thread, and such a window
    // is not taken as owner.
    if (hActive && ::GetWindowThreadProcessId(hActive, nullptr) == ::GetCurrentThreadId()) hWnd = hActive;
  }
  if (!hWnd) {
    CWnd* pMain = AfxGetMainWnd();
    hWnd = pMain ? pMain->GetSafeHwnd() : nullptr;
  }
  // The owner of a popup is the top-level window that holds it.
  while (hWnd && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  return hWnd;
}

HWND CDialog::PreModal() {
  m_hWndTop = AfxModalOwner(m_pParentWnd);
  return m_hWndTop;
}

// ---- the dialog procedure ---------------------------------------------------
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Other messages get the system's default dialog handling. Once attached, the object sees them
  // through its subclassed window procedure, not here.
  if (nMsg != WM_INITDIALOG) return FALSE;
  CDialog* pDlg = reinterpret_cast<CDialog*>(lParam);
  if (!pDlg) return TRUE;
  // An exception must not unwind through the system's dialog code, so it is stopped here and the
  // dialog is closed. A modal caller then sees -1, the same value DoModal gives for a missing
  // template.
  try {
    if (!AfxAttachDialog(pDlg, hWnd)) return TRUE;
    AfxTestHook::NoteDialog(hWnd, pDlg->TemplateID(), pDlg->m_bModal);
    return pDlg->OnInitDialog();
  } catch (...) {
    AfxReportUnexpected("dialog initialisation");
    if (pDlg->m_bModal)
      ::EndDialog(hWnd, -1);
    else
      ::DestroyWindow(hWnd);  // CreateDialog then fails
    return TRUE;
  }
}

BOOL AfxAttachDialog(CWnd* pWnd, HWND hWnd) {
  if (pWnd->m_hWnd == hWnd) return TRUE;
  if (!pWnd->SubclassWindow(hWnd)) return FALSE;
  return TRUE;
}

// The bare rethrow recovers the current exception so that it can be sorted by type. Called outside
// a catch block, it would end the program through std::terminate.
void AfxReportUnexpected(const char* where) {
  try {
    throw;
  } catch (CException* e) {
    char sz[512];
    if (!e->GetErrorMessage(sz, sizeof sz)) sz[0] = 0;
    AfxTrace("unexpected exception in %s: %s\n", where, sz);
    e->Delete();
  } catch (const std::exception& e) {
    AfxTrace("unexpected exception in %s: %s\n", where, e.what());
  } catch (...) {
    AfxTrace("unexpected exception in %s\n", where);
  }
}

// ---- modeless ---------------------------------------------------------------
BOOL CDialog::CreateFromTemplate(HINSTANCE hInst, LPCDLGTEMPLATE lpTemplate, CWnd* pParentWnd) {
  if (!lpTemplate) return FALSE;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  m_bModal = FALSE;
  m_nFlags |= WF_ISDIALOG;
  // The parent is used as it stands, without the climb to a top-level window that AfxModalOwner
  // makes, so a template with WS_CHILD can sit inside it.
  HWND hParent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!hParent) {
    CWnd* pMain = AfxGetMainWnd();
    hParent = pMain ? pMain->GetSafeHwnd() : nullptr;
  }
  HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpTemplate, hParent, AfxDlgProc, (LPARAM)this);
  if (!hWnd) return FALSE;
  if (m_hWnd != hWnd) {  // creation failed before WM_INITDIALOG attached us
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

// A template that is not found needs no test here: CreateFromTemplate turns the null pointer into
// FALSE.
BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  SetTemplateName(lpszTemplateName);
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATE lpTemplate = LockTemplate(&hInst);
  return CreateFromTemplate(hInst, lpTemplate, pParentWnd);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  m_lpDialogInit = lpDialogInit;
  return CreateFromTemplate(m_hTemplateInstance ? m_hTemplateInstance : AfxTemplateInstance(nullptr),
                            lpDialogTemplate, pParentWnd);
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  if (!hDialogTemplate) return FALSE;
  return CreateIndirect((LPCDLGTEMPLATE)::LockResource(hDialogTemplate), pParentWnd);
}

// ---- modal ------------------------------------------------------------------
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  // Just the pointer is kept, so the template must stay valid until DoModal has used it.
  m_lpDialogTemplate = lpDialogTemplate;
  m_lpDialogInit = lpDialogInit;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  return lpDialogTemplate != nullptr;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  m_hDialogTemplate = hDialogTemplate;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  return hDialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal() {
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATE lpTemplate = LockTemplate(&hInst);
  if (!lpTemplate) {
    AfxTrace("CDialog::DoModal: dialog template not found\n");
    return -1;
  }
  HWND hOwner = PreModal();
  m_bModal = TRUE;
  m_nFlags |= WF_ISDIALOG;
  // DialogBoxIndirectParam disables the owner and runs the modal loop.
  INT_PTR nResult = ::DialogBoxIndirectParamA(hInst, lpTemplate, hOwner, AfxDlgProc, (LPARAM)this);
  m_bModal = FALSE;
  // The window is gone by now. Dropping the stale handle lets the same object be shown again and
  // keeps the destructor from acting on it.
  AfxDetachDestroyed(this);
  // Activation is given back to the owner just when this thread has no active window, so a window
  // activated in the meantime keeps it.
  if (hOwner && ::IsWindow(hOwner) && ::GetActiveWindow() == nullptr) ::SetActiveWindow(hOwner);
  return nResult;
}

void AfxDetachDestroyed(CWnd* pWnd) {
  if (pWnd->m_hWnd && !::IsWindow(pWnd->m_hWnd)) pWnd->Detach();
}

void CDialog::EndDialog(int nResult) {
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

// ---- overridables -----------------------------------------------------------
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;  // the system sets the focus to the first control
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;  // validation failed: the dialog stays
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Modeless dialogs need the dialog keys (Tab, Enter, Esc); modal ones get
  // them from the system's loop.
  if (!m_bModal && m_hWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
    return IsDialogMessage(pMsg);
  return FALSE;
}

BOOL CDialog::IsDialogMessage(LPMSG lpMsg) {
  return m_hWnd && ::IsDialogMessageA(m_hWnd, lpMsg);
}

// ---- operations ---------------------------------------------------------------
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
// The low word holds the ID and the high word holds DC_HASDEFID, so a default button IDOK gives
// 0x534B0001. With no default button the result is 0.
DWORD CDialog::GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
void CDialog::GotoDlgCtrl(HWND hWndCtrl) {
  // The final TRUE says that wParam is a control handle. NextDlgCtrl and PrevDlgCtrl pass 0 there,
  // and wParam then gives the direction: 0 for next, 1 for previous.
  if (hWndCtrl) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)hWndCtrl, TRUE);
}
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) { GotoDlgCtrl(pWndCtrl ? pWndCtrl->GetSafeHwnd() : nullptr); }
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

// ---- message boxes ------------------------------------------------------------
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (!lpszText) lpszText = "";
  LPCTSTR lpszApp = AfxGetAppName();
  AfxTestAnswer answer(AfxTestKind::MessageBox);
  // A prepared test answer returns at once, with no box shown and no call to NoteMessageBox.
  if (AfxTestHook::TakeAnswer(AfxTestKind::MessageBox, lpszApp ? lpszApp : "", 0, lpszText, answer))
    return answer.m_nResult;
  AfxTestHook::NoteMessageBox(lpszText);
  if (CWinApp* pApp = AfxGetApp()) return pApp->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxA(AfxModalOwner(nullptr), lpszText, "", nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString str;
  // A missing string still gives a usable box: ID 1234 shows "Message 1234".
  if (!str.LoadString(nIDPrompt)) str.Format("Message %u", nIDPrompt);
  // A help ID of -1 means none was given, and the prompt's ID takes its place.
  return AfxMessageBox(str, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

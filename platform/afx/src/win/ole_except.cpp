// Automation errors: COleException, COleDispatchException and EXCEPINFO.
#include "ole_internal.h"

// Turns C++ exceptions into what COM callers understand: a bare SCODE or a filled EXCEPINFO.
// COleException::Process picks the SCODE from the exception's class, and
// COleDispatchException::Process falls back on it for anything that is not a dispatch exception.
// The throw helpers at the end create their exceptions on the heap, so whoever catches one must
// call Delete, as AfxComGuard does.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

SCODE PASCAL COleException::Process(const CException* pAnyException) {
  if (!pAnyException) return E_UNEXPECTED;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(COleException)))
    return static_cast<const COleException*>(pAnyException)->m_sc;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return E_INVALIDARG;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(COleDispatchException))) return DISP_E_EXCEPTION;
  return E_UNEXPECTED;
}

namespace {
// The system's text for an SCODE, without the trailing line end.
CString MessageOf(SCODE sc) {
  char buf[512] = {0};
  // Inserts are ignored because no arguments are passed for them. With no system text n is 0, and
  // the caller gets the number instead, for example "Error 0x80004005" for E_FAIL.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)sc, 0, buf,
                           sizeof buf, nullptr);
  while (n && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) buf[--n] = 0;
  if (n) return CString(buf);
  CString s;
  s.Format("Error 0x%08lX", (unsigned long)sc);
  return s;
}

// The program's file name without path and extension: the errors' source.
CString ProgramName() {
  char path[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  CString s(name);
  int dot = s.ReverseFind('.');
  // "C:\dir\app.exe" gives "app". A dot in first place does not count as an extension, so the name
  // is not cut down to nothing.
  return dot > 0 ? s.Left(dot) : s;
}
}  // namespace

BOOL COleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  return CopyMessage(MessageOf(m_sc), lpszError, nMaxError);
}

COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_scError(0), m_dwHelpContext(nHelpID), m_strDescription(lpszDescription) {}

BOOL COleDispatchException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = m_dwHelpContext;
  return CopyMessage(m_strDescription, lpszError, nMaxError);
}

void PASCAL COleDispatchException::Process(EXCEPINFO* pInfo, const CException* e) {
  if (!pInfo) return;
  // Strings already in the structure are overwritten, not freed, so the caller must not pass one
  // that still owns BSTRs.
  memset(pInfo, 0, sizeof *pInfo);
  CString description, source;
  if (e && e->IsKindOf(RUNTIME_CLASS(COleDispatchException))) {
    const COleDispatchException* d = static_cast<const COleDispatchException*>(e);
    // A number becomes a FACILITY_CONTROL SCODE: script engines report its
    // low word as the error number.
    pInfo->scode = d->m_wCode ? MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, d->m_wCode)
                              : (d->m_scError ? d->m_scError : E_FAIL);
    pInfo->dwHelpContext = d->m_dwHelpContext;
    if (!d->m_strHelpFile.IsEmpty()) pInfo->bstrHelpFile = AfxAllocBstrFromAnsi(d->m_strHelpFile);
    description = d->m_strDescription;
    source = d->m_strSource;
  } else {
    // This branch also takes a null e, which becomes E_UNEXPECTED with the system's text for it.
    pInfo->scode = COleException::Process(e);
    char buf[512];
    if (e && e->GetErrorMessage(buf, sizeof buf) && buf[0]) description = buf;
    else description = MessageOf(pInfo->scode);
  }
  // The source is empty for every exception of another class and for dispatch exceptions that name
  // none.
  if (source.IsEmpty()) source = ProgramName();
  pInfo->bstrSource = AfxAllocBstrFromAnsi(source);
  pInfo->bstrDescription = AfxAllocBstrFromAnsi(description);
}

void AFXAPI AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID) {
  throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

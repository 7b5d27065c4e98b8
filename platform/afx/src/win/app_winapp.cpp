// The application object: program start, profile, documents, message boxes.
#include "afximpl.h"

#include <commdlg.h>
#include <vector>

// Starts the program and serves it with settings, document templates, printer defaults and message
// boxes. The constructor registers the object as the current application and as its thread's
// object, so it must exist before AfxWinMain runs. AfxWinMain has AfxWinInit fill in the names,
// then calls InitInstance and Run. The profile methods use the registry when m_pszRegistryKey is
// set and an INI file otherwise. The document commands work through m_templateList, which owns its
// templates.
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CWinApp* AFXAPI AfxGetApp() { return AfxGetAppModuleState()->m_pCurrentWinApp; }

LPCTSTR AFXAPI AfxGetAppName()
{
  CWinApp* pApp = AfxGetApp();
  return pApp && pApp->m_pszAppName ? pApp->m_pszAppName : "";
}

// The current thread's object answers, so a thread with its own object may give another window
// than the application's, or null.
CWnd* AFXAPI AfxGetMainWnd()
{
  CWinThread* pThread = AfxGetThread();
  return pThread ? pThread->GetMainWnd() : nullptr;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
  // m_pszAppName points into m_strAppName, so the string must not change without setting the
  // pointer again. With no name given, AfxWinInit chooses one.
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
  }
  AfxGetAppModuleState()->m_pCurrentWinApp = this;
  AfxGetThreadState()->pThread = this;
  m_nThreadID = ::GetCurrentThreadId();
  // This makes Delete do nothing, so the thread code never frees the application object.
  m_bAutoDelete = FALSE;
}

CWinApp::~CWinApp()
{
  // Null differs from any handle held, so this frees both printer handles.
  SelectPrinter(nullptr, nullptr, TRUE);
  while (!m_templateList.IsEmpty())
    delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
  if (AfxGetAppModuleState()->m_pCurrentWinApp == this)
    AfxGetAppModuleState()->m_pCurrentWinApp = nullptr;
}

int AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow)
{
  AFX_MODULE_STATE* pState = AfxGetAppModuleState();
  pState->m_hCurrentInstanceHandle = hInstance;
  // A resource handle set earlier, such as that of a separate resource module, is kept.
  if (!pState->m_hCurrentResourceHandle)
    pState->m_hCurrentResourceHandle = hInstance;
  CWinApp* pApp = AfxGetApp();
  // A program without an application object still counts as initialized; only the names are
  // skipped.
  if (!pApp)
    return TRUE;
  pApp->m_hInstance = hInstance;
  pApp->m_hPrevInstance = hPrevInstance;
  pApp->m_lpCmdLine = lpCmdLine;
  pApp->m_nCmdShow = nCmdShow;

  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(hInstance, path, MAX_PATH);
  CString strPath(path);
  // For "C:\Tools\Edit.exe" this leaves "Edit.exe", then "Edit". With no backslash ReverseFind
  // gives -1, so Mid(0) keeps the whole string.
  int slash = strPath.ReverseFind('\\');
  CString strBase = strPath.Mid(slash + 1);
  int dot = strBase.ReverseFind('.');
  // The test is above 0, not at least 0, so a name that starts with its only dot is not cut to
  // nothing.
  if (dot > 0)
    strBase = strBase.Left(dot);
  if (!pApp->m_pszExeName) {
    pApp->m_strExeName = strBase;
    pApp->m_pszExeName = pApp->m_strExeName;
  }
  // The title comes from the constructor, else the string resource, else the program name. The
  // last choice needs m_pszExeName, so this block must follow the one above.
  if (!pApp->m_pszAppName) {
    if (!pApp->m_strAppName.LoadString(AFX_IDS_APP_TITLE) || pApp->m_strAppName.IsEmpty())
      pApp->m_strAppName = pApp->m_pszExeName;
    pApp->m_pszAppName = pApp->m_strAppName;
  }
  pState->m_lpszCurrentAppName = pApp->m_pszAppName;
  if (!pApp->m_pszProfileName) {
    // "Edit" gives "Edit.INI". As the name has no path, Windows keeps that file in its own
    // directory.
    pApp->m_strProfileName = CString(pApp->m_pszExeName) + ".INI";
    pApp->m_pszProfileName = pApp->m_strProfileName;
  }
  return TRUE;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow)
{
  // This value is returned when initialization fails or an exception ends the program.
  int nReturnCode = -1;
  CWinThread* pThread = AfxGetThread();
  CWinApp* pApp = AfxGetApp();
  if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
    return nReturnCode;
  if (!pThread)
    return nReturnCode;
  try {
    if (!pThread->InitInstance()) {
      // InitInstance may have made the main window before it failed, so the window is destroyed
      // before ExitInstance runs.
      if (pThread->m_pMainWnd && pThread->m_pMainWnd->m_hWnd)
        pThread->m_pMainWnd->DestroyWindow();
      nReturnCode = pThread->ExitInstance();
    } else {
      nReturnCode = pThread->Run();
    }
  } catch (CException* e) {
    TRACE("AfxWinMain: class library exception ended the program\n");
    e->Delete();
  } catch (...) {
    TRACE("AfxWinMain: exception ended the program\n");
  }
  (void)pApp;
  return nReturnCode;
}

// Unlike the CWinThread version this returns TRUE, so an application without an override still
// reaches Run.
BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return (int)m_msgCur.wParam; }

int CWinApp::Run()
{
  // A missing main window is only traced; the message loop runs all the same.
  if (!m_pMainWnd && m_templateList.IsEmpty())
    TRACE("CWinApp::Run: no main window\n");
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }
BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return CWinThread::PreTranslateMessage(pMsg); }

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT)
{
  HWND hOwner = nullptr;
  // The last active popup becomes the owner, so the box appears above an open dialog rather than
  // behind it. Without a main window the box has no owner.
  if (CWnd* pMain = AfxGetMainWnd())
    hOwner = ::GetLastActivePopup(pMain->m_hWnd);
  // An icon is added only when the caller chose none: MB_YESNO (0x04) becomes 0x24 with the
  // question mark. Button sets not listed stay without an icon.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK: case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
      case MB_YESNO: case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
    }
  }
  return ::MessageBoxA(hOwner, lpszPrompt, m_pszAppName ? m_pszAppName : "", nType);
}

void CWinApp::WinHelp(DWORD_PTR, UINT) {}

// Takes over both handles, which the destructor later frees. With bFreeOld the old ones are freed
// unless the same handle is passed again; without it, freeing them is left to the caller.
void CWinApp::SelectPrinter(HANDLE hDevNames, HANDLE hDevMode, BOOL bFreeOld)
{
  if (bFreeOld) {
    if (m_hDevNames && m_hDevNames != hDevNames)
      ::GlobalFree(m_hDevNames);
    if (m_hDevMode && m_hDevMode != hDevMode)
      ::GlobalFree(m_hDevMode);
  }
  m_hDevNames = hDevNames;
  m_hDevMode = hDevMode;
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg)
{
  if (!pPrintDlg)
    return FALSE;
  // A failed query leaves m_hDevNames null, so the next call asks again.
  if (!m_hDevNames) {
    // The system's default printer, asked for once.
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    // With this flag PrintDlg shows no dialog and just returns handles for the default printer. It
    // requires both handles to be null on entry, which the zeroed structure ensures.
    pd.Flags = PD_RETURNDEFAULT;
    if (::PrintDlgA(&pd))
      SelectPrinter(pd.hDevNames, pd.hDevMode, TRUE);
  }
  // The structure receives the application's own handles, not copies, so the caller must not free
  // them.
  pPrintDlg->hDevNames = m_hDevNames;
  pPrintDlg->hDevMode = m_hDevMode;
  return m_hDevNames != nullptr;
}
void CWinApp::OnHelp() {}

// AfxMessageBox lives with the dialogs (src/win/dlg_dialog.cpp): the test hook answers it.

// ---- profile ------------------------------------------------------------------
void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
  // A null or empty key leaves m_pszRegistryKey null, which switches the profile methods back to
  // the INI file.
  m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : "";
  m_pszRegistryKey = m_strRegistryKey.IsEmpty() ? nullptr : (LPCTSTR)m_strRegistryKey;
}

// Returns an open key that the caller must close, or null. m_pszRegistryKey must be set before the
// call.
HKEY CWinApp::OpenSectionKey(LPCTSTR lpszSection, BOOL bCreate)
{
  CString path;
  path.Format("Software\\%s\\%s\\%s", m_pszRegistryKey, m_pszAppName ? m_pszAppName : "", lpszSection);
  HKEY hKey = nullptr;
  // Readers pass FALSE for bCreate, so looking up a missing section does not create it.
  LONG rc = bCreate ? ::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr)
                    : ::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &hKey);
  return rc == ERROR_SUCCESS ? hKey : nullptr;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
  CString strDefault(lpszDefault);
  if (!lpszSection || !lpszEntry)
    return strDefault;
  if (m_pszRegistryKey) {
    HKEY hKey = OpenSectionKey(lpszSection, FALSE);
    if (!hKey)
      return strDefault;
    DWORD type = 0, cb = 0;
    CString value = strDefault;
    // The first query has no buffer and fetches only the type and size. A value that is not REG_SZ
    // yields the default.
    if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS && type == REG_SZ) {
      // The extra zero byte ends a value stored without its terminator: "abc" stored as 3 bytes
      // gets a buffer of 4.
      std::vector<char> buf(cb + 1, 0);
      if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, (BYTE*)buf.data(), &cb) == ERROR_SUCCESS)
        value = buf.data();
    }
    ::RegCloseKey(hKey);
    return value;
  }
  // Grow the buffer until the value fits.
  for (DWORD size = 256; size <= (1u << 20); size *= 4) {
    std::vector<char> buf(size, 0);
    DWORD n = ::GetPrivateProfileStringA(lpszSection, lpszEntry, strDefault, buf.data(), size, m_pszProfileName);
    // A truncated read returns size - 1, so that result means trying again. A value of exactly 255
    // characters therefore takes a second round.
    if (n < size - 1)
      return CString(buf.data(), (int)n);
  }
  return strDefault;
}

// A null entry deletes the whole section and a null value deletes the entry, in the registry as in
// the INI file.
BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
  if (!lpszSection)
    return FALSE;
  if (m_pszRegistryKey) {
    if (!lpszEntry) {
      CString path;
      path.Format("Software\\%s\\%s\\%s", m_pszRegistryKey, m_pszAppName ? m_pszAppName : "", lpszSection);
      // RegDeleteKey refuses a key that has subkeys, in which case the section stays and the
      // result is FALSE.
      return ::RegDeleteKeyA(HKEY_CURRENT_USER, path) == ERROR_SUCCESS;
    }
    HKEY hKey = OpenSectionKey(lpszSection, TRUE);
    if (!hKey)
      return FALSE;
    // The length includes the terminating null, as REG_SZ data should.
    LONG rc = lpszValue ? ::RegSetValueExA(hKey, lpszEntry, 0, REG_SZ, (const BYTE*)lpszValue, lstrlenA(lpszValue) + 1)
                        : ::RegDeleteValueA(hKey, lpszEntry);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
  }
  return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
  if (!lpszSection || !lpszEntry)
    return (UINT)nDefault;
  if (m_pszRegistryKey) {
    HKEY hKey = OpenSectionKey(lpszSection, FALSE);
    if (!hKey)
      return (UINT)nDefault;
    DWORD value = 0, type = 0, cb = sizeof value;
    LONG rc = ::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, (BYTE*)&value, &cb);
    ::RegCloseKey(hKey);
    // A value of another type, or one too large for a DWORD, counts as missing. A stored -1 comes
    // back as 0xFFFFFFFF, which the caller casts to int.
    return rc == ERROR_SUCCESS && type == REG_DWORD ? value : (UINT)nDefault;
  }
  return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
  if (!lpszSection || !lpszEntry)
    return FALSE;
  if (m_pszRegistryKey) {
    HKEY hKey = OpenSectionKey(lpszSection, TRUE);
    if (!hKey)
      return FALSE;
    DWORD v = (DWORD)nValue;
    LONG rc = ::RegSetValueExA(hKey, lpszEntry, 0, REG_DWORD, (const BYTE*)&v, sizeof v);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
  }
  char buf[16];
  // The longest result, "-2147483648", takes 12 bytes with its null and so fits.
  wsprintfA(buf, "%d", nValue);
  return ::WritePrivateProfileStringA(lpszSection, lpszEntry, buf, m_pszProfileName);
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const
{
  // The icon is looked up as RT_GROUP_ICON, the resource type LoadIcon itself takes by name, to
  // find the module that holds it.
  return ::LoadIconA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const
{
  return ::LoadCursorA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_CURSOR), lpszResourceName);
}

// ---- documents ------------------------------------------------------------------
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
  if (!pTemplate)
    return;
  // From here on the list owns the template and the destructor deletes it, so it must come from
  // new and be added only once.
  pTemplate->LoadTemplate();
  m_templateList.AddTail(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
  if (m_templateList.IsEmpty())
    return nullptr;
  CDocTemplate* pBest = nullptr;
  CDocTemplate::Confidence best = CDocTemplate::noAttempt;
  CDocument* pOpen = nullptr;
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
    CDocTemplate* pTemplate = GetNextDocTemplate(pos);
    CDocument* pMatch = nullptr;
    CDocTemplate::Confidence c = pTemplate->MatchDocType(lpszFileName, pMatch);
    // Only a better match replaces the current one, so on a tie the template added first wins.
    if (c > best) {
      best = c;
      pBest = pTemplate;
      if (c == CDocTemplate::yesAlreadyOpen)
        pOpen = pMatch;
    }
    if (c == CDocTemplate::yesAlreadyOpen)
      break;
  }
  if (pOpen) {
    // Already open: bring its first view's frame forward.
    POSITION pos = pOpen->GetFirstViewPosition();
    if (pos) {
      CView* pView = pOpen->GetNextView(pos);
      if (CFrameWnd* pFrame = pView->GetParentFrame())
        pFrame->ActivateFrame();
    }
    // The document is returned even when it has no view or frame to activate.
    return pOpen;
  }
  // When no template claims the file, the first one added tries to open it.
  if (!pBest)
    pBest = static_cast<CDocTemplate*>(m_templateList.GetHead());
  return pBest->OpenDocumentFile(lpszFileName);
}

BOOL CWinApp::SaveAllModified()
{
  // The first refusal stops the walk, but documents of earlier templates may already have been
  // saved.
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
    if (!GetNextDocTemplate(pos)->SaveAllModified())
      return FALSE;
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
    GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount()
{
  int n = 0;
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
    CDocTemplate* pTemplate = GetNextDocTemplate(pos);
    // GetNextDoc is called only to advance p; the document it returns is not needed.
    for (POSITION p = pTemplate->GetFirstDocPosition(); p; pTemplate->GetNextDoc(p))
      n++;
  }
  return n;
}

void CWinApp::OnFileNew()
{
  if (m_templateList.IsEmpty())
    return;
  // A null file name asks for a new, untitled document, here of the first template's type.
  static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(nullptr);
}

// fileName supplies the initial name and receives the chosen path. When the user cancels it is
// left unchanged and the result is FALSE.
BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
  // Filter: each template's "name|*.ext|", then all files.
  CString filter;
  CString defExt;
  auto addFilter = [&](CDocTemplate* t) {
    CString name, ext;
    if (t->GetDocString(name, CDocTemplate::filterName) && !name.IsEmpty() &&
        t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
      // The name "Text (*.txt)" with the extension ".txt" adds "Text (*.txt)|*.txt|".
      filter += name + "|*" + ext + "|";
      // The first usable template sets the default extension, without its dot: ".txt" gives "txt".
      if (defExt.IsEmpty())
        defExt = ext.Mid(ext[0] == '.' ? 1 : 0);
    }
  };
  if (pTemplate)
    addFilter(pTemplate);
  else
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
      addFilter(GetNextDocTemplate(pos));
  CString all;
  if (!all.LoadString(AFX_IDS_ALLFILTER) || all.IsEmpty())
    all = "All Files (*.*)";
  // The doubled bar at the end closes the filter list.
  filter += all + "|*.*||";

  CFileDialog dlg(bOpenFileDialog, defExt.IsEmpty() ? nullptr : (LPCSTR)defExt, fileName,
                  lFlags | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (bOpenFileDialog ? 0 : OFN_OVERWRITEPROMPT), filter,
                  AfxGetMainWnd());
  CString title;
  // m_ofn keeps only the pointer, so title must live until DoModal returns.
  if (title.LoadString(nIDSTitle) && !title.IsEmpty())
    dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK)
    return FALSE;
  fileName = dlg.GetPathName();
  return !fileName.IsEmpty();
}

void CWinApp::OnFileOpen()
{
  CString name;
  if (!DoPromptFileName(name, AFX_IDS_OPENFILE, OFN_FILEMUSTEXIST, TRUE, nullptr))
    return;
  OpenDocumentFile(name);
}

void CWinApp::OnAppExit()
{
  // WM_CLOSE goes through the main window's own handler, which can still refuse to close.
  if (m_pMainWnd && m_pMainWnd->m_hWnd)
    m_pMainWnd->SendMessage(WM_CLOSE);
}

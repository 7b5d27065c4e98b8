// The common dialogs: file, colour, font and print, over comdlg32. With the
// test hook installed and an answer of their kind queued, they answer without
// showing a window.
#include "afx/dlg.h"
#include "afx/gdi.h"
#include "afx/testhook.h"
#include "dlg_internal.h"
#include <cstring>
#include <string>
#include <winspool.h>

// Wraps the system's file, colour, font and print dialogs in classes that share one pattern: the
// constructor fills a comdlg32 structure held in the object, DoModal passes it to the system, and
// the accessors read the outcome from that same structure. DoModal first offers the call to the
// test hook, and a queued answer is written into the structure so that callers read it as they
// would a real choice. The file dialog also runs a hook procedure, which ties the object to its
// window and turns notifications into calls on its On handlers. The structures point into the
// object, so it must outlive the modal call.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

CCommonDialog::CCommonDialog(CWnd* pParentWnd) { m_pParentWnd = pParentWnd; }
// The system's dialog ends itself; a hook child must not.
void CCommonDialog::OnOK() {}
void CCommonDialog::OnCancel() {}
HWND CCommonDialog::OwnerHwnd() { return PreModal(); }

// ---- CFileDialog --------------------------------------------------------------
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  ZeroMemory(&m_ofn, sizeof m_ofn);
  m_ofn.lStructSize = sizeof m_ofn;
  // These pointers lead to arrays inside this object, so a byte copy of the object would still
  // write to the first one's buffers.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = MAX_PATH;
  // The hook and the explorer style are added whatever the caller passes; the old style is reached
  // only by clearing OFN_EXPLORER in m_ofn.Flags afterwards, and later code tests the flag for
  // that reason.
  m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
  m_ofn.lpfnHook = HookProc;
  // HookProc is a plain callback with no object; it gets this pointer back from the structure at
  // WM_INITDIALOG.
  m_ofn.lCustData = (LPARAM)this;
  if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
  if (lpszDefExt) {
    // Kept in a member because m_ofn holds only a pointer, which has to stay valid until the
    // dialog has run.
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFilter && *lpszFilter) {
    // "Name|*.x|Other|*.y||": every '|' ends a string; two NULs end the list.
    m_filter.assign(lpszFilter, lpszFilter + strlen(lpszFilter));
    for (char& c : m_filter)
      if (c == '|') c = '\0';
    // Added even if the filter already ends in "||", so that "Text|*.txt" with no closing bars is
    // ended properly too.
    m_filter.push_back('\0');
    m_filter.push_back('\0');
    m_ofn.lpstrFilter = m_filter.data();
  }
}

CFileDialog::~CFileDialog() = default;

// Swaps the MAX_PATH name buffer for a larger one when several files may be chosen. A second
// DoModal finds nMaxFile already at kMultiSelectBuffer and returns at once, keeping the earlier
// contents.
void CFileDialog::GrowForMultiSelect() {
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || m_ofn.nMaxFile >= kMultiSelectBuffer) return;
  if (m_ofn.lpstrFile != m_szFileName && m_ofn.lpstrFile != m_multiBuf.data()) return;  // the caller's own
  m_multiBuf.assign(kMultiSelectBuffer, '\0');
  // Carries the initial file name over, or the dialog would open with an empty name.
  lstrcpynA(m_multiBuf.data(), m_szFileName, MAX_PATH);
  m_ofn.lpstrFile = m_multiBuf.data();
  m_ofn.nMaxFile = kMultiSelectBuffer;
}

// Index of the name part of a path: for "C:\a\b.txt" the last slash is at 4, so 5 is returned. A
// path without slashes is all name, hence 0.
static size_t NameOffset(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

// Writes the paths in the layout the system's dialog leaves behind, so the accessors can't tell
// the two apart. The list must not be empty. With several paths, "C:\d\a.txt" and "C:\d\b.txt"
// become "C:\d", "a.txt", "b.txt", each ended by a NUL with one more at the end, and nFileOffset
// is 5.
BOOL CFileDialog::StorePaths(const std::vector<std::string>& paths) {
  std::string buf;
  size_t nameOff = 0;
  // Without OFN_ALLOWMULTISELECT only the first path is used and the others are ignored.
  const bool multi = paths.size() > 1 && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
  if (!multi) {
    buf = paths[0];
    nameOff = NameOffset(buf);
    buf.push_back('\0');
  } else {
    // The first path supplies the folder for all of them; the folders of the later paths are
    // dropped.
    std::string dir = paths[0].substr(0, NameOffset(paths[0]));
    // The trailing slash goes, except after a drive colon: "C:\d\" becomes "C:\d", but "C:\"
    // stays, since "C:" alone means the drive's current folder.
    if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':') dir.pop_back();
    const char sep = (m_ofn.Flags & OFN_EXPLORER) ? '\0' : ' ';
    buf = dir;
    nameOff = dir.size() + 1;
    for (const std::string& p : paths) {
      buf.push_back(sep);
      buf += p.substr(NameOffset(p));
    }
    buf.push_back('\0');
  }
  buf.push_back('\0');
  // Tested before anything is written, so an answer that is too long leaves m_ofn as it was. The
  // size includes the closing NULs.
  if (buf.size() > m_ofn.nMaxFile) return FALSE;
  memcpy(m_ofn.lpstrFile, buf.data(), buf.size());
  m_ofn.nFileOffset = (WORD)nameOff;
  const char* name = m_ofn.lpstrFile + nameOff;
  // The search starts at the name, so a dot in a folder is not taken for an extension. The stored
  // offset is one past the dot: 7 for "C:\d\a.txt". It is 0 with no dot or with several files.
  const char* dot = multi ? nullptr : strrchr(name, '.');
  m_ofn.nFileExtension = (WORD)(dot ? dot - m_ofn.lpstrFile + 1 : 0);
  if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle) lstrcpynA(m_ofn.lpstrFileTitle, name, m_ofn.nMaxFileTitle);
  return TRUE;
}

// TRUE means an answer was taken, even if it was a cancel; nResult is set only then, so the caller
// must not read it after FALSE.
BOOL CFileDialog::AnswerFromHook(INT_PTR& nResult) {
  AfxTestAnswer answer(AfxTestKind::FileDialog);
  LPCSTR caption = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? "Open" : "Save As");
  if (!AfxTestHook::TakeAnswer(AfxTestKind::FileDialog, caption, 0, nullptr, answer)) return FALSE;
  // Cancel stands unless the paths are really stored: an IDOK answer with no paths, or with paths
  // that do not fit, also ends as IDCANCEL.
  nResult = IDCANCEL;
  if (answer.m_nResult == IDOK && !answer.m_paths.empty()) {
    if (StorePaths(answer.m_paths))
      nResult = IDOK;
    else
      AfxTrace("CFileDialog: the answer does not fit the name buffer\n");
  }
  return TRUE;
}

INT_PTR CFileDialog::DoModal() {
  // Must come before the hook is asked, because StorePaths measures the answer against nMaxFile.
  GrowForMultiSelect();
  INT_PTR nResult;
  if (AnswerFromHook(nResult)) return nResult;
  m_ofn.hwndOwner = OwnerHwnd();
  if ((m_ofn.Flags & OFN_ENABLETEMPLATE) && !m_ofn.hInstance)
    m_ofn.hInstance = AfxTemplateInstance(m_ofn.lpTemplateName);
  BOOL bOK = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
  AfxDetachDestroyed(this);
  if (!bOK) {
    // The system call returns zero both for a cancel and for a failure; the extended error is zero
    // for a plain cancel, so only failures are traced. The caller gets IDCANCEL either way.
    DWORD err = ::CommDlgExtendedError();
    if (err) AfxTrace("CFileDialog: the dialog failed (error 0x%lx)\n", (unsigned long)err);
    return IDCANCEL;
  }
  return IDOK;
}

// In the explorer style hWnd is a child of the dialog, not the dialog itself; in the old style it
// is the dialog. DialogHwnd hides the difference from the rest of the class.
UINT_PTR CALLBACK CFileDialog::HookProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM lParam) {
  static const UINT s_nFileOK = ::RegisterWindowMessageA(FILEOKSTRINGA);
  static const UINT s_nSelChange = ::RegisterWindowMessageA(LBSELCHSTRINGA);
  try {
    if (nMsg == WM_INITDIALOG) {
      // At WM_INITDIALOG, lParam is the OPENFILENAME given to the system, and lCustData in it is
      // the object set by the constructor.
      auto* pDlg = reinterpret_cast<CFileDialog*>(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
      if (!pDlg || !AfxAttachDialog(pDlg, hWnd)) return TRUE;
      BOOL bFocus = pDlg->OnInitDialog();
      if (!(pDlg->m_ofn.Flags & OFN_EXPLORER)) pDlg->OnInitDone();  // no CDN_INITDONE in the old style
      return bFocus;
    }
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // Messages can arrive before WM_INITDIALOG has tied an object to the window; the class test
    // makes the cast below valid.
    if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CFileDialog))) return 0;
    auto* pDlg = static_cast<CFileDialog*>(pWnd);
    if (nMsg == WM_NOTIFY) {
      switch (reinterpret_cast<NMHDR*>(lParam)->code) {
        case CDN_INITDONE: pDlg->OnInitDone(); return 0;
        case CDN_SELCHANGE: pDlg->OnFileNameChange(); return 0;
        case CDN_FOLDERCHANGE: pDlg->OnFolderChange(); return 0;
        case CDN_TYPECHANGE: pDlg->OnTypeChange(); return 0;
        case CDN_FILEOK: {
          // The sense is reversed here: AcceptName says TRUE to accept, while the dialog takes
          // nonzero as a refusal and stays open. The explorer style wants the refusal in
          // DWLP_MSGRESULT as well as in the return value.
          BOOL bReject = pDlg->AcceptName() ? FALSE : TRUE;
          ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, bReject);
          return bReject;
        }
        default: return 0;
      }
    }
    // The old style's registered messages; an explorer-style dialog sends
    // them too, after the CDN_ notifications that already served.
    if (pDlg->m_ofn.Flags & OFN_EXPLORER) return 0;
    if (nMsg == s_nFileOK) return pDlg->AcceptName() ? FALSE : TRUE;
    if (nMsg == s_nSelChange) pDlg->OnFileNameChange();
  } catch (...) {
    // Exceptions stop here because they must not unwind through the system's own dialog frames.
    AfxReportUnexpected("file dialog");
  }
  return 0;
}

// OK on the real dialog: the child template's fields are read (a field that
// fails validation keeps the dialog open), then the name is checked.
BOOL CFileDialog::AcceptName() {
  if (!UpdateData(TRUE)) return FALSE;
  // OnFileNameOK returns nonzero to refuse the name, hence the negation; the default below returns
  // FALSE and so accepts every name.
  return !OnFileNameOK();
}

// Folder and type changes are reported only in the explorer style; the other two handlers are
// called in both styles.
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}
BOOL CFileDialog::OnFileNameOK() { return FALSE; }

// The window that the CDM_ messages must be sent to: the parent of the hook child in the explorer
// style. Null while no window is attached.
HWND CFileDialog::DialogHwnd() const {
  if (!m_hWnd) return nullptr;
  return (m_ofn.Flags & OFN_EXPLORER) ? ::GetParent(m_hWnd) : m_hWnd;
}

// Sends the message twice: first with no buffer to learn the length needed, then with one of that
// size. A zero or negative reply gives an empty string.
static CString AskDialog(HWND hDlg, UINT msg) {
  CString s;
  int n = (int)::SendMessageA(hDlg, msg, 0, 0);
  if (n > 0) {
    ::SendMessageA(hDlg, msg, (WPARAM)n, (LPARAM)s.GetBuffer(n));
    s.ReleaseBuffer();
  }
  return s;
}

CString CFileDialog::GetPathName() const {
  // While an explorer-style dialog is open, the answer comes from the window, since m_ofn is
  // filled only when the dialog ends. Otherwise the buffer is read, and a multiple selection gives
  // its first path.
  if (m_hWnd && (m_ofn.Flags & OFN_EXPLORER)) return AskDialog(DialogHwnd(), CDM_GETFILEPATH);
  if (m_ofn.Flags & OFN_ALLOWMULTISELECT) {
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
  }
  return m_ofn.lpstrFile;
}

CString CFileDialog::GetFileName() const {
  if (m_hWnd && (m_ofn.Flags & OFN_EXPLORER)) return AskDialog(DialogHwnd(), CDM_GETSPEC);
  CString path = GetPathName();
  // Walks back to the last slash or colon, so "C:a.txt" gives "a.txt" just as "C:\a.txt" does.
  int i = path.GetLength();
  while (i > 0 && path[i - 1] != '\\' && path[i - 1] != '/' && path[i - 1] != ':') --i;
  return path.Mid(i);
}

// The text after the last dot, without the dot: "a.tar.gz" gives "gz" here and "a.tar" in
// GetFileTitle. With no dot this is empty and the title is the whole name.
CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  if (m_hWnd && (m_ofn.Flags & OFN_EXPLORER)) return AskDialog(DialogHwnd(), CDM_GETFOLDERPATH);
  CString path = GetPathName();
  CString name = GetFileName();
  // The folder is what remains once the name is cut off the end: "C:\d\a.txt" has 10 characters,
  // the name 5, leaving "C:\d\", which then loses its slash. A drive root keeps it.
  CString dir = path.Left(path.GetLength() - name.GetLength());
  if (dir.GetLength() > 1 && (dir[dir.GetLength() - 1] == '\\' || dir[dir.GetLength() - 1] == '/') &&
      dir[dir.GetLength() - 2] != ':')
    dir = dir.Left(dir.GetLength() - 1);
  return dir;
}

// A position is simply an address inside the name buffer, so it is good only until the buffer is
// replaced or refilled. An empty buffer gives none.
POSITION CFileDialog::GetStartPosition() const {
  return (m_ofn.lpstrFile && m_ofn.lpstrFile[0]) ? (POSITION)m_ofn.lpstrFile : nullptr;
}

// The buffer holds one path, or (multi-select) the folder then the names:
// separated by NULs in the explorer style, by blanks in the old style.
CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* buf = m_ofn.lpstrFile;
  const char* end = buf + m_ofn.nMaxFile;
  const char* p = reinterpret_cast<const char*>(pos);
  // Cleared first so that each early return also ends the caller's loop.
  pos = nullptr;
  if (!p || p < buf || p >= end) return CString();
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT)) return CString(buf, (int)strnlen(buf, m_ofn.nMaxFile));

  const char sep = (m_ofn.Flags & OFN_EXPLORER) ? '\0' : ' ';
  size_t dirLen = 0;
  while (buf + dirLen < end && buf[dirLen] && buf[dirLen] != sep) ++dirLen;
  // One file is stored as a full path with nothing after it. In the explorer style that shows as
  // two NULs in a row, in the old style as a NUL where a blank would separate the names. The bound
  // is tested first, as the byte after dirLen is read.
  if (buf + dirLen + 1 >= end || (buf[dirLen] == '\0' && (sep != '\0' || buf[dirLen + 1] == '\0')))
    return CString(buf, (int)dirLen);  // a single file: the whole path
  // The starting position points at the folder, so the first call steps over it. In "C:\d",
  // "a.txt", "b.txt" dirLen is 4 and the first name starts at 5.
  if (p == buf) p = buf + dirLen + 1;

  size_t n = 0;
  while (p + n < end && p[n] && p[n] != sep) ++n;
  const char* next = p + n;
  // Moves on only if another name follows: after "a.txt" ends at 10, pos becomes 11; after "b.txt"
  // the next byte is NUL and pos stays null.
  if (next + 1 < end && *next == sep && next[1]) pos = (POSITION)(next + 1);

  CString name(p, (int)n);
  if (name.Find(':') >= 0 || name[0] == '\\') return name;  // already a full path
  CString path(buf, (int)dirLen);
  // A drive root such as "C:\" already ends in a slash and must not get a second.
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\') path += '\\';
  return path + name;
}

void CFileDialog::SetControlText(int nID, LPCSTR lpsz) {
  ::SendMessageA(DialogHwnd(), CDM_SETCONTROLTEXT, (WPARAM)nID, (LPARAM)lpsz);
}
void CFileDialog::HideControl(int nID) { ::SendMessageA(DialogHwnd(), CDM_HIDECONTROL, (WPARAM)nID, 0); }
void CFileDialog::SetDefExt(LPCSTR lpsz) { ::SendMessageA(DialogHwnd(), CDM_SETDEFEXT, 0, (LPARAM)lpsz); }

// ---- CColorDialog ------------------------------------------------------------------
COLORREF* PASCAL CColorDialog::GetSavedCustomColors() {
  // One array shared by all colour dialogs of the process: custom colours the user sets in one
  // show up in the next. ChooseColor requires exactly 16 entries.
  static COLORREF s_custom[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
  return s_custom;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  ZeroMemory(&m_cc, sizeof m_cc);
  m_cc.lStructSize = sizeof m_cc;
  m_cc.lpCustColors = GetSavedCustomColors();
  // CC_RGBINIT makes the dialog open on rgbResult, the same field that receives the choice.
  m_cc.Flags = dwFlags | CC_RGBINIT;
  m_cc.rgbResult = clrInit;
}

// The window is told only if one is attached and the hook is enabled; the stored colour changes
// regardless and becomes the starting colour of the next DoModal.
void CColorDialog::SetCurrentColor(COLORREF clr) {
  if (m_hWnd) {
    HWND hDlg = (m_cc.Flags & CC_ENABLEHOOK) ? m_hWnd : nullptr;
    if (hDlg) ::SendMessageA(hDlg, ::RegisterWindowMessageA(SETRGBSTRINGA), 0, (LPARAM)clr);
  }
  m_cc.rgbResult = clr;
}

INT_PTR CColorDialog::DoModal() {
  AfxTestAnswer answer(AfxTestKind::ColorDialog);
  if (AfxTestHook::TakeAnswer(AfxTestKind::ColorDialog, "Color", 0, nullptr, answer)) {
    if (answer.m_nResult != IDOK) return IDCANCEL;
    m_cc.rgbResult = answer.m_color;
    return IDOK;
  }
  m_cc.hwndOwner = OwnerHwnd();
  // CHOOSECOLOR declares hInstance as an HWND, hence the odd cast.
  if ((m_cc.Flags & CC_ENABLETEMPLATE) && !m_cc.hInstance)
    m_cc.hInstance = (HWND)AfxTemplateInstance(m_cc.lpTemplateName);
  return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}

// ---- CFontDialog ---------------------------------------------------------------------
static void InitFontDialog(CHOOSEFONTA& cf, LOGFONTA& lf, LPLOGFONTA lplfInitial, DWORD dwFlags, HDC hdc) {
  ZeroMemory(&cf, sizeof cf);
  ZeroMemory(&lf, sizeof lf);
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = dwFlags;
  // The caller's LOGFONT is copied, so the choice ends up in the dialog's own lf and never in the
  // caller's structure.
  if (lplfInitial) {
    lf = *lplfInitial;
    cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
  cf.hDC = hdc;
}

CFontDialog::CFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_pPrinterDC(pdcPrinter) {
  InitFontDialog(m_cf, m_lf, lplfInitial, dwFlags, pdcPrinter ? pdcPrinter->GetSafeHdc() : nullptr);
  // Printer fonts can be listed only with a device context to ask, which must stay valid until
  // DoModal returns.
  if (pdcPrinter) m_cf.Flags |= CF_PRINTERFONTS;
}

CFontDialog::CFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, HDC hdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
  InitFontDialog(m_cf, m_lf, lplfInitial, dwFlags, hdcPrinter);
  if (hdcPrinter) m_cf.Flags |= CF_PRINTERFONTS;
}

INT_PTR CFontDialog::DoModal() {
  // CF_USESTYLE makes the system read and write a style name, so it needs a buffer; one set by the
  // caller is kept.
  if ((m_cf.Flags & CF_USESTYLE) && !m_cf.lpszStyle) m_cf.lpszStyle = m_szStyleName;
  AfxTestAnswer answer(AfxTestKind::FontDialog);
  if (AfxTestHook::TakeAnswer(AfxTestKind::FontDialog, "Font", 0, nullptr, answer)) {
    if (answer.m_nResult != IDOK) return IDCANCEL;
    if (!answer.m_fontFace.empty()) lstrcpynA(m_lf.lfFaceName, answer.m_fontFace.c_str(), LF_FACESIZE);
    if (answer.m_nPointSize > 0) {
      HDC hdc = m_cf.hDC ? m_cf.hDC : ::GetDC(nullptr);
      // Point sizes are in tenths, hence 720 rather than 72: 120 at 96 dots per inch gives 120 *
      // 96 / 720 = 16, stored as -16. A negative height means character height, without the
      // internal leading.
      m_lf.lfHeight = -MulDiv(answer.m_nPointSize, ::GetDeviceCaps(hdc, LOGPIXELSY), 720);
      if (!m_cf.hDC) ::ReleaseDC(nullptr, hdc);
      m_cf.iPointSize = answer.m_nPointSize;
    }
    m_lf.lfWeight = answer.m_nWeight;
    m_lf.lfItalic = answer.m_bItalic ? 1 : 0;
    m_cf.rgbColors = answer.m_color;
    return IDOK;
  }
  m_cf.hwndOwner = OwnerHwnd();
  if ((m_cf.Flags & CF_ENABLETEMPLATE) && !m_cf.hInstance) m_cf.hInstance = AfxTemplateInstance(m_cf.lpTemplateName);
  return ::ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}

// Asks the window while one is attached, since the user's current choice is not yet in m_lf.
void CFontDialog::GetCurrentFont(LPLOGFONTA lplf) {
  if (m_hWnd)
    ::SendMessageA(m_hWnd, WM_CHOOSEFONT_GETLOGFONT, 0, (LPARAM)lplf);
  else
    *lplf = m_lf;
}

// ---- CPrintDialog ----------------------------------------------------------------------
CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bPrintSetupOnly(bPrintSetupOnly) {
  ZeroMemory(&m_pd, sizeof m_pd);
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
  // The page range starts as 1 to 1 within limits of 1 to 0xFFFF, the most a WORD holds.
  m_pd.nFromPage = m_pd.nToPage = 1;
  m_pd.nMinPage = 1;
  m_pd.nMaxPage = 0xFFFF;
  m_pd.nCopies = 1;
}

BOOL CPrintDialog::GetDefaults() {
  if (m_pd.hDevMode || m_pd.hDevNames) return TRUE;  // PD_RETURNDEFAULT wants both empty
  DWORD dwFlags = m_pd.Flags;
  // PD_RETURNDEFAULT fills in the default printer without showing a window. PD_RETURNDC is taken
  // out so that no device context is made here, and the caller's flags are put back after the
  // call.
  m_pd.Flags = (dwFlags | PD_RETURNDEFAULT) & ~(DWORD)PD_RETURNDC;
  m_pd.hwndOwner = nullptr;
  BOOL bOK = ::PrintDlgA(&m_pd);
  m_pd.Flags = dwFlags;
  return bOK;
}

// Builds the two memory blocks the print dialog would return for a printer chosen by name. An
// unknown printer or a failed names block gives FALSE with the old blocks kept; a missing DEVMODE
// is tolerated and stored as null.
BOOL CPrintDialog::SelectPrinter(LPCSTR lpszDevice) {
  HANDLE hPrinter = nullptr;
  if (!::OpenPrinterA(const_cast<LPSTR>(lpszDevice), &hPrinter, nullptr)) return FALSE;
  // With a size of 0 the call returns the bytes needed, which include the driver's private data
  // after the public DEVMODE, so sizeof would be too small.
  LONG cb = ::DocumentPropertiesA(nullptr, hPrinter, const_cast<LPSTR>(lpszDevice), nullptr, nullptr, 0);
  HGLOBAL hMode = cb > 0 ? ::GlobalAlloc(GHND, (SIZE_T)cb) : nullptr;
  if (hMode) {
    auto* pdm = (LPDEVMODEA)::GlobalLock(hMode);
    LONG r = ::DocumentPropertiesA(nullptr, hPrinter, const_cast<LPSTR>(lpszDevice), pdm, nullptr, DM_OUT_BUFFER);
    ::GlobalUnlock(hMode);
    if (r != IDOK) {
      ::GlobalFree(hMode);
      hMode = nullptr;
    }
  }
  ::ClosePrinter(hPrinter);
  const char* driver = "winspool";
  size_t nDriver = strlen(driver) + 1, nDevice = strlen(lpszDevice) + 1;
  // The header is followed by driver, device and port, each with its NUL. For a device "P1" the
  // offsets are 8, 8 + 9 = 17 and 17 + 3 = 20, and the last byte is the empty port name.
  HGLOBAL hNames = ::GlobalAlloc(GHND, sizeof(DEVNAMES) + nDriver + nDevice + 1);
  if (!hNames) {
    if (hMode) ::GlobalFree(hMode);
    return FALSE;
  }
  auto* pdn = (LPDEVNAMES)::GlobalLock(hNames);
  char* base = (char*)pdn;
  pdn->wDriverOffset = (WORD)sizeof(DEVNAMES);
  pdn->wDeviceOffset = (WORD)(pdn->wDriverOffset + nDriver);
  pdn->wOutputOffset = (WORD)(pdn->wDeviceOffset + nDevice);
  memcpy(base + pdn->wDriverOffset, driver, nDriver);
  memcpy(base + pdn->wDeviceOffset, lpszDevice, nDevice);
  base[pdn->wOutputOffset] = '\0';
  ::GlobalUnlock(hNames);
  // The old blocks are released only now that the new ones are ready; pointers locked from them
  // earlier are no longer valid.
  if (m_pd.hDevMode) ::GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) ::GlobalFree(m_pd.hDevNames);
  m_pd.hDevMode = hMode;
  m_pd.hDevNames = hNames;
  return TRUE;
}

INT_PTR CPrintDialog::DoModal() {
  AfxTestAnswer answer(AfxTestKind::PrintDialog);
  if (AfxTestHook::TakeAnswer(AfxTestKind::PrintDialog, m_bPrintSetupOnly ? "Print Setup" : "Print", 0, nullptr,
                              answer)) {
    if (answer.m_nResult != IDOK) return IDCANCEL;
    BOOL bOK = answer.m_printer.empty() ? GetDefaults() : SelectPrinter(answer.m_printer.c_str());
    if (!bOK) return IDCANCEL;
    // Neither GetDefaults nor SelectPrinter makes a device context, so one asked for with
    // PD_RETURNDC is made here.
    if (m_pd.Flags & PD_RETURNDC) CreatePrinterDC();
    return IDOK;
  }
  m_pd.hwndOwner = OwnerHwnd();
  return ::PrintDlgA(&m_pd) ? IDOK : IDCANCEL;
}

// Reads the driver for 0, the device for 1 and the port for other values. The offset and the
// string length are both held within the block's size. No block gives an empty string.
CString CPrintDialog::DevNamesField(int nWhich) const {
  if (!m_pd.hDevNames) return CString();
  SIZE_T size = ::GlobalSize(m_pd.hDevNames);
  auto* pdn = (LPDEVNAMES)::GlobalLock(m_pd.hDevNames);
  CString s;
  if (pdn && size >= sizeof(DEVNAMES)) {
    WORD off = nWhich == 0 ? pdn->wDriverOffset : nWhich == 1 ? pdn->wDeviceOffset : pdn->wOutputOffset;
    if (off < size) s = CString((const char*)pdn + off, (int)strnlen((const char*)pdn + off, size - off));
  }
  if (pdn) ::GlobalUnlock(m_pd.hDevNames);
  return s;
}

CString CPrintDialog::GetDriverName() const { return DevNamesField(0); }
CString CPrintDialog::GetDeviceName() const { return DevNamesField(1); }
CString CPrintDialog::GetPortName() const { return DevNamesField(2); }

// Returns the block locked: a caller that gets a non-null pointer must call GlobalUnlock on
// m_pd.hDevMode, as GetCopies and CreatePrinterDC do.
LPDEVMODEA CPrintDialog::GetDevMode() const {
  return m_pd.hDevMode ? (LPDEVMODEA)::GlobalLock(m_pd.hDevMode) : nullptr;
}

int CPrintDialog::GetCopies() const {
  if (m_pd.Flags & PD_USEDEVMODECOPIES) {
    LPDEVMODEA pdm = GetDevMode();
    int n = pdm ? pdm->dmCopies : m_pd.nCopies;
    if (pdm) ::GlobalUnlock(m_pd.hDevMode);
    return n;
  }
  return m_pd.nCopies;
}

HDC CPrintDialog::CreatePrinterDC() {
  CString driver = GetDriverName(), device = GetDeviceName();
  if (device.IsEmpty()) return nullptr;
  LPDEVMODEA pdm = GetDevMode();
  // The DEVMODE stays locked until the device context has been created from it. The result is
  // stored in m_pd.hDC as well as returned.
  m_pd.hDC = ::CreateDCA(driver.IsEmpty() ? nullptr : (LPCSTR)driver, device, nullptr, pdm);
  if (pdm) ::GlobalUnlock(m_pd.hDevMode);
  return m_pd.hDC;
}

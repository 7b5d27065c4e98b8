// Dialog boxes: CDialog, data exchange (DDX_/DDV_), property pages and
// sheets over comctl32, and the common dialogs over comdlg32.
#pragma once
#include "afx/wnd.h"
#include "afx/app.h"
#include "afx/except.h"
#include "afx/templ.h"  // POSITION
#include <commctrl.h>
#include <commdlg.h>
#include <string>
#include <vector>

class CDC;
class CPropertySheet;

// The module whose resources hold lpszName of lpszType (the resource chain).
AFX_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// AfxMessageBox (declared with the application in app.h) is answered by the
// test hook when one is installed, else shown by the application's
// DoMessageBox (or, with no application, owned by this thread's active window).

// ---- CDialog --------------------------------------------------------------
class AFX_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless.
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                              void* lpDialogInit = nullptr);
  virtual BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

  // Modal: a template from the resource chain, or one given in memory.
  virtual INT_PTR DoModal();
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                         void* lpDialogInit = nullptr);
  BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
  void EndDialog(int nResult);

  // Operations.
  void MapDialogRect(LPRECT lpRect) const;
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void GotoDlgCtrl(HWND hWndCtrl);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  BOOL IsDialogMessage(LPMSG lpMsg);
  void SetHelpID(UINT nIDR) { m_nIDHelp = nIDR; }

  // Overridables.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  UINT m_nIDHelp = 0;
  LPCTSTR m_lpszTemplateName = nullptr;  // a MAKEINTRESOURCE id or a name copied into m_strTemplateName
  HGLOBAL m_hDialogTemplate = nullptr;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  void* m_lpDialogInit = nullptr;
  CWnd* m_pParentWnd = nullptr;
  HWND m_hWndTop = nullptr;
  // The module the template (and the resources its controls name) comes from;
  // null: found through the resource chain.
  HINSTANCE m_hTemplateInstance = nullptr;

 protected:
  // The owner of a modal dialog: the parent's top-level window, else this
  // thread's active window, else the main window.
  HWND PreModal();
  // Resolves the template: in memory, or found through the resource chain.
  LPCDLGTEMPLATE LockTemplate(HINSTANCE* phInst) const;
  BOOL CreateFromTemplate(HINSTANCE hInst, LPCDLGTEMPLATE lpTemplate, CWnd* pParentWnd);
  void SetTemplateName(LPCTSTR lpszTemplateName);
  UINT TemplateID() const;
  BOOL m_bModal = FALSE;
  CString m_strTemplateName;

  friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// The dialog procedure of every CDialog: attaches the object at WM_INITDIALOG
// (lParam is the CDialog*) and runs OnInitDialog.
AFX_API INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// ---- Data exchange ---------------------------------------------------------
// Thrown (as a heap pointer) by CDataExchange::Fail once the user has been
// told; UpdateData catches it and returns FALSE.
class AFX_API CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException() : CException(TRUE) {}
};
[[noreturn]] AFX_API void AFXAPI AfxThrowUserException();

class AFX_API CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls -> members, with validation
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  UINT m_idLastControl = 0;

  // The control nIDC of the dialog; a missing control is an error (Fail).
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Shows lpszMessage (if any) as a warning, puts the focus on the last
  // prepared control (selecting an edit's text) and ends the exchange.
  [[noreturn]] void Fail(LPCTSTR lpszMessage = nullptr);
};

AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first button of a group of radio buttons; value is the index of
// the checked one, -1 for none.
AFX_API void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
AFX_API void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
AFX_API void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
AFX_API void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
// Attaches rControl to the control nIDC (once).
AFX_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

AFX_API void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
AFX_API void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
AFX_API void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
AFX_API void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
AFX_API void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
AFX_API void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
AFX_API void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
AFX_API void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);

// ---- Property pages and sheets ---------------------------------------------
#ifndef ID_APPLY_NOW
#  define ID_APPLY_NOW 0x3021  // the sheet's Apply button
#endif
class AFX_API CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  CPropertyPage();
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
  void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
  void Construct(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // Marks the page changed (enables the sheet's Apply button) or unchanged.
  void SetModified(BOOL bChanged = TRUE);
  void CancelToClose();
  // Sends PSM_QUERYSIBLINGS: the first page answering nonzero ends it.
  LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);
  CPropertySheet* GetSheet() const { return m_pSheet; }
  BOOL IsModified() const { return m_bChanged; }

  // Overridables (the sheet's notifications).
  virtual BOOL OnSetActive();     // FALSE: the page is not shown
  virtual BOOL OnKillActive();    // UpdateData(TRUE); FALSE keeps the page
  virtual BOOL OnApply();         // OnOK(); FALSE keeps the sheet open
  virtual void OnReset();         // OnCancel()
  virtual BOOL OnQueryCancel();   // FALSE refuses the cancel
  void OnOK() override;           // nothing: the sheet ends, not the page
  void OnCancel() override;

  PROPSHEETPAGEA m_psp;
  CString m_strCaption;

 protected:
  // Fills psp from m_psp with the template resolved and this page as lParam.
  void BuildPage(PROPSHEETPAGEA& psp, BOOL bSheetHasHelp);
  // Handles one PSN_ notification; TRUE when it set *pResult.
  BOOL OnSheetNotify(NMHDR* pNMHDR, LRESULT* pResult);
  CPropertySheet* m_pSheet = nullptr;
  BOOL m_bFirstSetActive = TRUE;
  BOOL m_bChanged = FALSE;

  friend class CPropertySheet;
  friend INT_PTR CALLBACK AfxPropPageDlgProc(HWND, UINT, WPARAM, LPARAM);
};

AFX_API INT_PTR CALLBACK AfxPropPageDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

class AFX_API CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  virtual INT_PTR DoModal();
  // Modeless: the sheet shows with the system's own styles (dwStyle and
  // dwExStyle are accepted for source compatibility and not used).
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return (int)m_pages.size(); }
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
  CWnd* GetTabControl() const;
  BOOL PressButton(int nButton);
  void EndDialog(int nEndID);

  virtual BOOL OnInitDialog();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  PROPSHEETHEADERA m_psh;
  CWnd* m_pParentWnd = nullptr;

 protected:
  // Every page's answer to PSN_APPLY (bOK: the sheet's OK button, not Apply).
  virtual void OnPageApply(CPropertyPage* pPage, BOOL bAccepted, BOOL bOK);
  void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
  void BuildPages(std::vector<PROPSHEETPAGEA>& pages);
  INT_PTR RunSheet(BOOL bModeless, HWND hWndParent);
  static int CALLBACK SheetCallback(HWND hWnd, UINT uMsg, LPARAM lParam);
  std::vector<CPropertyPage*> m_pages;
  CString m_strCaption;
  BOOL m_bModeless = FALSE;
  BOOL m_bOkApplied = FALSE;
  PFNPROPSHEETCALLBACK m_pfnUserCallback = nullptr;

  friend class CPropertyPage;
};

// ---- Common dialogs ---------------------------------------------------------
class AFX_API CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd* pParentWnd);
 protected:
  void OnOK() override;
  void OnCancel() override;
  // The owner window of the common dialog.
  HWND OwnerHwnd();
};

class AFX_API CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // lpszFilter: "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||".
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  ~CFileDialog() override;

  INT_PTR DoModal() override;

  // Results (after DoModal; while the dialog is up they ask the dialog).
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;
  // While the explorer-style dialog is up.
  void SetControlText(int nID, LPCSTR lpsz);
  void HideControl(int nID);
  void SetDefExt(LPCSTR lpsz);

  OPENFILENAMEA m_ofn;
  BOOL m_bOpenFileDialog;

 protected:
  // Overridables reached through the explorer-style hook.
  virtual void OnInitDone();
  virtual void OnFileNameChange();
  virtual void OnFolderChange();
  virtual void OnTypeChange();
  // TRUE rejects the chosen name (the dialog stays open).
  virtual BOOL OnFileNameOK();

  static UINT_PTR CALLBACK HookProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  BOOL AcceptName();
  // The real dialog window (explorer style: the hook child's parent).
  HWND DialogHwnd() const;
  BOOL AnswerFromHook(INT_PTR& nResult);

  // A multi-select buffer holds this many characters unless the caller gave one.
  static const DWORD kMultiSelectBuffer = 64 * 1024;
  void GrowForMultiSelect();
  // Fills the name buffer from the hook's answer; FALSE when it does not fit.
  BOOL StorePaths(const std::vector<std::string>& paths);

  char m_szFileName[MAX_PATH] = {};
  char m_szFileTitle[MAX_PATH] = {};
  std::vector<char> m_filter;    // the filter with its '|' turned into NULs
  CString m_strDefExt;
  std::vector<char> m_multiBuf;  // grown buffer for multi-select
};

class AFX_API CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF clr);
  static COLORREF* PASCAL GetSavedCustomColors();
  CHOOSECOLORA m_cc;
};

class AFX_API CFontDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(LPLOGFONTA lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
  // The same with the printer DC given as a handle.
  CFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, HDC hdcPrinter, CWnd* pParentWnd);
  INT_PTR DoModal() override;
  void GetCurrentFont(LPLOGFONTA lplf);
  CString GetFaceName() const { return m_cf.lpLogFont->lfFaceName; }
  CString GetStyleName() const { return m_cf.lpszStyle ? m_cf.lpszStyle : ""; }
  int GetSize() const { return m_cf.iPointSize; }  // tenths of a point
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return m_cf.lpLogFont->lfWeight; }
  BOOL IsStrikeOut() const { return m_cf.lpLogFont->lfStrikeOut != 0; }
  BOOL IsUnderline() const { return m_cf.lpLogFont->lfUnderline != 0; }
  BOOL IsBold() const { return m_cf.lpLogFont->lfWeight >= FW_SEMIBOLD; }
  BOOL IsItalic() const { return m_cf.lpLogFont->lfItalic != 0; }
  CHOOSEFONTA m_cf;
  LOGFONTA m_lf;
  CDC* m_pPrinterDC = nullptr;
 protected:
  char m_szStyleName[64] = {};
};

class AFX_API CPrintDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                        CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  // The default printer without any UI (FALSE when there is none).
  BOOL GetDefaults();
  HDC GetPrinterDC() const { return m_pd.hDC; }
  // A DC for the chosen printer (from the device names and mode); the caller deletes it.
  HDC CreatePrinterDC();
  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;
  LPDEVMODEA GetDevMode() const;
  int GetCopies() const;
  BOOL PrintAll() const { return (m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)) == 0; }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  PRINTDLGA m_pd;
 protected:
  CString DevNamesField(int nWhich) const;
  // The named printer's device names and mode (the hook's answer).
  BOOL SelectPrinter(LPCSTR lpszDevice);
  BOOL m_bPrintSetupOnly;
};

// The unattended test hook: answers modal dialogs, property sheets, message
// boxes and common dialogs from a per-process script, and records everything
// that was shown, so programs with modal UI run without a user.
//
//   AfxTestHook::Install();
//   AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_OPTIONS)
//       .SetText(IDC_COUNT, "12").Check(IDC_WRAP).Press(IDOK);
//   AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDYES);
//   ... run the code that shows them ...
//   AfxTestHook::Records();  // what appeared and how it was answered
//   AfxTestHook::Uninstall();
//
// Answers are taken in order: the first queued answer that matches a window
// (kind, caption, template, text) is used and removed. Real windows of the
// process (dialogs, sheets, message boxes, common dialogs, on any thread) are
// found through a WH_CBT hook and a timer on the installing thread, which
// must run a message loop (any modal loop does). Message boxes and common
// dialogs of the library are answered without showing a window when a
// matching answer is queued. A modal window left without an answer is closed
// with IDCANCEL after the timeout and recorded as unanswered.
#pragma once
#include "afx/afxdefs.h"
#include <string>
#include <vector>

enum class AfxTestKind {
  Any,          // matches every kind
  Dialog,       // a dialog box or property sheet (also a real common dialog window)
  MessageBox,
  FileDialog,   // answered without a window by CFileDialog
  ColorDialog,
  FontDialog,
  PrintDialog,
};

struct AFX_API AfxTestStep {
  enum Op { SetText, Check, SelectIndex, SelectString, SelectPage, Press };
  Op op;
  int nID;          // control id (page index for SelectPage)
  int nValue;       // check state, index
  std::string text; // text to set, string to select
};

class AFX_API AfxTestAnswer {
 public:
  explicit AfxTestAnswer(AfxTestKind kind) : m_kind(kind) {}
  // Matching: empty / 0 match anything. Caption and text match as substrings.
  AfxTestAnswer& Caption(const std::string& s) { m_caption = s; return *this; }
  AfxTestAnswer& Template(UINT nID) { m_nTemplate = nID; return *this; }
  AfxTestAnswer& Text(const std::string& s) { m_text = s; return *this; }
  // Steps on a real window, applied in order.
  AfxTestAnswer& SetText(int nID, const std::string& s) { return Step({AfxTestStep::SetText, nID, 0, s}); }
  AfxTestAnswer& Check(int nID, int nState = BST_CHECKED) { return Step({AfxTestStep::Check, nID, nState, {}}); }
  AfxTestAnswer& Select(int nID, int nIndex) { return Step({AfxTestStep::SelectIndex, nID, nIndex, {}}); }
  AfxTestAnswer& Select(int nID, const std::string& s) { return Step({AfxTestStep::SelectString, nID, 0, s}); }
  AfxTestAnswer& Page(int nIndex) { return Step({AfxTestStep::SelectPage, nIndex, 0, {}}); }
  AfxTestAnswer& Press(int nID) { m_nResult = nID; return Step({AfxTestStep::Press, nID, 0, {}}); }
  // Message boxes and common dialogs: the answer (IDOK, IDCANCEL, IDYES ...).
  AfxTestAnswer& Result(int nID) { m_nResult = nID; return *this; }
  AfxTestAnswer& Cancel() { return Result(IDCANCEL); }
  // File dialog: one or more full paths (several share one folder).
  AfxTestAnswer& Paths(const std::vector<std::string>& paths) { m_paths = paths; m_nResult = IDOK; return *this; }
  AfxTestAnswer& Color(COLORREF clr) { m_color = clr; m_nResult = IDOK; return *this; }
  // Font dialog: face, size in tenths of a point, weight, italic, colour.
  AfxTestAnswer& Font(const std::string& face, int nPointSize10, int nWeight = FW_NORMAL, BOOL bItalic = FALSE,
                      COLORREF clr = 0);
  // Print dialog: OK with the default printer, or the named one.
  AfxTestAnswer& Printer(const std::string& device = {}) { m_printer = device; m_nResult = IDOK; return *this; }

  AfxTestKind m_kind;
  std::string m_caption, m_text;
  UINT m_nTemplate = 0;
  std::vector<AfxTestStep> m_steps;
  int m_nResult = IDOK;
  std::vector<std::string> m_paths;
  COLORREF m_color = 0;
  std::string m_fontFace;
  int m_nPointSize = 0, m_nWeight = FW_NORMAL;
  BOOL m_bItalic = FALSE;
  std::string m_printer;

 private:
  AfxTestAnswer& Step(const AfxTestStep& s) { m_steps.push_back(s); return *this; }
};

struct AfxTestRecord {
  AfxTestKind kind;
  std::string caption;  // window caption (message box: its caption)
  std::string text;     // message box text
  UINT nTemplate;       // dialog template id when known, else 0
  int nAnswer;          // index of the answer used in the order queued; -1 unanswered
  int nResult;          // the button pressed / value returned
};

class AFX_API AfxTestHook {
 public:
  // Installs on the calling thread (the UI thread); answers and records are per process.
  static void Install();
  static void Uninstall();
  static BOOL IsInstalled();
  // Queues an answer; the reference stays valid until the answer is used or Reset.
  static AfxTestAnswer& Expect(AfxTestKind kind);
  // Clears queued answers and records.
  static void Reset();
  // How long a real window may wait for an answer before it is cancelled (default 5000 ms).
  static void SetTimeout(DWORD dwMilliseconds);
  static std::vector<AfxTestRecord> Records();
  static size_t PendingAnswers();

  // For the library: hWnd is a dialog or sheet of template nTemplate (0: none);
  // a modeless one is answered but never cancelled for want of an answer.
  static void NoteDialog(HWND hWnd, UINT nTemplate, BOOL bModal = TRUE);
  // For the library: the next message box shown has this text.
  static void NoteMessageBox(LPCTSTR lpszText);
  // For the library: takes the first queued answer of `kind` matching caption,
  // template and text, records it, and returns TRUE; FALSE when the hook is
  // not installed or nothing matches.
  static BOOL TakeAnswer(AfxTestKind kind, LPCTSTR lpszCaption, UINT nTemplate, LPCTSTR lpszText,
                         AfxTestAnswer& answer);
  static void Record(const AfxTestRecord& rec);
};

// Dialog data exchange and validation.
#include "afx/dlg.h"
#include "dlg_internal.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

// Moves values between a dialog's controls and variables and validates them. A CDataExchange
// carries the direction: when saving, the DDX_ functions read the controls and the DDV_ functions
// check limits; otherwise the controls are filled. PrepareCtrl and PrepareEditCtrl record the
// control in hand, and Fail returns the focus to it, so a DDV_ call belongs right after the DDX_
// call for its control. A failure throws CUserException, which abandons the rest of the exchange;
// variables already stored keep their new values.
IMPLEMENT_DYNAMIC(CUserException, CException)

void AFXAPI AfxThrowUserException() { throw new CUserException; }

// ---- CDataExchange --------------------------------------------------------------
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
  if (!hWndCtrl) {
    AfxTrace("data exchange: no control %d in the dialog\n", nIDC);
    // Throws, so callers can use the returned handle without a null test.
    AfxThrowUserException();  // a program error: no message for the user
  }
  m_hWndLastControl = hWndCtrl;
  m_idLastControl = (UINT)nIDC;
  // Cleared for every control, so that Fail does not send an edit message to a button or list.
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWnd = PrepareCtrl(nIDC);
  // Has to follow PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return hWnd;
}

// Never returns: the DDX_ functions store the value right after calling it, relying on the throw.
// A null message skips the message box but still moves the focus.
void CDataExchange::Fail(LPCTSTR lpszMessage) {
  if (lpszMessage) AfxMessageBox(lpszMessage, MB_ICONEXCLAMATION);
  if (m_bSaveAndValidate && m_hWndLastControl) {
    HWND hDlg = m_pDlgWnd->GetSafeHwnd();
    // WM_NEXTDLGCTL with TRUE takes a window handle and, unlike SetFocus, lets the dialog keep its
    // default button in step.
    if (hDlg) ::SendMessageA(hDlg, WM_NEXTDLGCTL, (WPARAM)m_hWndLastControl, TRUE);
    else ::SetFocus(m_hWndLastControl);
    // Selects the whole text, so typing replaces the rejected entry.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

// ---- text <-> numbers -----------------------------------------------------------
namespace {

std::string WindowText(HWND hWnd) {
  int n = ::GetWindowTextLengthA(hWnd);
  std::string s(n + 1, '\0');
  // The length asked for first may exceed the real one, so the string is cut to the count actually
  // copied, which also drops the NUL.
  n = ::GetWindowTextA(hWnd, &s[0], n + 1);
  s.resize(n > 0 ? n : 0);
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A whole decimal integer within [lo, hi]; FALSE for anything else.
bool ParseSigned(const std::string& text, long long lo, long long hi, long long& out) {
  std::string s = Trimmed(text);
  if (s.empty()) return false;
  const char* p = s.c_str();
  char* end = nullptr;
  // strtoll reports overflow only through errno and never clears it, so an old error would
  // otherwise reject a good number.
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  // A nonzero *end means text was left over, as in "12x". On failure out is not touched.
  if (errno || end == p || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseUnsigned(const std::string& text, unsigned long long hi, unsigned long long& out) {
  std::string s = Trimmed(text);
  // strtoull accepts a minus sign and wraps the value round, so "-1" would come out as a huge
  // number; it is refused by hand.
  if (s.empty() || s[0] == '-') return false;
  const char* p = s.c_str();
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(p, &end, 10);
  if (errno || end == p || *end || v > hi) return false;
  out = v;
  return true;
}

// Text is parsed as long long and held within the limits of T, so the cast back loses nothing. The
// variable changes only if the text is valid.
template <class T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseSigned(WindowText(hWnd), lo, hi, v)) {
      CString msg;
      // Only types narrower than int get their limits in the message; a short shows -32768 and
      // 32767.
      if (sizeof(T) >= sizeof(int))
        msg = "Please enter an integer.";
      else
        msg.Format("Please enter an integer between %ld and %ld.", (long)lo, (long)hi);
      pDX->Fail(msg);
    }
    value = (T)v;
  } else {
    char sz[32];
    wsprintfA(sz, "%ld", (long)value);
    ::SetWindowTextA(hWnd, sz);
  }
}

// The unsigned counterpart, with 0 as the fixed lower limit: for a BYTE, "256" is refused with a
// message naming 0 and 255.
template <class T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long hi) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    unsigned long long v = 0;
    if (!ParseUnsigned(WindowText(hWnd), hi, v)) {
      CString msg;
      msg.Format("Please enter an integer between 0 and %lu.", (unsigned long)hi);
      pDX->Fail(msg);
    }
    value = (T)v;
  } else {
    char sz[32];
    wsprintfA(sz, "%lu", (unsigned long)value);
    ::SetWindowTextA(hWnd, sz);
  }
}

}  // namespace

// The type of the variable picks the overload and with it the limits: 70000 is taken for an int
// but refused for a short.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextSigned(pDX, nIDC, value, INT_MIN, INT_MAX); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextSigned(pDX, nIDC, value, SHRT_MIN, SHRT_MAX); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextUnsigned(pDX, nIDC, value, UINT_MAX); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) { TextUnsigned(pDX, nIDC, value, ULONG_MAX); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextUnsigned(pDX, nIDC, value, 255); }

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    std::string s = Trimmed(WindowText(hWnd));
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(p, &end);
    // ERANGE covers numbers too large or too small for a double; v != v is true only for NaN,
    // which strtod accepts as the text "nan".
    if (s.empty() || end == p || *end || errno == ERANGE || v != v) pDX->Fail("Please enter a number.");
    value = v;
  } else {
    CString s;
    // Fifteen significant digits show 0.1 as 0.1; seventeen would show 0.10000000000000001.
    s.Format("%.15g", value);
    ::SetWindowTextA(hWnd, s);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = WindowText(hWnd).c_str();
  else
    ::SetWindowTextA(hWnd, value);
}

// ---- buttons ----------------------------------------------------------------------
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = (int)::SendMessageA(hWnd, BM_GETCHECK, 0, 0);
  } else {
    // A check box has states 0, 1 and 2 (indeterminate). Since value is a reference, an
    // out-of-range number is reset in the caller's variable too.
    if (value < 0 || value > 2) value = 0;
    ::SendMessageA(hWnd, BM_SETCHECK, (WPARAM)value, 0);
  }
}

static bool IsRadio(HWND hWnd) {
  char cls[16];
  if (!::GetClassNameA(hWnd, cls, sizeof cls) || lstrcmpiA(cls, "Button") != 0) return false;
  // The button type is a number held in the low style bits, not a set of flags, so it is masked
  // out and compared whole.
  UINT type = (UINT)::GetWindowLongA(hWnd, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  // Stays -1 if no button of the group is checked.
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group runs from nIDC up to the next control with WS_GROUP.
  int i = 0;
  for (HWND h = hWnd; h; h = ::GetWindow(h, GW_HWNDNEXT), ++i) {
    // The first button normally carries WS_GROUP itself, so it is exempt from the test that ends
    // the group.
    if (h != hWnd && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP)) break;
    // Cancels the loop's ++i, so that only radio buttons are counted: with a label between two
    // buttons, the second still has index 1.
    if (!IsRadio(h)) { --i; continue; }
    if (pDX->m_bSaveAndValidate) {
      // The first checked button wins. In the other direction every button is set or cleared, so a
      // value of -1 clears the whole group.
      if (value == -1 && ::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = i;
    } else {
      ::SendMessageA(h, BM_SETCHECK, i == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

// ---- lists and combos --------------------------------------------------------------
static std::string ItemText(HWND hWnd, UINT msgLen, UINT msgText, int index) {
  LRESULT n = ::SendMessageA(hWnd, msgLen, index, 0);
  // The list answers a bad index with a negative number; the length it gives leaves out the NUL,
  // hence the + 1 below.
  if (n < 0) return std::string();
  std::string s((size_t)n + 1, '\0');
  n = ::SendMessageA(hWnd, msgText, index, (LPARAM)&s[0]);
  s.resize(n > 0 ? (size_t)n : 0);
  return s;
}

// No selection is -1 in both directions: CB_GETCURSEL returns it, and CB_SETCURSEL clears the
// selection when given it.
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessageA(hWnd, CB_GETCURSEL, 0, 0);
  else
    ::SendMessageA(hWnd, CB_SETCURSEL, (WPARAM)index, 0);
}

// The low two style bits hold the kind of combo box; only the drop-down list has no edit field for
// the user to type in.
static bool ComboHasEdit(HWND hWnd) {
  return ((UINT)::GetWindowLongA(hWnd, GWL_STYLE) & 3) != CBS_DROPDOWNLIST;
}

static void ComboString(CDataExchange* pDX, int nIDC, CString& value, UINT msgFind) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    if (ComboHasEdit(hWnd)) {
      value = WindowText(hWnd).c_str();
    } else {
      int sel = (int)::SendMessageA(hWnd, CB_GETCURSEL, 0, 0);
      value = sel < 0 ? "" : ItemText(hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel).c_str();
    }
    return;
  }
  // A start index of -1 searches the list from the top.
  int i = (int)::SendMessageA(hWnd, msgFind, (WPARAM)-1, (LPARAM)(LPCSTR)value);
  ::SendMessageA(hWnd, CB_SETCURSEL, (WPARAM)i, 0);
  // Text that is not in the list goes into the edit field. This must follow CB_SETCURSEL, which
  // empties that field when given -1.
  if (i < 0 && ComboHasEdit(hWnd)) ::SetWindowTextA(hWnd, value);
}

// CB_FINDSTRING matches the beginning of an item, so "Re" can select "Red"; the Exact variant
// needs the whole text. Neither looks at case.
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { ComboString(pDX, nIDC, value, CB_FINDSTRING); }
void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  ComboString(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessageA(hWnd, LB_GETCURSEL, 0, 0);
  else
    ::SendMessageA(hWnd, LB_SETCURSEL, (WPARAM)index, 0);
}

static void ListString(CDataExchange* pDX, int nIDC, CString& value, UINT msgFind) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int sel = (int)::SendMessageA(hWnd, LB_GETCURSEL, 0, 0);
    value = sel < 0 ? "" : ItemText(hWnd, LB_GETTEXTLEN, LB_GETTEXT, sel).c_str();
    return;
  }
  // An empty value clears the selection without a search.
  int i = value.IsEmpty() ? -1 : (int)::SendMessageA(hWnd, msgFind, (WPARAM)-1, (LPARAM)(LPCSTR)value);
  ::SendMessageA(hWnd, LB_SETCURSEL, (WPARAM)i, 0);
}

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) { ListString(pDX, nIDC, value, LB_FINDSTRING); }
void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  ListString(pDX, nIDC, value, LB_FINDSTRINGEXACT);
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // A control object is attached once, on the first exchange in either direction. Later passes
  // return here and leave the recorded last control unchanged.
  if (rControl.m_hWnd) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWnd)) {
    AfxTrace("DDX_Control: control %d is attached to another object\n", nIDC);
    AfxThrowUserException();
  }
}

// ---- validation -------------------------------------------------------------------------
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      CString msg;
      msg.Format("Please enter no more than %d characters.", nChars);
      pDX->Fail(msg);
    }
  } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    // Only a control recorded by PrepareEditCtrl, as DDX_Text does, gets here. The limit then
    // stops excess typing at the control, and a combo box needs its own message for that.
    char cls[16];
    ::GetClassNameA(pDX->m_hWndLastControl, cls, sizeof cls);
    ::SendMessageA(pDX->m_hWndLastControl, lstrcmpiA(cls, "ComboBox") == 0 ? CB_LIMITTEXT : EM_LIMITTEXT,
                   (WPARAM)nChars, 0);
  }
}

template <class T>
static void MinMaxSigned(CDataExchange* pDX, T value, T minVal, T maxVal) {
  // Both limits are themselves allowed, and nothing is checked while the controls are being
  // filled. DDX_Text has already stored the value by now, so a refused number remains in the
  // variable.
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    CString msg;
    msg.Format("Please enter an integer between %ld and %ld.", (long)minVal, (long)maxVal);
    pDX->Fail(msg);
  }
}

// Separate from the signed version because of the message: printed with %ld, a limit of 4294967295
// would read as -1.
template <class T>
static void MinMaxUnsigned(CDataExchange* pDX, T value, T minVal, T maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    CString msg;
    msg.Format("Please enter an integer between %lu and %lu.", (unsigned long)minVal, (unsigned long)maxVal);
    pDX->Fail(msg);
  }
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  MinMaxSigned(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  MinMaxSigned(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
  MinMaxSigned(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  MinMaxUnsigned(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  MinMaxUnsigned(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  MinMaxUnsigned(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    CString msg;
    // Uses the format in which DDX_Text writes a double, so the limits look like the numbers in
    // the field.
    msg.Format("Please enter a number between %.15g and %.15g.", minVal, maxVal);
    pDX->Fail(msg);
  }
}

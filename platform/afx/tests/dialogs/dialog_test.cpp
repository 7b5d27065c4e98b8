// CDialog and data exchange, driven by the test hook on real dialog windows.
#include "hookfixture.h"
#include "resource.h"
#include <stdexcept>
#include <string>

namespace {

// Binds one member to each control of IDD_DATA. The starting values differ from what the tests
// type or select, so a field that was not transferred shows up in the checks.
class CDataDlg : public CDialog {
 public:
  CDataDlg() : CDialog(IDD_DATA) {}
  int m_nCount = 5;
  CString m_strName = "alpha";
  int m_bWrap = 1;
  int m_nMode = 1;
  int m_nSpeed = 2;
  CString m_strColor = "Green";
  CString m_strFruit = "Pear";
  // Filled by OnInitDialog from the name edit, to show what the first exchange did to the control.
  UINT m_nNameLimit = 0;

  BOOL OnInitDialog() override {
    // The lists are filled before the base call because that call runs the loading exchange:
    // "Green" and "Pear" can be selected only if the strings are already there.
    for (const char* s : {"300", "1200", "9600"}) SendDlgItemMessage(IDC_SPEED, CB_ADDSTRING, 0, (LPARAM)s);
    for (const char* s : {"Red", "Green", "Blue"}) SendDlgItemMessage(IDC_COLOR, CB_ADDSTRING, 0, (LPARAM)s);
    for (const char* s : {"Apple", "Pear", "Plum"}) SendDlgItemMessage(IDC_FRUIT, LB_ADDSTRING, 0, (LPARAM)s);
    BOOL r = CDialog::OnInitDialog();
    // Read after the base call, since the limit is set by DDV_MaxChars during the loading
    // exchange.
    m_nNameLimit = (UINT)SendDlgItemMessage(IDC_NAME, EM_GETLIMITTEXT);
    return r;
  }
  // Runs in both directions: loading on start-up, storing on OK. Each DDV call directly follows
  // the DDX call of its control, because a failed check returns the focus to the control exchanged
  // last. A failure also ends the pass, so the fields after it are not stored.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_COUNT, m_nCount);
    DDV_MinMaxInt(pDX, m_nCount, 1, 99);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 8);
    DDX_Check(pDX, IDC_WRAP, m_bWrap);
    // Stores the zero-based position within the radio group that starts at IDC_MODE1; checking
    // IDC_MODE3 gives 2.
    DDX_Radio(pDX, IDC_MODE1, m_nMode);
    DDX_CBIndex(pDX, IDC_SPEED, m_nSpeed);
    DDX_CBString(pDX, IDC_COLOR, m_strColor);
    DDX_LBString(pDX, IDC_FRUIT, m_strFruit);
  }
};

using DialogTest = HookedTest;

// One DoModal call uses up all five answers. A refused OK leaves the same dialog open, so the next
// Dialog answer goes to it again, after the message box in between has been closed.
TEST_F(DialogTest, ModalExchangeRejectsBadTextThenAcceptsValidText) {
  AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_DATA).SetText(IDC_COUNT, "abc").Press(IDOK);
  AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
  // "150" converts to an integer, so it passes DDX_Text and is stopped by the range check instead,
  // with a different message.
  AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_DATA).SetText(IDC_COUNT, "150").Press(IDOK);
  AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
  AfxTestHook::Expect(AfxTestKind::Dialog)
      .Template(IDD_DATA)
      .SetText(IDC_COUNT, "42")
      .SetText(IDC_NAME, "beta")
      .Check(IDC_WRAP, BST_UNCHECKED)
      .Check(IDC_MODE3)
      .Select(IDC_SPEED, 0)
      .Select(IDC_COLOR, "Blue")
      .Press(IDOK);

  CDataDlg dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nCount, 42);
  EXPECT_STREQ(dlg.m_strName, "beta");
  EXPECT_EQ(dlg.m_bWrap, 0);
  EXPECT_EQ(dlg.m_nMode, 2);
  EXPECT_EQ(dlg.m_nSpeed, 0);
  EXPECT_STREQ(dlg.m_strColor, "Blue");
  EXPECT_STREQ(dlg.m_strFruit, "Pear");  // untouched: loaded into the list and read back
  EXPECT_EQ(dlg.m_nNameLimit, 8u);        // the length check also limits typing
  EXPECT_EQ(dlg.m_hWnd, nullptr);

  // Three dialog answers and two message boxes, in the order dialog, box, dialog, box, dialog;
  // that puts the boxes at 1 and 3.
  auto rec = Records();
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[0].kind, AfxTestKind::Dialog);
  EXPECT_EQ(rec[0].caption, "Data Exchange");
  EXPECT_EQ(rec[0].nTemplate, (UINT)IDD_DATA);
  EXPECT_EQ(rec[1].kind, AfxTestKind::MessageBox);
  EXPECT_EQ(rec[1].text, "Please enter an integer.");
  EXPECT_EQ(rec[3].text, "Please enter an integer between 1 and 99.");
  // nAnswer is the queue position of the answer used, so it equals the record's index when the
  // answers are taken in order.
  for (size_t i = 0; i < rec.size(); ++i) EXPECT_EQ(rec[i].nAnswer, (int)i);
}

// Takes its snapshots inside OnOK, because the disabled owner can be seen only while the modal
// loop runs; once DoModal returns, the owner is enabled again.
class COwnedDlg : public CDataDlg {
 public:
  HWND m_hOwner = nullptr;
  BOOL m_bOwnerEnabled = TRUE;
  HWND m_hOwnerSeen = nullptr;
  void OnOK() override {
    // Both values are read before the base call, which ends the dialog.
    m_bOwnerEnabled = ::IsWindowEnabled(m_hOwner);
    m_hOwnerSeen = ::GetWindow(m_hWnd, GW_OWNER);
    CDataDlg::OnOK();
  }
};

TEST_F(DialogTest, ModalDialogDisablesItsOwnerUntilItEnds) {
  HWND hOwner = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(hOwner, nullptr);
  AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_DATA).Press(IDOK);
  COwnedDlg dlg;
  // The owner is a plain window without a wrapper of its own, so FromHandle supplies a temporary
  // one. It is needed just for the DoModal call that follows.
  dlg.m_pParentWnd = CWnd::FromHandle(hOwner);
  dlg.m_hOwner = hOwner;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dlg.m_bOwnerEnabled);
  EXPECT_EQ(dlg.m_hOwnerSeen, hOwner);
  EXPECT_TRUE(::IsWindowEnabled(hOwner));
  ::DestroyWindow(hOwner);
}

// Nothing is queued, so the hook cancels the dialog once the 300 ms are over. The record then
// carries -1 in place of an answer's position, and the members keep their values because Cancel
// stores nothing.
TEST_F(DialogTest, UnansweredDialogIsCancelledAfterTimeoutAndRecorded) {
  AfxTestHook::SetTimeout(300);
  CDataDlg dlg;
  DWORD t0 = ::GetTickCount();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The bound is far above 300 ms to leave room for a slow machine. The unsigned subtraction stays
  // right even if the tick count wraps.
  EXPECT_LT(::GetTickCount() - t0, 5000u);
  EXPECT_EQ(dlg.m_nCount, 5);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].nAnswer, -1);
  EXPECT_EQ(rec[0].nTemplate, (UINT)IDD_DATA);
  EXPECT_EQ(rec[0].nResult, IDCANCEL);
}

// Throws from inside WM_INITDIALOG handling, where system code lies between the dialog and the
// caller of DoModal or Create.
class CThrowingDlg : public CDialog {
 public:
  CThrowingDlg() : CDialog(IDD_EDITONLY) {}
  BOOL OnInitDialog() override { throw std::runtime_error("no settings"); }
};

// The modal and the modeless path are both tried. Each reports failure through its return value,
// -1 or FALSE, and leaves no window attached.
TEST_F(DialogTest, ExceptionFromInitialisationEndsTheDialogInsteadOfCrossingTheSystem) {
  CThrowingDlg modal;
  EXPECT_EQ(modal.DoModal(), -1);
  EXPECT_EQ(modal.m_hWnd, nullptr);
  CThrowingDlg modeless;
  EXPECT_FALSE(modeless.Create(IDD_EDITONLY));
  EXPECT_EQ(modeless.m_hWnd, nullptr);
}

TEST_F(DialogTest, MissingTemplateFailsWithoutShowingAnything) {
  // No template has this id, so creation fails before there is a window for the hook to record.
  CDialog dlg(4242);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_TRUE(Records().empty());
}

// Built without a template id; InitModalIndirect supplies the template before DoModal.
class CIndirectDlg : public CDialog {
 public:
  int m_nValue = 1;
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_VALUE, m_nValue); }
};

TEST_F(DialogTest, InMemoryTemplateRunsModally) {
  HMODULE hExe = ::GetModuleHandleA(nullptr);
  HRSRC hRes = ::FindResourceA(hExe, MAKEINTRESOURCE(IDD_EDITONLY), RT_DIALOG);
  ASSERT_NE(hRes, nullptr);
  // The locked resource stays valid while the executable is loaded, so nothing has to be freed and
  // the pointer may be used throughout DoModal.
  auto* lpTemplate = (LPCDLGTEMPLATE)::LockResource(::LoadResource(hExe, hRes));
  // Matched by caption, because a template passed as a pointer has no id; the record shows 0 for
  // it.
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Value").SetText(IDC_VALUE, "17").Press(IDOK);
  CIndirectDlg dlg;
  ASSERT_TRUE(dlg.InitModalIndirect(lpTemplate));
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nValue, 17);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].nTemplate, 0u);
}

TEST_F(DialogTest, ModelessDialogIsNotCancelledForWantOfAnAnswer) {
  AfxTestHook::SetTimeout(100);
  CDialog dlg(IDD_OWNERDRAW);
  ASSERT_TRUE(dlg.Create(IDD_OWNERDRAW));
  // Pumps messages for 500 ms, five times the timeout, so a cancellation that was due would have
  // had time to arrive.
  for (DWORD t0 = ::GetTickCount(); ::GetTickCount() - t0 < 500;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    ::Sleep(10);
  }
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd) && ::IsWindowVisible(dlg.m_hWnd));
  EXPECT_TRUE(Records().empty());
  dlg.DestroyWindow();
}

// Calls PreTranslateMessage with hand-made messages, as a message loop would before dispatching.
// TRUE means the message is used up and must not be dispatched as well.
TEST_F(DialogTest, ModelessDialogTakesTheDialogKeysBeforeTheLoopDispatchesThem) {
  CDataDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_DATA));
  dlg.ShowWindow(SW_SHOW);
  HWND hCount = ::GetDlgItem(dlg.m_hWnd, IDC_COUNT), hName = ::GetDlgItem(dlg.m_hWnd, IDC_NAME);
  ::SetFocus(hCount);
  // Tab moves on from the control that has the focus, so the start must be certain before the move
  // is judged.
  ASSERT_EQ(::GetFocus(), hCount);
  MSG msg = {hCount, WM_KEYDOWN, VK_TAB, 1};
  EXPECT_TRUE(dlg.PreTranslateMessage(&msg));
  EXPECT_EQ(::GetFocus(), hName);
  // A mouse click is no dialog key, so it is left to the loop.
  MSG click = {hCount, WM_LBUTTONDOWN, 0, 0};
  EXPECT_FALSE(dlg.PreTranslateMessage(&click));
  dlg.DestroyWindow();
}

// ---- text conversions, on a modeless dialog with one edit ------------------
enum class T { Int, UInt, Long, DWord, Byte, Short, Double, Text8 };

// One conversion to try. Exactly one of shown and message is null, and that decides which branch
// of the test runs.
struct ParseCase {
  T type;
  const char* text;
  const char* shown;    // the text after loading the stored value back; null: rejected
  const char* message;  // the message when rejected
};

// Covers the edges of each type: the last value that fits and the first that doesn't, such as 255
// and 256 for a byte. Blanks around a number are accepted, trailing letters are not, and text of 8
// characters passes where 9 fail.
const ParseCase kParseCases[] = {
    {T::Int, " 42 ", "42", nullptr},
    {T::Int, "-2147483648", "-2147483648", nullptr},
    {T::Int, "2147483648", nullptr, "Please enter an integer."},
    {T::Int, "12abc", nullptr, "Please enter an integer."},
    {T::Int, "", nullptr, "Please enter an integer."},
    {T::Long, "+7", "7", nullptr},
    {T::UInt, "4294967295", "4294967295", nullptr},
    {T::UInt, "-1", nullptr, "Please enter an integer between 0 and 4294967295."},
    {T::DWord, "4294967296", nullptr, "Please enter an integer between 0 and 4294967295."},
    {T::Byte, "255", "255", nullptr},
    {T::Byte, "256", nullptr, "Please enter an integer between 0 and 255."},
    {T::Short, "-32768", "-32768", nullptr},
    {T::Short, "40000", nullptr, "Please enter an integer between -32768 and 32767."},
    {T::Double, "1e3", "1000", nullptr},
    {T::Double, "0.1", "0.1", nullptr},
    {T::Double, "2.5x", nullptr, "Please enter a number."},
    {T::Text8, "eightchr", "eightchr", nullptr},
    {T::Text8, "ninechars", nullptr, "Please enter no more than 8 characters."},
};

// Offers the single edit to one member at a time, chosen by m_type. Every member starts at 99, so
// a stray store into any of them can be noticed.
class CValueDlg : public CDialog {
 public:
  CValueDlg() : CDialog(IDD_EDITONLY) {}
  T m_type = T::Int;
  int i = 99;
  UINT u = 99;
  long l = 99;
  DWORD dw = 99;
  BYTE b = 99;
  short s = 99;
  double d = 99;
  CString str = "99";
  // Just the chosen type is exchanged; binding several members to the same edit would apply the
  // rules of all of them to one text.
  void DoDataExchange(CDataExchange* pDX) override {
    switch (m_type) {
      case T::Int: DDX_Text(pDX, IDC_VALUE, i); break;
      case T::UInt: DDX_Text(pDX, IDC_VALUE, u); break;
      case T::Long: DDX_Text(pDX, IDC_VALUE, l); break;
      case T::DWord: DDX_Text(pDX, IDC_VALUE, dw); break;
      case T::Byte: DDX_Text(pDX, IDC_VALUE, b); break;
      case T::Short: DDX_Text(pDX, IDC_VALUE, s); break;
      case T::Double: DDX_Text(pDX, IDC_VALUE, d); break;
      case T::Text8:
        DDX_Text(pDX, IDC_VALUE, str);
        DDV_MaxChars(pDX, str, 8);
        break;
    }
  }
  // True while no member has left its starting value, including those of the types not being
  // tested.
  bool Untouched() const { return i == 99 && u == 99 && l == 99 && dw == 99 && b == 99 && s == 99 && d == 99 && str == "99"; }
};

TEST_F(DialogTest, TextConversionsAcceptWholeValuesAndRejectTheRestWithAClearMessage) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    // Clears the records of the case before, so the counts below concern this case alone.
    AfxTestHook::Reset();
    CValueDlg dlg;
    dlg.m_type = c.type;
    ASSERT_TRUE(dlg.Create(IDD_EDITONLY));
    dlg.SetDlgItemText(IDC_VALUE, c.text);
    // Queued before UpdateData, because the message box opens and must be answered inside that
    // call.
    if (c.message) AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    BOOL ok = dlg.UpdateData(TRUE);
    if (!c.shown) {
      EXPECT_FALSE(ok);
      // Numbers are stored only when they convert; text is stored, then checked.
      if (c.type != T::Text8) {
        EXPECT_TRUE(dlg.Untouched());
      }
      auto rec = Records();
      ASSERT_EQ(rec.size(), 1u);
      EXPECT_EQ(rec[0].text, c.message);
    } else {
      EXPECT_TRUE(ok);
      // Emptied first, so the text read back can come only from the stored member: " 42 " returns
      // as "42".
      dlg.SetDlgItemText(IDC_VALUE, "");
      EXPECT_TRUE(dlg.UpdateData(FALSE));
      CString shown;
      dlg.GetDlgItemText(IDC_VALUE, shown);
      EXPECT_STREQ(shown, c.shown);
      EXPECT_TRUE(Records().empty());
    }
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
  }
}

// ---- owner-draw list reached through reflection ------------------------------
class CCountingList : public CListBox {
 public:
  int nDrawn = 0, nMeasured = 0, nDeleted = 0;
  void DrawItem(LPDRAWITEMSTRUCT p) override {
    // An itemID of -1 stands for no item, as when an empty list shows its focus, and is not
    // counted.
    if (p->itemID != (UINT)-1) ++nDrawn;
  }
  void MeasureItem(LPMEASUREITEMSTRUCT p) override {
    ++nMeasured;
    // The height depends on the index, so the test can tell that each item was measured for
    // itself: item 2 gets 10 + 2 * 2 = 14.
    p->itemHeight = 10 + 2 * p->itemID;
  }
  void DeleteItem(LPDELETEITEMSTRUCT) override { ++nDeleted; }
};

class CCountingButton : public CButton {
 public:
  int nDrawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT p) override {
    if (p->CtlType == ODT_BUTTON) ++nDrawn;
  }
};

class COwnerDrawDlg : public CDialog {
 public:
  COwnerDrawDlg() : CDialog(IDD_OWNERDRAW) {}
  CCountingList m_list;
  CCountingButton m_button;
  // The loading exchange attaches both wrappers to their controls. Until then the owner-draw
  // messages sent to the dialog have no wrapper to be reflected to.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDC_ICONBTN, m_button);
  }
};

TEST_F(DialogTest, OwnerDrawControlsGetMeasureDrawAndDeleteThroughReflection) {
  COwnerDrawDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_OWNERDRAW));
  ASSERT_NE(dlg.m_list.m_hWnd, nullptr);
  // Added after Create, when the list is attached, so the measure request for each new string
  // reaches MeasureItem.
  for (const char* s : {"one", "two", "three"}) dlg.m_list.AddString(s);
  EXPECT_EQ(dlg.m_list.nMeasured, 3);
  EXPECT_EQ(dlg.m_list.GetItemHeight(2), 14);
  // RDW_UPDATENOW paints before the call returns, so the counters can be read at once. The checks
  // use lower bounds because a control may be painted more than once.
  dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_GE(dlg.m_list.nDrawn, 3);
  EXPECT_GE(dlg.m_button.nDrawn, 1);
  CString text;
  dlg.m_list.GetText(2, text);
  EXPECT_STREQ(text, "three");
  // Emptying the list sends one delete message for each of the three items.
  dlg.m_list.ResetContent();
  EXPECT_EQ(dlg.m_list.nDeleted, 3);
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);
}

}  // namespace

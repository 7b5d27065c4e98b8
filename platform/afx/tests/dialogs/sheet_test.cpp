// Property sheets over comctl32, driven by the test hook.
#include "hookfixture.h"
#include "resource.h"
#include <vector>

namespace {

// Shared by the sheet tests: CPageA appends 0 and CPageB 1. A test that reads it clears it first.
std::vector<int> g_activations;  // page numbers in the order they became active

class CPageA : public CPropertyPage {
 public:
  CPageA() : CPropertyPage(IDD_PAGE_A) {}
  int m_nValue = 3;
  // Counts the calls of OnApply; a value refused by the exchange doesn't get that far.
  int m_nApplied = 0;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_A_VALUE, m_nValue);
    DDV_MinMaxInt(pDX, m_nValue, 0, 10);
  }
  BOOL OnSetActive() override {
    g_activations.push_back(0);
    return CPropertyPage::OnSetActive();
  }
  BOOL OnApply() override {
    ++m_nApplied;
    return CPropertyPage::OnApply();
  }
  // Marks the page as changed, which enables the sheet's Apply button; typing into the edit
  // triggers it through the message map.
  afx_msg void OnChangeValue() { SetModified(TRUE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPageA, CPropertyPage)
  ON_EN_CHANGE(IDC_A_VALUE, OnChangeValue)
END_MESSAGE_MAP()

// Refuses OK and Apply while its name is empty.
class CPageB : public CPropertyPage {
 public:
  CPageB() : CPropertyPage(IDD_PAGE_B) {}
  CString m_strName = "first";
  int m_bFlag = 0;
  int m_nRefused = 0;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_B_NAME, m_strName);
    DDX_Check(pDX, IDC_B_FLAG, m_bFlag);
  }
  BOOL OnSetActive() override {
    g_activations.push_back(1);
    return CPropertyPage::OnSetActive();
  }
  // The name is already in m_strName here, because the page stores its controls when it is asked
  // to give up activation, before it is asked to apply. Returning FALSE keeps the sheet open.
  BOOL OnApply() override {
    if (m_strName.IsEmpty()) {
      ++m_nRefused;
      return FALSE;
    }
    return CPropertyPage::OnApply();
  }
};

// The pages are members, so they exist before the constructor body passes their addresses on. The
// order of the AddPage calls makes A page 0 and B page 1.
class CTestSheet : public CPropertySheet {
 public:
  CTestSheet() : CPropertySheet("Test Sheet") {
    AddPage(&m_a);
    AddPage(&m_b);
  }
  CPageA m_a;
  CPageB m_b;
  int m_nApplyNow = 0;
  // Counts the command, then passes it on; without Default the pages would not be told to apply.
  afx_msg void OnApplyNow() {
    ++m_nApplyNow;
    Default();  // the sheet's own Apply: PSN_APPLY to the pages
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestSheet, CPropertySheet)
  ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
END_MESSAGE_MAP()

using SheetTest = HookedTest;

// The answers all go to one running sheet, in the order they are queued. B refuses silently, so
// the only message box is the one for 99, at record 3.
TEST_F(SheetTest, TwoPagesRoundTripWithRefusalsApplyAndStartPage) {
  g_activations.clear();
  // On page B (the start page): empty the name and press OK: B refuses, the sheet stays.
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Test Sheet").SetText(IDC_B_NAME, "").Press(IDOK);
  // Name it, go to page A, change the value and press Apply.
  AfxTestHook::Expect(AfxTestKind::Dialog)
      .Caption("Test Sheet")
      .SetText(IDC_B_NAME, "bob")
      .Check(IDC_B_FLAG)
      .Page(0)
      .SetText(IDC_A_VALUE, "7")
      .Press(ID_APPLY_NOW);
  // A value out of range: A refuses to be left, with a message.
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Test Sheet").SetText(IDC_A_VALUE, "99").Press(IDOK);
  // Text is given part of the message here; the record at the end is compared with the whole.
  AfxTestHook::Expect(AfxTestKind::MessageBox).Text("between 0 and 10").Result(IDOK);
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Test Sheet").SetText(IDC_A_VALUE, "8").Press(IDOK);

  CTestSheet sheet;
  ASSERT_EQ(sheet.GetPageCount(), 2);
  // The sheet has no window yet, so this chooses the page that DoModal opens with.
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(sheet.GetActivePage(), &sheet.m_b);
  ASSERT_EQ(sheet.DoModal(), IDOK);

  ASSERT_FALSE(g_activations.empty());
  // Checks the first entry alone, as that is what shows the start page; later moves between the
  // pages add more.
  EXPECT_EQ(g_activations.front(), 1);
  EXPECT_EQ(sheet.m_a.m_nValue, 8);
  EXPECT_STREQ(sheet.m_b.m_strName, "bob");
  EXPECT_EQ(sheet.m_b.m_bFlag, 1);
  EXPECT_EQ(sheet.m_b.m_nRefused, 1);
  EXPECT_EQ(sheet.m_nApplyNow, 1);
  // The OK with 99 is missing from the count because the range check stops it before OnApply.
  EXPECT_EQ(sheet.m_a.m_nApplied, 2);  // Apply, then OK
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(sheet.m_a.m_hWnd, nullptr);
  EXPECT_EQ(sheet.m_b.m_hWnd, nullptr);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[3].kind, AfxTestKind::MessageBox);
  EXPECT_EQ(rec[3].text, "Please enter an integer between 0 and 10.");
}

// The 9 typed into page A is dropped with the window, since Cancel stores nothing. Page B is not
// opened, so its name stays as constructed.
TEST_F(SheetTest, CancelKeepsFieldsAndUnvisitedPagesKeepTheirValues) {
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Test Sheet").SetText(IDC_A_VALUE, "9").Press(IDCANCEL);
  CTestSheet sheet;
  ASSERT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(sheet.m_a.m_nValue, 3);
  EXPECT_STREQ(sheet.m_b.m_strName, "first");
  EXPECT_EQ(sheet.m_a.m_nApplied, 0);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
}

// A page gets its window when it is first shown, and pages without one take no part in OK. Page A
// is open and stores its own 3 again.
TEST_F(SheetTest, OkWithoutVisitingAPageWritesNothingBackAndEndsTheSheet) {
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Test Sheet").Press(IDOK);
  CTestSheet sheet;
  sheet.m_b.m_strName = "";  // would refuse, but page B is never created
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(sheet.m_b.m_nRefused, 0);
  EXPECT_EQ(sheet.m_a.m_nValue, 3);
}

TEST_F(SheetTest, OutOfRangeStartPageOpensTheFirst) {
  g_activations.clear();
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Test Sheet").Press(IDCANCEL);
  CTestSheet sheet;
  EXPECT_FALSE(sheet.SetActivePage(5));
  // Set directly in the header, past the check that made SetActivePage refuse 5.
  sheet.m_psh.nStartPage = 7;
  ASSERT_EQ(sheet.DoModal(), IDCANCEL);
  ASSERT_FALSE(g_activations.empty());
  EXPECT_EQ(g_activations.front(), 0);
}

// The callback is a plain function with no object to count in, hence a global, which the test sets
// to 0 before creating the sheet.
int g_nUserCallbacks = 0;
int CALLBACK UserCallback(HWND, UINT uMsg, LPARAM) {
  if (uMsg == PSCB_INITIALIZED) ++g_nUserCallbacks;
  return 0;
}

TEST_F(SheetTest, ModelessSheetWithHelpAddsAndRemovesPagesAndDetachesOnDestroy) {
  CTestSheet sheet;
  // Flags and callback go in before Create, which reads the header when it builds the sheet.
  sheet.m_psh.dwFlags |= PSH_HASHELP | PSH_USECALLBACK;
  sheet.m_psh.pfnCallback = UserCallback;
  g_nUserCallbacks = 0;
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(g_nUserCallbacks, 1);
  ASSERT_NE(sheet.m_hWnd, nullptr);
  HWND hHelp = ::GetDlgItem(sheet.m_hWnd, IDHELP);
  ASSERT_NE(hHelp, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hHelp));
  EXPECT_TRUE(::IsWindowEnabled(hHelp));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  // Activating page B is also what creates its window.
  EXPECT_TRUE(sheet.SetActivePage(&sheet.m_b));
  EXPECT_EQ(sheet.GetActivePage(), &sheet.m_b);
  EXPECT_NE(sheet.m_b.m_hWnd, nullptr);

  // Declared after the sheet, so it is destroyed before it; RemovePage takes it out of the sheet
  // while it still exists.
  CPageA extra;
  sheet.AddPage(&extra);
  ASSERT_EQ(sheet.GetPageCount(), 3);
  EXPECT_TRUE(sheet.SetActivePage(2));
  EXPECT_NE(extra.m_hWnd, nullptr);
  EXPECT_EQ(extra.GetSheet(), &sheet);
  sheet.RemovePage(&extra);
  EXPECT_EQ(sheet.GetPageCount(), 2);
  // Removal destroys the page's window although the sheet itself stays open.
  EXPECT_EQ(extra.m_hWnd, nullptr);

  sheet.DestroyWindow();
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(sheet.m_a.m_hWnd, nullptr);
  EXPECT_EQ(sheet.m_b.m_hWnd, nullptr);
}

}  // namespace

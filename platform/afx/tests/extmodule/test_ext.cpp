// Resources of an extension module found through the resource chain: a
// string, a dialog template and a tool bar; and gone again once it unloads.
#include <gtest/gtest.h>

#include "afxext.h"
#include "ext_res.h"

namespace {

// Returning FALSE leaves each message to the default dialog handling, which is enough to create
// the window and set its caption.
INT_PTR CALLBACK NoDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Loads the extension for each test and unloads it afterwards. Its DllMain adds the module to the
// resource chain on loading, so loading it is all the set-up there is.
class ExtModule : public ::testing::Test {
 protected:
  void SetUp() override
  {
    m_hExt = ::LoadLibraryA("afxtestext.dll");
    ASSERT_NE(m_hExt, nullptr);
  }
  void TearDown() override
  {
    // Null when loading failed or the test has already unloaded the module itself.
    if (m_hExt)
      ::FreeLibrary(m_hExt);
  }
  HMODULE m_hExt = nullptr;
};

// Uses no fixture, because the module must not be loaded here; this also relies on the other tests
// having released it.
TEST(ExtModuleChain, NothingBeforeTheModuleLoads)
{
  CString s;
  EXPECT_FALSE(s.LoadString(IDS_EXT_HELLO));
  // A handle comes back even when nothing was found, so the lookup in that handle is what shows
  // the dialog is absent.
  HINSTANCE h = AfxFindResourceHandle(MAKEINTRESOURCE(IDD_EXT_DIALOG), RT_DIALOG);
  EXPECT_EQ(::FindResourceA(h, MAKEINTRESOURCE(IDD_EXT_DIALOG), RT_DIALOG), nullptr);
}

TEST_F(ExtModule, StringLoadsThroughTheChain)
{
  CString s;
  ASSERT_TRUE(s.LoadString(IDS_EXT_HELLO));
  EXPECT_STREQ(s, "Hello from the extension");
  // The string must come from the extension itself, not from a string of the same id elsewhere.
  EXPECT_EQ(AfxFindStringResource(IDS_EXT_HELLO), (HINSTANCE)m_hExt);

  // Unloading takes the module out of the chain.
  ASSERT_TRUE(::FreeLibrary(m_hExt));
  // Keeps TearDown from freeing the module a second time.
  m_hExt = nullptr;
  CString again;
  EXPECT_FALSE(again.LoadString(IDS_EXT_HELLO));
}

TEST_F(ExtModule, DialogTemplateLoadsThroughTheChain)
{
  HINSTANCE h = AfxFindResourceHandle(MAKEINTRESOURCE(IDD_EXT_DIALOG), RT_DIALOG);
  EXPECT_EQ(h, (HINSTANCE)m_hExt);
  HRSRC hRes = ::FindResourceA(h, MAKEINTRESOURCE(IDD_EXT_DIALOG), RT_DIALOG);
  ASSERT_NE(hRes, nullptr);
  const WORD* p = static_cast<const WORD*>(::LockResource(::LoadResource(h, hRes)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 1);       // DIALOGEX version
  EXPECT_EQ(p[1], 0xFFFF);  // signature
  // A window made from the template shows its caption.
  HWND hDlg = ::CreateDialogParamA(h, MAKEINTRESOURCE(IDD_EXT_DIALOG), nullptr, NoDlgProc, 0);
  ASSERT_NE(hDlg, nullptr);
  char caption[64] = {};
  ::GetWindowTextA(hDlg, caption, sizeof caption);
  EXPECT_STREQ(caption, "Extension dialog");
  ::DestroyWindow(hDlg);
}

TEST_F(ExtModule, ToolBarLoadsThroughTheChainAndBadOnesAreRefused)
{
  CFrameWnd* pFrame = new CFrameWnd;  // deletes itself when destroyed
  ASSERT_TRUE(pFrame->Create(nullptr, "ext test", WS_OVERLAPPEDWINDOW));
  {
    // The bar lives in an inner block so that it is gone before its parent frame is destroyed at
    // the end; the second bar is handled likewise.
    CToolBar bar;
    ASSERT_TRUE(bar.Create(pFrame));
    ASSERT_TRUE(bar.LoadToolBar(IDR_EXT_TOOLBAR));
    ASSERT_EQ(bar.GetCount(), 2);
    EXPECT_EQ(bar.GetItemID(0), (UINT)ID_EXT_FIRST);
    EXPECT_EQ(bar.CommandToIndex(ID_EXT_SECOND), 1);
    EXPECT_EQ(bar.GetButtonSize(), CSize(23, 22));
    CRect r;
    bar.GetItemRect(1, &r);
    EXPECT_GT(r.Width(), 0);

    struct Case {
      UINT id;
      const char* why;
    } bad[] = {{IDR_EXT_BADVERSION, "unknown version"}, {IDR_EXT_TRUNCATED, "count beyond the data"},
               {12345, "no such resource"}};
    for (const Case& c : bad) {
      SCOPED_TRACE(c.why);
      EXPECT_FALSE(bar.LoadToolBar(c.id));
    }
    EXPECT_EQ(bar.GetCount(), 2);  // the loaded buttons stay
  }
  {
    // Buttons given before the window exists reach the control when it is made.
    CToolBar early;
    // The separator counts as a button, so the control reports 3 and index 1 carries the separator
    // style.
    const UINT ids[] = {ID_EXT_FIRST, ID_SEPARATOR, ID_EXT_SECOND};
    ASSERT_TRUE(early.SetButtons(ids, 3));
    ASSERT_TRUE(early.Create(pFrame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 1));
    EXPECT_EQ(early.SendMessage(TB_BUTTONCOUNT), 3);
    EXPECT_EQ(early.GetButtonStyle(1) & TBBS_SEPARATOR, (UINT)TBBS_SEPARATOR);
  }
  pFrame->DestroyWindow();
}

TEST_F(ExtModule, ResourceHandleComesFirst)
{
  HINSTANCE hOld = AfxGetResourceHandle();
  AfxSetResourceHandle((HINSTANCE)m_hExt);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDD_EXT_DIALOG), RT_DIALOG), (HINSTANCE)m_hExt);
  // Put back before TearDown unloads the module, so that the state is not left holding the handle
  // of an unloaded module.
  AfxSetResourceHandle(hOld);
  {
    // Declared before AFX_MANAGE_STATE so that it outlives the switch. Leaving the block restores
    // the earlier state, which the last check confirms.
    AFX_MODULE_STATE other;
    other.m_hCurrentResourceHandle = (HINSTANCE)m_hExt;
    AFX_MANAGE_STATE(&other);
    EXPECT_EQ(AfxGetResourceHandle(), (HINSTANCE)m_hExt);
  }
  EXPECT_EQ(AfxGetResourceHandle(), hOld);
}

}  // namespace

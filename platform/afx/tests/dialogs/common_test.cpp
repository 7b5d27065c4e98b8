// Common dialogs and message boxes under the test hook.
#include "hookfixture.h"
#include "resource.h"
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using CommonDialogTest = HookedTest;

// Exercises the file, colour, font and print dialogs and message boxes without a user. Each test
// normally queues its answers with AfxTestHook::Expect before the call that opens the box, since
// that call blocks until it is answered. It then checks what the dialog object reports and what
// Records() logged. Some tests have the answer supplied as a finished result, while others let the
// real system window open and have its controls driven. Two CFileDialog subclasses expose what
// happens inside such a window.
std::vector<std::string> AllPaths(const CFileDialog& dlg) {
  std::vector<std::string> out;
  // GetNextPathName advances pos and leaves it null after the last name, which ends the loop.
  for (POSITION pos = dlg.GetStartPosition(); pos;) out.push_back((LPCSTR)dlg.GetNextPathName(pos));
  return out;
}

// The old style dialog separates the names in its buffer with spaces, so its list uses "b.txt"
// where the explorer list can have "b file.txt".
TEST_F(CommonDialogTest, MultiSelectReturnsEveryNameInBothStyles) {
  const std::vector<std::string> paths = {"C:\\data\\a.txt", "C:\\data\\b file.txt", "C:\\data\\c.log"};
  for (bool explorer : {true, false}) {
    SCOPED_TRACE(explorer ? "explorer" : "old style");
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths(explorer ? paths : std::vector<std::string>{
        "C:\\data\\a.txt", "C:\\data\\b.txt", "C:\\data\\c.log"});
    CFileDialog dlg(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "Text (*.txt)|*.txt|All|*.*||");
    // The style has to change between construction and DoModal, because DoModal works from the
    // flags in m_ofn.
    if (!explorer) dlg.m_ofn.Flags &= ~OFN_EXPLORER;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Many names must fit in one buffer, so multiple selection is expected to provide at least
    // 65536 characters.
    EXPECT_GE(dlg.m_ofn.nMaxFile, 64u * 1024u);
    auto got = AllPaths(dlg);
    if (explorer) {
      EXPECT_EQ(got, paths);
    } else {
      EXPECT_EQ(got, (std::vector<std::string>{"C:\\data\\a.txt", "C:\\data\\b.txt", "C:\\data\\c.log"}));
    }
    EXPECT_STREQ(dlg.GetPathName(), "C:\\data\\a.txt");
  }
}

// The extension starts after the last dot, so "archive.tar.gz" splits into title "archive.tar" and
// extension "gz". A folder is reported without its trailing backslash, except for a root, where
// "C:\" keeps it.
TEST_F(CommonDialogTest, SinglePathPartsAndCancel) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
    const char* title;
    const char* folder;
  } cases[] = {
      {"C:\\logs\\session.cap", "session.cap", "cap", "session", "C:\\logs"},
      {"C:\\archive.tar.gz", "archive.tar.gz", "gz", "archive.tar", "C:\\"},
      {"C:\\dir\\noext", "noext", "", "noext", "C:\\dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({c.path});
    CFileDialog dlg(FALSE, "cap", "default.cap");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.GetPathName(), c.path);
    EXPECT_STREQ(dlg.GetFileName(), c.name);
    EXPECT_STREQ(dlg.GetFileExt(), c.ext);
    EXPECT_STREQ(dlg.GetFileTitle(), c.title);
    EXPECT_STREQ(dlg.GetFolderPath(), c.folder);
    auto got = AllPaths(dlg);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.path);
  }
  AfxTestHook::Expect(AfxTestKind::FileDialog).Cancel();
  CFileDialog dlg(TRUE, nullptr, "keep.txt");
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // After a cancel the path is still the initial name given to the constructor.
  EXPECT_STREQ(dlg.GetPathName(), "keep.txt");
  auto rec = Records();
  // Three accepted dialogs from the loop and the cancelled one make four records, so the cancelled
  // one is at index 3.
  ASSERT_EQ(rec.size(), 4u);
  EXPECT_EQ(rec[3].kind, AfxTestKind::FileDialog);
  EXPECT_EQ(rec[3].caption, "Open");
  EXPECT_EQ(rec[3].nResult, IDCANCEL);
}

TEST_F(CommonDialogTest, AnswerTooLongForTheBufferCancels) {
  // The path has 3 + 400 = 403 characters, well past MAX_PATH (260). It must come back as a
  // cancel, not as a cut-off name.
  AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({"C:\\" + std::string(400, 'x')});
  CFileDialog dlg(TRUE);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Opens with a child template and stores what it sees while the window exists, since the controls
// are gone once DoModal returns. OnInitDialog changes the system's controls, and OnInitDone reads
// them back.
class CWatchedFileDialog : public CFileDialog {
 public:
  CWatchedFileDialog() : CFileDialog(TRUE, "txt", nullptr, 0, "Text|*.txt||") {
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FILECHILD);
  }
  int m_nInitDone = 0, m_nInitDialog = 0;
  CString m_strParentCaption, m_strPrompt, m_strOkText;
  // Starts as TRUE so that a FALSE afterwards proves OnInitDone ran and found the box hidden.
  BOOL m_bReadOnlyShown = TRUE;
  BOOL OnInitDialog() override {
    ++m_nInitDialog;
    GetDlgItemText(IDC_PROMPT, m_strPrompt);  // the child template's own control
    HideControl(chx1);                        // the system's "Read only" box
    SetControlText(IDOK, "&Send");
    return CFileDialog::OnInitDialog();
  }
  void OnInitDone() override {
    ++m_nInitDone;
    char sz[64] = {};
    ::GetWindowTextA(DialogHwnd(), sz, sizeof sz);
    m_strParentCaption = sz;
    ::GetDlgItemTextA(DialogHwnd(), IDOK, sz, sizeof sz);
    m_strOkText = sz;
    // Tests the control's own style bit. IsWindowVisible would also say no while a parent window
    // is still hidden.
    m_bReadOnlyShown = (::GetWindowLongA(::GetDlgItem(DialogHwnd(), chx1), GWL_STYLE) & WS_VISIBLE) != 0;
  }
};

TEST_F(CommonDialogTest, RealExplorerDialogWithChildTemplateOpensAndTheHookPressesCancel) {
  // The real window is matched as kind Dialog, not FileDialog, and the record carries the same
  // kind.
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Open").Press(IDCANCEL);
  CWatchedFileDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_nInitDialog, 1);
  EXPECT_EQ(dlg.m_nInitDone, 1);
  EXPECT_STREQ(dlg.m_strPrompt, "Files to send:");
  EXPECT_STREQ(dlg.m_strOkText, "&Send");
  EXPECT_FALSE(dlg.m_bReadOnlyShown);
  EXPECT_STREQ(dlg.m_strParentCaption, "Open");
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].kind, AfxTestKind::Dialog);
  EXPECT_EQ(rec[0].nAnswer, 0);
}

class CChildFieldDialog : public CFileDialog {
 public:
  CChildFieldDialog() : CFileDialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY, "Text|*.txt||") {
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FILECHILD);
  }
  int m_bConvert = 0;
  int m_nNameChecks = 0;
  BOOL m_bRejectFirst = TRUE;
  // m_bConvert starts at 0, so a 1 after DoModal shows that the check box was read from the child
  // template.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_CHILDFLAG, m_bConvert); }
  // A nonzero return rejects the name and keeps the dialog open. The first call returns TRUE and
  // the second FALSE, so one DoModal needs two OK presses.
  BOOL OnFileNameOK() override {
    ++m_nNameChecks;
    BOOL bReject = m_bRejectFirst;
    m_bRejectFirst = FALSE;
    return bReject;
  }
};

TEST_F(CommonDialogTest, RealSaveDialogReadsItsChildFieldsOnOkAndHonoursARejectedName) {
  // cmb13 is the file name box of the system's template.
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Save").Check(IDC_CHILDFLAG).SetText(cmb13, "C:\\first.txt").Press(IDOK);
  // Answers the same dialog again after the rejection. The box isn't checked a second time, so
  // m_bConvert being 1 also shows that its state survived.
  AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Save").SetText(cmb13, "C:\\second.txt").Press(IDOK);
  CChildFieldDialog dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nNameChecks, 2);
  EXPECT_EQ(dlg.m_bConvert, 1);
  EXPECT_STREQ(dlg.GetPathName(), "C:\\second.txt");
  EXPECT_STREQ(dlg.GetFileName(), "second.txt");
  EXPECT_EQ(Records().size(), 2u);
}

// No answer is queued, so the timeout has to end the dialog. The record marks this with nAnswer -1
// in place of an answer's index.
TEST_F(CommonDialogTest, RealFileDialogWithoutAnAnswerIsCancelledByTheFallback) {
  AfxTestHook::SetTimeout(300);
  CFileDialog dlg(FALSE, "txt");
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].nAnswer, -1);
}

TEST_F(CommonDialogTest, ColourFontAndPrintAnswers) {
  AfxTestHook::Expect(AfxTestKind::ColorDialog).Color(RGB(10, 20, 30));
  // The initial colour differs from the answer, so the result can't be a leftover of the starting
  // value.
  CColorDialog cd(RGB(1, 2, 3), CC_FULLOPEN);
  ASSERT_EQ(cd.DoModal(), IDOK);
  EXPECT_EQ(cd.GetColor(), RGB(10, 20, 30));

  LOGFONTA lf = {};
  lstrcpyA(lf.lfFaceName, "Courier New");
  lf.lfHeight = -12;
  AfxTestHook::Expect(AfxTestKind::FontDialog).Font("Arial", 140, FW_BOLD, TRUE, RGB(255, 0, 0));
  CFontDialog fd(&lf, CF_SCREENFONTS | CF_EFFECTS | CF_USESTYLE);
  ASSERT_EQ(fd.DoModal(), IDOK);
  EXPECT_STREQ(fd.GetFaceName(), "Arial");
  // Sizes are in tenths of a point, so 140 means 14 points.
  EXPECT_EQ(fd.GetSize(), 140);
  EXPECT_TRUE(fd.IsBold());
  EXPECT_TRUE(fd.IsItalic());
  EXPECT_EQ(fd.GetColor(), RGB(255, 0, 0));
  LOGFONTA out;
  fd.GetCurrentFont(&out);
  // A negative height asks for character height, not cell height. Only the sign is checked, as the
  // number depends on the screen's resolution: 14 points at 96 dpi is about -19.
  EXPECT_LT(out.lfHeight, 0);

  AfxTestHook::Expect(AfxTestKind::ColorDialog).Cancel();
  AfxTestHook::Expect(AfxTestKind::PrintDialog).Cancel();
  CColorDialog cd2;
  EXPECT_EQ(cd2.DoModal(), IDCANCEL);
  CPrintDialog pd(FALSE);
  EXPECT_EQ(pd.DoModal(), IDCANCEL);
  EXPECT_EQ(pd.GetPrinterDC(), nullptr);
  EXPECT_EQ(Records().size(), 4u);
}

// An answer that can't be carried out turns into a cancel, and no device name is left behind.
TEST_F(CommonDialogTest, PrintAnswerNamingAMissingPrinterCancels) {
  AfxTestHook::Expect(AfxTestKind::PrintDialog).Printer("No Such Printer");
  CPrintDialog pd(FALSE);
  EXPECT_EQ(pd.DoModal(), IDCANCEL);
  EXPECT_TRUE(pd.GetDeviceName().IsEmpty());
}

using MessageBoxTest = HookedTest;

TEST_F(MessageBoxTest, LibraryMessageBoxIsAnsweredAndRecorded) {
  // Text matches part of the message: "Save" is enough for the whole question, while the record
  // keeps the full text.
  AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Save").Result(IDNO);
  EXPECT_EQ(AfxMessageBox("Save changes to session?", MB_YESNOCANCEL), IDNO);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].kind, AfxTestKind::MessageBox);
  EXPECT_EQ(rec[0].text, "Save changes to session?");
  EXPECT_EQ(rec[0].nResult, IDNO);
}

// Calls the system function directly, not AfxMessageBox, so the answer must reach a real window.
TEST_F(MessageBoxTest, RealSystemMessageBoxIsAnsweredOnItsWindow) {
  AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Really").Result(IDYES);
  EXPECT_EQ(::MessageBoxA(nullptr, "Really disconnect?", "Question", MB_YESNO), IDYES);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].kind, AfxTestKind::MessageBox);
  EXPECT_EQ(rec[0].caption, "Question");
  EXPECT_EQ(rec[0].text, "Really disconnect?");
}

TEST_F(MessageBoxTest, MessageBoxOfAnotherThreadIsAnsweredWhileThisThreadPumps) {
  AfxTestHook::Expect(AfxTestKind::MessageBox).Text("disk").Result(IDOK);
  std::atomic<int> result{0};
  std::thread worker([&] { result = ::MessageBoxA(nullptr, "The disk is full.", "Capture", MB_OKCANCEL); });
  // Zero means no answer yet, as IDOK is 1. The unsigned subtraction stays right when the tick
  // count wraps: from 0xFFFFFFF0 to 0x10 gives 32. The wait is limited to 10 seconds.
  for (DWORD t0 = ::GetTickCount(); result == 0 && ::GetTickCount() - t0 < 10000;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  if (result == 0)  // not answered: close it so the test fails instead of hanging
    if (HWND h = ::FindWindowA(nullptr, "Capture")) ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
  // The worker writes to result by reference, so it must finish before this scope ends.
  worker.join();
  EXPECT_EQ(result, IDOK);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].text, "The disk is full.");
}

TEST_F(MessageBoxTest, AnswersAreMatchedByTextNotOnlyByOrder) {
  AfxTestHook::Expect(AfxTestKind::MessageBox).Text("second").Result(IDRETRY);
  AfxTestHook::Expect(AfxTestKind::MessageBox).Text("first").Result(IDCANCEL);
  EXPECT_EQ(AfxMessageBox("the first question", MB_RETRYCANCEL), IDCANCEL);
  EXPECT_EQ(AfxMessageBox("the second question", MB_RETRYCANCEL), IDRETRY);
  auto rec = Records();
  ASSERT_EQ(rec.size(), 2u);
  // nAnswer is the position in the queue. The first box took the answer queued second, index 1,
  // and the second box took index 0.
  EXPECT_EQ(rec[0].nAnswer, 1);
  EXPECT_EQ(rec[1].nAnswer, 0);
}

}  // namespace

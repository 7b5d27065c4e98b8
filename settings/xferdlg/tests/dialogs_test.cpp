// The question dialog's answers, and the protocol dialog without methods to offer.
#include "xferdlg.h"
#include "xferdlgres.h"

#include <afx/testhook.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <gtest/gtest.h>

#include <string>

ORVA_GUID(CLSID_XferDlgTestModule, 0x5E2B7C14, 0x3A9D, 0x4F61, 0x8B, 0x07, 0xC4, 0x1E, 0x92, 0x6D, 0x35, 0xA8);
// The extern makes this const object visible to other translation units; main also hands its
// address to RunTests.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_XferDlgTestModule, "XFERDLGTEST", "Personality\\XFERDLGTEST",
                                                    "Transfer dialogs test", -1, "Personality\\XFERDLGTEST", 0};

namespace {

TEST(QuestionDialog, EachButtonAnswersItsOwnId)
{
    struct Case {
        int button;
        INT_PTR answer;
    };
    // The expected answers are written as numbers, so the test pins the values callers receive: 6
    // for Yes, 7 for No and 3 for Yes to all.
    for (Case c : {Case{IDYES, 6}, Case{IDNO, 7}, Case{IDC_YES_TO_ALL, 3}}) {
        AfxTestHook::Reset();
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_QUESTION).Press(c.button);
        CQuestionDlg dialog("Run the old script?");
        EXPECT_EQ(c.answer, dialog.DoModal()) << c.button;
        EXPECT_EQ(0u, AfxTestHook::PendingAnswers());
    }
}

// Enter goes to the default button: Yes. The question text and the icon
// button, sized to the icon and its frame, are in place by then.
TEST(QuestionDialog, EnterAnswersYes)
{
    // Reads the dialog from inside OnInitDialog, because its windows no longer exist once DoModal
    // has returned.
    struct PressEnter : CQuestionDlg {
        using CQuestionDlg::CQuestionDlg;
        std::string text;
        CSize icon;
        BOOL OnInitDialog() override
        {
            CQuestionDlg::OnInitDialog();
            CString shown;
            GetDlgItemText(IDC_QUESTION_TEXT, shown);
            text = (LPCSTR)shown;
            CRect r;
            GetDlgItem(IDC_QUESTION_ICON)->GetWindowRect(&r);
            icon = r.Size();
            // Returning FALSE below tells Windows to leave the focus where this call puts it.
            GetDlgItem(IDYES)->SetFocus();
            // The key is posted, not sent, so it waits for the modal loop, whose dialog handling
            // turns Enter into a press of the default button.
            PostMessage(WM_KEYDOWN, VK_RETURN, 0);
            return FALSE;
        }
    };
    AfxTestHook::Reset();
    PressEnter dialog("Overwrite the file?");
    EXPECT_EQ(6, dialog.DoModal());
    EXPECT_EQ("Overwrite the file?", dialog.text);
    // The frame adds 8 pixels in each direction: a 32 by 32 icon needs a 40 by 40 button.
    EXPECT_EQ(CSize(GetSystemMetrics(SM_CXICON) + 8, GetSystemMetrics(SM_CYICON) + 8), dialog.icon);
}

TEST(TransferProtocolDialog, NoMethodsToOfferSaysSoAndOkFindsNothing)
{
    AfxTestHook::Reset();
    // Two windows are expected, the message and the protocol dialog itself, which still opens with
    // nothing to offer.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_XFER_PROTOCOL).Press(IDOK);
    CTransferProtocolDlg dialog(nullptr, nullptr);
    EXPECT_EQ(IDOK, dialog.DoModal());
    // OK returns IDOK even though no protocol was found, so callers have to look at m_bFound as
    // well as the result of DoModal.
    EXPECT_FALSE(dialog.m_bFound);
    EXPECT_EQ(0u, AfxTestHook::PendingAnswers());
    // The queued answer accepts the box without checking its wording, so the text is looked up in
    // the records.
    bool told = false;
    for (const AfxTestRecord& r : AfxTestHook::Records())
        told = told || r.text.find("No file transfer protocols available") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.module = &g_moduleDescriptor;
    options.winInit = true;
    return orvatest::RunTests(argc, argv, options);
}

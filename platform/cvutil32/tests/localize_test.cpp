// Localized loads: a string, a menu, a dialog, a message box and a sheet in
// 0x409 from the module and in 0x407 from its language module, loaded or
// only registered; a missing language or resource falls back to the module.
#include <host/cvutil32.h>
#include <afx/testhook.h>

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <dlgs.h>

#include <string>

#include "testmod_ids.h"

namespace {

// Cutting just after the last backslash keeps the separator, so "C:\t\a.exe" gives "C:\t\" and a
// bare file name can be appended. The test modules are looked up beside the test program, whatever
// the current directory is.
std::string BinDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

// The registry key of the test module, below HKEY_LOCAL_MACHINE; TearDown deletes the whole tree.
const std::string kLangKey = std::string(CVU_MODULES_KEY) + "\\" TESTMOD_KEY;

// Copies the label while the dialog is being initialised, because the control no longer exists
// once DoModal has returned.
class CLabelDialog : public CLocalizedDialog {
public:
    CLabelDialog(LANGID lang) : CLocalizedDialog(IDD_TEST, TESTMOD_KEY, lang) {}
    BOOL OnInitDialog() override
    {
        GetDlgItemText(IDC_LABEL, m_label);
        return CLocalizedDialog::OnInitDialog();
    }
    CString m_label;
};

class CLabelPage : public CLocalizedPropertyPage {
public:
    CLabelPage(LANGID lang) : CLocalizedPropertyPage(IDD_TEST, TESTMOD_KEY, lang, IDS_PAGE) {}
    BOOL OnInitDialog() override
    {
        GetDlgItemText(IDC_LABEL, m_label);
        return CLocalizedPropertyPage::OnInitDialog();
    }
    CString m_label;
};

class Localized : public ::testing::Test {
protected:
    // The module must be loaded first, since the resource lookups fall back to it. The hook is
    // reset before it is installed, so no answer or record of an earlier test is carried over.
    void SetUp() override
    {
        m_module = LoadLibraryA((BinDir() + "startup_testmod.dll").c_str());
        ASSERT_NE(m_module, nullptr);
        AfxTestHook::Reset();
        AfxTestHook::SetTimeout(3000);
        AfxTestHook::Install();
    }
    void TearDown() override
    {
        // Pending answers are counted before Reset. One left over means that an expected dialog or
        // message box never appeared.
        EXPECT_EQ(AfxTestHook::PendingAnswers(), 0u);
        AfxTestHook::Uninstall();
        AfxTestHook::Reset();
        // Null when the test never loaded the language module or has already released it itself.
        if (m_german)
            FreeLibrary(m_german);
        FreeLibrary(m_module);
        // A registration left behind would make the language available to the next test, and the
        // one that starts by expecting it to be unavailable would fail.
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, kLangKey.c_str());
    }
    void LoadGerman()
    {
        m_german = LoadLibraryA((BinDir() + "startup_testmod_de.dll").c_str());
        ASSERT_NE(m_german, nullptr);
    }
    static std::string String(UINT id, LANGID lang)
    {
        CLocalizedString s;
        s.LoadString(id, TESTMOD_KEY, lang);
        return (LPCSTR)s;
    }
    static std::string MenuTitle(LANGID lang)
    {
        CMenuMulti menu;
        // The marker differs from every expected title, so a failed load shows up as a mismatch
        // and not as an empty text.
        if (!menu.LoadMenu(IDM_MAIN, TESTMOD_KEY, lang))
            return "<none>";
        CString s;
        menu.GetMenuString(0, s, MF_BYPOSITION);
        return (LPCSTR)s;
    }
    // Caption and label of the dialog as shown.
    static std::pair<std::string, std::string> Dialog(LANGID lang)
    {
        // Each call starts with no records, so rec[0] below is the dialog shown here and not one
        // from an earlier pass of the loop.
        AfxTestHook::Reset();
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_TEST).Press(IDOK);
        CLabelDialog dlg(lang);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        auto rec = AfxTestHook::Records();
        // With no record there is no rec[0] to read; the marker then fails the comparison in the
        // caller.
        return {rec.empty() ? "<none>" : rec[0].caption, (LPCSTR)dlg.m_label};
    }

    HMODULE m_module = nullptr;
    HMODULE m_german = nullptr;
};

TEST_F(Localized, EachLoadComesFromTheLanguageModuleOrFallsBackToTheModule)
{
    LoadGerman();
    // What one language must yield from each kind of resource. The French row repeats the English
    // texts because that load has to fall back to the module.
    struct Case {
        LANGID lang;
        const char *greeting, *menu, *caption, *label;
    };
    const Case cases[] = {
        {0x409, "Hello", "&File", "English dialog", "Label"},
        {0x407, "Hallo", "&Datei", "Deutscher Dialog", "Beschriftung"},
        {0x40C, "Hello", "&File", "English dialog", "Label"},   // no French module
    };
    for (const Case& c : cases) {
        // Names the language in the output of a failure, as a decimal number: 0x407 appears as
        // 1031.
        SCOPED_TRACE(c.lang);
        EXPECT_EQ(String(IDS_GREETING, c.lang), c.greeting);
        EXPECT_EQ(MenuTitle(c.lang), c.menu);
        auto shown = Dialog(c.lang);
        EXPECT_EQ(shown.first, c.caption);
        EXPECT_EQ(shown.second, c.label);
        // Create is tested apart from DoModal, as a modeless dialog is built by another call and
        // needs no queued answer. Its window is destroyed before the object leaves scope.
        CLabelDialog modeless(c.lang);
        ASSERT_TRUE(modeless.Create());
        CString caption;
        modeless.GetWindowText(caption);
        EXPECT_EQ(std::string(caption), c.caption);
        modeless.DestroyWindow();
    }
    // A text the language module lacks comes from the module; an unknown id fails.
    EXPECT_EQ(String(IDS_ONLY_ENGLISH, 0x407), "English only");
    // Falling back does not hide a real miss: 999 is found in neither module, so the load returns
    // FALSE and the string is empty.
    CLocalizedString none;
    EXPECT_FALSE(none.LoadString(999, TESTMOD_KEY, 0x407));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(Localized, ARegisteredLanguageModuleIsUsedWithoutBeingLoaded)
{
    EXPECT_FALSE(IsLanguageModuleAvailable(TESTMOD_KEY, 0x407));
    LoadGerman();
    auto reg = (HRESULT(STDAPICALLTYPE*)())GetProcAddress(m_german, "DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    reg();
    // Releasing the module leaves the registration as the only way to the German texts. The member
    // is cleared so that TearDown does not free the handle a second time.
    FreeLibrary(m_german);
    m_german = nullptr;
    // Proves that the module is really gone; otherwise the checks below could pass through the
    // loaded copy.
    ASSERT_EQ(FindModuleInstance(TESTMOD_KEY, 0x407), nullptr);

    EXPECT_TRUE(IsLanguageModuleAvailable(TESTMOD_KEY, 0x407));
    EXPECT_EQ(String(IDS_GREETING, 0x407), "Hallo");
    EXPECT_EQ(MenuTitle(0x407), "&Datei");
    EXPECT_EQ(Dialog(0x407).first, "Deutscher Dialog");
    EXPECT_FALSE(IsLanguageModuleAvailable(TESTMOD_KEY, 0x40C));
}

TEST_F(Localized, LanguageZeroMeansTheCurrentLanguage)
{
    LoadGerman();
    // The current language outlives this test, so it is saved here and put back before the last
    // check. That check then expects the English text for language 0 again.
    const LANGID before = GetCurrentLangID();
    SetCurrentLangID(0x407);
    EXPECT_EQ(String(IDS_GREETING, 0), "Hallo");
    SetCurrentLangID(0);   // ignored
    EXPECT_EQ(GetCurrentLangID(), 0x407);
    SetCurrentLangID(before);
    EXPECT_EQ(String(IDS_GREETING, 0), "Hello");
}

TEST_F(Localized, MessageBoxShowsTheLocalizedTextAndAnswersTheButton)
{
    LoadGerman();
    // The answer is queued before the call, because the message box would otherwise wait for a
    // user.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDNO);
    EXPECT_EQ(LocalizedMessageBox(IDS_GREETING, TESTMOD_KEY, 0x407, MB_YESNO, -1), IDNO);
    auto rec = AfxTestHook::Records();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].text, "Hallo");
}

TEST_F(Localized, SheetAndPageTakeTheirCaptionsAndTemplateInTheLanguage)
{
    LoadGerman();
    // The answer asks for the German caption, so the sheet has to take its title from the language
    // module to match it. The page's own caption and label are checked after the sheet closes.
    AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Einstellungen").Press(IDOK);
    CLocalizedPropertySheet sheet(IDS_SHEET, TESTMOD_KEY, 0x407);
    CLabelPage page(0x407);
    sheet.AddPage(&page);
    sheet.DoModal();
    EXPECT_EQ(std::string(page.m_strCaption), "Allgemein");
    EXPECT_EQ(std::string(page.m_label), "Beschriftung");
}

// A save dialog (FALSE as the first argument) with an extra child template, whose check box text
// is read at initialisation as in the dialogs above.
class CConvertFileDialog : public CLocalizedFileDialog {
public:
    CConvertFileDialog()
        : CLocalizedFileDialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY, "Text|*.txt||", nullptr, TESTMOD_KEY, 0x407)
    {
        // Set in the constructor so that the template is known before DoModal builds the dialog.
        SetChildTemplate(IDD_FILECHILD);
    }
    BOOL OnInitDialog() override
    {
        GetDlgItemText(IDC_CONVERT, m_text);
        return CLocalizedFileDialog::OnInitDialog();
    }
    // The exchange works both ways: m_bConvert starts at 0 and shows an unticked box, and a ticked
    // box comes back as 1.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_CONVERT, m_bConvert); }
    CString m_text;
    int m_bConvert = 0;
};

TEST_F(Localized, FileDialogTakesItsChildTemplateInTheLanguage)
{
    LoadGerman();
    // cmb13 is the file name box of the common dialog, so the text set there is what GetPathName
    // returns later.
    AfxTestHook::Expect(AfxTestKind::Dialog).Caption("Save").Check(IDC_CONVERT).SetText(cmb13, "C:\\out.txt").Press(IDOK);
    CConvertFileDialog dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(std::string(dlg.m_text), "Umwandeln");
    EXPECT_EQ(dlg.m_bConvert, 1);
    EXPECT_STREQ(dlg.GetPathName(), "C:\\out.txt");
}

TEST_F(Localized, MenuCommandsAreRenamedAndRemovedInsideSubmenus)
{
    CMenuMulti menu;
    ASSERT_TRUE(menu.LoadMenuById(IDM_MAIN, TESTMOD_KEY, 0x409));
    EXPECT_TRUE(menu.SetCommandText(ID_FILE_OPEN_CMD, "&Connect"));
    CString s;
    // Lookup by command also searches submenus, so the new text is found without knowing its
    // position.
    menu.GetMenuString(ID_FILE_OPEN_CMD, s, MF_BYCOMMAND);
    EXPECT_EQ(std::string(s), "&Connect");
    EXPECT_TRUE(menu.RemoveCommand(ID_FILE_EXIT_CMD));
    EXPECT_EQ(menu.GetSubMenu(0)->GetMenuItemCount(), 1);
    // The first removal took the command away, so a second finds nothing and returns FALSE, as
    // does renaming an id the menu does not hold.
    EXPECT_FALSE(menu.RemoveCommand(ID_FILE_EXIT_CMD));
    EXPECT_FALSE(menu.SetCommandText(12345, "x"));
    CMenuMulti missing;
    EXPECT_FALSE(missing.LoadMenu(999, TESTMOD_KEY, 0x409));
}

TEST(LocalizedString, InsertAndFindNth)
{
    // The index picks the placeholder, 2 for %2, and the count is the number of places replaced.
    struct Case {
        const char* text;
        const char* insert;
        int index;
        const char* result;
        int count;
    };
    const Case cases[] = {
        {"Connected to %1", "host", 1, "Connected to host", 1},
        {"%1 and %1", "a", 1, "a and a", 2},
        {"%1 %2", "b", 2, "%1 b", 1},
        {"%1", "%1", 1, "%1", 1},   // the inserted text is not searched again
        {"none", "x", 1, "none", 0},
        {"%1", "x", 0, "%1", 0},    // no such index
    };
    for (const Case& c : cases) {
        CLocalizedString s(c.text);
        EXPECT_EQ(s.Insert(c.insert, c.index), c.count) << c.text;
        EXPECT_EQ(std::string(s), c.result) << c.text;
    }
    // Blanks stand at 1 and 4 and the threes at 5, 6 and 7. Occurrences count from one, so the
    // third '3' is at 7, while occurrence 0 or one too many gives -1.
    CLocalizedString t("1 22 333");
    EXPECT_EQ(t.FindNth(' ', 1), 1);
    EXPECT_EQ(t.FindNth(' ', 2), 4);
    EXPECT_EQ(t.FindNth(' ', 3), -1);
    EXPECT_EQ(t.FindNth('3', 3), 7);
    EXPECT_EQ(t.FindNth(' ', 0), -1);
}

}  // namespace

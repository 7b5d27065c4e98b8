// The macro dialogs of a VT420 session of vtemul.dll on the loopback method:
// the module carries the same dialogs as the Wyse module, a macro of the
// user file runs and sends its bytes, a new macro lands in the file and the
// Existing Macros dialog names one.
#include "macro_dialogs.h"

orvatest::CMacroFoldersHostApp theApp("Macros dialog test");

namespace {

using namespace macrotest;

TEST(VtMacrosDialog, RunsAndCreatesMacrosOfTheUserFile)
{
    MacroSession s(SendMacro("Hello", "vt-hello", "Greets the host"), "");
    ASSERT_NE(nullptr, s.doc);
    ASSERT_STREQ("CVT420Doc", s.doc->GetRuntimeClass()->m_lpszClassName);
    s.Macros(
        [&](Dlg& d) {
            EXPECT_EQ("mine", d.Text(kFile));
            d.SelectName("Hello");
            EXPECT_EQ("Greets the host", d.Text(kDescription));
            d.Click(kRun);
            d.TypeName("Another");
            d.Click(kCreate);
            EXPECT_EQ((std::vector<std::string>{"Hello", "Another"}), d.Names());
            d.Click(kClose);
        },
        {Pending{"New Macro", [](Dlg& n) {
             n.Type(kDescription, "A second one", 0);
             n.Click(IDOK);
         }}});
    EXPECT_TRUE(s.SentSoon("vt-hello")) << s.Sent();
    EXPECT_NE(std::string::npos, orvatest::ReadFile(s.UserFile()).find("' A second one\r\nSub Another()"));
}

TEST(VtExistingMacrosDialog, InsertCallNamesTheSelectedMacro)
{
    MacroSession s(SendMacro("Hello", "vt-hello"), "");
    ASSERT_NE(nullptr, s.doc);
    CString name, text = "unchanged";
    WithDialogs([&] { s.Doc()->ShowMacroExistDlg(name, text); }, {Pending{"Existing Macros", [](Dlg& d) {
                                                                      d.SelectName("Hello");
                                                                      EXPECT_TRUE(d.Enabled(kInsertCall));
                                                                      d.Click(kInsertCall);
                                                                  }}});
    EXPECT_EQ("Hello", std::string(name));
    EXPECT_EQ("unchanged", std::string(text));
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp, "vtemul"); }

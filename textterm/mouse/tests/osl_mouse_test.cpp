// Mouse events of a Wyse session file bound to scripts of the older script
// language: at load the user is asked for each (Yes, No, Yes to All); a
// converted script becomes the event's sub in the session's macro file and
// the event then names that sub; No removes the mapping.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <allemview.h>
#include <mouseactions.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/macrofolders.h>
#include "wyse_session.h"

// A host that can run without a user.
struct QuietHost : orvatest::CMacroFoldersHostApp {
    using CMacroFoldersHostApp::CMacroFoldersHostApp;
    // Overridden so a test can switch the question off while a session loads.
    BOOL IsQuietMode() override { return quiet; }
    bool quiet = false;
};
QuietHost theApp("Older scripts of mouse events test");

namespace {

// The dialog template of the conversion question, used both to queue answers and to count how
// often it was shown.
const UINT kQuestionTemplate = 144;
const int kYesToAll = 3;

// A session whose middle clicks run "login.osl" and "menu.OSL" of the user macro folder.
struct OslMouseSession {
    std::string macros = orvatest::MakeTempFolder("oslmouse");
    std::unique_ptr<wysetest::Session> session;

    // Everything must be in place before the session is created, because loading it raises the
    // questions. The answers are queued in the order they will be used.
    explicit OslMouseSession(const std::vector<int>& answers, bool withScripts = true)
    {
        orvatest::WriteFile(MacroFile(), "");
        if (withScripts) {
            orvatest::WriteFile(macros + "\\login.osl", "; log in\r\nSEND \"guest\"\r\n::Probe.Note \"login ran\"\r\n");
            orvatest::WriteFile(macros + "\\menu.OSL", "::Probe.Note \"menu ran\"\r\n");
        }
        theApp.user = macros;
        // Drops records and unused answers of an earlier session, which would otherwise spoil the
        // counts.
        AfxTestHook::Reset();
        for (int answer : answers)
            AfxTestHook::Expect(AfxTestKind::Dialog).Template(kQuestionTemplate).Press(answer);
        // Two events name script files and the third names a sub, which the conversion must leave
        // alone. The 1 in the shift entry is an option that has to survive the conversion.
        session.reset(new wysetest::Session("[Mouse]\r\nQueryPopupMenu=0\r\n"
                                            "MiddleButtonClick=8, 0, 0, 0, login.osl\r\n"
                                            "ShiftMiddleButtonClick=8, 0, 1, 0, menu.OSL\r\n"
                                            "CtlMiddleButtonClick=8, 0, 0, 0, Session_Mouse_Kept\r\n"));
    }
    ~OslMouseSession()
    {
        // Clears the modified flag so that closing does not ask whether to save.
        if (session->doc)
            session->doc->SetModifiedFlag(FALSE);
        // The session is closed before its macro folder is removed.
        session->Close();
        orvatest::RemoveFolder(macros);
    }
    std::string MacroFile() const { return macros + "\\UserWyse.cvm"; }
    // Checks the class name before the cast and answers null for any other view, so tests assert
    // on it before calling Binding.
    CMouseActionMap* Map()
    {
        CView* view = session->view;
        bool wyse = view && lstrcmpA(view->GetRuntimeClass()->m_lpszClassName, "CWyseView") == 0;
        return wyse ? static_cast<CAllEmView*>(view)->GetMouseActions() : nullptr;
    }
    // "<action> <macro name>" of an event.
    std::string Binding(int event)
    {
        // An event without a mapping reads "0 ", with nothing after the blank.
        const MouseActionEntry& e = Map()->Entry(event);
        return std::to_string(e.action) + " " + e.macroName;
    }
    static int QuestionsAsked()
    {
        std::vector<AfxTestRecord> shown = AfxTestHook::Records();
        return int(std::count_if(shown.begin(), shown.end(),
                                 [](const AfxTestRecord& r) { return r.nTemplate == kQuestionTemplate; }));
    }
};

std::string Converted(const std::string& macroText, const char* sub)
{
    // Answers the text from the Sub line up to its End Sub, or an empty string when there is no
    // such sub. The "Sub " in front keeps a search for MiddleClick from matching ShiftMiddleClick.
    const size_t at = macroText.find(std::string("Sub ") + sub);
    return at == std::string::npos ? "" : macroText.substr(at, macroText.find("End Sub", at) - at);
}

TEST(OlderScriptsOfMouseEvents, YesConvertsEachScriptIntoItsEventsSub)
{
    OslMouseSession s({IDYES, IDYES});
    ASSERT_NE(nullptr, s.Map());
    EXPECT_EQ(2, OslMouseSession::QuestionsAsked()) << "one question for each script";
    EXPECT_EQ("8 Session_Mouse_MiddleClick", s.Binding(MOUSE_MIDDLE));
    EXPECT_EQ("8 Session_Mouse_ShiftMiddleClick", s.Binding(MOUSE_SHIFT_MIDDLE));
    EXPECT_TRUE(s.Map()->Entry(MOUSE_SHIFT_MIDDLE).buttonsHotkeys) << "the event's options stay";
    EXPECT_EQ("8 Session_Mouse_Kept", s.Binding(MOUSE_CTL_MIDDLE)) << "a sub of the session is not a script";

    const std::string macros = orvatest::ReadFile(s.MacroFile());
    const std::string login = Converted(macros, "Session_Mouse_MiddleClick");
    EXPECT_NE(std::string::npos, login.find("'! Converted from OSL file: login.osl")) << macros;
    EXPECT_NE(std::string::npos, login.find("' SEND \"guest\"")) << "the older command is kept as a comment:\n" << macros;
    EXPECT_NE(std::string::npos, login.find("Probe.Note \"login ran\"")) << macros;
    const std::string menu = Converted(macros, "Session_Mouse_ShiftMiddleClick");
    EXPECT_NE(std::string::npos, menu.find("'! Converted from OSL file: menu.OSL")) << macros;
    EXPECT_NE(std::string::npos, menu.find("Probe.Note \"menu ran\"")) << macros;

    // Saved, the session names the subs.
    const std::string saved = s.session->path + ".saved.cvw";
    ASSERT_TRUE(s.session->doc->OnSaveDocument(saved.c_str()));
    const std::string text = orvatest::ReadFile(saved);
    DeleteFileA(saved.c_str());
    // The shift entry cannot satisfy this search although its key ends the same way: its third
    // number is 1.
    EXPECT_NE(std::string::npos, text.find("MiddleButtonClick=8, 0, 0, 0, Session_Mouse_MiddleClick")) << text;
    EXPECT_NE(std::string::npos, text.find("ShiftMiddleButtonClick=8, 0, 1, 0, Session_Mouse_ShiftMiddleClick")) << text;
}

TEST(OlderScriptsOfMouseEvents, NoRemovesTheMappingAndYesToAllAsksNoMore)
{
    {
        // Only the first script is refused, which shows that each answer applies to its own event.
        OslMouseSession s({IDNO, IDYES});
        ASSERT_NE(nullptr, s.Map());
        EXPECT_EQ("0 ", s.Binding(MOUSE_MIDDLE));
        EXPECT_EQ("8 Session_Mouse_ShiftMiddleClick", s.Binding(MOUSE_SHIFT_MIDDLE));
        const std::string macros = orvatest::ReadFile(s.MacroFile());
        EXPECT_EQ("", Converted(macros, "Session_Mouse_MiddleClick")) << macros;
    }
    {
        // The queued No is a trap: if a second question came up, it would remove the shift mapping
        // checked below.
        OslMouseSession s({kYesToAll, IDNO});
        ASSERT_NE(nullptr, s.Map());
        EXPECT_EQ(1, OslMouseSession::QuestionsAsked());
        EXPECT_EQ(1u, AfxTestHook::PendingAnswers()) << "the second answer was not needed";
        EXPECT_EQ("8 Session_Mouse_MiddleClick", s.Binding(MOUSE_MIDDLE));
        EXPECT_EQ("8 Session_Mouse_ShiftMiddleClick", s.Binding(MOUSE_SHIFT_MIDDLE));
    }
}

// Closing the question, a host without a user, or a script that is not there,
// leaves the mapping as it is.
TEST(OlderScriptsOfMouseEvents, WithoutAnAnswerOrAScriptTheMappingStays)
{
    {
        // Quiet mode is needed only while the session loads, so it is switched off again before
        // the checks and can't leak into another test if one fails.
        theApp.quiet = true;
        OslMouseSession s({IDYES, IDYES});
        theApp.quiet = false;
        ASSERT_NE(nullptr, s.Map());
        EXPECT_EQ(0, OslMouseSession::QuestionsAsked()) << "a headless host asked";
        EXPECT_EQ("8 login.osl", s.Binding(MOUSE_MIDDLE));
    }
    {
        // Cancel differs from No: the mapping keeps the script's name instead of being cleared.
        OslMouseSession s({IDCANCEL, IDCANCEL});
        ASSERT_NE(nullptr, s.Map());
        EXPECT_EQ("8 login.osl", s.Binding(MOUSE_MIDDLE));
        EXPECT_EQ("8 menu.OSL", s.Binding(MOUSE_SHIFT_MIDDLE));
    }
    {
        // Yes to All is queued but neither script exists, so the mapping must stay and no sub may
        // appear in the macro file.
        OslMouseSession s({kYesToAll}, false);
        ASSERT_NE(nullptr, s.Map());
        EXPECT_EQ("8 login.osl", s.Binding(MOUSE_MIDDLE));
        EXPECT_EQ("", Converted(orvatest::ReadFile(s.MacroFile()), "Session_Mouse_MiddleClick"));
    }
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

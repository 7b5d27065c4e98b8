// The Session Options command of Wyse sessions on the loopback method, under a
// host program whose macro folders are temporary folders: each page's
// choices reach the capture object, the communication method's pacing, the
// document's conversion flags and macro files, and the saved session file;
// Cancel and refused values change nothing.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <allemdoc.h>
#include <capture.h>
#include <events.h>
#include <host/commtypes.h>
#include <host/hostapp.h>
#include <host/textxfer.h>

#include <sessopts.h>
#include <sessoptsres.h>

#include <string>

#include <testsupport/macrofolders.h>
#include "shown_window.h"
#include "wyse_session.h"

// One host object serves the whole program; each OptionsSession points its user and workgroup
// members at fresh folders.
orvatest::CMacroFoldersHostApp theApp("Session options test");

namespace {

const UINT kSessionOptions = 32796;
const char kCaption[] = "Session Options";

// A session with macro folders of its own, plus readers for the state that the sheet writes. Pace,
// Config and SetName each fire a named event with the address of a local variable and return that
// variable, so they rely on the handler filling it before FireNamedEvent returns.
struct OptionsSession : wysetest::Session {
    std::string user = orvatest::MakeTempFolder("sessopts_user"), workgroup = orvatest::MakeTempFolder("sessopts_wrkg");
    OptionsSession()
    {
        // Members are initialized before the constructor body, so both folders exist by the time
        // the host gets their paths.
        theApp.user = user;
        theApp.workgroup = workgroup;
    }
    ~OptionsSession()
    {
        // A modified MFC document asks about saving when it closes, and that window would have no
        // answer here. The test for null is needed because a failed ASSERT on doc still runs this
        // destructor.
        if (doc)
            doc->SetModifiedFlag(FALSE);
        // Closing comes first so that the session is done with its macro folders when they are
        // removed. Leaving it to the base class would be too late, as base destructors run after
        // this body.
        Close();
        orvatest::RemoveFolder(user);
        orvatest::RemoveFolder(workgroup);
    }
    CAllEmDoc* Em() { return static_cast<CAllEmDoc*>(static_cast<COrvaBaseDoc*>(doc)); }
    IEventManager* Events() { return Em()->GetEventManager(); }
    CommPaceConfig Pace()
    {
        // Zeroing first makes a word that no handler fills read as 0 and keeps the memcmp
        // comparisons of two results meaningful.
        CommPaceConfig pace = {};
        FireNamedEvent(Events(), COMM_EVENT_GETPACE, EVENTWORD(&pace));
        return pace;
    }
    CTextxferConfig Config()
    {
        CTextxferConfig config;
        FireNamedEvent(Events(), TEXTXFER_EVENT_GETCONFIG, EVENTWORD(&config));
        return config;
    }
    // The session's answer to "XlateGetType".
    std::string SetName()
    {
        CString name;
        FireNamedEvent(Events(), "XlateGetType", EVENTWORD(&name));
        return std::string(name);
    }
    // Runs the command; the answers queued already answer the sheet.
    void Run()
    {
        // The sheet is modal, so its answers, and those of the windows it opens, must be queued
        // before this call. An answer still pending afterwards belongs to a window that never
        // appeared.
        Command(kSessionOptions);
        EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "a window did not show";
    }
    // Saves to a second file beside the session's own, so the original stays as it was, and
    // returns the text written. Check IsModified before calling this, since MFC's own
    // OnSaveDocument clears the flag.
    std::string Saved()
    {
        std::string saved = path + ".saved.cvw";
        EXPECT_TRUE(Em()->OnSaveDocument(saved.c_str()));
        std::string text = orvatest::ReadFile(saved);
        DeleteFileA(saved.c_str());
        return text;
    }
};

// Each call queues one more answer for the sheet and returns a reference to it, so that the steps
// can be chained. A sheet that stays open after a refused OK needs a second call.
AfxTestAnswer& Sheet() { return AfxTestHook::Expect(AfxTestKind::Dialog).Caption(kCaption); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SessionOptions, OkStoresEveryPageInTheSessionAndItsFile)
{
    OptionsSession s;
    ASSERT_NE(nullptr, s.doc);
    EXPECT_EQ("Windows text (ANSI)", s.SetName());
    AfxTestHook::Reset();
    // The steps run in order, starting on the Capture page. IDC_SESSOPT_EOL is used on both the
    // Capture and Paste pages, so the Page call before it decides which combo box is meant.
    Sheet()
        .SetText(IDC_CAP_FILE, "C:\\logs\\host.txt").Check(IDC_CAP_ALL_DATA).Select(IDC_SESSOPT_EOL, 2)
        .Check(IDC_CAP_APPEND)
        .Page(1)
        .Check(IDC_PASTE_CHAR_PAUSE).SetText(IDC_PASTE_CHAR_PAUSE_MS, "25").Check(IDC_PASTE_CHAR_ECHO)
        .SetText(IDC_PASTE_CHAR_ECHO_MS, "700").Check(IDC_PASTE_LINE_PAUSE).SetText(IDC_PASTE_LINE_PAUSE_MS, "300")
        .Check(IDC_PASTE_LINE_ECHO).SetText(IDC_PASTE_LINE_ECHO_MS, "32767").Select(IDC_SESSOPT_EOL, 3)
        .SetText(IDC_PASTE_BLANK, " ")
        .Page(2)
        .Check(IDC_CONV_PASTES).Check(IDC_CONV_TRANSFERS).Select(IDC_CONV_SET, 1)
        .Page(3)
        .SetText(IDC_MACRO_USER_FILE, "Mine").SetText(IDC_MACRO_WORKGROUP_FILE, "Work.mac")
        .Press(IDOK);
    s.Run();

    CTextxferConfig config = s.Config();
    EXPECT_EQ("C:\\logs\\host.txt", std::string(config.CapDefFileName));
    EXPECT_EQ(1, config.CapFileType);
    // The stored line-end values are the combo box indexes themselves: item 2 gives CapEOL 2, and
    // item 3 on the Paste page gives TranEOL 3.
    EXPECT_EQ(2, config.CapEOL);
    EXPECT_EQ(TEXT_CAP_APPEND, config.CapOverWrite);
    EXPECT_EQ(3, config.TranEOL);
    EXPECT_EQ(" ", std::string(config.TranBlankReplace));

    CommPaceConfig pace = s.Pace();
    // Words 0 to 3 are the character pause time and switch, then the character echo time and
    // switch. Words 5 to 8 repeat that for lines, so 300, 1, 32767, 1 come from the line controls.
    // No step above sets word 4, which stays 0.
    const LONG expected[9] = {25, 1, 700, 1, 0, 300, 1, 32767, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], pace.words[i]) << "pacing word " << i;

    // The session names the keyboard code page's set as its PC character set now.
    EXPECT_NE("Windows text (ANSI)", s.SetName());
    // The second set depends on the keyboard code page of the machine, so its exact name is
    // checked only for 437.
    if (GetKBCodePage() == 437)
        EXPECT_EQ("U.S. PC-ASCII", s.SetName());
    // The three flags come from separate controls: pastes set the text flag, transfers the binary
    // flag, and item 1 of the set list the PC file format.
    EXPECT_TRUE(s.Em()->GetTextTranslate());
    EXPECT_TRUE(s.Em()->GetBinaryTranslate());
    EXPECT_TRUE(s.Em()->GetPCFileFormat());
    // A name typed without an extension gets .cvm, while Work.mac keeps its own. Both are joined
    // to their folder here, but the session file checked below holds the bare names.
    EXPECT_EQ(s.user + "\\Mine.cvm", std::string(*s.Em()->GetUserScriptFileName()));
    EXPECT_EQ(s.workgroup + "\\Work.mac", std::string(*s.Em()->GetWorkgroupScriptFileName()));
    EXPECT_TRUE(s.doc->IsModified());

    std::string saved = s.Saved();
    for (const char* line : {"TextTranslateEnable=1", "PCFileFormat=1", "BinaryTranslateEnable=1",
                             "UserFileName=Mine.cvm", "WorkgroupFileName=Work.mac", "CapDefFileName=C:\\logs\\host.txt"})
        EXPECT_TRUE(Has(saved, line)) << line << " not in\n" << saved;
}

// Browse's file becomes the default capture file; a cancelled Browse keeps the typed one.
TEST(SessionOptions, BrowseChoosesTheCaptureFile)
{
    OptionsSession s;
    ASSERT_NE(nullptr, s.doc);
    AfxTestHook::Reset();
    // The file dialog opens in the middle of the sheet's steps, at the press of Browse, so its
    // answer has to be queued before Run as well.
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({"C:\\captures\\session.log"});
    Sheet().SetText(IDC_CAP_FILE, "typed.txt").Press(IDC_CAP_BROWSE).Press(IDOK);
    s.Run();
    EXPECT_EQ("C:\\captures\\session.log", std::string(s.Config().CapDefFileName));

    // The same session goes round again with session.log stored, so finding typed.txt afterwards
    // shows both that the cancelled dialog left the edit alone and that OK stored it.
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::FileDialog).Cancel();
    Sheet().SetText(IDC_CAP_FILE, "typed.txt").Press(IDC_CAP_BROWSE).Press(IDOK);
    s.Run();
    EXPECT_EQ("typed.txt", std::string(s.Config().CapDefFileName));
}

TEST(SessionOptions, CancelChangesNothing)
{
    OptionsSession s;
    ASSERT_NE(nullptr, s.doc);
    CTextxferConfig before = s.Config();
    CommPaceConfig pace = s.Pace();
    CString user = *s.Em()->GetUserScriptFileName();
    AfxTestHook::Reset();
    // The steps touch all four pages before Cancel, so a page that stored its values on being
    // left, and not on OK, would show up below.
    Sheet()
        .SetText(IDC_CAP_FILE, "C:\\other.txt").Check(IDC_CAP_OVERWRITE)
        .Page(1).SetText(IDC_PASTE_CHAR_PAUSE_MS, "99").Check(IDC_PASTE_LINE_ECHO)
        .Page(2).Check(IDC_CONV_PASTES).Select(IDC_CONV_SET, 1)
        .Page(3).SetText(IDC_MACRO_USER_FILE, "Other")
        .Press(IDCANCEL);
    s.Run();
    CTextxferConfig after = s.Config();
    EXPECT_EQ(std::string(before.CapDefFileName), std::string(after.CapDefFileName));
    EXPECT_EQ(before.CapOverWrite, after.CapOverWrite);
    CommPaceConfig paceAfter = s.Pace();
    EXPECT_EQ(0, memcmp(&pace, &paceAfter, sizeof pace)) << "pacing changed";
    EXPECT_FALSE(s.Em()->GetTextTranslate());
    EXPECT_FALSE(s.Em()->GetPCFileFormat());
    EXPECT_EQ(std::string(user), std::string(*s.Em()->GetUserScriptFileName()));
    EXPECT_FALSE(s.doc->IsModified());
}

// A refused value shows its message and keeps the sheet open; nothing is stored.
TEST(SessionOptions, RefusedValuesKeepTheSheetOpen)
{
    struct Case {
        int page, control;
        const char* text;
        const char* message;
    } cases[] = {
        {1, IDC_PASTE_LINE_PAUSE_MS, "32768", ""},
        {1, IDC_PASTE_CHAR_ECHO_MS, "-1", ""},
        {3, IDC_MACRO_USER_FILE, "", "A file name MUST be given!"},
        {3, IDC_MACRO_WORKGROUP_FILE, "", "A file name MUST be given!"},
        {3, IDC_MACRO_USER_FILE, "C:\\macros\\Mine", "must reside in the user and workgroup macro folders"},
        {3, IDC_MACRO_WORKGROUP_FILE, "sub\\Work", "must reside in the user and workgroup macro folders"},
    };
    OptionsSession s;
    ASSERT_NE(nullptr, s.doc);
    // The cases share one session, so a refused value that leaked into it would also spoil the
    // starting state of the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("control ") + std::to_string(c.control) + " = \"" + c.text + "\"");
        CommPaceConfig pace = s.Pace();
        CString user = *s.Em()->GetUserScriptFileName();
        AfxTestHook::Reset();
        // Three answers make one refusal: OK is pressed with the bad value, the message is
        // dismissed, and the sheet, still open, is answered again with Cancel.
        Sheet().Page(c.page).SetText(c.control, c.text).Press(IDOK);
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text(c.message).Result(IDOK);
        Sheet().Press(IDCANCEL);
        s.Run();
        bool shown = false;
        // Only a message box that has an answer number of 0 or more counts as shown.
        for (const AfxTestRecord& r : AfxTestHook::Records())
            shown |= r.kind == AfxTestKind::MessageBox && r.nAnswer >= 0;
        EXPECT_TRUE(shown) << "no message";
        CommPaceConfig paceAfter = s.Pace();
        EXPECT_EQ(0, memcmp(&pace, &paceAfter, sizeof pace)) << "pacing changed";
        EXPECT_EQ(std::string(user), std::string(*s.Em()->GetUserScriptFileName()));
        EXPECT_FALSE(s.doc->IsModified());
    }
}

// The pages show the session's values; the Macros page lists both folders'
// macro files without extensions, directories left out, with the defaults added.
TEST(SessionOptions, PagesShowTheSessionsValuesAndTheMacroFolders)
{
    OptionsSession s;
    ASSERT_NE(nullptr, s.doc);
    // notes.txt lacks the macro extension and folder.cvm is a directory, so neither may appear in
    // the user list.
    for (const char* name : {"\\Alpha.cvm", "\\beta.cvm", "\\notes.txt"})
        orvatest::WriteFile(s.user + name, "");
    CreateDirectoryA((s.user + "\\folder.cvm").c_str(), nullptr);
    orvatest::WriteFile(s.workgroup + "\\Team.cvm", "");
    // The four times differ from each other, so a value shown in the wrong field is noticed: 40
    // and 500 for characters, 80 and 1200 for lines.
    CommPaceConfig pace = {{40, 1, 500, 0, 0, 80, 0, 1200, 1}};
    FireNamedEvent(s.Events(), COMM_EVENT_SETPACE, EVENTWORD(&pace));
    s.Em()->SetTranslateFlags(FALSE, TRUE, TRUE);

    AfxTestHook::Reset();
    std::string captureEols, pasteEols, sets, users, workgroups, numbers;
    int transfers = -1, set = -1;
    // This object must exist before the command starts, because Command does not return while the
    // sheet is up. The timer's tick is delivered by the sheet's own message loop and runs the
    // action there.
    shown::WhileShown act(kCaption, [&](HWND sheet) {
        captureEols = shown::ComboItems(shown::Control(sheet, IDC_SESSOPT_EOL));
        // Control finds only visible descendants, so each page has to be made active before its
        // controls are read. That also keeps the two IDC_SESSOPT_EOL boxes apart.
        SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
        pasteEols = shown::ComboItems(shown::Control(sheet, IDC_SESSOPT_EOL));
        for (int id : {IDC_PASTE_CHAR_PAUSE_MS, IDC_PASTE_CHAR_ECHO_MS, IDC_PASTE_LINE_PAUSE_MS, IDC_PASTE_LINE_ECHO_MS}) {
            char text[16] = {};
            GetWindowTextA(shown::Control(sheet, id), text, sizeof text);
            numbers += std::string(text) + " ";
        }
        // The spin button's position is added as a fifth number; it must agree with the 1200 in
        // its edit field.
        numbers += std::to_string(SendMessageA(shown::Control(sheet, IDC_PASTE_LINE_ECHO_SPIN), UDM_GETPOS32, 0, 0));
        SendMessageA(sheet, PSM_SETCURSEL, 2, 0);
        sets = shown::ComboItems(shown::Control(sheet, IDC_CONV_SET));
        set = int(SendMessageA(shown::Control(sheet, IDC_CONV_SET), CB_GETCURSEL, 0, 0));
        transfers = int(SendMessageA(shown::Control(sheet, IDC_CONV_TRANSFERS), BM_GETCHECK, 0, 0));
        SendMessageA(sheet, PSM_SETCURSEL, 3, 0);
        users = shown::ComboItems(shown::Control(sheet, IDC_MACRO_USER_FILE));
        workgroups = shown::ComboItems(shown::Control(sheet, IDC_MACRO_WORKGROUP_FILE));
        // Ends the modal loop; without it the command below would never return.
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    s.Command(kSessionOptions);
    // Stops here if the action never ran, since the strings compared below would all be empty.
    ASSERT_TRUE(act.Ran()) << "the sheet did not show";
    EXPECT_EQ("No Special Handling\nSave Carriage Return (CR)\nSave Carriage Return / Line Feed (CR/LF)\n"
              "Save Line Feed (LF)\nDefault Handling\n",
              captureEols);
    EXPECT_EQ("No Special Handling\nSend Carriage Return (CR)\nSend Carriage Return / Line Feed (CR/LF)\n"
              "Send Line Feed (LF)\n",
              pasteEols);
    EXPECT_EQ("40 500 80 1200 1200", numbers);
    EXPECT_EQ(0u, sets.find("Windows text (ANSI)\n")) << sets;
    if (GetKBCodePage() == 437)
        EXPECT_EQ("Windows text (ANSI)\nU.S. PC-ASCII\n", sets);
    // Item 1 is selected because the PC file format was switched on through SetTranslateFlags.
    EXPECT_EQ(1, set);
    EXPECT_EQ(BST_CHECKED, transfers);
    // The session's own names (none set: the default ones) come after the files found.
    EXPECT_EQ("Alpha\nbeta\nUserWyse\n", users);
    EXPECT_EQ("Team\nWrkgWyse\n", workgroups);
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

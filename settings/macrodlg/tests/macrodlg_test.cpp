// The Macros command of a Wyse session on the loopback method, under a host
// program whose user and workgroup macro folders are temporary folders: the
// dialog is worked through real messages to its controls, macros run in
// Wine's VBScript through the host's script engine and send bytes to the
// host, new macros land in their files, the editor and recorder stand-ins
// are driven, and the Existing Macros dialog gives a macro's text or name.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <basedoc.h>
#include <host/hostapp.h>
#include <host/script.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "macro_dialogs.h"

// Drives the macro dialogs from inside their own modal loops and then checks what the session sent
// and what the macro files hold. Each test builds a MacroSession, which points this global's user
// and workgroup folders at fresh temporary ones. It then hands over a piece of work per expected
// dialog, run by a timer once that dialog is visible. The call that opens a dialog returns when
// the dialog ends, so work has to close its dialog or trigger something that does. Answers for
// message boxes and file dialogs are queued before the click that raises them, because that click
// blocks until they are answered.
orvatest::CMacroFoldersHostApp theApp("Macros dialog test");

namespace {

using namespace macrotest;

// ---- Where the dialog opens from ------------------------------------------------------------

// The macro pane of the session's status bar opens the dialog too.
TEST(MacrosDialog, TheStatusBarsMacroPaneOpensTheDialog)
{
    // The empty workgroup text means that no team.cvm is written, though the session settings
    // still name it.
    MacroSession s(SendMacro("FromPane", "pane-bytes"), "");
    ASSERT_NE(nullptr, s.doc);
    CFrameWnd* frame = s.view->GetParentFrame();
    // The static_cast below is unchecked, so the runtime class is asserted first; with another
    // kind of frame the cast pointer could not be used.
    ASSERT_STREQ("CWyseFrameWnd", frame->GetRuntimeClass()->m_lpszClassName);
    CTextStatBarChild* group = static_cast<CTextDispFrameWnd*>(frame)->GetStatBarChild();
    ASSERT_NE(nullptr, group);
    CPaneCtrl* pane = group->Pane(1);
    ASSERT_NE(nullptr, pane) << "no macro pane";
    // Macros() is no use here because it opens the dialog by command. OnClick has to stay in the
    // modal loop until Close, since WithDialogs kills its timer as soon as the action returns.
    WithDialogs([&] { pane->OnClick(CPoint(1, 1)); }, {Pending{"Macros", [](Dlg& d) {
                                                          d.SelectName("FromPane");
                                                          d.Click(kRun);
                                                          d.Click(kClose);
                                                      }}});
    EXPECT_TRUE(s.SentSoon("pane-bytes"));
}

// ---- Running macros from each file ------------------------------------------------------------

TEST(MacrosDialog, RunsAMacroOfEachMacroFileByName)
{
    // The third argument becomes a comment line above the Sub, here "' Sends the user's word", and
    // that line is what the dialog shows as the description.
    MacroSession s(SendMacro("SendUser", "from-user", "Sends the user's word"),
                   SendMacro("SendTeam", "from-team", "Sends the team's word"));
    ASSERT_NE(nullptr, s.doc);
    const std::string other = theApp.user + "extra.cvm";
    orvatest::WriteFile(other, SendMacro("SendOther", "from-other"));

    // The three runs share one opening of the dialog, so this also checks that switching source
    // after a run leaves the dialog usable.
    s.Macros([&](Dlg& d) {
        EXPECT_EQ("User Macro File", d.Text(kSource));
        EXPECT_EQ("mine", d.Text(kFile));
        EXPECT_EQ(std::vector<std::string>{"SendUser"}, d.Names());
        d.SelectName("SendUser");
        EXPECT_EQ("Sends the user's word", d.Text(kDescription));
        EXPECT_TRUE(d.Enabled(kRun));
        EXPECT_FALSE(d.Enabled(kCreate)) << "the macro exists";
        EXPECT_TRUE(d.Enabled(kEdit));
        d.Click(kRun);
        EXPECT_TRUE(d.Open()) << "a run the engine did not take over leaves the dialog open";

        d.Source(kWorkgroup);
        EXPECT_EQ("team", d.Text(kFile));
        // Typing sends CBN_EDITCHANGE where picking from the list sends CBN_SELCHANGE. A complete
        // name has to find its macro either way, so both routes are used in this test.
        d.TypeName("SendTeam");
        EXPECT_EQ("Sends the team's word", d.Text(kDescription));
        d.Click(kRun);

        // The other macro file is chosen with the open dialog.
        d.Source(kOther);
        EXPECT_EQ("<no file selected>", d.Text(kFile));
        EXPECT_FALSE(d.Enabled(kRun));
        // The answer must be waiting before Browse is clicked, as the file dialog opens inside
        // that click. Macros() later fails the test if a queued answer is left over.
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({other});
        d.Click(kBrowse);
        EXPECT_EQ("extra", d.Text(kFile));
        d.TypeName("SendOther");
        EXPECT_TRUE(d.Enabled(kRun));
        d.Click(kRun);
        d.Click(kClose);
    });
    // The strings are joined on purpose: a match needs the three macros to have run in the order
    // of the clicks, with no other bytes between their output.
    EXPECT_TRUE(s.SentSoon("from-userfrom-teamfrom-other")) << s.Sent();
}

// Each source keeps its last macro name: switching back and forth and
// opening the dialog again come back to them.
TEST(MacrosDialog, EachSourceKeepsItsLastMacroName)
{
    MacroSession s(SendMacro("One", "1") + SendMacro("Two", "2"), SendMacro("Team", "t"));
    ASSERT_NE(nullptr, s.doc);
    s.Macros([&](Dlg& d) {
        d.SelectName("Two");
        d.Source(kWorkgroup);
        // No workgroup name has been chosen yet, so the field must come up empty and not carry
        // "Two" over from the user file.
        EXPECT_EQ("", d.Text(kName));
        d.TypeName("Team");
        d.Source(kUser);
        EXPECT_EQ("Two", d.Text(kName));
        d.Source(kWorkgroup);
        EXPECT_EQ("Team", d.Text(kName));
        d.Click(kClose);
    });
    // The first dialog was closed at the workgroup source, so the second has to open there, with
    // that source's name already filled in.
    s.Macros([&](Dlg& d) {
        EXPECT_EQ("Workgroup Macro File", d.Text(kSource));
        EXPECT_EQ("Team", d.Text(kName));
        d.Source(kUser);
        EXPECT_EQ("Two", d.Text(kName));
        d.Click(kClose);
    });
    EXPECT_EQ("", s.Sent()) << "nothing runs without Run";
}

// ---- Creating macros --------------------------------------------------------------------------

TEST(MacrosDialog, CreateAddsTheMacroToItsFileAndOpensTheEditor)
{
    MacroSession s(SendMacro("Old", "old"), "");
    ASSERT_NE(nullptr, s.doc);
    std::string edited;
    // Macros() puts its own entry ahead of the New Macro one. The Create click below blocks in the
    // inner modal loop, where the same timer finds the second dialog; the outer entry is already
    // marked as run, so it is not started again.
    s.Macros(
        [&](Dlg& d) {
            d.TypeName("Fresh");
            EXPECT_FALSE(d.Enabled(kRun));
            EXPECT_TRUE(d.Enabled(kCreate));
            EXPECT_FALSE(d.Enabled(kEdit));
            {
                // The notes redirect the process's HKEY_CURRENT_USER, so they have to exist before
                // the click and are read straight after it. The block keeps the redirection away
                // from the rest of the dialog's work.
                EditorNotes notes;
                d.Click(kCreate);
                edited = notes.Last();
            }
            // The list holds what the engine has now.
            EXPECT_EQ((std::vector<std::string>{"Old", "Fresh"}), d.Names());
            // This text was typed in the New Macro dialog, so seeing it here shows that the
            // description came back with the new macro.
            EXPECT_EQ("Looks after the new day", d.Text(kDescription));
            EXPECT_FALSE(d.Enabled(kCreate));
            d.Click(kClose);
        },
        {Pending{"New Macro", [](Dlg& n) {
                     EXPECT_EQ("Fresh", n.Text(kNewName));
                     // Code 0 makes Type set the text without sending a notification of its own.
                     n.Type(kDescription, "Looks after the new day", 0);
                     n.Click(IDOK);
                 }}});
    const std::string file = orvatest::ReadFile(s.UserFile());
    // Matching the comment and the Sub line as one string pins the layout: the description stands
    // directly above its macro, in the form that SendMacro also writes.
    EXPECT_NE(std::string::npos, file.find("' Looks after the new day\r\nSub Fresh()\r\n")) << file;
    EXPECT_NE(std::string::npos, file.find("Sub Old()")) << file;
    EXPECT_EQ("Fresh", edited) << "the editor was not asked for the new macro";
}

// Edit/Debug hands the macro to the engine's editor; the stand-in opens none,
// so the dialog stays with the macro chosen.
TEST(MacrosDialog, EditDebugHandsTheMacroToTheEditor)
{
    MacroSession s(SendMacro("One", "1") + SendMacro("Two", "2"), "");
    ASSERT_NE(nullptr, s.doc);
    std::string edited;
    s.Macros([&](Dlg& d) {
        d.SelectName("Two");
        ASSERT_TRUE(d.Enabled(kEdit));
        {
            EditorNotes notes;
            d.Click(kEdit);
            edited = notes.Last();
        }
        EXPECT_TRUE(d.Open());
        EXPECT_EQ("Two", d.Text(kName));
        EXPECT_TRUE(d.Enabled(kRun));
        // Leaves through IDCANCEL, the command a dialog gets for Escape, instead of the Close
        // button used in most of these tests.
        SendMessageA(d.h, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ("Two", edited);
    EXPECT_EQ("", s.Sent());
}

// A user macro file named in the session but not there yet is made with its first macro.
TEST(MacrosDialog, CreateMakesAMissingUserFile)
{
    // Empty texts make Prepare skip both files, while Settings still writes their names into the
    // session.
    MacroSession s("", "");
    ASSERT_NE(nullptr, s.doc);
    s.Macros(
        [&](Dlg& d) {
            EXPECT_EQ(std::vector<std::string>{}, d.Names());
            d.TypeName("First");
            EXPECT_TRUE(d.Enabled(kCreate));
            d.Click(kCreate);
            // SelectName fails if the entry is missing, so this line also checks that the list was
            // refilled from the file just made.
            d.SelectName("First");
            EXPECT_TRUE(d.Enabled(kRun));
            d.Click(kClose);
        },
        {Pending{"New Macro", [](Dlg& n) { n.Click(IDOK); }}});
    EXPECT_NE(std::string::npos, orvatest::ReadFile(s.UserFile()).find("Sub First()"));
}

// Without a user macro file yet, the session's predefined macro goes into a new one.
TEST(MacrosDialog, APredefinedMacroMakesAMissingUserFile)
{
    // Neither macro file exists at this point, so the file read at the end can only come from the
    // Create click.
    MacroSession s("", "");
    ASSERT_NE(nullptr, s.doc);
    s.Macros(
        [&](Dlg& d) {
            d.Source(kPredefined);
            d.SelectName("Session_QueryClose");
            ASSERT_TRUE(d.Enabled(kCreate));
            d.Click(kCreate);
            // Edit is offered for a predefined name once its macro exists, which makes the button
            // a quick sign that Create worked.
            EXPECT_TRUE(d.Enabled(kEdit)) << "the macro was not made";
            d.Click(kClose);
        },
        {Pending{"New Macro", [](Dlg& n) { n.Click(IDOK); }}});
    // The parameters belong to the predefined macro: a name typed by the user gets an empty list,
    // as in "Sub First()", but this one is created with Cancel and UnloadMode.
    EXPECT_NE(std::string::npos, orvatest::ReadFile(s.UserFile()).find("Sub Session_QueryClose(Cancel, UnloadMode)"));
}

// A single New Macro dialog goes through the whole sequence: no name, a free name, no name again,
// a taken name refused, and the same name accepted. The order matters, because the No answer has
// to leave the dialog up for the Yes that follows.
TEST(NewMacroDialog, AnEmptyNameDisablesOkAndAnExistingNameAsksBeforeOverwriting)
{
    MacroSession s(SendMacro("Taken", "old-bytes"), "");
    ASSERT_NE(nullptr, s.doc);
    s.Macros(
        [&](Dlg& d) {
            // Create is offered before a name is typed; the New Macro dialog asks for it.
            d.TypeName("");
            EXPECT_TRUE(d.Enabled(kCreate));
            d.Click(kCreate);
            // Reached once the New Macro dialog has ended, since the Create click above does not
            // return before that.
            d.Click(kClose);
        },
        {Pending{"New Macro", [](Dlg& n) {
             EXPECT_FALSE(n.Enabled(IDOK)) << "no name yet";
             // The explicit EN_CHANGE makes the dialog look at the name again; the state of OK has
             // to follow each change in both directions.
             n.Type(kNewName, "Typed", EN_CHANGE);
             EXPECT_TRUE(n.Enabled(IDOK));
             n.Type(kNewName, "", EN_CHANGE);
             EXPECT_FALSE(n.Enabled(IDOK));
             n.Type(kNewName, "Taken", EN_CHANGE);
             EXPECT_TRUE(n.Enabled(IDOK));
             // No keeps the dialog open with the name selected.
             AfxTestHook::Expect(AfxTestKind::MessageBox)
                 .Text("A macro named \"Taken\" already exists.  Overwrite the existing macro?")
                 .Result(IDNO);
             // The message box is raised and answered inside this click, so on return the dialog
             // has already dealt with the No.
             n.Click(IDOK);
             ASSERT_TRUE(n.Open());
             DWORD from = 0, to = 0;
             // EM_GETSEL gives a start and an end past the last selected character. "Taken" has
             // five letters, so 0 and 5 mean that the whole name is selected and the next
             // keystroke replaces it.
             SendMessageA(n.Item(kNewName), EM_GETSEL, WPARAM(&from), LPARAM(&to));
             EXPECT_EQ(0u, from);
             EXPECT_EQ(5u, to);
             // Yes replaces it.
             AfxTestHook::Expect(AfxTestKind::MessageBox).Text("already exists").Result(IDYES);
             n.Type(kDescription, "", 0);
             n.Click(IDOK);
         }}});
    const std::string file = orvatest::ReadFile(s.UserFile());
    // Both checks are needed: the name must still be there while the old body is gone, which tells
    // a replacement from a deletion or an added second macro.
    EXPECT_NE(std::string::npos, file.find("Sub Taken()")) << file;
    EXPECT_EQ(std::string::npos, file.find("old-bytes")) << "the old macro was kept: " << file;
}

// ---- The session's predefined macros -----------------------------------------------------------

TEST(MacrosDialog, PredefinedSessionMacrosOfferRunOnlyForTheLoginMacro)
{
    MacroSession s(SendMacro("Session_Connect", "logged-in"), "");
    ASSERT_NE(nullptr, s.doc);
    // SentSoon moves the session's mark past what has been sent so far. The same call at the end
    // therefore needs a second "logged-in" and cannot be satisfied by this first one.
    ASSERT_TRUE(s.SentSoon("logged-in")) << "the login macro did not run at the start";
    std::string edited;
    s.Macros(
        [&](Dlg& d) {
            d.Source(kPredefined);
            EXPECT_FALSE(d.Visible(kFile));
            EXPECT_FALSE(d.Visible(kBrowse));
            // The list is fixed: Session_QueryClose is shown although the user file holds only
            // Session_Connect. Whether a macro exists shows in the Create and Edit buttons
            // instead.
            EXPECT_EQ((std::vector<std::string>{"Session_Connect", "Session_QueryClose"}), d.Names());
            d.SelectName("Session_Connect");
            EXPECT_EQ("This macro is run automatically when the session is opened.", d.Text(kDescription));
            EXPECT_TRUE(d.Enabled(kRun));
            EXPECT_FALSE(d.Enabled(kCreate));
            EXPECT_TRUE(d.Enabled(kEdit));
            EXPECT_TRUE(d.Enabled(kRecord));
            d.SelectName("Session_QueryClose");
            EXPECT_NE(std::string::npos, d.Text(kDescription).find("If Cancel is set to TRUE"));
            // Run would be off here in any case, as this macro is not in the file yet. The next
            // test checks the button with the macro present.
            EXPECT_FALSE(d.Enabled(kRun));
            EXPECT_FALSE(d.Enabled(kRecord));
            EXPECT_TRUE(d.Enabled(kCreate));
            EXPECT_FALSE(d.Enabled(kEdit));
            {
                EditorNotes notes;
                d.Click(kCreate);
                edited = notes.Last();
            }
            // Create and Edit have swapped since the checks before the click, without the name
            // being chosen again.
            EXPECT_TRUE(d.Enabled(kEdit));
            EXPECT_FALSE(d.Enabled(kCreate));
            d.SelectName("Session_Connect");
            d.Click(kRun);
            d.Click(kClose);
        },
        {Pending{"New Macro", [](Dlg& n) {
             EXPECT_FALSE(n.Enabled(kNewName)) << "the predefined name is fixed";
             EXPECT_EQ("Session_QueryClose", n.Text(kNewName));
             n.Click(IDOK);
         }}});
    EXPECT_TRUE(s.SentSoon("logged-in")) << "Run did not run the login macro again";
    const std::string file = orvatest::ReadFile(s.UserFile());
    // The new macro is compared whole, from its parameters to End Sub, because its starting body
    // already assigns Cancel.
    EXPECT_NE(std::string::npos, file.find("Sub Session_QueryClose(Cancel, UnloadMode)\r\n    Cancel = FALSE\r\nEnd Sub"))
        << file;
    EXPECT_EQ("Session_QueryClose", edited);
}

// A closing macro of that form gets its arguments: Cancel set keeps the
// connected session without the usual question.
TEST(MacrosDialog, AQueryCloseMacroWithParametersKeepsTheSessionWithItsCancelArgument)
{
    // The first equals sign assigns and the rest is a comparison, so Cancel becomes True for any
    // UnloadMode of zero or more; 0 gives 0 >= 0, which is True. The test thus need not know which
    // mode the document passes.
    MacroSession s("Sub Session_QueryClose(Cancel, UnloadMode)\r\n    Cancel = UnloadMode >= 0\r\nEnd Sub\r\n", "");
    ASSERT_NE(nullptr, s.doc);
    s.Macros([&](Dlg& d) {
        d.Source(kPredefined);
        d.SelectName("Session_QueryClose");
        EXPECT_TRUE(d.Enabled(kEdit));
        EXPECT_FALSE(d.Enabled(kCreate));
        EXPECT_FALSE(d.Enabled(kRun)) << "only the login macro runs from here";
        d.Click(kClose);
    });
    // MFC asks the document this before it closes a frame, so calling it directly tries the
    // closing macro without destroying the frame.
    EXPECT_FALSE(s.doc->CanCloseFrame(s.view->GetParentFrame()));
    // Messages are pumped for a while so that a disconnect posted by the call would have taken
    // effect before the online check.
    orvatest::PumpFor(300);
    EXPECT_TRUE(s.Doc()->IsOnline()) << "Cancel set to TRUE did not keep the session";
    // Macros() reset the hook when the dialog closed, so any record found here would have come
    // from CanCloseFrame.
    EXPECT_TRUE(AfxTestHook::Records().empty()) << "the macro's answer was asked again";
    AfxTestHook::Reset();
}

// ---- Older compatible scripts ----------------------------------------------------------------

// A script chosen with Browse is translated into a macro file beside it and,
// after the message, run; Cancel on the message keeps the dialog and runs nothing.
TEST(MacrosDialog, ACompatibleScriptIsTranslatedAndRunAfterTheMessage)
{
    MacroSession s(SendMacro("A", "a"), "");
    ASSERT_NE(nullptr, s.doc);
    const std::string script = theApp.user + "legacy.osl";
    // The statement after the two colons turns up unchanged in the translated macro, which is why
    // the same Session.Send text can be looked for in legacy.CVM below.
    orvatest::WriteFile(script, "; an older script\r\n::Session.Send \"osl-ran\"\r\n");
    s.Macros([&](Dlg& d) {
        d.Source(kCompatible);
        EXPECT_FALSE(d.Visible(kName));
        EXPECT_NE(std::string::npos, d.Text(kInfo).find("Select a compatible Corvalin script file"));
        EXPECT_FALSE(d.Enabled(kRun)) << "no script chosen";
        // A compatible script is a file without a list of macros, so the buttons that act on a
        // named macro stay off.
        for (int id : {kCreate, kEdit, kRecord})
            EXPECT_FALSE(d.Enabled(id)) << id;
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({script});
        d.Click(kBrowse);
        EXPECT_EQ("legacy", d.Text(kFile));
        ASSERT_TRUE(d.Enabled(kRun));

        // Cancel comes after the translation, so the file may already exist when the dialog is
        // kept. The second Run has to show the message again and not skip it.
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("legacy.osl has just been translated to legacy.CVM").Cancel();
        d.Click(kRun);
        EXPECT_TRUE(d.Open());
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Browse, legacy.CVM, and then click OK").Result(IDOK);
        d.Click(kRun);
        d.Click(kClose);
    });
    EXPECT_TRUE(s.SentSoon("osl-ran")) << s.Sent();
    // The second search starts one character after the first hit and covers the whole log. With
    // the first hit at 0 it starts at 1, so any later copy of the text is found.
    EXPECT_EQ(std::string::npos, s.Sent().find("osl-ran", s.Sent().find("osl-ran") + 1)) << "ran twice";
    EXPECT_NE(std::string::npos, orvatest::ReadFile(theApp.user + "legacy.CVM").find("Session.Send \"osl-ran\""));
    // The translated macro's file is the other macro file now.
    s.Macros([&](Dlg& d) {
        d.Source(kOther);
        EXPECT_EQ("legacy", d.Text(kFile));
        // The translated macro is named after its script: OSLFILE_ followed by the file name
        // without its extension.
        EXPECT_EQ(std::vector<std::string>{"OSLFILE_legacy"}, d.Names());
        d.Click(kClose);
    });
}

// A directory with the macro file's name makes writing fail without touching access rights. Unlike
// Cancel on the message, this failure ends the dialog, so the work has no Close click.
TEST(MacrosDialog, AScriptThatCannotBeTranslatedIsReportedAndTheDialogCloses)
{
    MacroSession s(SendMacro("A", "a"), "");
    ASSERT_NE(nullptr, s.doc);
    const std::string script = theApp.user + "stuck.osl";
    orvatest::WriteFile(script, "::Session.Send \"never\"\r\n");
    CreateDirectoryA((theApp.user + "stuck.CVM").c_str(), nullptr);   // the macro file cannot be written
    s.Macros([&](Dlg& d) {
        d.Source(kCompatible);
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({script});
        d.Click(kBrowse);
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("File error translating selected compatible script.");
        d.Click(kRun);
        EXPECT_FALSE(d.Open()) << "the choice is stored and the dialog closes";
    });
    RemoveDirectoryA((theApp.user + "stuck.CVM").c_str());
    // Opening the dialog again shows that the source and the script were stored although the run
    // failed.
    s.Macros([&](Dlg& d) {
        EXPECT_EQ("Compatible Script", d.Text(kSource));
        EXPECT_EQ("stuck", d.Text(kFile));
        d.Click(kClose);
    });
    EXPECT_EQ("", s.Sent());
}

// ---- Choosing the user macro file ------------------------------------------------------------

// Browse for the user file opens the Session Options sheet at its Macros page;
// the file chosen there is the one the dialog shows and runs from.
TEST(MacrosDialog, BrowseForTheUserFileGoesThroughTheSessionOptionsMacrosPage)
{
    MacroSession s(SendMacro("First", "first-bytes"), "");
    ASSERT_NE(nullptr, s.doc);
    orvatest::WriteFile(theApp.user + "second.cvm", SendMacro("Second", "second-bytes"));
    s.Macros(
        [&](Dlg& d) {
            // For the user source, Browse brings up the property sheet and returns when the sheet
            // is closed, so the next lines already see the new file.
            d.Click(kBrowse);
            EXPECT_EQ("second", d.Text(kFile));
            EXPECT_EQ(std::vector<std::string>{"Second"}, d.Names());
            d.SelectName("Second");
            d.Click(kRun);
            d.Click(kClose);
        },
        {Pending{"Session Options", [](Dlg& sheet) {
             // The sheet is asked for its current page and the field is looked up there. If
             // another page were in front, the lookup would give null and the assert below would
             // report it.
             HWND page = HWND(SendMessageA(sheet.h, PSM_GETCURRENTPAGEHWND, 0, 0));
             HWND user = GetDlgItem(page, 1441);
             ASSERT_NE(nullptr, user) << "the sheet did not open at the Macros page";
             // The name is entered without an extension, yet the macros of second.cvm are listed
             // afterwards, so the page or the session supplies ".cvm".
             SetWindowTextA(user, "second");
             // Pressing the sheet's own OK button sends the change through the normal apply path
             // of its pages.
             SendMessageA(sheet.h, PSM_PRESSBUTTON, PSBTN_OK, 0);
         }}});
    EXPECT_TRUE(s.SentSoon("second-bytes")) << s.Sent();
}

// ---- Files that are not set, missing or bad ---------------------------------------------------

TEST(MacrosDialog, AMacroFileTheEngineCannotReadIsExplainedAndOffersNothing)
{
    // The Sub is written by hand because SendMacro would close it; the missing End Sub is the
    // error that the dialog must report.
    MacroSession s("Sub Broken()\r\n  Session.Send \"never\"\r\n", "");
    ASSERT_NE(nullptr, s.doc);
    const std::string bad = theApp.user + "bad.cvm";
    // A second kind of error, an unclosed parameter list, in a file that is reached through Browse
    // and not at the opening.
    orvatest::WriteFile(bad, "Function Half(\r\nEnd Function\r\n");
    s.Macros([&](Dlg& d) {
        EXPECT_TRUE(d.Visible(kInfo));
        EXPECT_FALSE(d.Visible(kName));
        const std::string info = d.Text(kInfo);
        EXPECT_NE(std::string::npos, info.find("could not be read")) << info;
        EXPECT_NE(std::string::npos, info.find("mine.cvm")) << info;
        EXPECT_NE(std::string::npos, info.find("Broken has no End")) << "the engine's reason is not given: " << info;
        for (int id : {kRun, kCreate, kEdit, kRecord})
            EXPECT_FALSE(d.Enabled(id)) << id;

        d.Source(kOther);
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({bad});
        d.Click(kBrowse);
        EXPECT_EQ("bad", d.Text(kFile));
        EXPECT_NE(std::string::npos, d.Text(kInfo).find("bad.cvm could not be read")) << d.Text(kInfo);
        EXPECT_FALSE(d.Enabled(kCreate)) << "a file that cannot be read must not be written";
        d.Click(kClose);
    });
    // Compared byte for byte, so even a rewrite with the same meaning would fail.
    EXPECT_EQ("Function Half(\r\nEnd Function\r\n", orvatest::ReadFile(bad));
    EXPECT_EQ("", s.Sent());
}

// ---- Close, Escape and the debug-mode flag ---------------------------------------------------

// Close, Escape and Cancel in the New Macro and Start Recording dialogs change no file.
TEST(MacrosDialog, CloseAndCancelChangeNoFileAndSendNothing)
{
    // Kept in a variable so that the file can be compared with exactly what was written at the
    // start.
    const std::string text = SendMacro("Keep", "kept");
    MacroSession s(text, "");
    ASSERT_NE(nullptr, s.doc);
    s.Macros(
        [&](Dlg& d) {
            d.TypeName("Unmade");
            d.Click(kCreate);
            d.Click(kRecord);
            // While recording, this button reads "Stop Rec&ording", so its caption tells whether
            // the cancelled dialog started anything.
            EXPECT_EQ("Rec&ord...", d.Text(kRecord)) << "a cancelled recording started";
            d.Click(kClose);
        },
        {Pending{"New Macro", [](Dlg& n) { n.Click(IDCANCEL); }},
         Pending{"Start Recording", [](Dlg& n) { n.Click(IDCANCEL); }}});
    s.Macros([&](Dlg& d) {
        EXPECT_EQ("Unmade", d.Text(kName)) << "Close keeps the choice";
        SendMessageA(d.h, WM_COMMAND, IDCANCEL, 0);   // Escape
    });
    EXPECT_EQ(text, orvatest::ReadFile(s.UserFile()));
    EXPECT_EQ("", s.Sent());
    // Remembering a macro name must not mark the session as changed, or closing it would ask to
    // save.
    EXPECT_FALSE(s.doc->IsModified());
}

// The flag is tested in both directions: the box must come up checked from the document, and
// clearing it must reach the document by the time the dialog has closed.
TEST(MacrosDialog, TheHiddenDebugModeBoxMirrorsTheDocumentsFlag)
{
    MacroSession s(SendMacro("A", "a"), "");
    ASSERT_NE(nullptr, s.doc);
    s.Doc()->SetDebugMode(TRUE);
    s.Macros([&](Dlg& d) {
        EXPECT_EQ(BST_CHECKED, SendMessageA(d.Item(kDebug), BM_GETCHECK, 0, 0));
        // BM_SETCHECK changes the box without notifying its parent, so the click notification is
        // sent separately on the next line.
        SendMessageA(d.Item(kDebug), BM_SETCHECK, BST_UNCHECKED, 0);
        d.Click(kDebug);
        d.Click(kClose);
    });
    EXPECT_FALSE(s.Doc()->InDebugMode());
}

// ---- A running macro and recording ------------------------------------------------------------

TEST(MacrosDialog, WhileAMacroRunsRunStopsItAndTheOtherButtonsWait)
{
    // The macro opens the dialog and waits for text that never comes.
    MacroSession s("Sub Opener()\r\n  Session.DoMenuFunction \"ToolsMacro\"\r\n  Set w = Session.StringWait\r\n"
                   "  w.MatchString \"never-arrives\"\r\n  w.TimeoutMS = 20000\r\n  w.Start\r\n"
                   "  Session.Send \"after-wait\"\r\nEnd Sub\r\n",
                   "");
    ASSERT_NE(nullptr, s.doc);
    // The dialog is opened by the macro and not by the menu command, so the work is queued by hand
    // and RunMacro becomes the action below.
    std::vector<Pending> steps = {Pending{"Macros", [&](Dlg& d) {
        EXPECT_EQ("&Stop Macro", d.Text(kRun));
        EXPECT_TRUE(d.Enabled(kRun));
        for (int id : {kCreate, kEdit, kRecord})
            EXPECT_FALSE(d.Enabled(id)) << id;
        // The button now stops the macro instead of running the chosen one. It does not end the
        // dialog, so Close is still needed.
        d.Click(kRun);
        EXPECT_TRUE(d.Open());
        d.Click(kClose);
    }}};
    DWORD started = GetTickCount();
    int result = 0;
    WithDialogs([&] { s.Doc()->GetSessionScript()->RunMacro("Opener", 0, &result, 0, 0); }, std::move(steps));
    // The macro's wait lasts 20000 ms if nothing stops it, so an end within 15000 ms must come
    // from Stop. The unsigned subtraction gives the right span even if the tick count wraps to
    // zero in between.
    EXPECT_LT(GetTickCount() - started, 15000u) << "Stop did not end the macro's wait";
    // Gives a macro that went on regardless time to send its text before the log is checked for
    // it.
    orvatest::PumpFor(200);
    EXPECT_EQ(std::string::npos, s.Sent().find("after-wait")) << "the stopped macro went on";
}

// Recording outlives the dialog: the first opening starts it and closes, and the second one stops
// it. In between, the recorder's state is read from the document.
TEST(MacrosDialog, RecordStartsTheRecorderAndStopRecordingPutsTheMacroInTheFile)
{
    MacroSession s(SendMacro("Existing", "e"), "");
    ASSERT_NE(nullptr, s.doc);
    s.Macros(
        [&](Dlg& d) {
            d.TypeName("Taped");
            EXPECT_TRUE(d.Enabled(kRecord));
            EXPECT_EQ("Rec&ord...", d.Text(kRecord));
            // No Close click follows, because a recording that starts ends the Macros dialog;
            // Macros() fails the test if it stays open.
            d.Click(kRecord);
        },
        {Pending{"Start Recording", [](Dlg& n) {
             EXPECT_EQ("Taped", n.Text(kNewName));
             n.Type(kDescription, "Typed while taping", 0);
             n.Click(IDOK);
         }}});
    int state = 0;
    // The event's handler writes its answer through the pointer: 1 while recording and 0
    // otherwise.
    FireNamedEvent(s.doc->GetEventManager(), "RecordGetRecordingStateEvent", EVENTWORD(&state));
    ASSERT_EQ(1, state) << "recording did not start";

    s.Macros([&](Dlg& d) {
        EXPECT_EQ("Stop Rec&ording", d.Text(kRecord));
        EXPECT_TRUE(d.Enabled(kRecord));
        for (int id : {kRun, kCreate, kEdit})
            EXPECT_FALSE(d.Enabled(id)) << id;
        // The same button stops the recording without a further dialog, so the caption and the
        // list can be checked right after the click.
        d.Click(kRecord);
        EXPECT_EQ("Rec&ord...", d.Text(kRecord));
        EXPECT_NE(std::vector<std::string>{"Existing"}, d.Names());
        d.SelectName("Taped");
        EXPECT_TRUE(d.Enabled(kRun));
        d.Click(kClose);
    });
    // The variable still holds 1 from the first query, so a 0 below must have been written by this
    // one.
    FireNamedEvent(s.doc->GetEventManager(), "RecordGetRecordingStateEvent", EVENTWORD(&state));
    EXPECT_EQ(0, state);
    const std::string file = orvatest::ReadFile(s.UserFile());
    EXPECT_NE(std::string::npos, file.find("' Typed while taping\r\nSub Taped()")) << file;
}

// Recording under the name of an existing macro asks first; agreed, the
// recorded macro takes the old one's place.
TEST(MacrosDialog, RecordingUnderAnExistingNameReplacesTheMacroOnceAgreed)
{
    MacroSession s(SendMacro("Existing", "old-bytes"), "");
    ASSERT_NE(nullptr, s.doc);
    s.Macros(
        [&](Dlg& d) {
            d.SelectName("Existing");
            EXPECT_TRUE(d.Enabled(kRecord)) << "a runnable macro may be recorded again";
            d.Click(kRecord);
        },
        {Pending{"Start Recording", [](Dlg& n) {
             // Queued from within the Start Recording work, since the question about the existing
             // name comes up inside the OK click.
             AfxTestHook::Expect(AfxTestKind::MessageBox).Text("\"Existing\" already exists").Result(IDYES);
             n.Click(IDOK);
         }}});
    s.Macros([&](Dlg& d) {
        d.Click(kRecord);
        d.Click(kClose);
    });
    const std::string file = orvatest::ReadFile(s.UserFile());
    EXPECT_EQ(std::string::npos, file.find("old-bytes")) << file;
    // The macro must be there exactly once. The second search starts behind the first hit; were
    // there no hit, npos + 1 would wrap to 0 and the whole file would be searched again, still
    // without a match.
    const size_t first = file.find("Sub Existing()");
    EXPECT_NE(std::string::npos, first) << file;
    EXPECT_EQ(std::string::npos, file.find("Sub Existing()", first + 1)) << file;
}

// The login macro is recorded into the user file; the other files stay as they are.
TEST(MacrosDialog, RecordingTheLoginMacroWritesOnlyTheUserFile)
{
    const std::string team = "Sub Team()\n  Session.Send \"t\"\nEnd Sub\n";   // LF only: a rewrite shows
    MacroSession s("", team);
    ASSERT_NE(nullptr, s.doc);
    s.Macros(
        [&](Dlg& d) {
            d.Source(kPredefined);
            d.SelectName("Session_Connect");
            ASSERT_TRUE(d.Enabled(kRecord));
            d.Click(kRecord);
        },
        {Pending{"Start Recording", [](Dlg& n) {
             EXPECT_FALSE(n.Enabled(kNewName));
             n.Click(IDOK);
         }}});
    // The source and name are not chosen again: the dialog has to come back to the predefined
    // login macro by itself.
    s.Macros([&](Dlg& d) {
        d.Click(kRecord);
        EXPECT_TRUE(d.Enabled(kRun)) << "the recorded login macro can run";
        d.Click(kClose);
    });
    EXPECT_NE(std::string::npos, orvatest::ReadFile(s.UserFile()).find("Sub Session_Connect()"));
    EXPECT_EQ(team, orvatest::ReadFile(theApp.workgroup + "team.cvm"));
}

// ---- Existing Macros -------------------------------------------------------------------------

struct Existing {
    // The starting text tells an output set to an empty string from one left alone. Insert Copy
    // gives an empty name, while Insert Call leaves the text at "unchanged".
    CString name = "unchanged", text = "unchanged";
};

// Opens the dialog on the document, runs work in it and returns both outputs as the call left
// them. The work must end the dialog. Unlike Macros(), this resets the hook without checking for
// unused answers.
Existing ShowExisting(MacroSession& s, std::function<void(Dlg&)> work)
{
    Existing out;
    WithDialogs([&] { s.Doc()->ShowMacroExistDlg(out.name, out.text); }, {Pending{"Existing Macros", std::move(work)}});
    AfxTestHook::Reset();
    return out;
}

TEST(ExistingMacrosDialog, InsertCopyGivesTheTextAndInsertCallTheName)
{
    MacroSession s(SendMacro("Alpha", "alpha-bytes", "First letter"), SendMacro("Beta", "beta-bytes"));
    ASSERT_NE(nullptr, s.doc);
    Existing copy = ShowExisting(s, [](Dlg& d) {
        // The four are user, workgroup, other and predefined, numbered 0 to 3; the compatible
        // scripts would be a fifth entry.
        EXPECT_EQ(4, SendMessageA(d.Item(kSource), CB_GETCOUNT, 0, 0)) << "no compatible-script source here";
        d.TypeName("Alph");
        EXPECT_FALSE(d.Enabled(kInsertCopy)) << "typed text that is not a list entry names no macro";
        EXPECT_FALSE(d.Enabled(kInsertCall));
        EXPECT_EQ("", d.Text(kDescription));
        d.SelectName("Alpha");
        EXPECT_EQ("First letter", d.Text(kDescription));
        EXPECT_TRUE(d.Enabled(kInsertCopy));
        d.Click(kInsertCopy);
    });
    EXPECT_EQ("", std::string(copy.name));
    // The copy is the body alone, without the description, the Sub line or End Sub, ready to be
    // put inside another macro.
    EXPECT_EQ("  Session.Send \"alpha-bytes\"\r\n", std::string(copy.text));

    Existing call = ShowExisting(s, [](Dlg& d) {
        d.Source(kWorkgroup);
        d.SelectName("Beta");
        d.Click(kInsertCall);
    });
    EXPECT_EQ("Beta", std::string(call.name));
    EXPECT_EQ("unchanged", std::string(call.text));

    // Cancel is tried with a macro selected, so untouched outputs come from the button and not
    // from a missing choice.
    Existing cancelled = ShowExisting(s, [](Dlg& d) {
        d.SelectName("Alpha");
        d.Click(kExistingCancel);
    });
    EXPECT_EQ("unchanged", std::string(cancelled.name));
    EXPECT_EQ("unchanged", std::string(cancelled.text));
}

// The macro choice and the other file chosen while the dialog is open are put back.
TEST(ExistingMacrosDialog, TheDocumentsMacroChoiceIsPutBackOnEveryExit)
{
    MacroSession s(SendMacro("Alpha", "a"), "");
    ASSERT_NE(nullptr, s.doc);
    const std::string first = theApp.user + "first.cvm", other = theApp.user + "other.cvm";
    orvatest::WriteFile(first, SendMacro("Near", "near-bytes"));
    orvatest::WriteFile(other, SendMacro("Far", "far-bytes"));
    // Gives the document a choice that differs from the defaults in source, file and name, so that
    // a failure to restore any one of them shows at the end.
    s.Macros([&](Dlg& d) {
        d.Source(kOther);
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({first});
        d.Click(kBrowse);
        d.TypeName("Near");
        d.Click(kClose);
    });

    Existing out = ShowExisting(s, [&](Dlg& d) {
        // The dialog starts at the user file even though the document's own choice is the other
        // file; that file is still remembered, as the next lines show.
        EXPECT_EQ("User Macro File", d.Text(kSource));
        d.Source(kOther);
        EXPECT_EQ("first", d.Text(kFile));
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({other});
        d.Click(kBrowse);
        EXPECT_EQ("other", d.Text(kFile));
        d.SelectName("Far");
        d.Click(kInsertCall);
    });
    EXPECT_EQ("Far", std::string(out.name));

    s.Macros([&](Dlg& d) {
        EXPECT_EQ("Other Macro File", d.Text(kSource));
        EXPECT_EQ("first", d.Text(kFile));
        EXPECT_EQ("Near", d.Text(kName));
        EXPECT_EQ(std::vector<std::string>{"Near"}, d.Names()) << "the other file was not put back";
        EXPECT_TRUE(d.Enabled(kRun));
        // The labels alone could be right with the wrong file loaded. Running Near shows that the
        // engine is back on first.cvm as well.
        d.Click(kRun);
        d.Click(kClose);
    });
    EXPECT_TRUE(s.SentSoon("near-bytes"));
}

// A user file chosen through the Session Options sheet serves only while the dialog is open.
TEST(ExistingMacrosDialog, AUserFileChosenThroughTheSheetIsUndoneAtTheEnd)
{
    MacroSession s(SendMacro("Mine", "m"), "");
    ASSERT_NE(nullptr, s.doc);
    orvatest::WriteFile(theApp.user + "second.cvm", SendMacro("Second", "s"));
    Existing out = ShowExisting(s, [&](Dlg& d) {
        // ShowExisting takes work for one dialog, so the sheet's work is queued by a nested
        // WithDialogs, which sets the outer queue aside and puts it back. That is possible in the
        // middle of a tick because OnTick returns right after the work and does not go on through
        // the queue.
        WithDialogs([&] { d.Click(kBrowse); }, {Pending{"Session Options", [](Dlg& sheet) {
                        HWND page = HWND(SendMessageA(sheet.h, PSM_GETCURRENTPAGEHWND, 0, 0));
                        SetWindowTextA(GetDlgItem(page, 1441), "second");
                        SendMessageA(sheet.h, PSM_PRESSBUTTON, PSBTN_OK, 0);
                    }}});
        EXPECT_EQ("second", d.Text(kFile));
        d.SelectName("Second");
        d.Click(kInsertCall);
    });
    EXPECT_EQ("Second", std::string(out.name));
    // The Macros dialog reads the document's state afresh, so the old file name and its list show
    // that the session's setting was restored, not just the closed dialog's display.
    s.Macros([&](Dlg& d) {
        EXPECT_EQ("mine", d.Text(kFile));
        EXPECT_EQ(std::vector<std::string>{"Mine"}, d.Names());
        d.Click(kClose);
    });
}

}  // namespace

// The global is constructed before main starts, and it is the same object that MacroSession
// reaches through the header's extern declaration.
int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

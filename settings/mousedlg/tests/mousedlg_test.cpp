// The Clickwise command of Wyse sessions on the loopback method: the dialog
// lists the events the mouse's buttons make, offers the actions that fit
// each event, keeps the options to what the action allows, and after OK the
// map and the session file's "Mouse" section hold the choices; Cancel keeps
// them.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <allemview.h>
#include <host/hostapp.h>
#include <mouseactions.h>

#include <mousedlgres.h>

#include <functional>
#include <string>

#include <testsupport/macrofolders.h>
#include "shown_window.h"
#include "wyse_session.h"

orvatest::CMacroFoldersHostApp theApp("Mouse actions test");

namespace {

const char kCaption[] = "Clickwise";

std::string MacroFolder()
{
    std::string folder = orvatest::MakeTempFolder("mousedlg");
    orvatest::WriteFile(folder + "\\UserWyse.cvm", "");
    // The host object carries the folder, so a session opened after this assignment works on the
    // empty macro file written above. The file is written first so that the folder is complete
    // once the host names it.
    theApp.user = folder;
    return folder;
}

// Made before the session, which loads its user macro file from the folder.
struct MacroFolderHolder {
    std::string macros = MacroFolder();
};

// MacroFolderHolder stands first among the bases because C++ constructs bases in the order listed.
// With the two swapped, the session would open before theApp.user names the temporary folder.
struct MouseSession : MacroFolderHolder, wysetest::Session {
    CMouseActionMap* Map()
    {
        // The module's view class (its run-time class is not exported).
        bool wyse = view && lstrcmpA(view->GetRuntimeClass()->m_lpszClassName, "CWyseView") == 0;
        // The class name is compared first, so the static_cast is reached only by a view named
        // CWyseView. No view or another class gives null, which each test asserts against before
        // it touches the map.
        return wyse ? static_cast<CAllEmView*>(view)->GetMouseActions() : nullptr;
    }
    // The order matters: the map is reached through the view, so the button count goes back to 3
    // before Close, and the macro folder is removed once the session that used it is closed.
    ~MouseSession()
    {
        if (Map())
            Map()->SetMouseButtons(3);
        // MFC asks whether to save a modified document when its frame is closed, and a message box
        // here would have nobody to answer it.
        if (doc)
            doc->SetModifiedFlag(FALSE);
        Close();
        orvatest::RemoveFolder(macros);
    }
    // Runs the command with act on the dialog; act must end it.
    void Run(const std::function<void(HWND)>& act)
    {
        // The watcher has to exist before the command goes out. The dialog is modal, so Command
        // comes back only after act has ended it, and Ran() then tells whether act was called at
        // all.
        shown::WhileShown run(kCaption, act);
        Command(ID_MOUSE_ACTIONS_COMMAND);
        EXPECT_TRUE(run.Ran()) << "the dialog did not show";
    }
    // Saves a copy beside the session file, reads it back and deletes it, so the session's own
    // file is not rewritten. MFC's OnSaveDocument clears the modified flag, so check IsModified
    // before calling this.
    std::string Saved()
    {
        std::string saved = path + ".saved.cvw";
        EXPECT_TRUE(doc->OnSaveDocument(saved.c_str()));
        std::string text = orvatest::ReadFile(saved);
        DeleteFileA(saved.c_str());
        return text;
    }
};

// The dialog's controls, driven by the messages a user's clicks send.
struct Dialog {
    // The combo is a child of the list, not of the dialog. Members are initialized in the order
    // declared here, so list must stay ahead of combo, whose lookup reads it.
    HWND dialog, list, combo;
    explicit Dialog(HWND d)
        : dialog(d), list(GetDlgItem(d, IDC_MOUSE_LIST)), combo(GetDlgItem(list, IDC_MOUSE_ACTION_COMBO))
    {
    }
    std::string Row(int row)
    {
        // LB_GETTEXT leaves the buffer alone when the row does not exist, so a bad row reads as an
        // empty string.
        char text[128] = {};
        SendMessageA(list, LB_GETTEXT, row, LPARAM(text));
        return text;
    }
    std::string Rows()
    {
        std::string out;
        for (int i = 0, n = int(SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
            out += Row(i) + "\n";
        return out;
    }
    bool SelectEvent(const char* name)
    {
        // Starting from -1 searches the whole list for the full text. A missing event gives
        // LB_ERR, which is negative, and the selection then stays where it was.
        int row = int(SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)));
        if (row < 0)
            return false;
        SendMessageA(list, LB_SETCURSEL, row, 0);
        // LB_SETCURSEL does not notify the parent as a user's click would, so the notification is
        // sent by hand. Without it the dialog would not learn of the new row.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_MOUSE_LIST, LBN_SELCHANGE), LPARAM(list));
        return true;
    }
    // False means that the selected event does not offer this action, and nothing is changed then.
    // SelectEvent must come first, since the choice applies to the row that is current.
    bool Choose(const char* action)
    {
        int item = int(SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(action)));
        if (item < 0)
            return false;
        SendMessageA(combo, CB_SETCURSEL, item, 0);
        // The notification goes to the list because the list is the combo's parent. CB_SETCURSEL
        // sends none itself.
        SendMessageA(list, WM_COMMAND, MAKEWPARAM(IDC_MOUSE_ACTION_COMBO, CBN_SELCHANGE), LPARAM(combo));
        return true;
    }
    std::string Shown() { return shown::ComboItem(combo, int(SendMessageA(combo, CB_GETCURSEL, 0, 0))); }
    // Enabled and checked state of a control, as "e1" / "d0" ...
    std::string State(int id)
    {
        HWND control = GetDlgItem(dialog, id);
        return std::string(IsWindowEnabled(control) ? "e" : "d") +
               std::to_string(SendMessageA(control, BM_GETCHECK, 0, 0));
    }
    // The order is screen hotkeys, button hotkeys, end of line. For example, "d1d0d1" means three
    // disabled boxes with the first and the last one checked.
    std::string Options() { return State(IDC_MOUSE_SCREEN_HOTKEYS) + State(IDC_MOUSE_BUTTON_HOTKEYS) + State(IDC_MOUSE_TYPE_EOL); }
    void Click(int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    // Posted, while Click sends: a click has taken full effect when Click returns, but the dialog
    // must not close until act has returned and made its last reads.
    void End(int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id))); }
};

// The position in this table counts: 0 and 1 are the left button's events, 2 to 9 the middle
// one's, 10 to 17 the right one's. RowsFollowTheMouseButtonCount picks rows by these numbers and
// CancelKeepsTheMap names map entry e by kAllEvents[e], so the order has to match the map's.
const char* const kAllEvents[] = {
    "Left Double Click", "Alt Left Double Click", "Middle Click", "Shift Middle Click", "Control Middle Click",
    "Alt Middle Click", "Middle Double Click", "Shift Middle Double Click", "Control Middle Double Click",
    "Alt Middle Double Click", "Right Click", "Shift Right Click", "Control Right Click", "Alt Right Click",
    "Right Double Click", "Shift Right Double Click", "Control Right Double Click", "Alt Right Double Click"};

TEST(MouseActionDialog, RowsFollowTheMouseButtonCount)
{
    // Two buttons leave out the middle rows 2 to 9, and one button leaves the two left double
    // clicks. Counts of 0 and 5 both give an empty list.
    struct Case {
        int buttons;
        std::vector<int> events;
    } cases[] = {{3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
                 {2, {0, 1, 10, 11, 12, 13, 14, 15, 16, 17}},
                 {1, {0, 1}},
                 {0, {}},
                 {5, {}}};
    MouseSession s;
    ASSERT_NE(nullptr, s.Map());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buttons) + " buttons");
        s.Map()->SetMouseButtons(c.buttons);
        std::string expected, rows;
        for (int e : c.events)
            expected += std::string(kAllEvents[e]) + "\n";
        // Starts as true so that the cases without events, which expect false, cannot pass unless
        // the open dialog was really looked at.
        bool comboShown = true;
        s.Run([&](HWND d) {
            Dialog dialog(d);
            rows = dialog.Rows();
            comboShown = IsWindowVisible(dialog.combo) != FALSE;
            dialog.End(IDOK);
        });
        EXPECT_EQ(expected, rows);
        EXPECT_EQ(!c.events.empty(), comboShown) << "the in-place combo";
    }
}

TEST(MouseActionDialog, EachEventIsOfferedTheActionsThatFitIt)
{
    // One action to a line in the combo's order, each ended by a newline. The texts are compared
    // whole, so a changed order fails as well as a missing action.
    const std::string all = "<None>\nType Selected Character\nType First Character of Selected Word\n"
                            "Type Selected Word\nType Marked Region\nMove Cursor to Selected Location\n"
                            "Type End-of-line Character\nRun Macro\nDisplay Pop-up Menu\n";
    // Cuts out each name with its newline: "Type Marked Region" takes 18 + 1 characters. A name
    // that is not in the full list makes erase throw, since find then gives npos.
    auto without = [&](std::initializer_list<const char*> gone) {
        std::string out = all;
        for (const char* g : gone)
            out.erase(out.find(std::string(g) + "\n"), std::string(g).size() + 1);
        return out;
    };
    // In these cases an Alt event loses Display Pop-up Menu, and an event of the middle or right
    // button loses Type Marked Region. Alt Right Click is both, so seven of the nine actions are
    // left.
    struct Case {
        const char* event;
        std::string offered;
    } cases[] = {{"Left Double Click", all},
                 {"Alt Left Double Click", without({"Display Pop-up Menu"})},
                 {"Shift Right Click", without({"Type Marked Region"})},
                 {"Alt Right Click", without({"Type Marked Region", "Display Pop-up Menu"})},
                 {"Middle Double Click", without({"Type Marked Region"})},
                 {"Alt Middle Double Click", without({"Type Marked Region", "Display Pop-up Menu"})}};
    MouseSession s;
    ASSERT_NE(nullptr, s.Map());
    s.Map()->SetMouseButtons(3);
    // One result for each case, filled while the dialog is open and compared after it has closed.
    // The text "(no row)" keeps a missing event apart from an empty combo.
    std::string results[std::size(cases)];
    s.Run([&](HWND d) {
        Dialog dialog(d);
        for (size_t i = 0; i < std::size(cases); ++i)
            results[i] = dialog.SelectEvent(cases[i].event) ? shown::ComboItems(dialog.combo) : "(no row)";
        dialog.End(IDCANCEL);
    });
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].offered, results[i]) << cases[i].event;
}

// The options follow the chosen action; OK stores the entries in the map and
// the session file.
TEST(MouseActionDialog, OptionsFollowTheActionAndOkStoresTheChoices)
{
    MouseSession s;
    ASSERT_NE(nullptr, s.Map());
    s.Map()->SetMouseButtons(3);
    std::string shown, afterEol, afterWord, afterMacro, afterNone, leftWord;
    s.Run([&](HWND d) {
        Dialog dialog(d);
        // A new session's default: Shift right double click types the end-of-line character.
        dialog.SelectEvent("Shift Right Double Click");
        shown = dialog.Shown();
        dialog.SelectEvent("Shift Right Click");
        dialog.Choose("Type End-of-line Character");
        afterEol = dialog.Options();
        dialog.Choose("Type Selected Word");
        afterWord = dialog.Options();
        // The three clicks turn e1e0e0 into e0e1e1. Each box now differs from its earlier state,
        // so a click that was lost would show both on returning to the row and in the stored
        // entry.
        dialog.Click(IDC_MOUSE_SCREEN_HOTKEYS);
        dialog.Click(IDC_MOUSE_BUTTON_HOTKEYS);
        dialog.Click(IDC_MOUSE_TYPE_EOL);
        dialog.SelectEvent("Middle Click");
        dialog.Choose("Run Macro");
        // The leading digit is the state of the Edit/Debug button, 1 for enabled, followed by the
        // three options.
        afterMacro = std::to_string(IsWindowEnabled(GetDlgItem(d, IDC_MOUSE_EDIT_MACRO))) + dialog.Options();
        dialog.SelectEvent("Control Right Click");
        dialog.Choose("<None>");
        afterNone = dialog.Options();
        // Coming back to a row shows its options as they were left.
        dialog.SelectEvent("Shift Right Click");
        leftWord = dialog.Shown() + " " + dialog.Options();
        dialog.End(IDOK);
    });
    EXPECT_EQ("Type End-of-line Character", shown);
    // The default Type Selected Word of Shift right click came with screen hotkeys.
    EXPECT_EQ("d1d0d1", afterEol) << "end of line set and fixed";
    EXPECT_EQ("e1e0e0", afterWord) << "end of line cleared when the action changed";
    EXPECT_EQ("1d0d0d0", afterMacro) << "Run Macro: Edit/Debug on, end of line off";
    EXPECT_EQ("d0d0d0", afterNone);
    EXPECT_EQ("Type Selected Word e0e1e1", leftWord);

    const MouseActionEntry& word = s.Map()->Entry(MOUSE_SHIFT_RIGHT);
    EXPECT_EQ(MA_TYPE_WORD, word.action);
    EXPECT_FALSE(word.screenHotkeys);
    EXPECT_TRUE(word.buttonsHotkeys);
    EXPECT_TRUE(word.typeEndOfLine);
    EXPECT_EQ(MA_RUN_MACRO, s.Map()->Entry(MOUSE_MIDDLE).action);
    EXPECT_EQ(MA_NONE, s.Map()->Entry(MOUSE_CTL_RIGHT).action);
    // Asked before Saved(), whose save may clear the flag.
    EXPECT_TRUE(s.doc->IsModified());
    std::string saved = s.Saved();
    // After the action's number come end of line, button hotkeys and screen hotkeys, the reverse
    // of Options(): the row left as e0e1e1 is written as 3, 1, 1, 0. The number is not the combo's
    // position, as Type End-of-line Character is item 6 counted from 0 but is saved as 7. The
    // double click line was only looked at, so it shows that an untouched default is saved too.
    for (const char* line : {"ShiftRightButtonClick=3, 1, 1, 0", "MiddleButtonClick=8, 0, 0, 0",
                             "CtlRightButtonClick=0, 0, 0, 0", "ShiftRightButtonDblClick=7, 1, 0, 0"})
        EXPECT_NE(std::string::npos, saved.find(line)) << line << " not in\n" << saved;
}

TEST(MouseActionDialog, CancelKeepsTheMap)
{
    MouseSession s;
    ASSERT_NE(nullptr, s.Map());
    s.Map()->SetMouseButtons(3);
    // Entry gives a reference into the live map, so copies are needed to have the earlier state
    // for comparison.
    MouseActionEntry before[MOUSE_EVENT_COUNT];
    for (int e = 0; e < MOUSE_EVENT_COUNT; ++e)
        before[e] = s.Map()->Entry(e);
    s.Run([&](HWND d) {
        Dialog dialog(d);
        // Two rows are changed: one is left again before the end and the other is still selected
        // when Cancel comes. Neither change may reach the map.
        dialog.SelectEvent("Right Click");
        dialog.Choose("<None>");
        dialog.SelectEvent("Left Double Click");
        dialog.Choose("Type Marked Region");
        dialog.End(IDCANCEL);
    });
    for (int e = 0; e < MOUSE_EVENT_COUNT; ++e)
        EXPECT_EQ(0, memcmp(&before[e], &s.Map()->Entry(e), sizeof before[e])) << kAllEvents[e];
    EXPECT_FALSE(s.doc->IsModified());
}

// The combo's arrow keys step through the actions and commit each one; Alt+Down opens it.
TEST(MouseActionDialog, ArrowKeysInTheComboStepThroughTheActions)
{
    MouseSession s;
    ASSERT_NE(nullptr, s.Map());
    s.Map()->SetMouseButtons(3);
    std::string steps;
    bool dropped = false, focused = false;
    s.Run([&](HWND d) {
        Dialog dialog(d);
        dialog.SelectEvent("Left Double Click");
        dialog.Choose("<None>");
        // From <None>, Down and Right step forward to the first and second action, two Ups go back
        // to <None>, and Left at the top stays there. The five texts joined below follow this
        // path.
        for (WPARAM key : {VK_DOWN, VK_RIGHT, VK_UP, VK_UP, VK_LEFT}) {
            SendMessageA(dialog.combo, WM_KEYDOWN, key, 0);
            SendMessageA(dialog.combo, WM_KEYUP, key, 0);
            steps += dialog.Shown() + ";";
        }
        // One more step down leaves Type Selected Character chosen, which is the action the map
        // must hold after OK.
        SendMessageA(dialog.combo, WM_KEYDOWN, VK_DOWN, 0);
        // Alt+Down on the list drops the combo down over its items and gives it the focus.
        SendMessageA(dialog.list, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);
        dropped = SendMessageA(dialog.combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        focused = GetFocus() == dialog.combo;
        SendMessageA(dialog.combo, CB_SHOWDROPDOWN, FALSE, 0);
        dialog.End(IDOK);
    });
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(focused);
    EXPECT_EQ("Type Selected Character;Type First Character of Selected Word;Type Selected Character;<None>;<None>;",
              steps);
    EXPECT_EQ(MA_TYPE_CHAR, s.Map()->Entry(MOUSE_LEFT_DBLCLK).action);
}

// Edit/Debug Macro gives a Run Macro event its sub in the session script;
// the sub stays after Cancel, and OK binds the event to it.
TEST(MouseActionDialog, EditDebugMacroAddsTheEventsSub)
{
    MouseSession s;
    ASSERT_NE(nullptr, s.Map());
    const char* sub = "Session_Mouse_MiddleClick";
    const std::string file = s.macros + "\\UserWyse.cvm";
    s.Map()->SetMouseButtons(3);
    // Cancel comes first on purpose: the entry must still be without action and macro name
    // although the sub is already in the file. The OK round then meets an existing sub and binds
    // the event to it.
    for (int end : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(end == IDOK ? "OK" : "Cancel");
        s.Run([&](HWND d) {
            Dialog dialog(d);
            dialog.SelectEvent("Middle Click");
            dialog.Choose("Run Macro");
            dialog.Click(IDC_MOUSE_EDIT_MACRO);
            dialog.End(end);
        });
        // Checked in both rounds, because the sub is written by the Edit/Debug button and does not
        // depend on how the dialog ends.
        EXPECT_NE(std::string::npos, orvatest::ReadFile(file).find(std::string("Sub ") + sub))
            << "the sub is not in the user macro file:\n" << orvatest::ReadFile(file);
        EXPECT_EQ(end == IDOK ? MA_RUN_MACRO : MA_NONE, s.Map()->Entry(MOUSE_MIDDLE).action);
        EXPECT_EQ(end == IDOK ? sub : "", std::string(s.Map()->Entry(MOUSE_MIDDLE).macroName));
    }
    std::string saved = s.Saved();
    // The macro's name follows the three options as a fifth value.
    EXPECT_NE(std::string::npos, saved.find("MiddleButtonClick=8, 0, 0, 0, Session_Mouse_MiddleClick")) << saved;
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

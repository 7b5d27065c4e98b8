// The emulation property sheet of a VT420 session on the loopback method,
// opened by the session's command: OK moves the pages into the session's
// record, the VT420 library applies it and the session file keeps it; the
// Device Attributes dialog refuses a malformed tertiary attribute.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <host/inventory.h>
#include <host/scan420.h>
#include <testsupport/wintest.h>

#include <string>

#include "session_pipeline.h"
#include "sheet_driver.h"
#include "vt420doc.h"
#include "vt420view.h"
#include "vt_session.h"
#include "vtres.h"

using proptest::Sheet;
using proptest::SheetDriver;

namespace {

// MFC wants its application object constructed before main runs, hence a global; main hands it on
// to RunSessionTests, which adds the document template to it.
CWinApp theApp("VT sheet test");
using vttest::VtSession;
// These are zero-based tab positions passed to Sheet::Page, so their order must be the order of
// the tabs in the sheet.
enum { kDisplay, kTerminal, kKeyboard, kTabs };

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VtEmulationSheet, OkHandsThePagesToTheLibraryAndTheSessionFile)
{
    VtSession s;
    // VtSession leaves doc null when the session could not be opened, and the steps below go
    // through doc and view without checking again.
    ASSERT_NE(nullptr, s.doc);
    // Copied as a plain number before the sheet opens, because the record reaches the tab stops
    // through a pointer and keeping the record would not keep their old values.
    const int tabsBefore = s.Library().m_tabs.pTabs[8];
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kDisplay);
        EXPECT_EQ("24 Lines", Sheet::ComboText(page, 2123, 0));
        Sheet::Select(page, 2123, 2);   // 36 lines
        Sheet::Select(page, 3000, 1);   // 132 columns
        // The two check boxes are moved in opposite directions, reverse screen on and auto wrap
        // off, so both senses of the exchange are covered.
        Sheet::SetCheck(page, 3001, true);
        Sheet::SetCheck(page, 2140, false);
        page = sheet.Page(kTerminal);
        // Row 6 of the terminal types is level 100 with sevenBit 1. Nothing in this script touches
        // the device attribute, yet daCode is expected to be 1 afterwards, set by this choice.
        Sheet::Select(page, 2101, 6);   // VT100
        Sheet::SetCheck(page, 2110, true);
        Sheet::Type(page, 2103, "VT HERE");
        EXPECT_FALSE(Sheet::Enabled(page, 2102)) << "NRC sets only in national mode";
        // This choice has to precede the one in list 2102, which stays disabled until national
        // mode is selected.
        Sheet::Select(page, 2100, 1);
        EXPECT_TRUE(Sheet::Enabled(page, 2102));
        Sheet::Select(page, 2102, 5);   // German
        page = sheet.Page(kKeyboard);
        Sheet::Select(page, 3002, 1);   // CR-LF
        Sheet::Select(page, 3003, 0);   // BS
        Sheet::Click(page, 3011);       // Windows keys
        page = sheet.Page(kTabs);
        // The click clears the stops: column 8 had one before the sheet was opened and has none
        // after OK.
        Sheet::Click(page, 2121);
        sheet.Ok();
    });
    // Open returns after the modal sheet has closed, so this reads what the library holds once OK
    // has been carried out.
    CEmulationPropData now = s.Library();
    EXPECT_EQ(36, now.m_display.lines);
    EXPECT_EQ(132, now.m_display.columns);
    EXPECT_EQ(1, now.m_display.reverseScreen);
    EXPECT_EQ(0, now.m_display.autoWrap);
    EXPECT_EQ(100, now.m_terminal.level);
    EXPECT_EQ(1, now.m_terminal.daCode) << "the VT100 attribute follows the terminal type";
    EXPECT_STREQ("VT HERE", now.m_terminal.answerback);
    EXPECT_EQ(1, now.m_terminal.charsetMode);
    EXPECT_EQ(5, now.m_terminal.nrcSet);
    EXPECT_EQ(1, now.m_keyboard.enterSends);
    EXPECT_EQ(1, now.m_keyboard.backspaceSendsBS);
    EXPECT_EQ(1, now.m_keyboard.keysActAs);
    EXPECT_EQ(1, tabsBefore);
    EXPECT_EQ(0, now.m_tabs.pTabs[8]);
    EXPECT_TRUE(s.doc->IsModified());
    EXPECT_FALSE(s.doc->fOverrideWinKey());
    // The record alone could change without the emulation following it, so the screen itself is
    // measured: it must now have 36 rows, the first of them 132 characters wide.
    auto rows = sessionpipe::ScreenText(s.doc);
    EXPECT_EQ(36u, rows.size());
    // Stops the test before rows[0] is read from an empty screen.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(132u, rows[0].size());
    std::string saved = s.Saved();
    for (const char* key : {"TerminalLevel=100", "Answerback=VT HERE", "KeysActAs=1", "EnterSends=1", "ReverseScreen=1"})
        EXPECT_TRUE(Contains(saved, key)) << key << "\n" << saved;
}

TEST(VtEmulationSheet, CancelAndApplyButtonLeaveTheLibraryAsItWas)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    // Opening and connecting may have marked the document as changed; clearing the flag makes the
    // IsModified check after Cancel speak for the sheet alone.
    s.doc->SetModifiedFlag(FALSE);
    CEmulationPropData before = s.Library();
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kDisplay);
        Sheet::Select(page, 2123, 5);
        page = sheet.Page(kKeyboard);
        Sheet::Click(page, 3011);
        page = sheet.Page(kTabs);
        Sheet::Click(page, 2121);
        sheet.Cancel();
    });
    CEmulationPropData now = s.Library();
    EXPECT_EQ(before.m_display.lines, now.m_display.lines);
    EXPECT_EQ(before.m_keyboard.keysActAs, now.m_keyboard.keysActAs);
    // Compared with the literal 1 and not with the earlier record, whose pTabs is a pointer and
    // may lead to the very same array.
    EXPECT_EQ(1, now.m_tabs.pTabs[8]);
    EXPECT_FALSE(s.doc->IsModified());

    // Apply hands the shown values to the view, which applies them; the sheet stays.
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kDisplay);
        Sheet::Select(page, 2123, 1);   // 25 lines
        // The button's click is delivered as its WM_COMMAND with SendMessage, so the sheet has
        // finished handling it before the next line asks whether the window still exists.
        SendMessageA(sheet.sheet, WM_COMMAND, MAKEWPARAM(0x3021, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindow(sheet.sheet));
        sheet.Cancel();
    });
    // The sheet was cancelled after Apply, so 25 lines here also shows that Cancel does not take
    // back what was already applied.
    EXPECT_EQ(25, s.Library().m_display.lines);
}

// The Fonts and Colors commands open the sheet at that page.
TEST(VtEmulationSheet, FontsAndColorsCommandsOpenTheSheetAtTheirPage)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    for (const auto& command : {std::make_pair(UINT(ID_VT_FONTS_PAGE), "Fonts"), std::make_pair(UINT(ID_VT_COLORS_PAGE), "Colors")}) {
        std::string shown;
        // The script writes to shown while Open is still waiting in the sheet's modal loop, so
        // capturing it by reference is enough. If the script does not run, shown stays empty and
        // the comparison below fails too.
        s.Open([&](Sheet& sheet) {
            shown = sheet.CurrentTab();
            sheet.Cancel();
        }, command.first);
        EXPECT_EQ(command.second, shown);
    }
}

TEST(VtEmulationSheet, DeviceAttributesDialogTakesAUserAttributeAndRefusesABadTertiary)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    // Control numbers repeat between templates: in this dialog 2102 is the device attribute list
    // and 2123 the tertiary text, while on the Terminal page 2102 is the national set and on the
    // Display page 2123 is the line count.
    const int dialog = 2155;
    // A bad tertiary attribute: the message, and the dialog stays until cancelled.
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(dialog).SetText(2123, "1234567G").Press(IDOK).Press(IDCANCEL);
    // The answers are prepared before the sheet opens. The first click on 3019 uses the first
    // dialog and this message box, the second click uses the dialog below.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Tertiary DA must consist of 8 hex digits!").Result(IDOK);
    AfxTestHook::Expect(AfxTestKind::Dialog)
        .Template(dialog)
        .Select(2102, 6)
        .SetText(2122, "USER DA")
        .SetText(2123, "0a1B2c3D")
        .Press(IDOK);
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kTerminal);
        Sheet::Click(page, 3019);
        Sheet::Click(page, 3019);
        Sheet::Select(page, 2101, 7);   // VT52 keeps the device attribute
        sheet.Ok();
    });
    // Zero pending answers proves that both dialogs and the message box really appeared; without
    // this check a message that never came would go unnoticed.
    EXPECT_EQ(0u, AfxTestHook::PendingAnswers());
    // Drops any answer left over from a failed run, so that it cannot be given to a dialog of a
    // later test.
    AfxTestHook::Reset();
    CEmulationPropData now = s.Library();
    EXPECT_EQ(52, now.m_terminal.level);
    // Entry 6 of the dialog's list is code 127. Choosing VT52 afterwards leaves it alone, unlike
    // the VT100 choice in the first test, which changes the attribute to 1.
    EXPECT_EQ(127, now.m_terminal.daCode);
    EXPECT_STREQ("USER DA", now.m_terminal.userDA);
    EXPECT_STREQ("0a1B2c3D", now.m_terminal.tertiaryDA);
}

// The Printer page (last tab, settings/printer) over the record's printer part.
TEST(VtEmulationSheet, PrinterPageSetsTheModesTheLA210AndThe132ColumnFont)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet.sheet, PSM_GETTABCONTROL, 0, 0));
        // The page's position is worked out from the number of tabs, so tabs added in front of it
        // do not disturb this test.
        HWND page = sheet.Page(int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)) - 1);
        EXPECT_EQ("Controller", Sheet::ComboText(page, 2108, 2));
        Sheet::Select(page, 2108, 2);   // controller
        Sheet::Select(page, 2109, 1);   // scroll region only
        Sheet::SetCheck(page, 2129, true);
        EXPECT_EQ(0, Sheet::Selected(page, 2111)) << "80 columns show the 80-column font";
        // Takes the default font away from the 80-column entry. Both entries share the same
        // controls, so the page has to store this state when list 2111 moves on to the 132-column
        // entry.
        Sheet::Click(page, 2131);
        EXPECT_TRUE(Sheet::Enabled(page, 2176)) << "without the default font its details are enabled";
        Sheet::Select(page, 2111, 1);
        EXPECT_TRUE(Sheet::Checked(page, 2131)) << "the 132-column entry keeps its own choice";
        EXPECT_FALSE(Sheet::Enabled(page, 2176));
        // The size is in tenths of a point, as font dialogs count it: 80 is shown as 8 and stored
        // as pointSize 8. The answer must be prepared before the click that opens the dialog.
        AfxTestHook::Expect(AfxTestKind::FontDialog).Font("Liberation Mono", 80);
        Sheet::Click(page, 2115);
        // Nobody clicked the check box for this entry; picking a font is what turns its default
        // off.
        EXPECT_FALSE(Sheet::Checked(page, 2131));
        EXPECT_EQ("Liberation Mono", Sheet::Text(page, 2176));
        EXPECT_EQ("8", Sheet::Text(page, 2116));
        sheet.Ok();
    });
    CPrinterData p = s.Library().m_printer;
    // List positions are not the stored values: entry 2 of the mode list is stored as 3, and entry
    // 1 of the extent list as 0.
    EXPECT_EQ(3, p.mode);
    EXPECT_EQ(0, p.extent);
    EXPECT_EQ(1, p.emulateLA210);
    EXPECT_EQ(0, p.font80.useDefault) << "the entry shown before keeps what its controls held";
    EXPECT_EQ(0, p.font132.useDefault);
    EXPECT_STREQ("Liberation Mono", p.font132.faceName);
    EXPECT_EQ(8, p.font132.pointSize);
    std::string file = s.Saved();
    EXPECT_TRUE(Contains(file, "PrinterMode=3")) << file;
    EXPECT_TRUE(Contains(file, "EmulateLA210=1"));
}

// The Fonts tab: a fixed cell size within its ranges reaches the library;
// auto-size shows the size the library fits to the view.
TEST(VtEmulationSheet, FontsPageSizesReachTheLibrary)
{
    enum { kFonts = 4, kWidth = 2108, kHeight = 2124, kMinWidth = 2103, kAutoSize = 3020, kSnap = 3021 };
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    // Types into a field as a user would: take the focus, enter the text, leave. The range is
    // checked for on leaving, so the last step must not be dropped.
    auto type = [](HWND page, int id, const char* text) {
        SetFocus(Sheet::Control(page, id));
        Sheet::Type(page, id, text);
        Sheet::LeaveField(page, id);
    };
    s.Open([&](Sheet& sheet) {
        HWND page = sheet.Page(kFonts);
        Sheet::SetCheck(page, kAutoSize, false);
        EXPECT_FALSE(Sheet::Enabled(page, kSnap));
        EXPECT_FALSE(Sheet::Enabled(page, kMinWidth));
        // 20 is above the widest cell the page accepts and is brought down to 15, the width that
        // must later reach the library.
        type(page, kWidth, "20");
        EXPECT_EQ("15", Sheet::Text(page, kWidth));
        type(page, kHeight, "30");
        sheet.Ok();
    });
    CFontData f = s.Library().m_font;
    EXPECT_EQ(0, f.autoSize);
    EXPECT_EQ(15, f.width);
    EXPECT_EQ(30, f.height);

    CRect client;
    f.pWnd->GetClientRect(&client);
    int w = 0, h = 0;
    // The library's own calculation supplies the expected size for the view's present client area,
    // so the test does not depend on the window size or screen of the machine. It fills both w and
    // h, though just the width is compared.
    CScan420::CalcFontCellSize(client.Width(), client.Height(), f.columns, f.rows, &w, &h, f.minWidth, f.minHeight);
    s.Open([&](Sheet& sheet) {
        HWND page = sheet.Page(kFonts);
        Sheet::SetCheck(page, kAutoSize, true);
        EXPECT_TRUE(Sheet::Enabled(page, kSnap));
        // The page keeps the fitted width within its range: a w of 20 would show as 15, and a w
        // below the record's minimum would show as that minimum.
        EXPECT_EQ(std::to_string(std::max(std::min(w, 15), f.minWidth)), Sheet::Text(page, kWidth));
        sheet.Ok();
    });
    EXPECT_EQ(1, s.Library().m_font.autoSize);
}

}  // namespace

int main(int argc, char** argv) { return vttest::RunSessionTests(argc, argv, theApp, "VT sheet test"); }

// The Colors and Fonts pages in the emulation property sheet of a Wyse session
// on the loopback method, opened by the session's commands and driven by real
// messages: OK repaints the live view and the session file keeps the choice,
// Cancel leaves it; colour schemes go to a scheme file of the test's own.
#include <gtest/gtest.h>

#include "colors_driver.h"
#include "sheet_driver.h"
#include "textdoc.h"
#include "text_screen.h"
#include "wyse_session.h"

// The application object has to exist before main runs; main hands it to the session runner.
CWinApp theApp;

namespace {

using proptest::Sheet;
using proptest::SheetDriver;
using namespace colorstest;

// A Wyse session whose emulation property sheet a script answers.
struct PropsSession : wysetest::Session {
    explicit PropsSession(const std::string& settings = "") : wysetest::Session(settings) {}
    ~PropsSession()
    {
        // MFC asks whether to save a modified document when it closes, and no test has an answer
        // ready for that box.
        if (doc)
            doc->SetModifiedFlag(FALSE);
    }
    // The static casts check nothing at run time, so the session's document has to be a
    // CTextDispDoc.
    CTextScreen* Screen() { return static_cast<CTextDispDoc*>(static_cast<CDocument*>(doc))->GetEngine()->Screen(); }
    // Opens the sheet through the session's command.
    void Open(std::function<void(Sheet&)> script, UINT command)
    {
        // Arming has to come before the command: the command brings up the sheet, and the script
        // drives it from there. The script is captured by value, so the armed callback holds its
        // own copy.
        SheetDriver::Arm("Wyse Emulation Properties", [script](HWND h) {
            Sheet sheet{h};
            script(sheet);
        });
        Command(command);
        EXPECT_TRUE(SheetDriver::Ran()) << "the sheet did not show";
        // Lets messages left over from the closed sheet be handled before a test looks at the
        // view.
        orvatest::PumpFor(100);
    }
    std::string Saved()
    {
        // The process id in the name keeps test programs running side by side from sharing the
        // file.
        std::string saved = orvatest::TempPath("colors" + std::to_string(GetCurrentProcessId()) + ".cvw");
        EXPECT_TRUE(doc->OnSaveDocument(saved.c_str()));
        std::string text = orvatest::ReadFile(saved);
        DeleteFileA(saved.c_str());
        return text;
    }
};

const UINT kFontsCommand = 32906, kColorsCommand = 32907;
// Control ids are unique within one page only: kMinWidth here and kScheme on the Colors page are
// both 2103. An id therefore means something only together with its page window.
enum {
    kWidth = 2108, kHeight = 2124, kMinWidth = 2103, kMinHeight = 2117, kAutoSize = 3020, kSnap = 3021,
    kPreview = 2113,
};

// Typed into the focused edit, as a user types.
void Type(HWND page, int id, const std::string& text)
{
    SetFocus(Sheet::Control(page, id));
    Sheet::Type(page, id, text);
}

// The colour the view shows at the middle of a screen cell, as painted on the display.
COLORREF ShownAt(PropsSession& s, int row, int column)
{
    auto* text = static_cast<CTextDispView*>(s.view);
    // RDW_UPDATENOW paints before the call returns, so GetPixel does not read a stale picture.
    s.view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Half a cell is added to reach the middle: a cell of 12 by 30 adds (6, 15). On a blank cell
    // that pixel is the background; on a cell with text it may hit a glyph.
    const CPoint at = text->CellToPoint(row, column) + CSize(text->CellSize().cx / 2, text->CellSize().cy / 2);
    HDC dc = GetDC(s.view->m_hWnd);
    COLORREF colour = GetPixel(dc, at.x, at.y);
    ReleaseDC(s.view->m_hWnd, dc);
    return colour;
}

// Follows one edit through its three results: the live colour table, the painted view and the
// saved session text. The view is sampled before the sheet opens too, so the blue found later must
// come from the OK.
TEST(ColorsPage, OkRepaintsTheLiveViewAndSavesWithTheSession)
{
    SchemeFile schemes;
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    ASSERT_TRUE(s.Enabled(kColorsCommand));
    EXPECT_EQ(0x000000u, ShownAt(s, 10, 40));
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_EQ("Colors", sheet.CurrentTab());
        // The list covers pairs 0 to 35. The custom colours come right after it, foregrounds of
        // the four custom cells in pairs 36 to 39.
        EXPECT_EQ(36, int(SendMessageA(Sheet::Control(page, kAttributes), LB_GETCOUNT, 0, 0)));
        EXPECT_EQ(0, int(SendMessageA(Sheet::Control(page, kAttributes), LB_GETCURSEL, 0, 0)));
        // Clicks go to the attribute selected in the list, which is still entry 0 here. Cell 5 in
        // a grid of four columns is row 1, column 1, so the click lands 3/8 across and 3/6 down
        // the area inside the margin.
        ClickStandard(page, kBgStandard, kCellBlue);    // Normal on blue
        ClickStandard(page, kFgStandard, kCellYellow);  // in yellow
        SelectAttribute(page, 4);                        // Blink in red
        ClickStandard(page, kFgStandard, kCellRed);
        sheet.Ok();
    }, kColorsCommand);
    const CTextColors& colours = s.Screen()->Colors();
    EXPECT_EQ(kBlue, colours.pairs[0].bg);
    EXPECT_EQ(kYellow, colours.pairs[0].fg);
    EXPECT_EQ(kRed, colours.pairs[4].fg);
    EXPECT_EQ(0x000000u, colours.pairs[8].fg);   // synchronise was off: Reverse is kept
    // Choosing a colour by hand also turns off the flag for default colours.
    EXPECT_EQ(0, colours.defaultTermColors);
    // The blank screen and its margins take Normal's background at once.
    EXPECT_EQ(kBlue, ShownAt(s, 10, 40));
    const std::string saved = s.Saved();
    // Colours are saved as decimal numbers with blue in the high byte: 16711680 is FF0000, blue,
    // and 65535 is 00FFFF, yellow.
    EXPECT_TRUE(Contains(saved, "RGBNormalB=16711680")) << saved;
    EXPECT_TRUE(Contains(saved, "RGBNormalF=65535")) << saved;
    EXPECT_FALSE(schemes.Exists());   // nothing saved as a scheme
}

// The standard and custom grids of one group share a single choice. Marks are counted in pixels,
// so the checks ask for none or some and do not depend on the size of a cell.
TEST(ColorsPage, OneCellIsChosenInAGridAndItsPeerTheOtherGroupKeepsItsOwn)
{
    SchemeFile schemes;
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        // Normal shows white on black: both in the standard grids.
        EXPECT_GT(MarkPixels(page, kFgStandard), 0);
        EXPECT_EQ(0, MarkPixels(page, kFgCustom));
        // Kept to compare after the foreground clicks: an equal count shows that the background
        // grid's mark did not change.
        const int background = MarkPixels(page, kBgStandard);
        EXPECT_GT(background, 0);
        // The custom grid is one row of four, unlike the standard grid's three rows. The button
        // that sets a custom colour is enabled while a custom cell is the chosen one, and goes off
        // again with the next standard click.
        ClickCell(page, kFgCustom, 0, 1, 4);
        EXPECT_EQ(0, MarkPixels(page, kFgStandard));
        EXPECT_GT(MarkPixels(page, kFgCustom), 0);
        EXPECT_TRUE(Sheet::Enabled(page, kSetCustomFg));
        ClickStandard(page, kFgStandard, kCellGreen);
        EXPECT_EQ(0, MarkPixels(page, kFgCustom));
        EXPECT_GT(MarkPixels(page, kFgStandard), 0);
        EXPECT_FALSE(Sheet::Enabled(page, kSetCustomFg));
        EXPECT_EQ(background, MarkPixels(page, kBgStandard));   // the background group is its own
        // An attribute whose colour no grid holds shows it in the fourth custom cell, chosen.
        SelectAttribute(page, 1);   // Dim: grey text
        EXPECT_GT(MarkPixels(page, kFgCustom), 0);
        EXPECT_EQ(0, MarkPixels(page, kFgStandard));
        sheet.Cancel();
    }, kColorsCommand);
}

TEST(ColorsPage, CancelLeavesTheColoursWhateverWasEdited)
{
    SchemeFile schemes;
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    // Has to be a copy. A reference to the live table would change along with it, and the
    // comparison at the end would then hold whatever Cancel did.
    const CTextColors before = s.Screen()->Colors();
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        // Three kinds of edit come before Cancel: a cell, the Defaults button and a check box.
        // Each would have changed the table if the page wrote to it directly.
        ClickStandard(page, kBgStandard, kCellGreen);
        Sheet::Click(page, kDefaults);
        Sheet::SetCheck(page, 2146, false);
        sheet.Cancel();
    }, kColorsCommand);
    const CTextColors& after = s.Screen()->Colors();
    EXPECT_TRUE(after.IsEqual(before));
    // Compared separately, so this check does not rest on which fields IsEqual covers.
    EXPECT_EQ(before.enableBlink, after.enableBlink);
    EXPECT_EQ(0x000000u, ShownAt(s, 10, 40));
}

TEST(ColorsPage, SynchronisedReverseFollowsAndDefaultsComeBack)
{
    SchemeFile schemes;
    // 255 is 0000FF, red, so Normal starts with a red background that the later checks can
    // recognise in its reverse partner.
    PropsSession s("[TextColors]\r\nRGBNormalB=255\r\nRGBBlinkB=0\r\n");
    ASSERT_NE(nullptr, s.doc);
    ASSERT_EQ(kRed, s.Screen()->Colors().pairs[0].bg);
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        Sheet::SetCheck(page, kSynch, true);
        // A reverse attribute lies 8 above its normal one: 12 pairs with 4, and 8 with 0. The
        // green text of 12 must reach the background of 4 at the click, since the copy on OK runs
        // from normal to reverse and would otherwise replace it.
        SelectAttribute(page, 12);                      // Reverse Blink: green text
        ClickStandard(page, kFgStandard, kCellGreen);
        sheet.Ok();
    }, kColorsCommand);
    const CTextColors& c = s.Screen()->Colors();
    EXPECT_EQ(kGreen, c.pairs[12].fg);
    EXPECT_EQ(kGreen, c.pairs[4].bg);     // Blink's background follows its reverse partner
    EXPECT_EQ(kRed, c.pairs[8].fg);       // and on OK every reverse pair is Normal exchanged
    EXPECT_EQ(1, c.synchronise);

    // A second sheet starts from the colours just accepted, so Defaults has to undo both the
    // stored red and the synchronised green.
    s.Open([](Sheet& sheet) {
        Sheet::Click(CurrentPage(sheet), kDefaults);
        sheet.Ok();
    }, kColorsCommand);
    EXPECT_TRUE(s.Screen()->Colors().IsEqual(CTextColors()));
    EXPECT_EQ(1, s.Screen()->Colors().defaultTermColors);
    EXPECT_EQ(0x000000u, ShownAt(s, 10, 40));
}

TEST(ColorsPage, ACustomColourBecomesTheAttributesAndTheSessionsCustomColour)
{
    SchemeFile schemes;
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    // Declared before the expectations because its constructor resets the hook, which would drop
    // answers already queued. Its destructor then fails the test if one was left unused.
    Answers answers;
    // The answers are used in order: the first goes to the button, the second to the double click.
    AfxTestHook::Expect(AfxTestKind::ColorDialog).Color(0x123456);
    AfxTestHook::Expect(AfxTestKind::ColorDialog).Color(0x654321);
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        ClickCell(page, kFgCustom, 1, 1, 4);     // the second custom cell, then its colour
        Sheet::Click(page, kSetCustomFg);
        // A double click between the cells: the attribute still takes the colour.
        RECT r;
        GetWindowRect(Sheet::Control(page, kFgCustom), &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        SelectAttribute(page, 1);
        // With a standard cell chosen, the second dialog's colour goes to the attribute alone. No
        // custom cell is there to take it, which the loop over 36, 38 and 39 confirms.
        ClickStandard(page, kFgStandard, 11);   // white: no custom cell selected
        // One pixel inside the corner is still in the grid's 6-pixel margin, so no cell is hit.
        // The button-down goes first because Windows sends one before a double click.
        SendMessageA(page, WM_LBUTTONDOWN, 0, MAKELPARAM(r.left + 1, r.top + 1));
        SendMessageA(page, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.left + 1, r.top + 1));
        sheet.Ok();
    }, kColorsCommand);
    const CTextColors& c = s.Screen()->Colors();
    EXPECT_EQ(0x123456u, c.pairs[0].fg);
    // Pair 37 is 36 plus cell index 1, the second custom cell. In the session file the same colour
    // is number 2, since the keys count from 1.
    EXPECT_EQ(0x123456u, c.pairs[37].fg);
    EXPECT_EQ(0x654321u, c.pairs[1].fg);
    for (int k : {36, 38, 39})
        EXPECT_EQ(CTextColors().pairs[k].fg, c.pairs[k].fg) << k;
    EXPECT_TRUE(Contains(s.Saved(), "RGBCustomF2=" + std::to_string(0x123456)));
}

// Three sheets on one session, in an order that matters: the first creates two schemes, the second
// chooses one and overwrites the other, the third deletes both. Each phase has its own Answers
// scope, so an unanswered or unexpected dialog is reported for the phase it belongs to.
TEST(ColorSchemes, SaveAsOverwriteChooseAndDelete)
{
    SchemeFile schemes;
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    {
        Answers answers;
        // The blanks around the name are there to be trimmed; the scheme box must show plain
        // "Ocean" afterwards.
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(kSaveDialog).SetText(kSchemeName, "  Ocean ").Press(IDOK);
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(kSaveDialog).SetText(kSchemeName, "Amber").Press(IDOK);
        // The index section is written [Schemes], so this lower-case name also covers the
        // comparison without regard to case.
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(kSaveDialog).SetText(kSchemeName, "schemes").Press(IDOK);
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("cannot have this name").Result(IDOK);
        s.Open([](Sheet& sheet) {
            HWND page = CurrentPage(sheet);
            ClickStandard(page, kBgStandard, kCellBlue);
            Sheet::Click(page, kSaveAs);
            EXPECT_EQ("Ocean", Sheet::Text(page, kScheme));
            // Ocean was saved with blue and Amber with green, which lets the later phases tell the
            // two apart by background.
            ClickStandard(page, kBgStandard, kCellGreen);
            Sheet::Click(page, kSaveAs);
            Sheet::Click(page, kSaveAs);   // refused: the index section's name
            EXPECT_EQ("Amber", Sheet::ComboText(page, kScheme, 0));   // in name order
            EXPECT_EQ("Ocean", Sheet::ComboText(page, kScheme, 1));
            sheet.Cancel();   // schemes are saved whatever the sheet's end
        }, kColorsCommand);
    }
    std::string file = schemes.Text();
    EXPECT_TRUE(Contains(file, "NumSchemes=2")) << file;
    EXPECT_TRUE(Contains(file, "Scheme0=Amber")) << file;
    EXPECT_TRUE(Contains(file, "[Ocean]")) << file;
    // The first number in the list belongs to entry 0, Normal. The trailing comma in the search
    // text makes sure the whole number matched.
    EXPECT_TRUE(Contains(file, "RGBBackgrounds=16711680,")) << file;
    EXPECT_FALSE(Contains(file, "[schemes]")) << file;
    EXPECT_EQ(0x000000u, s.Screen()->Colors().pairs[0].bg);   // Cancel: the session keeps its own

    // Read back through the config store: choosing a scheme brings its colours;
    // a name in other letter case overwrites the existing scheme under its own spelling.
    {
        Answers answers;
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(kSaveDialog).SetText(kSchemeName, "AMBER").Press(IDOK);
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Amber already exists. Overwrite scheme?").Result(IDYES);
        s.Open([](Sheet& sheet) {
            HWND page = CurrentPage(sheet);
            EXPECT_EQ("", Sheet::Text(page, kScheme));   // the session's colours are no scheme's
            Sheet::Select(page, kScheme, 1);             // Ocean
            EXPECT_EQ("Ocean", Sheet::Text(page, kScheme));
            Sheet::Click(page, kDefaults);               // the name stays until another is chosen
            EXPECT_EQ("Ocean", Sheet::Text(page, kScheme));
            // Defaults has replaced the colours though the name still reads Ocean. Choosing Ocean
            // again brings its blue background back before the foreground is edited.
            Sheet::Select(page, kScheme, 1);
            SelectAttribute(page, 0);
            ClickStandard(page, kFgStandard, kCellRed);
            // The typed "AMBER" matches Amber and the box is answered with yes. Amber now holds
            // blue with red text, the count stays at two, and Ocean's stored colours are
            // untouched.
            Sheet::Click(page, kSaveAs);
            EXPECT_EQ("Amber", Sheet::Text(page, kScheme));
            EXPECT_EQ(2, int(SendMessageA(Sheet::Control(page, kScheme), CB_GETCOUNT, 0, 0)));
            sheet.Ok();
        }, kColorsCommand);
    }
    EXPECT_EQ(kBlue, s.Screen()->Colors().pairs[0].bg);
    EXPECT_EQ(kRed, s.Screen()->Colors().pairs[0].fg);
    file = schemes.Text();
    EXPECT_TRUE(Contains(file, "NumSchemes=2")) << file;
    // Red is 255 in decimal, now the first foreground of the overwritten Amber.
    EXPECT_TRUE(Contains(file, "RGBForegrounds=255,")) << file;

    // Delete both; the last one deleted takes the file with it.
    {
        Answers answers;
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Delete scheme: Amber?").Result(IDYES);
        // The second box is answered with no, so Ocean survives that click and the count stays at
        // 1. The third answer confirms the same question and empties the list.
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Delete scheme: Ocean?").Result(IDNO);
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Delete scheme: Ocean?").Result(IDYES);
        s.Open([](Sheet& sheet) {
            HWND page = CurrentPage(sheet);
            // The name is found by comparing colours: the last OK left the session with exactly
            // what was saved as Amber.
            EXPECT_EQ("Amber", Sheet::Text(page, kScheme));   // the session's colours are Amber's
            Sheet::Click(page, kDelete);
            EXPECT_EQ("Ocean", Sheet::Text(page, kScheme));
            Sheet::Click(page, kDelete);
            EXPECT_EQ(1, int(SendMessageA(Sheet::Control(page, kScheme), CB_GETCOUNT, 0, 0)));
            Sheet::Click(page, kDelete);
            EXPECT_EQ(0, int(SendMessageA(Sheet::Control(page, kScheme), CB_GETCOUNT, 0, 0)));
            sheet.Cancel();
        }, kColorsCommand);
    }
    EXPECT_FALSE(schemes.Exists()) << schemes.Text();
}

TEST(ColorSchemes, AMalformedSchemeFileOpensTheBuiltInColours)
{
    SchemeFile schemes;
    // The file has to be in place before the sheet opens. It mixes a count far beyond the names
    // present, the index section's own name as a scheme, lists with bad numbers and stray control
    // bytes.
    orvatest::WriteFile(schemes.path, "[Schemes]\r\nNumSchemes=999999999\r\nScheme0=Broken\r\nScheme1=Schemes\r\n"
                                      "[Broken]\r\nRGBForegrounds=x,,99999999999,\r\nRGBBackgrounds=\r\n"
                                      "RGBCustomF1=junk\r\n\x01\x02\r\n");
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        // Of the claimed 999999999 schemes one is listed: Scheme1 bears the reserved name, and the
        // numbers after it have no entry.
        EXPECT_EQ(1, int(SendMessageA(Sheet::Control(page, kScheme), CB_GETCOUNT, 0, 0)));
        Sheet::Select(page, kScheme, 0);
        sheet.Ok();
    }, kColorsCommand);
    const CTextColors& c = s.Screen()->Colors();
    // The empty item between the commas takes no entry: "x" is entry 0 and the huge number entry
    // 1, while entry 2 finds no number and keeps its default. The huge number stops at the integer
    // limit, whose low 24 bits are FFFFFF; wrapping round would have given 76E7FF.
    EXPECT_EQ(0u, c.pairs[0].fg);          // "x" reads 0
    EXPECT_EQ(0xFFFFFFu, c.pairs[1].fg);   // a huge number keeps its colour part
    EXPECT_EQ(CTextColors().pairs[2].fg, c.pairs[2].fg);
    EXPECT_EQ(CTextColors().pairs[36].fg, c.pairs[36].fg);
}

TEST(ColorSchemes, ASessionFileNamingASchemeOpensWithItsColours)
{
    SchemeFile schemes;
    orvatest::WriteFile(schemes.path, "[Schemes]\r\nNumSchemes=1\r\nScheme0=Ocean\r\n"
                                      "[Ocean]\r\nSynchColors=0\r\nRGBForegrounds=65535\r\nRGBBackgrounds=16711680\r\n");
    // A scheme found by its exact name replaces the session's own colours, giving yellow on blue.
    // With "ocean", "Missing" or an empty name nothing is found, and the session's RGBNormalF=255
    // stays in force, giving red on black.
    struct Case {
        const char* named;
        COLORREF background;
    } cases[] = {{"Ocean", kBlue}, {"ocean", 0x000000}, {"Missing", 0x000000}, {"", 0x000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // Built inside the loop, so one session is closed before the next one opens with another
        // scheme name.
        PropsSession s(std::string("[TextColors]\r\nRGBNormalF=255\r\n[Terminal Color Scheme]\r\nScheme=") + c.named + "\r\n");
        ASSERT_NE(nullptr, s.doc);
        EXPECT_EQ(c.background, s.Screen()->Colors().pairs[0].bg);
        EXPECT_EQ(c.background == kBlue ? kYellow : kRed, s.Screen()->Colors().pairs[0].fg);
        EXPECT_EQ(c.background, ShownAt(s, 10, 40));
    }
}

// ---- Fonts -----------------------------------------------------------------------------------

TEST(FontsPage, AFixedCellSizeWithinItsRangesReachesTheViewAndTheSessionFile)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    ASSERT_TRUE(s.Enabled(kFontsCommand));
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_TRUE(Sheet::Checked(page, kAutoSize));   // a session fits its cells by default
        // Auto-size goes off first: the minimum sizes and snap belong to it and are disabled with
        // it, leaving the fixed width and height to be tested.
        Sheet::SetCheck(page, kAutoSize, false);
        EXPECT_FALSE(Sheet::Enabled(page, kMinWidth));
        EXPECT_FALSE(Sheet::Enabled(page, kSnap));
        // Widths are held to 3 to 15 and heights to 4 to 37, so 20 becomes 15 and 1 becomes 4. The
        // two values within range come last because OK takes what the fields then hold, 12 by 30.
        struct Case {
            int field;
            const char* typed;
            const char* left;
        } cases[] = {{kWidth, "20", "15"}, {kWidth, "2", "3"}, {kHeight, "99", "37"}, {kHeight, "1", "4"},
                     {kWidth, "12", "12"}, {kHeight, "30", "30"}};
        for (const Case& c : cases) {
            Type(page, c.field, c.typed);
            // The range is applied when the field is left, so the text must be read after this
            // step.
            Sheet::LeaveField(page, c.field);
            EXPECT_EQ(c.left, Sheet::Text(page, c.field)) << c.typed;
        }
        sheet.Ok();
    }, kFontsCommand);
    auto* view = static_cast<CTextDispView*>(s.view);
    EXPECT_EQ(CSize(12, 30), view->CellSize());
    EXPECT_EQ(0, s.Screen()->fontSizes.fitToWindow);
    const std::string saved = s.Saved();
    EXPECT_TRUE(Contains(saved, "UseDefaultFontSize=0")) << saved;
    EXPECT_TRUE(Contains(saved, "UserPreferredFontWidth=12")) << saved;
    EXPECT_TRUE(Contains(saved, "UserPreferredFontHeight=30")) << saved;
}

TEST(FontsPage, AutoSizeShowsTheFittedSizeAndTypingASizeTurnsItOff)
{
    // Both stored sizes lie outside their ranges: the height 99 is brought down to 37 and the
    // minimum width -4 up to 3.
    PropsSession s("[Dec]\r\nUseDefaultFontSize=0\r\nUserPreferredFontWidth=9\r\nUserPreferredFontHeight=99\r\n"
                   "MinFontWidth=-4\r\n");
    ASSERT_NE(nullptr, s.doc);
    // Bad stored sizes are brought into their ranges.
    EXPECT_EQ(37, s.Screen()->fontSizes.cellHeight);
    EXPECT_EQ(3, s.Screen()->fontSizes.minWidth);
    CRect client;
    s.view->GetClientRect(&client);
    int w = 0, h = 0;
    // Works out the expected fit from the view's present client area, with the same minimums 7 and
    // 9 that the script types below. The script sees w and h by reference, which is fine because
    // it runs before Open returns.
    CalcCellSize(client.Width(), client.Height(), s.Screen()->Rows(), s.Screen()->Columns(), 7, 9, &w, &h);
    s.Open([&](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_FALSE(Sheet::Checked(page, kAutoSize));
        EXPECT_EQ("9", Sheet::Text(page, kWidth));
        EXPECT_FALSE(Sheet::Enabled(page, kMinWidth));
        Sheet::SetCheck(page, kAutoSize, true);
        Type(page, kMinWidth, "7");   // the fitted size follows the minimums typed
        Type(page, kMinHeight, "9");
        EXPECT_EQ(std::to_string(w), Sheet::Text(page, kWidth));
        EXPECT_EQ(std::to_string(h), Sheet::Text(page, kHeight));
        EXPECT_TRUE(Sheet::Enabled(page, kMinWidth) && Sheet::Enabled(page, kMinHeight));
        EXPECT_TRUE(Sheet::Enabled(page, kWidth) && Sheet::Enabled(page, kSnap));
        Sheet::SetCheck(page, kSnap, true);
        Sheet::SetCheck(page, kAutoSize, false);   // snap goes with it
        EXPECT_FALSE(Sheet::Checked(page, kSnap));
        // Both boxes are set again so that the typed height has something to turn off.
        Sheet::SetCheck(page, kAutoSize, true);
        Sheet::SetCheck(page, kSnap, true);
        Type(page, kHeight, "20");           // a size typed: no auto-size, no snap
        EXPECT_FALSE(Sheet::Checked(page, kAutoSize));
        EXPECT_FALSE(Sheet::Checked(page, kSnap));
        // The typed height switched auto-size off. It has to be on again before OK, or the view
        // would take the fixed size and not the fitted one checked at the end.
        Sheet::SetCheck(page, kAutoSize, true);
        sheet.Ok();
    }, kFontsCommand);
    const CTextFontSizes& f = s.Screen()->fontSizes;
    EXPECT_EQ(1, f.fitToWindow);
    EXPECT_EQ(7, f.minWidth);
    EXPECT_EQ(9, f.minHeight);
    EXPECT_EQ(0, s.Screen()->autoSizeWindow);
    EXPECT_EQ(CSize(w, h), static_cast<CTextDispView*>(s.view)->CellSize());
}

TEST(FontsPage, ThePreviewShowsTheSampleTextAtTheChosenSize)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = CurrentPage(sheet);
        // Height stays at 16 for both calls, so a difference in the count comes from the width
        // alone.
        auto litPixels = [&](const char* width) {
            Sheet::SetCheck(page, kAutoSize, false);
            Type(page, kHeight, "16");
            Type(page, kWidth, width);
            // Erases and repaints the page with its children before returning, so pixels of the
            // previous width are not counted again.
            RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            RECT r;
            GetWindowRect(Sheet::Control(page, kPreview), &r);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
            HDC dc = GetDC(page);
            int black = 0, text = 0;
            // Leaves out the edges of the preview's rectangle, more at the top than at the sides.
            for (int y = r.top + 20; y < r.bottom - 7; ++y)
                for (int x = r.left + 7; x < r.right - 7; ++x) {
                    // Counts exact matches, so blended edge pixels of the glyphs add to neither
                    // number. The black count shows that the box was painted at all; without it, a
                    // text count of zero could not be told from a missing preview.
                    COLORREF c = GetPixel(dc, x, y);
                    black += c == 0x000000;
                    text += c == 0xC0C0C0;
                }
            ReleaseDC(page, dc);
            EXPECT_GT(black, 0) << "no preview box";
            return text;
        };
        // The two initialisers run from left to right, so the narrow sample is measured before the
        // width field is overwritten with 12.
        const int narrow = litPixels("4"), wide = litPixels("12");
        EXPECT_GT(narrow, 0);
        EXPECT_GT(wide, narrow);   // the same sample drawn wider lights more pixels
        sheet.Cancel();
    }, kFontsCommand);
}

}  // namespace

// A main of its own is needed because the tests run inside an MFC application, which the runner
// gets as theApp.
int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

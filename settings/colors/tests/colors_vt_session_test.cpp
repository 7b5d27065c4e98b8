// The Colors page in the emulation property sheet of a VT420 session on the
// loopback method, opened by the session's Colors command and driven by real
// messages: OK hands the colours to the VT420 library (its table and the
// painted view) and the session file, Cancel leaves them; colour schemes go to
// a scheme file of the test's own; a session file naming a scheme opens with
// the scheme's colours through the library's request to the document.
#include <gtest/gtest.h>


#include <cstring>

#include "colors_driver.h"
#include "vt_session.h"

namespace {

// Works the Colors page inside a running VT420 session and checks what comes of it in the
// library's table, the painted view and the session file. A typical test makes its SchemeFile,
// then its VtSession, queues answers for the dialogs it will raise, and gives OpenColors a script
// that ends with Ok or Cancel. After that Table, ShownInView and Saved tell what reached the
// session, and a second opening shows how the page reads it back. Saving and deleting schemes
// takes effect in the scheme file even when the sheet is cancelled.
CWinApp theApp("VT colors test");
using namespace colorstest;
using proptest::SheetDriver;
using vttest::VtSession;

// COLORREF holds red in its low byte and blue in its high byte, so mixed colours read backwards
// from RRGGBB. These two are the same either way.
const COLORREF kSilver = 0xC0C0C0, kWhite = 0xFFFFFF;
enum { kBold = 2121, kBlink = 2146, kUnderline = 2147, kEntries = 20 };

// The library's colour table of the session.
CTextColor Table(VtSession& s)
{
    // The table is returned by value, so a result kept from before a change is a snapshot that
    // later changes do not touch. With no table set the built-in colours are returned.
    CEmulationPropData data;
    s.doc->Scan().GetProperties(&data);
    return data.m_color.pColors ? *data.m_color.pColors : CTextColor();
}

// Opens the sheet through the session's Colors command; the script gets the page shown.
void OpenColors(VtSession& s, std::function<void(Sheet&, HWND)> script)
{
    // The page is looked up only when the sheet is up, since its window does not exist before. The
    // script is captured by value, so it does not depend on the caller's temporary.
    s.Open([script](Sheet& sheet) { script(sheet, CurrentPage(sheet)); }, ID_VT_COLORS_PAGE);
}

// The colour an attribute list item is drawn on (its background, right of the name).
COLORREF ItemBackground(HWND page, int index)
{
    // The item is scrolled to the top first, because only a visible item has pixels to read.
    // RDW_UPDATENOW paints before the call returns, so GetPixel sees the current colours. The list
    // stays scrolled afterwards.
    HWND list = Sheet::Control(page, kAttributes);
    SendMessageA(list, LB_SETTOPINDEX, WPARAM(index), 0);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    HDC dc = GetDC(list);
    const COLORREF colour = GetPixel(dc, r.right - 3, (r.top + r.bottom) / 2);
    ReleaseDC(list, dc);
    return colour;
}

// The colour the view shows in the middle of its (blank) screen.
COLORREF ShownInView(VtSession& s)
{
    // The same forced repaint as for the list. On a blank screen the middle pixel is the
    // background of entry 0, Normal.
    s.view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r;
    s.view->GetClientRect(&r);
    HDC dc = GetDC(s.view->m_hWnd);
    const COLORREF colour = GetPixel(dc, r.right / 2, r.bottom / 2);
    ReleaseDC(s.view->m_hWnd, dc);
    return colour;
}

// Compares the whole object, so the custom colours and the switches count as well as the entries.
bool SameTable(const CTextColor& a, const CTextColor& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(VtColorsPage, ShowsTheSessionsColoursAndOkReachesTheLibraryTheViewAndTheSessionFile)
{
    SchemeFile schemes;
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    // Clears the flag so that IsModified at the end speaks only for what OK did.
    s.doc->SetModifiedFlag(FALSE);
    ASSERT_EQ(0x000000u, Table(s).m_colors[0].bg);
    ASSERT_TRUE(Table(s).m_syncInverse);
    OpenColors(s, [](Sheet& sheet, HWND page) {
        EXPECT_EQ("Colors", sheet.CurrentTab()) << "the Colors command opens the sheet at this page";
        HWND list = Sheet::Control(page, kAttributes);
        ASSERT_EQ(kEntries, int(SendMessageA(list, LB_GETCOUNT, 0, 0)));
        // The first sixteen indexes are sums of attribute bits: Bold 1, Underline 2, Blink 4,
        // Inverse 8. Index 15 is 8+4+2+1 and so carries all four names, and an attribute's inverse
        // lies 8 further on. The special entries follow from 16.
        const struct {
            int index;
            const char* name;
        } names[] = {{0, "Normal"}, {1, "Bold"}, {8, "Inverse"}, {15, "Inverse Bold Underline Blink"},
                     {16, "Text Selection"}, {17, "History"}, {19, "E-mail links"}};
        for (const auto& n : names) {
            // LB_GETTEXT is given no buffer size, so the array has to be longer than the longest
            // name; the 28 characters at index 15 fit easily.
            char text[64] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(n.index), reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(n.name, text) << n.index;
        }
        for (int id : {int(kBold), int(kBlink), int(kUnderline), int(kSynch)})
            EXPECT_TRUE(Sheet::Checked(page, id)) << id;
        // Normal starts as silver on black, so its exchange, Inverse, is black on silver.
        EXPECT_EQ(kSilver, ItemBackground(page, 8)) << "Inverse is drawn in its own colours";
        // ItemBackground left the list scrolled to item 8; go back to the top before item 0 is
        // selected.
        SendMessageA(list, LB_SETTOPINDEX, 0, 0);
        SelectAttribute(page, 0);
        ClickStandard(page, kBgStandard, kCellBlue);    // Normal on blue
        ClickStandard(page, kFgStandard, kCellYellow);  // in yellow
        SelectAttribute(page, 4);                        // Blink in red
        ClickStandard(page, kFgStandard, kCellRed);
        Sheet::SetCheck(page, kBold, false);
        EXPECT_EQ(kYellow, ItemBackground(page, 8)) << "synchronised: Inverse is Normal exchanged at once";
        sheet.Ok();
    });
    // Read again after the sheet has closed, since only OK hands the page's colours to the
    // library.
    const CTextColor c = Table(s);
    EXPECT_EQ(kYellow, c.m_colors[0].fg);
    EXPECT_EQ(kBlue, c.m_colors[0].bg);
    EXPECT_EQ(kBlue, c.m_colors[8].fg);
    EXPECT_EQ(kYellow, c.m_colors[8].bg);
    EXPECT_EQ(kRed, c.m_colors[4].fg);
    // Blink is entry 4 and its inverse entry 4+8=12, so the red foreground becomes the background
    // there.
    EXPECT_EQ(kRed, c.m_colors[12].bg) << "Inverse Blink follows Blink";
    EXPECT_EQ(0, c.m_boldEnabled);
    EXPECT_EQ(1, c.m_blinkEnabled);
    EXPECT_EQ(0, c.m_defaultColors);
    EXPECT_EQ(kBlue, ShownInView(s));
    EXPECT_TRUE(s.doc->IsModified());
    const std::string saved = s.Saved();
    // The session file writes red first, in hex, foreground before background: kYellow 0x00FFFF
    // becomes FFFF00 and kBlue 0xFF0000 becomes 0000FF.
    EXPECT_TRUE(Contains(saved, "Colors=FFFF00,0000FF,")) << saved;
    EXPECT_TRUE(Contains(saved, "Bolding=0")) << saved;
    EXPECT_FALSE(schemes.Exists()) << "nothing saved as a scheme";

    // Opened again the page shows what the session has now.
    OpenColors(s, [](Sheet& sheet, HWND page) {
        EXPECT_EQ(kBlue, ItemBackground(page, 0));
        EXPECT_EQ(kRed, ItemBackground(page, 12));
        EXPECT_FALSE(Sheet::Checked(page, kBold));
        sheet.Cancel();
    });
}

TEST(VtColorsPage, CancelChangesNothing)
{
    SchemeFile schemes;
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    s.doc->SetModifiedFlag(FALSE);
    const CTextColor before = Table(s);
    Answers answers;
    // The answer has to be queued before the sheet opens, because the colour dialog comes up in
    // the middle of the script.
    AfxTestHook::Expect(AfxTestKind::ColorDialog).Color(0x123456);
    // Touches each kind of state the page holds: a standard colour, a custom colour, the defaults
    // and the switches. A change that leaked past Cancel would show in the byte comparison below.
    OpenColors(s, [](Sheet& sheet, HWND page) {
        ClickStandard(page, kBgStandard, kCellGreen);
        ClickCell(page, kFgCustom, 2, 1, 4);
        Sheet::Click(page, kSetCustomFg);
        Sheet::Click(page, kDefaults);
        Sheet::SetCheck(page, kSynch, false);
        Sheet::SetCheck(page, kUnderline, false);
        sheet.Cancel();
    });
    EXPECT_TRUE(SameTable(before, Table(s)));
    EXPECT_FALSE(s.doc->IsModified());
    EXPECT_EQ(0x000000u, ShownInView(s));
}

TEST(VtColorsPage, SynchroniseTurnedOnMakesEveryInversePairNormalExchangedAndDefaultsComeBack)
{
    SchemeFile schemes;
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    Answers answers;
    AfxTestHook::Expect(AfxTestKind::ColorDialog).Color(0x123456);
    OpenColors(s, [](Sheet& sheet, HWND page) {
        // With synchronise left on, Inverse would be made from Normal and could not keep a green
        // of its own.
        Sheet::SetCheck(page, kSynch, false);
        SelectAttribute(page, 8);                       // Inverse on green
        ClickStandard(page, kBgStandard, kCellGreen);
        ClickCell(page, kFgCustom, 1, 1, 4);            // a custom colour of its own
        Sheet::Click(page, kSetCustomFg);
        sheet.Ok();
    });
    CTextColor c = Table(s);
    EXPECT_EQ(kGreen, c.m_colors[8].bg);
    EXPECT_EQ(0x123456u, c.m_colors[8].fg);
    // Cell 1 of the custom row is slot 1 of m_customFg, and the chosen colour goes both there and
    // to the selected attribute.
    EXPECT_EQ(0x123456u, c.m_customFg[1]);
    EXPECT_EQ(0x000000u, c.m_colors[0].bg) << "without synchronise Normal keeps its own";
    EXPECT_EQ(0, c.m_syncInverse);

    OpenColors(s, [](Sheet& sheet, HWND page) {
        EXPECT_EQ(kGreen, ItemBackground(page, 8));
        // Turning the switch on replaces Inverse's own green at once with Normal's pair exchanged,
        // black on silver.
        Sheet::SetCheck(page, kSynch, true);
        EXPECT_EQ(kSilver, ItemBackground(page, 8)) << "Normal's colours exchanged, at once";
        sheet.Ok();
    });
    c = Table(s);
    EXPECT_EQ(kSilver, c.m_colors[8].bg);
    EXPECT_EQ(0x000000u, c.m_colors[8].fg);
    EXPECT_EQ(1, c.m_syncInverse);
    EXPECT_EQ(0x123456u, c.m_customFg[1]);

    OpenColors(s, [](Sheet& sheet, HWND page) {
        Sheet::Click(page, kDefaults);
        sheet.Ok();
    });
    c = Table(s);
    const CTextColor defaults;
    // Only the entries are compared with the built-in ones; the custom colours still differ, as
    // the last check shows.
    EXPECT_EQ(0, std::memcmp(defaults.m_colors, c.m_colors, sizeof c.m_colors));
    EXPECT_EQ(1, c.m_defaultColors);
    EXPECT_EQ(0x123456u, c.m_customFg[1]) << "the custom colours are the page's own";
}

TEST(VtColorSchemes, ASchemeSavedAndChosenAgainComesBack)
{
    SchemeFile schemes;
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    {
        Answers answers;
        // Answers are used in the order they are queued, so the first Save As gets Ocean and the
        // second Amber. The block ends this set of answers before the next part of the test.
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(kSaveDialog).SetText(kSchemeName, "Ocean").Press(IDOK);
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(kSaveDialog).SetText(kSchemeName, "Amber").Press(IDOK);
        OpenColors(s, [](Sheet& sheet, HWND page) {
            Sheet::SetCheck(page, kBold, false);
            ClickStandard(page, kBgStandard, kCellBlue);
            Sheet::Click(page, kSaveAs);
            EXPECT_EQ("Ocean", Sheet::Text(page, kScheme));
            ClickStandard(page, kBgStandard, kCellGreen);
            Sheet::Click(page, kSaveAs);
            EXPECT_EQ("Amber", Sheet::ComboText(page, kScheme, 0)) << "in name order";
            EXPECT_EQ("Ocean", Sheet::ComboText(page, kScheme, 1));
            sheet.Cancel();   // schemes are saved whatever the sheet's end
        });
    }
    // The scheme file holds colours as decimal COLORREF numbers, unlike the session file's hex:
    // blue 0xFF0000 is 16711680 and silver 0xC0C0C0 is 12632256.
    const std::string file = schemes.Text();
    for (const char* part : {"NumSchemes=2", "Scheme0=Amber", "[Ocean]", "SimulateBold=0", "SynchColors=1",
                             "RGBBackgrounds=16711680,", "RGBCustomB4="})
        EXPECT_TRUE(Contains(file, part)) << part << "\n" << file;
    // Inverse is written synchronised: Normal's silver on blue, exchanged.
    EXPECT_TRUE(Contains(file, "RGBForegrounds=" + std::to_string(kSilver))) << file;
    EXPECT_EQ(0x000000u, Table(s).m_colors[0].bg) << "Cancel: the session keeps its own";

    OpenColors(s, [](Sheet& sheet, HWND page) {
        // The session is still silver on black, which matches neither saved scheme, so the box is
        // empty.
        EXPECT_EQ("", Sheet::Text(page, kScheme)) << "the session's colours are no scheme's";
        Sheet::Select(page, kScheme, 1);   // Ocean
        EXPECT_EQ(kBlue, ItemBackground(page, 0));
        EXPECT_FALSE(Sheet::Checked(page, kBold)) << "the scheme's switches come with it";
        sheet.Ok();
    });
    CTextColor c = Table(s);
    EXPECT_EQ(kBlue, c.m_colors[0].bg);
    EXPECT_EQ(kBlue, c.m_colors[8].fg);
    EXPECT_EQ(0, c.m_boldEnabled);

    {
        Answers answers;
        // Each deletion is confirmed by name. After Ocean goes the page selects Amber, so the
        // second click on Delete asks about Amber.
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Delete scheme: Ocean?").Result(IDYES);
        AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Delete scheme: Amber?").Result(IDYES);
        OpenColors(s, [](Sheet& sheet, HWND page) {
            EXPECT_EQ("Ocean", Sheet::Text(page, kScheme)) << "the session's colours are Ocean's";
            Sheet::Click(page, kDelete);
            EXPECT_EQ("Amber", Sheet::Text(page, kScheme));
            Sheet::Click(page, kDelete);
            EXPECT_EQ(0, int(SendMessageA(Sheet::Control(page, kScheme), CB_GETCOUNT, 0, 0)));
            sheet.Cancel();
        });
    }
    // With the last scheme deleted the file itself is gone, although the sheet was cancelled.
    EXPECT_FALSE(schemes.Exists()) << schemes.Text();
}

TEST(VtColorSchemes, AMalformedSchemeFileReadsWithTheTerminalsFallbacks)
{
    SchemeFile schemes;
    // One usable scheme is left: "Schemes" is the name of the index section and "broken" repeats
    // "Broken" in another case. The huge count and the stray lines at the end must not upset the
    // reading.
    orvatest::WriteFile(schemes.path, "[Schemes]\r\nNumSchemes=999999999\r\nScheme0=Broken\r\nScheme1=Schemes\r\n"
                                      "Scheme2=broken\r\n[Broken]\r\nSynchColors=0\r\n"
                                      "RGBForegrounds=x,,99999999999,\r\nRGBBackgrounds=\r\n"
                                      "RGBCustomF1=junk\r\n\x01\x02\r\n[Schemes\r\n");
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    OpenColors(s, [](Sheet& sheet, HWND page) {
        EXPECT_EQ(1, int(SendMessageA(Sheet::Control(page, kScheme), CB_GETCOUNT, 0, 0)));
        Sheet::Select(page, kScheme, 0);
        sheet.Ok();
    });
    const CTextColor c = Table(s), defaults;
    // The list "x,,99999999999," gives two values, as empty places are skipped: 0 for entry 0 and
    // 0xFFFFFF for entry 1. Entry 2 onwards gets fallbacks.
    EXPECT_EQ(0u, c.m_colors[0].fg) << "\"x\" reads 0";
    EXPECT_EQ(0xFFFFFFu, c.m_colors[1].fg) << "a huge number keeps its colour part";
    EXPECT_EQ(0u, c.m_colors[2].fg) << "a missing foreground of 0-7 is black";
    EXPECT_EQ(kWhite, c.m_colors[0].bg) << "on white";
    EXPECT_EQ(kWhite, c.m_colors[8].fg);
    EXPECT_EQ(0u, c.m_colors[8].bg);
    // Selection and history fall back to the same white on black as Inverse, while links are
    // 0xFFFF00, full blue and green, on Normal's background.
    EXPECT_EQ(c.m_colors[8].fg, c.m_colors[VTCOLOR_SELECTION].fg);
    EXPECT_EQ(c.m_colors[8].bg, c.m_colors[VTCOLOR_HISTORY].bg);
    EXPECT_EQ(0xFFFF00u, c.m_colors[VTCOLOR_LINK].fg);
    EXPECT_EQ(c.m_colors[0].bg, c.m_colors[VTCOLOR_MAILLINK].bg);
    EXPECT_EQ(defaults.m_customFg[0], c.m_customFg[0]);
    EXPECT_EQ(kWhite, ShownInView(s));
}

// The library asks the document for the scheme the session file names; only
// a scheme of exactly that name replaces the colours the file holds.
TEST(VtColorSchemes, ASessionFileNamingASchemeOpensWithItsColours)
{
    SchemeFile schemes;
    orvatest::WriteFile(schemes.path, "[Schemes]\r\nNumSchemes=1\r\nScheme0=Ocean\r\n"
                                      "[Ocean]\r\nSynchColors=0\r\nSimulateBold=0\r\nRGBForegrounds=65535\r\n"
                                      "RGBBackgrounds=16711680\r\nRGBCustomF3=4660\r\n");
    // The name must match in case too. A name that is not found, or an empty one, leaves the
    // built-in silver on black.
    struct Case {
        const char* named;
        bool scheme;
    } cases[] = {{"Ocean", true}, {"ocean", false}, {"Missing", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        VtSession s(std::string("[Terminal Color Scheme]\r\nScheme=") + c.named + "\r\n");
        ASSERT_NE(nullptr, s.doc);
        const CTextColor t = Table(s);
        EXPECT_EQ(c.scheme ? kBlue : 0x000000u, t.m_colors[0].bg);
        EXPECT_EQ(c.scheme ? kYellow : kSilver, t.m_colors[0].fg);
        EXPECT_EQ(c.scheme ? 0 : 1, t.m_boldEnabled);
        // RGBCustomF3 counts from 1 and m_customFg from 0, so 4660 arrives at index 2.
        EXPECT_EQ(c.scheme ? 4660u : CTextColor().m_customFg[2], t.m_customFg[2]);
        EXPECT_EQ(c.scheme ? kBlue : 0x000000u, ShownInView(s));
    }
}

}  // namespace

// The tests need the MFC application object around them, so main passes theApp to the session
// runner.
int main(int argc, char** argv) { return vttest::RunSessionTests(argc, argv, theApp, "VT colors test"); }

// The screen's colour table: defaults, the pair a cell takes, partners, and the
// session file's keys.
#include <gtest/gtest.h>

#include "screen_types.h"
#include "text_colors.h"
#include "wyse_harness.h"

TEST(TextColors, CellsTakeThePairOfTheirAttributesSelectionHistoryOrLink)
{
    CTextColors colors;
    struct Case {
        uint16_t attr;
        bool history;
        int pair;
    };
    for (const Case& c : {Case{0, false, 0}, Case{CA_DIM | CA_REVERSE, false, 9},
                          Case{CA_PROTECT | CA_BLINK, false, 20}, Case{CA_BOLD | CA_BLANK, false, 0},
                          Case{CA_SELECTED | CA_REVERSE, true, CTextColors::SELECTION},
                          Case{CA_REVERSE | CA_LINK1, true, CTextColors::HISTORY},
                          Case{CA_LINK1, false, CTextColors::INTERNET}, Case{CA_LINK2, false, CTextColors::EMAIL}})
        EXPECT_EQ(&colors.pairs[c.pair], &colors.PairOf(c.attr, c.history)) << "attributes " << c.attr;
    // Defaults: white on black, dim grey, reverse black on white or grey.
    EXPECT_EQ(0xFFFFFFu, colors.pairs[0].fg);
    EXPECT_EQ(0x808080u, colors.pairs[1].fg);
    EXPECT_EQ(0xFFFFFFu, colors.pairs[8].bg);
    EXPECT_EQ(0x808080u, colors.pairs[9].bg);
    EXPECT_EQ(0xFFFF00u, colors.pairs[CTextColors::INTERNET].fg);
    // Switched off, dim and underline fall back to the pair without them.
    colors.enableDim = colors.enableUnderline = 0;
    EXPECT_EQ(&colors.pairs[8], &colors.PairOf(CA_DIM | CA_UNDERLINE | CA_REVERSE, false));
}

TEST(TextColors, PartnersAreThePairsWithReverseSwitched)
{
    CTextColors colors;
    colors.pairs[1] = {0x112233, 0x445566};
    ASSERT_TRUE(colors.SyncPartner(1));
    EXPECT_EQ(0x445566u, colors.pairs[9].fg);
    EXPECT_EQ(0x112233u, colors.pairs[9].bg);
    int partner = 0;
    EXPECT_TRUE(colors.FindPartner(24, &partner));
    EXPECT_EQ(16, partner);
    CTextColors before = colors;
    EXPECT_FALSE(colors.SyncPartner(CTextColors::SELECTION));
    EXPECT_FALSE(colors.FindPartner(-1, &partner));
    EXPECT_TRUE(before.IsEqual(colors));
    colors.pairs[31].bg = 1;
    EXPECT_FALSE(before.IsEqual(colors));
}

TEST(TextColors, SessionFileKeysAreFixedByPairIndexAndReadBackEqual)
{
    CTextColors colors;
    for (int i = 0; i < CTextColors::PAIRS; ++i)
        colors.pairs[i] = {uint32_t(0x010000 * i + 1), uint32_t(0x000100 * i + 2)};
    colors.enableBlink = 0;
    colors.allowHostColors = 1;
    CMemorySettingsStore store(false);
    colors.Serialize(&store);
    // A key name does not spell its pair's attributes: pair 8 (reverse) is "RGBBlinkUnd".
    struct Key {
        const char* name;
        int pair;
        bool fg;
    };
    for (const Key& k : {Key{"RGBNormalF", 0, true}, Key{"RGBBlinkUndB", 8, false}, Key{"RGBInvBlinkUndBoldF", 15, true},
                         Key{"RGBProtNormalB", 16, false}, Key{"RGBSelectionF", 32, true},
                         Key{"RGBScrollBackB", 33, false}, Key{"RGBEmailF", 35, true}, Key{"RGBCustomB4", 39, false}})
        EXPECT_EQ(std::to_string(k.fg ? colors.pairs[k.pair].fg : colors.pairs[k.pair].bg),
                  store.Get("TextColors", k.name))
            << k.name;
    EXPECT_EQ("0", store.Get("TextColors", "EnableBlink"));

    store.SetLoading(true);
    CTextColors loaded;
    loaded.Serialize(&store);
    for (int i = 0; i < CTextColors::PAIRS; ++i) {
        EXPECT_EQ(colors.pairs[i].fg, loaded.pairs[i].fg) << i;
        EXPECT_EQ(colors.pairs[i].bg, loaded.pairs[i].bg) << i;
    }
    EXPECT_EQ(0, loaded.enableBlink);
    EXPECT_EQ(1, loaded.allowHostColors);

    // A stored word beyond a colour keeps its colour part; missing keys keep the defaults.
    CMemorySettingsStore odd(true);
    odd.Set("TextColors", "RGBNormalF", "-1");
    CTextColors fromOdd;
    fromOdd.Serialize(&odd);
    EXPECT_EQ(0xFFFFFFu, fromOdd.pairs[0].fg);
    EXPECT_TRUE(fromOdd.IsEqual(CTextColors()));
}

// The colour choice of one cell from its attributes, host colour byte and the
// state of the row and the screen; colours are 0x00BBGGRR.
TEST(TextColors, CellColorsTakePairHostColoursReverseConcealAndBlink)
{
    CTextColors colors;
    colors.pairs[0] = {0x111111, 0x222222};
    colors.pairs[8] = {0x333333, 0x444444};
    colors.pairs[CTextColors::SELECTION] = {0x550000, 0x660000};
    colors.pairs[CTextColors::HISTORY] = {0x770000, 0x880000};
    colors.pairs[CTextColors::INTERNET] = {0x990000, 0xAA0000};
    colors.pairs[CTextColors::EMAIL] = {0xBB0000, 0xCC0000};
    CELL_COLOR_STATE live, history, reverse, blinkOff, outside;
    history.history = true;
    reverse.reverseVideo = true;
    blinkOff.blinkOff = true;
    outside.blinkOff = outside.outside = true;
    const uint16_t fgbg = CA_HOSTFG | CA_HOSTBG;
    struct Case {
        const char* what;
        uint16_t attr;
        uint8_t host;
        const CELL_COLOR_STATE& state;
        uint32_t fg, bg;
    } cases[] = {
        {"normal pair", 0, 0, live, 0x111111, 0x222222},
        {"host colours without their bits", 0, 0x4C, live, 0x111111, 0x222222},
        {"host foreground 12, background 4", fgbg, 0x4C, live, 0xFF0000, 0xAA0000},
        {"host foreground only", CA_HOSTFG, 0x4C, live, 0xFF0000, 0x222222},
        {"host background only", CA_HOSTBG, 0x4C, live, 0x111111, 0xAA0000},
        {"green 10 is not full green", CA_HOSTFG, 0x0A, live, 0x00E100, 0x222222},
        {"bold brightens foreground 2 to 10", fgbg | CA_BOLD, 0x22, live, 0x00E100, 0x00AA00},
        {"blink brightens foreground 1 to 9", fgbg | CA_BLINK, 0x11, live, 0x0000FF, 0x0000AA},
        {"bold leaves a bright number as it is", CA_HOSTFG | CA_BOLD, 0x0F, live, 0xFFFFFF, 0x222222},
        {"number 8 is grey", CA_HOSTFG, 0x08, live, 0x7F7F7F, 0x222222},
        {"reverse cell: host colours over the reverse pair", CA_HOSTBG | CA_REVERSE, 0x30, live, 0x333333, 0x00AAAA},
        {"selection wins over host colours", fgbg | CA_SELECTED, 0x4C, live, 0x550000, 0x660000},
        {"internet link", fgbg | CA_LINK1, 0x4C, live, 0x990000, 0xAA0000},
        {"e-mail link", CA_LINK2, 0, live, 0xBB0000, 0xCC0000},
        {"history row: its pair, no host colours, no link", fgbg | CA_LINK1, 0x4C, history, 0x770000, 0x880000},
        {"reverse video swaps host colours", fgbg, 0x4C, reverse, 0xAA0000, 0xFF0000},
        {"reverse video swaps the pair", 0, 0, reverse, 0x222222, 0x111111},
        {"concealed: the background only", CA_CONCEAL | fgbg, 0x4C, live, 0xAA0000, 0xAA0000},
        {"concealed under reverse video", CA_CONCEAL, 0, reverse, 0x111111, 0x111111},
        {"blink phase on shows the text", CA_BLINK, 0, live, colors.pairs[4].fg, colors.pairs[4].bg},
        {"blink phase off hides the text", CA_BLINK, 0, blinkOff, colors.pairs[4].bg, colors.pairs[4].bg},
        {"an outside target blinks itself", CA_BLINK, 0, outside, colors.pairs[4].fg, colors.pairs[4].bg},
        {"blink phase off leaves steady cells", 0, 0, blinkOff, 0x111111, 0x222222},
    };
    for (const Case& c : cases) {
        uint32_t fg = 1, bg = 1;
        colors.CellColors(c.attr, c.host, c.state, &fg, &bg);
        EXPECT_EQ(c.fg, fg) << c.what;
        EXPECT_EQ(c.bg, bg) << c.what;
    }
    // Blinking switched off in the table: blinking cells stay visible.
    colors.enableBlink = 0;
    uint32_t fg = 0, bg = 0;
    colors.CellColors(CA_BLINK, 0, blinkOff, &fg, &bg);
    EXPECT_EQ(colors.pairs[4].fg, fg);
}

// The screen's choice for a row of the current page (a yellow on blue cell): body and status attributes
// join the cell's, rows above the top are history; the outside source gives the
// same colours for rows of the page.
TEST(TextColors, ScreenChoiceJoinsRowAttributesAndServesTheOutsideSource)
{
    WyseTerminal t;
    CTextScreen& screen = t.Screen();
    // The Wyse translator keeps the received code in byte 5, so the cell is put as it stands.
    ASSERT_TRUE(screen.PutCell(SCREEN_POS{0, 0, 0}, SCREEN_CELL{'A', CA_HOSTFG | CA_HOSTBG, 1, 0, 0x4B}, false));
    CELL_ATTR a{t.Cell(0, 0).attr, t.Cell(0, 0).set, t.Cell(0, 0).selector, t.Cell(0, 0).xlat};
    ASSERT_EQ(CA_HOSTFG | CA_HOSTBG, a.attr);
    CTextPage& page = screen.Page();
    uint32_t fg = 0, bg = 0;
    screen.GetCellColors(a, page.top, false, false, &fg, &bg);
    EXPECT_EQ(0x00FFFFu, fg);
    EXPECT_EQ(0xAA0000u, bg);

    CEngineTextSource source(&t.engine);
    int ofg = 0, obg = 0;
    source.GetCellColors(reinterpret_cast<const uint8_t*>(&a), &ofg, &obg, 0);
    EXPECT_EQ(0x00FFFF, ofg);
    EXPECT_EQ(0xAA0000, obg);

    // The page's body attribute: concealed text on every row but the status row.
    page.bodyAttr = CA_CONCEAL;
    screen.GetCellColors(a, page.top, false, false, &fg, &bg);
    EXPECT_EQ(0xAA0000u, fg);
    ASSERT_TRUE(screen.HasStatusRow());
    const CELL_ATTR plain{0, 1, 0, 0};
    screen.GetCellColors(plain, page.bottom - 1, false, false, &fg, &bg);
    EXPECT_EQ(screen.Colors().pairs[0].fg, fg);
    page.bodyAttr = 0;
    page.statusAttr = CA_REVERSE;
    source.GetCellColors(reinterpret_cast<const uint8_t*>(&plain), &ofg, &obg, screen.Rows() - 1);
    EXPECT_EQ(int(screen.Colors().pairs[8].fg), ofg);
    EXPECT_EQ(int(screen.Colors().pairs[8].bg), obg);

    // A row scrolled into the history keeps its cells but takes the history pair.
    for (int i = 0; i < screen.Rows(); ++i)
        t.Feed("\r\n");
    ASSERT_GT(page.top, 0u);
    screen.GetCellColors(a, page.top - 1, false, false, &fg, &bg);
    EXPECT_EQ(screen.Colors().pairs[CTextColors::HISTORY].fg, fg);
    EXPECT_EQ(screen.Colors().pairs[CTextColors::HISTORY].bg, bg);
}

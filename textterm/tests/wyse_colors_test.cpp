// The screen's colour table: defaults, the pair a cell takes, partners, and the
// session file's keys.
#include <gtest/gtest.h>

#include "screen_types.h"
#include "text_colors.h"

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

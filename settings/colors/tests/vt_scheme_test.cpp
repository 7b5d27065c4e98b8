// Scheme sections of the VT420 colour scheme file over INI text as the config
// store writes it: what is written reads back, missing colours take the
// terminal's fallbacks, synchronised inverse pairs, malformed values.
#include <gtest/gtest.h>

#include <algorithm>

#include "ini_scheme_file.h"
#include "vt_color_scheme.h"

namespace {

// Checks the VT420 scheme section by passing colour tables through INI text and back. Read and
// Write both go through ExchangeScheme, where the mode of the store decides the direction, so one
// list of keys serves loading and saving. Distinct supplies a table whose colours differ from
// entry to entry, which makes a shifted or swapped value show up. The last test does the same for
// whole files through CVTColorSchemeList.
scan420::TextColor Read(const std::string& section)
{
    ini::Document d;
    // Text from Write already begins with its [S] header, while the hand-written cases give only
    // keys; rfind with position 0 tests for that beginning.
    d.Parse(section.rfind("[S]", 0) == 0 ? section : "[S]\n" + section);
    CIniSettingsStore store(d, true);
    store.SelectSection("S");
    scan420::TextColor colors;
    vtcolorscheme::ExchangeScheme(&store, colors);
    return colors;
}

// The table is taken by value, so whatever ExchangeScheme does to it while writing stays out of
// the caller's copy, which the tests compare against later.
std::string Write(scan420::TextColor colors)
{
    ini::Document d;
    CIniSettingsStore store(d, false);
    store.SelectSection("S");
    vtcolorscheme::ExchangeScheme(&store, colors);
    return d.Serialize();
}

scan420::TextColor Distinct()
{
    scan420::TextColor c;
    // Entry 0 is 0x010203 on 0x0F0A05 (0x030201 times 5). The different factors and offsets keep
    // foreground and background apart.
    for (int i = 0; i < scan420::kColorEntries; ++i)
        c.entries[i] = {0x010203u * uint32_t(i + 1) & 0xFFFFFF, 0x030201u * uint32_t(i + 5) & 0xFFFFFF};
    for (int k = 0; k < 4; ++k) {
        c.custom_fg[k] = 0x100000u + uint32_t(k);
        c.custom_bg[k] = 0x200000u + uint32_t(k);
    }
    // With synchronise on, entries 8 to 15 would be replaced by exchanged normals and the table
    // could not come back whole.
    c.sync_inverse = 0;
    c.bold_enabled = 0;
    c.default_colors = 0;
    return c;
}

TEST(VTSchemeSection, WrittenSchemeReadsBackWhole)
{
    const scan420::TextColor written = Distinct();
    const std::string text = Write(written);
    EXPECT_NE(text.find("SimulateBold=0"), std::string::npos) << text;
    EXPECT_NE(text.find("EnableUnderline=1"), std::string::npos) << text;
    const size_t at = text.find("RGBForegrounds=");
    ASSERT_NE(at, std::string::npos) << text;
    // The 15 skipped characters are "RGBForegrounds=". One comma fewer than there are entries
    // means that all of them are written with no comma after the last.
    const std::string foregrounds = text.substr(at + 15, text.find('\n', at) - at - 15);
    EXPECT_EQ(std::count(foregrounds.begin(), foregrounds.end(), ','), scan420::kColorEntries - 1) << foregrounds;
    EXPECT_TRUE(Read(text) == written) << text;
}

TEST(VTSchemeSection, MissingColoursTakeTheTerminalsFallbacks)
{
    // Two foregrounds and one background given; entry 8's colours are fallbacks too.
    const scan420::TextColor c = Read("SynchColors=0\nRGBForegrounds=255, ,65280\nRGBBackgrounds=4660\n");
    // The blank between the commas is skipped and uses up no entry, so 65280 lands in entry 1, not
    // in entry 2.
    EXPECT_EQ(c.entries[0].fg, 255u);
    EXPECT_EQ(c.entries[1].fg, 65280u);
    EXPECT_EQ(c.entries[0].bg, 4660u);
    // Fallbacks by range: 0 to 7 are black on white, 8 to 17 white on black, and the links 18 and
    // 19 are 0xFFFF00 on Normal's background, here the given 4660.
    struct { int entry; uint32_t fg, bg; } cases[] = {
        {2, 0, 0xFFFFFF},  {7, 0, 0xFFFFFF},        {8, 0xFFFFFF, 0},  {15, 0xFFFFFF, 0},
        {16, 0xFFFFFF, 0}, {17, 0xFFFFFF, 0},       {18, 0xFFFF00, 4660}, {19, 0xFFFF00, 4660},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.entries[k.entry].fg, k.fg) << "entry " << k.entry;
        EXPECT_EQ(c.entries[k.entry].bg, k.bg) << "entry " << k.entry;
    }
}

TEST(VTSchemeSection, SynchroniseMakesInversesFromNormals)
{
    scan420::TextColor written = Distinct();
    written.sync_inverse = 1;
    const scan420::TextColor c = Read(Write(written));
    for (int i = 0; i < 8; ++i) {
        // For entry 0, 0x010203 on 0x0F0A05, entry 8 has to come back as 0x0F0A05 on 0x010203.
        EXPECT_EQ(c.entries[i + 8].fg, written.entries[i].bg) << i;
        EXPECT_EQ(c.entries[i + 8].bg, written.entries[i].fg) << i;
    }
    // A hand-edited file with synchronise on gets its inverses from the normals too.
    const scan420::TextColor h = Read("RGBForegrounds=1,2,3,4,5,6,7,8,9,9,9,9,9,9,9,9\nRGBBackgrounds=11,12\n");
    // SynchColors is absent and so counts as on. The 9 listed for entry 8 gives way to entry 0
    // exchanged, 11 on 1.
    EXPECT_EQ(h.entries[8].fg, 11u);
    EXPECT_EQ(h.entries[8].bg, 1u);
    EXPECT_EQ(h.entries[9].bg, 2u);
}

TEST(VTSchemeSection, MalformedValuesFallBackSoundly)
{
    const scan420::TextColor c = Read(
        "DefaultTextColors=zz\nSimulateBold=7\nEnableBlink=0\nRGBForegrounds=abc,-1,99999999999,,\n"
        "RGBCustomF1=255\nRGBCustomB2=-1\nRGBCustomF3=x\nSynchColors=0\n");
    const scan420::TextColor builtIn;
    EXPECT_EQ(c.default_colors, 1);  // malformed: the default
    EXPECT_EQ(c.bold_enabled, 1);    // any non-zero is on
    EXPECT_EQ(c.blink_enabled, 0);
    EXPECT_EQ(c.entries[0].fg, 0u);         // a non-number reads 0
    EXPECT_EQ(c.entries[1].fg, 0xFFFFFFu);  // the colour part of the word
    // 99999999999 does not fit in 32 bits; the check asks only that the result stays within the 24
    // colour bits.
    EXPECT_LE(c.entries[2].fg, 0xFFFFFFu);
    EXPECT_EQ(c.entries[3].fg, 0u);  // the rest are fallbacks
    EXPECT_EQ(c.custom_fg[0], 255u);
    EXPECT_EQ(c.custom_bg[1], 0xFFFFFFu);
    // A malformed custom colour keeps its built-in value, unlike "abc" in the list, which reads 0.
    EXPECT_EQ(c.custom_fg[2], builtIn.custom_fg[2]);
    // An empty section gives fallbacks throughout, never the previous table.
    const scan420::TextColor e = Read("");
    EXPECT_EQ(e.entries[0].fg, 0u);
    EXPECT_EQ(e.entries[0].bg, 0xFFFFFFu);
}

TEST(VTSchemeList, SavedSchemesComeBackAndABadFileGivesNone)
{
    std::string text;
    // Starts with no file at all, so SaveAll has to create it.
    bool exists = false;
    const scan420::TextColor written = Distinct();
    {
        CVTColorSchemeList list(std::unique_ptr<CSchemeFile>(new CIniSchemeFile(&text, &exists)));
        EXPECT_TRUE(list.InsertSorted("Night", written));
        EXPECT_TRUE(list.InsertSorted("Amber", scan420::TextColor()));
        EXPECT_TRUE(list.SaveAll());
    }
    CVTColorSchemeList again(std::unique_ptr<CSchemeFile>(new CIniSchemeFile(&text, &exists)));
    ASSERT_EQ(again.Entries().size(), 2u) << text;
    EXPECT_EQ(again.Entries()[0].name, "Amber");
    ASSERT_NE(again.FindScheme("Night"), nullptr);
    EXPECT_TRUE(again.FindScheme("Night")->colors == written) << text;

    // Each text is a copy, since CIniSchemeFile takes a pointer it can write through. The last one
    // has a huge count, but its only name is empty.
    for (std::string bad : {std::string("\x01\xff[[[\n=\n"), std::string("[Schemes]\nNumSchemes=-5\n"),
                            std::string("[Schemes]\nNumSchemes=99999999\nScheme0=\n")}) {
        bool there = true;
        CVTColorSchemeList list(std::unique_ptr<CSchemeFile>(new CIniSchemeFile(&bad, &there)));
        EXPECT_TRUE(list.Entries().empty()) << bad;
    }
}

}  // namespace

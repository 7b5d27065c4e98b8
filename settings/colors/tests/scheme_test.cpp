// The colour scheme file: colour lists, scheme sections, the list's order and
// its saving, over INI text as the config store writes it.
#include <gtest/gtest.h>

#include "color_scheme.h"
#include "ini_scheme_file.h"

namespace {

// Checks how colour schemes are parsed, ordered and saved, using INI text in memory in place of a
// file on disk. FileText owns the text and an exists flag, and the CIniSchemeFile it hands out
// works on both through pointers. A CColorSchemeList reads its schemes when it is constructed,
// changes them in memory and writes them back in SaveAll. The tests then look at the text through
// Get or build a second list from it. ReadScheme is the short way from one section's keys to its
// colours.
struct FileText {
    std::string text;
    bool exists = true;
    // The returned object points into this struct, so the FileText has to outlive the list that
    // takes it.
    std::unique_ptr<CSchemeFile> File() { return std::unique_ptr<CSchemeFile>(new CIniSchemeFile(&text, &exists)); }
    std::string Get(const std::string& section, const std::string& key) const
    {
        // Parses afresh at each call and so sees the text as last saved. "<missing>" tells an
        // absent key from one with an empty value.
        ini::Document d;
        d.Parse(text);
        const std::string* v = d.Get(section, key);
        return v ? *v : "<missing>";
    }
};

// A scheme section read through the list.
CTextColors ReadScheme(const std::string& section)
{
    // The caller's keys land under [S], the one scheme the index lists. If the list comes out
    // empty the check fails, but built-in colours are returned so that the caller does not index
    // an empty vector.
    FileText f{"[Schemes]\nNumSchemes=1\nScheme0=S\n[S]\n" + section};
    CColorSchemeList list(f.File());
    EXPECT_EQ(list.Entries().size(), 1u);
    return list.Entries().empty() ? CTextColors() : list.Entries()[0].colors;
}

TEST(ColorList, MissingColoursTakeDefaultsThatFollowNormal)
{
    const CTextColors builtIn;
    struct Case {
        const char* backgrounds;
        // History takes Normal's background as its foreground and is normally drawn on silver.
        // With Normal on silver (12632256 is 0xC0C0C0) that would be silver on silver, so its
        // background turns black.
        uint32_t normalFg, normalBg, historyBg;
    } cases[] = {
        {"", 0xFFFFFF, 0x000000, 0xC0C0C0},
        {"12632256", 0xFFFFFF, 0xC0C0C0, 0x000000},   // Normal on silver: history on black
        {"255", 0xFFFFFF, 0x0000FF, 0xC0C0C0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backgrounds);
        CTextColors colors = ReadScheme(std::string("SynchColors=0\nRGBForegrounds=\nRGBBackgrounds=") + c.backgrounds + "\n");
        // Pairs 1 to 31 keep their built-in colours whatever Normal is; only the special pairs
        // checked below follow it.
        for (int i = 1; i < 32; ++i) {
            EXPECT_EQ(colors.pairs[i].fg, builtIn.pairs[i].fg) << i;
            EXPECT_EQ(colors.pairs[i].bg, builtIn.pairs[i].bg) << i;
        }
        EXPECT_EQ(colors.pairs[0].bg, c.normalBg);
        EXPECT_EQ(colors.pairs[CTextColors::SELECTION].fg, c.normalBg);   // the inverse of Normal
        EXPECT_EQ(colors.pairs[CTextColors::SELECTION].bg, c.normalFg);
        EXPECT_EQ(colors.pairs[CTextColors::HISTORY].fg, c.normalBg);
        EXPECT_EQ(colors.pairs[CTextColors::HISTORY].bg, c.historyBg);
        for (int link : {int(CTextColors::INTERNET), int(CTextColors::EMAIL)}) {
            EXPECT_EQ(colors.pairs[link].fg, 0xFFFF00u);
            EXPECT_EQ(colors.pairs[link].bg, c.normalBg);
        }
    }
}

TEST(ColorList, TokensAreSplitSkippedAndBounded)
{
    struct Case {
        const char* text;
        // The colours expected from pair 0 on. Commas and line breaks both separate, and empty
        // places are skipped without using up a pair, so "1,,2" fills pairs 0 and 1.
        std::vector<uint32_t> first;
    } cases[] = {
        {"1,,2", {1, 2}},
        {"1\n2,3", {1, 2, 3}},
        {",,,7", {7}},
        {"x,5", {0, 5}},                                   // a non-number reads 0
        {"-1,4294967295,16777216", {0xFFFFFF, 0xFFFFFF, 0}}, // only the colour part of a word
        {"99999999999999999999999,3", {0xFFFFFF, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTextColors colors;
        // The flag picks the side: false fills foregrounds, true backgrounds.
        colorscheme::ParseColorList(colors, false, c.text);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(colors.pairs[i].fg, c.first[i]) << i;
        // The pair just after the last value keeps its built-in colour, which shows that parsing
        // stops where the values end.
        EXPECT_EQ(colors.pairs[c.first.size()].fg, CTextColors().pairs[c.first.size()].fg);
    }
    // More numbers than attributes: the rest is ignored, the custom pairs untouched.
    std::string many;
    // Values 100 to 149 for 36 listed pairs: pair 35 gets 135, and 136 must not spill into pair
    // 36, the first custom one.
    for (int i = 0; i < 50; ++i)
        many += std::to_string(i + 100) + ",";
    CTextColors colors;
    colorscheme::ParseColorList(colors, true, many);
    EXPECT_EQ(colors.pairs[35].bg, 135u);
    EXPECT_EQ(colors.pairs[36].bg, CTextColors().pairs[36].bg);
    EXPECT_EQ(colorscheme::FormatColorList(colors, true).substr(0, 8), "100,101,");
}

TEST(SchemeSection, SynchronisationRecomputesReverseFromNormal)
{
    // Normal red on blue, Reverse Blink given as green on green.
    std::string fg = "255", bg = "16711680";
    // Fills the other 35 pairs with 1 on 2, apart from pair 12, the reverse of pair 4. Its green
    // could only come from the file, so it shows whether the stored value or the computed one was
    // used.
    for (int i = 1; i < 36; ++i) {
        fg += i == 12 ? ",65280" : ",1";
        bg += i == 12 ? ",65280" : ",2";
    }
    const std::string lists = "RGBForegrounds=" + fg + "\nRGBBackgrounds=" + bg + "\n";
    CTextColors synced = ReadScheme(lists);   // no SynchColors: on
    EXPECT_EQ(synced.synchronise, 1);
    EXPECT_EQ(synced.pairs[8].fg, 0xFF0000u);   // Reverse: Normal exchanged
    EXPECT_EQ(synced.pairs[8].bg, 0x0000FFu);
    // Pair 12 is made from pair 4, so 1 on 2 turns into 2 on 1 and the stored green is dropped.
    EXPECT_EQ(synced.pairs[12].fg, 2u);   // Reverse Blink from Blink (1 on 2)
    EXPECT_EQ(synced.pairs[12].bg, 1u);
    EXPECT_EQ(synced.pairs[4].fg, 1u);   // the normal side is kept

    // The same lists with synchronise off keep the reverse pairs as the file gives them.
    CTextColors asStored = ReadScheme("SynchColors=0\n" + lists);
    EXPECT_EQ(asStored.synchronise, 0);
    EXPECT_EQ(asStored.pairs[12].fg, 0x00FF00u);
    EXPECT_EQ(asStored.pairs[8].fg, 1u);
}

TEST(SchemeSection, FlagsAndCustomsReadSoundly)
{
    CTextColors c = ReadScheme(
        "DefaultTextColors=0\nEnableBlink=7\nAllowMultipleBackgrounds=zz\nSynchColors=0\n"
        "RGBCustomF1=255\nRGBCustomB4=-1\nRGBCustomF2=abc\n");
    EXPECT_EQ(c.defaultTermColors, 0);
    EXPECT_EQ(c.enableBlink, 1);                 // any non-zero is on
    EXPECT_EQ(c.allowMultipleBackgrounds, 1);    // malformed: the default
    // The four custom pairs are 36 to 39, so F1 is the foreground of pair 36 and B4 the background
    // of pair 39.
    EXPECT_EQ(c.pairs[36].fg, 255u);
    EXPECT_EQ(c.pairs[39].bg, 0xFFFFFFu);
    // A malformed custom colour keeps its default, whereas a non-number in a colour list reads as
    // 0.
    EXPECT_EQ(c.pairs[37].fg, CTextColors().pairs[37].fg);
}

CTextColors Distinct(uint32_t seed)
{
    CTextColors c;
    // Steps of 31 and 17 give neighbouring pairs different colours, and the mask keeps them within
    // 24 bits. For seed 1, pair 0 is 7919 on 104729 and pair 1 is 7950 on 104746.
    for (int i = 0; i < CTextColors::PAIRS; ++i)
        c.pairs[i] = {(seed * 7919u + uint32_t(i) * 31u) & 0xFFFFFF, (seed * 104729u + uint32_t(i) * 17u) & 0xFFFFFF};
    // Synchronise is off so that the reverse pairs come back as given instead of being made from
    // the normal ones.
    c.synchronise = 0;
    c.enableBlink = 0;
    c.defaultTermColors = 0;
    return c;
}

TEST(SchemeList, SaveAllWritesWhatReadsBack)
{
    // Starts with a foreign section, to show that saving replaces the schemes without dropping the
    // rest.
    FileText f{"; kept\n[Other]\nKey=1\n"};
    {
        CColorSchemeList list(f.File());
        EXPECT_TRUE(list.Entries().empty());
        EXPECT_TRUE(list.InsertSorted("Ocean", Distinct(1)));
        EXPECT_TRUE(list.InsertSorted("Amber", Distinct(2)));
        CTextColors synced = Distinct(3);
        synced.synchronise = 1;
        EXPECT_TRUE(list.InsertSorted("Mono", synced));
        EXPECT_TRUE(list.SaveAll());
    }
    EXPECT_EQ(f.Get("Other", "Key"), "1");   // other sections of the file stay
    // Amber, Mono and Ocean are numbered in name order, not in the order they were inserted.
    EXPECT_EQ(f.Get("Schemes", "NumSchemes"), "3");
    EXPECT_EQ(f.Get("Schemes", "Scheme0"), "Amber");
    EXPECT_EQ(f.Get("Schemes", "Scheme2"), "Ocean");
    EXPECT_EQ(f.Get("Ocean", "RGBForegrounds"), colorscheme::FormatColorList(Distinct(1), false));
    // B2 is the second custom pair, 36+1=37.
    EXPECT_EQ(f.Get("Ocean", "RGBCustomB2"), std::to_string(Distinct(1).pairs[37].bg));
    // The keys of a section in their order.
    ini::Document d;
    d.Parse(f.text);
    EXPECT_EQ(d.Keys("Amber"), (std::vector<std::string>{"DefaultTextColors", "EnableBlink", "SynchColors",
                                                          "AllowMultipleBackgrounds", "RGBBackgrounds", "RGBForegrounds",
                                                          "RGBCustomF1", "RGBCustomF2", "RGBCustomF3", "RGBCustomF4",
                                                          "RGBCustomB1", "RGBCustomB2", "RGBCustomB3", "RGBCustomB4"}));

    // A second list built from the saved text shows what really went through the file and not what
    // the first list still held in memory.
    CColorSchemeList again(f.File());
    ASSERT_EQ(again.Entries().size(), 3u);
    const CTextColors want = Distinct(1);
    const CTextColors& got = again.FindScheme("Ocean")->colors;
    for (int i = 0; i < CTextColors::PAIRS; ++i) {
        EXPECT_EQ(got.pairs[i].fg, want.pairs[i].fg) << i;
        EXPECT_EQ(got.pairs[i].bg, want.pairs[i].bg) << i;
    }
    EXPECT_EQ(got.enableBlink, 0);
    EXPECT_EQ(got.synchronise, 0);
    // A synchronised scheme is written with its reverse pairs made from the normal ones.
    const CTextColors& mono = again.FindScheme("Mono")->colors;
    // A reverse pair lies 8 after its normal one, in the upper group as well: 8 comes from 0 and
    // 31 from 23.
    EXPECT_EQ(mono.pairs[8].fg, mono.pairs[0].bg);
    EXPECT_EQ(mono.pairs[31].bg, mono.pairs[23].fg);
}

TEST(SchemeList, OrderRemovalAndLookups)
{
    FileText f{"[Schemes]\nNumSchemes=3\nScheme0=a\nScheme1=b\nScheme2=c\n"};
    CColorSchemeList list(f.File());
    ASSERT_EQ(list.Entries().size(), 3u);
    // InsertSorted refuses only an exact repeat. "B" is a different name and goes first, giving B,
    // a, b, c, which is why the lookup without case finds "a" at index 1.
    EXPECT_FALSE(list.InsertSorted("b", CTextColors()));   // exactly that name: not again
    EXPECT_TRUE(list.InsertSorted("B", CTextColors()));    // upper case sorts first
    EXPECT_EQ(list.Entries()[0].name, "B");
    EXPECT_EQ(list.FindScheme("A"), nullptr);
    EXPECT_EQ(list.FindSchemeNoCase("A"), &list.Entries()[1]);
    // RemoveScheme returns the name to select next: the one that followed the removed scheme,
    // otherwise the first, or "" when none is left. From B, a, b, c: removing a gives b; c was
    // last and gives B; zz is unknown and gives B; b is last by then and gives B; B leaves
    // nothing.
    struct Step {
        const char* removed;
        const char* next;
    } steps[] = {{"a", "b"}, {"c", "B"}, {"zz", "B"}, {"b", "B"}, {"B", ""}};
    for (const Step& s : steps)
        EXPECT_EQ(list.RemoveScheme(s.removed), s.next) << s.removed;
}

TEST(SchemeList, LastSchemeRemovedDeletesTheFile)
{
    FileText f{"[Schemes]\nNumSchemes=1\nScheme0=Only\n[Only]\nEnableBlink=0\n"};
    CColorSchemeList list(f.File());
    list.RemoveScheme("Only");
    // Saving an empty list deletes the file and returns false, so false does not by itself mean
    // that a write failed.
    EXPECT_FALSE(list.SaveAll());
    EXPECT_FALSE(f.exists);
    EXPECT_TRUE(list.ClearSchemeSection("Only"));
    // A list without a file works as an empty one: its calls report nothing written instead of
    // using the null pointer.
    CColorSchemeList none(nullptr);
    EXPECT_EQ(none.WriteIndex(), 0);
    EXPECT_FALSE(none.SaveAll());
    EXPECT_FALSE(none.ClearSchemeSection("x"));
}

// A file that opens for reading only keeps its schemes whatever is saved.
TEST(SchemeList, AFileThatCannotBeWrittenIsKept)
{
    struct ReadOnly : CIniSchemeFile {
        using CIniSchemeFile::CIniSchemeFile;
        // Refusing only the write open stands for a file without write permission: reading still
        // works.
        ISettingsStore* Open(bool write) override { return write ? nullptr : CIniSchemeFile::Open(false); }
        // SaveAll must not take the failed open for an empty list and delete the file; reaching
        // this fails the test.
        void Delete() override { ADD_FAILURE() << "deleted"; }
    };
    FileText f{"[Schemes]\nNumSchemes=1\nScheme0=Kept\n[Kept]\nEnableBlink=0\n"};
    const std::string before = f.text;
    CColorSchemeList list(std::unique_ptr<CSchemeFile>(new ReadOnly(&f.text, &f.exists)));
    ASSERT_EQ(list.Entries().size(), 1u);
    // The insertion succeeds in memory; only the saving fails, and the text has to stay exactly as
    // it was.
    EXPECT_TRUE(list.InsertSorted("New", CTextColors()));
    EXPECT_FALSE(list.SaveAll());
    EXPECT_EQ(f.text, before);
    EXPECT_TRUE(f.exists);
    EXPECT_FALSE(list.ClearSchemeSection("Kept"));
}

TEST(SchemeList, ClearSchemeSectionEmptiesOnlyThatSection)
{
    FileText f{"[Schemes]\nNumSchemes=2\nScheme0=a\nScheme1=b\n[a]\nEnableBlink=0\n[b]\nEnableBlink=0\n"};
    CColorSchemeList list(f.File());
    // Acts on the file text directly, with no SaveAll needed.
    EXPECT_TRUE(list.ClearSchemeSection("a"));
    EXPECT_EQ(f.Get("a", "EnableBlink"), "<missing>");
    EXPECT_EQ(f.Get("b", "EnableBlink"), "0");
}

TEST(SchemeList, BadIndexesGiveASoundList)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"[Schemes]\nNumSchemes=-5\nScheme0=a\n", {}},
        {"[Schemes]\nNumSchemes=junk\nScheme0=a\n", {}},
        {"[Schemes]\nNumSchemes=2147483647\nScheme0=a\nScheme7=b\n", {"a", "b"}},
        {"[Schemes]\nNumSchemes=4\nScheme0=a\nScheme1=\nScheme2=A\nScheme3=a\n", {"a"}},
        {"[Schemes]\nNumSchemes=3\nScheme0=Schemes\nScheme1=[x\nScheme2=ok\n", {"ok"}},
        {"garbage without sections\n\x01\x02=\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FileText f{c.text};
        CColorSchemeList list(f.File());
        std::vector<std::string> names;
        for (const auto& e : list.Entries())
            names.push_back(e.name);
        EXPECT_EQ(names, c.names);
    }
    // A listed scheme without a section reads the built-in colours.
    FileText f{"[Schemes]\nNumSchemes=1\nScheme0=gone\n"};
    CColorSchemeList list(f.File());
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_TRUE(list.Entries()[0].colors.IsEqual(CTextColors()));
}

TEST(SchemeNames, ValidNames)
{
    // A scheme's name becomes a section header, so brackets and line breaks would spoil the file,
    // and "Schemes" in any case would collide with the index.
    for (const char* good : {"Ocean", "Blue on white", "x-1"})
        EXPECT_TRUE(colorscheme::ValidName(good)) << good;
    for (const char* bad : {"", " lead", "trail ", "[x", "a]b", "line\nbreak", "Schemes", "sChEmEs"})
        EXPECT_FALSE(colorscheme::ValidName(bad)) << bad;
}

}  // namespace

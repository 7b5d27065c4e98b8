// Character-set translation: the built-in tables, national sets through the base
// character set, copied text and transfer buffers, and the Wyse banks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "charset.h"

namespace {

SCREEN_CELL Cell(int set, uint8_t ch) {
    SCREEN_CELL c = BlankCell();
    c.set = uint8_t(set);
    c.ch = ch;
    return c;
}

std::string Translate(CCharsetTranslator& t, std::string bytes, bool toHost, bool oem = false) {
    EXPECT_EQ(t.TranslateBuffer(reinterpret_cast<uint8_t*>(&bytes[0]), int(bytes.size()), toHost, oem), 0);
    return bytes;
}

// Tables given by the test, for damaged or missing resources.
class CFixtureResources : public ICharsetResources {
public:
    std::map<std::string, std::vector<uint8_t>> tables;
    CharsetResource Find(const char* name) const override {
        auto it = tables.find(name);
        return it == tables.end() ? CharsetResource{} : CharsetResource{it->second.data(), it->second.size()};
    }
    // A copy of a built-in table.
    std::vector<uint8_t>& Copy(const char* name) {
        CharsetResource r = BuiltinCharsetResources().Find(name);
        return tables[name] = std::vector<uint8_t>(r.data, r.data + r.size);
    }
};

void SetEntry(std::vector<uint8_t>& t, int i, int key, int value) {
    t[size_t(i) * 4] = uint8_t(key & 0xFF);
    t[size_t(i) * 4 + 1] = uint8_t((key >> 8) & 0xFF);
    t[size_t(i) * 4 + 2] = uint8_t(value & 0xFF);
    t[size_t(i) * 4 + 3] = uint8_t((value >> 8) & 0xFF);
}

}  // namespace

TEST(CharsetTables, EveryBuiltInTableIsWholeAndConsistent) {
    const ICharsetResources& res = BuiltinCharsetResources();
    int sets = 0;
    for (int set = 0; set < CHARSET_COUNT; ++set) {
        const char* stem = CharsetName(set);
        if (!stem) continue;
        CharsetResource to = res.Find((std::string(stem) + "tobcs").c_str());
        CharsetResource from = res.Find(("bcsto" + std::string(stem)).c_str());
        if (!to.data) continue;
        ++sets;
        SCOPED_TRACE(stem);
        ASSERT_EQ(to.size, kToBcsBytes);
        ASSERT_EQ(from.size, kBcsToBytes);
        CHARSET_ENTRY e, back;
        for (int i = 0; i < CHARSET_CODES; ++i) {
            ASSERT_TRUE(ReadCharsetEntry(to, i, &e));
            EXPECT_EQ(e.key, 32 + i);
            EXPECT_TRUE(e.value == 0 || (e.value >= CHARSET_BCS_FIRST && e.value <= CHARSET_BCS_LAST)) << i;
        }
        // Every character the set holds leads back to a code with the same character.
        for (int i = 0; i < CHARSET_BCS_CODES; ++i) {
            ASSERT_TRUE(ReadCharsetEntry(from, i, &e));
            EXPECT_EQ(e.key, CHARSET_BCS_FIRST + i);
            EXPECT_LE(e.value, 127);
            EXPECT_GE(e.value, -127);
            if (e.value > 0) {
                ASSERT_TRUE(ReadCharsetEntry(to, e.value - 32, &back));
                EXPECT_EQ(back.value, e.key);
            }
        }
        EXPECT_FALSE(ReadCharsetEntry(to, CHARSET_CODES, &e));
        EXPECT_FALSE(ReadCharsetEntry(from, -1, &e));
    }
    EXPECT_GE(sets, 12);
    EXPECT_EQ(res.Find("NrcGrmanTOBCS").data, res.Find("nrcgrmantobcs").data);
    EXPECT_EQ(res.Find("dgwordtobcs").data, nullptr);
    EXPECT_EQ(CharsetName(8), nullptr);
    EXPECT_EQ(CharsetName(30), nullptr);
    EXPECT_EQ(CharsetName(-1), nullptr);
}

// A cell of a national or graphic set shown through ASCII and Latin-1 (the sets of
// copied text), and the text that comes back from it.
TEST(CharsetTranslator, NationalSetsShowThroughAsciiAndLatin1) {
    struct Case {
        int set;
        uint8_t code;
        int result, shownSet;
        uint8_t shownCode;
        uint8_t text;
    } cases[] = {
        {1, 'A', 0, 1, 'A', 'A'},
        {4, 0x44, 0, 4, 0x44, 0xC4},
        {15, '[', 0, 4, 0x44, 0xC4},      // German A umlaut
        {15, '~', 0, 4, 0x5F, 0xDF},      // sharp s
        {15, 'A', 0, 1, 'A', 'A'},
        {14, '{', 0, 4, 0x69, 0xE9},      // French Canadian e acute
        {16, '#', 0, 4, 0x23, 0xA3},      // Italian pound sign
        {18, ']', 0, 4, 0x45, 0xC5},      // Finnish A ring
        {19, '|', 0, 4, 0x67, 0xE7},      // Portuguese c cedilla
        {17, '|', 0, 5, 'v', ' '},        // Dutch florin: the technical set
        {17, '[', 1, 1, '?', '?'},        // Dutch ij: neither set holds it
        {2, 'q', 1, 1, '?', '?'},         // line-drawing horizontal
        {2, 'A', 0, 1, 'A', 'A'},
        {3, 0x49, 0, 4, 0x49, 0xC9},      // supplemental E acute
        {3, 0x57, 1, 1, '?', '?'},        // supplemental OE ligature
        {6, 0x24, 0, 4, 0x71, 0xF1},      // PC n tilde
        {6, 0x44, 1, 1, '?', '?'},        // PC horizontal line
        {7, 0x49, 0, 4, 0x49, 0xC9},      // Latin-2 E acute
        {7, 0x48, 1, 1, '?', '?'},        // Latin-2 C caron
        {8, 'x', 0, 4, 'x', 0xF8},        // no set: the secondary set
        {15, 0x05, 0, 4, 0x05, 0x85},     // control codes keep their code
        {9, 'A', 0, 1, 'A', 'A'},         // a set without tables: base codes
        {200, 'B', 0, 1, 'B', 'B'},       // a set number beyond the table
    };
    CCharsetTranslator t;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " code " << int(c.code));
        ASSERT_EQ(t.SelectSets(1, 4), 0);
        SCREEN_CELL out;
        EXPECT_EQ(t.MapChar(Cell(c.set, c.code), &out), c.result);
        EXPECT_EQ(out.set, c.shownSet);
        EXPECT_EQ(out.ch, c.shownCode);
        EXPECT_EQ(uint8_t(t.CellToText(Cell(c.set, c.code))), c.text);
    }
    EXPECT_EQ(t.CellToText(Cell(31, 'A')), ' ');
}

TEST(CharsetTranslator, NationalAndGraphicPrimarySets) {
    struct Case {
        int primary, secondary, set;
        uint8_t code;
        int result, shownSet;
        uint8_t shownCode;
    } cases[] = {
        {15, 0, 4, 0x44, 0, 15, '['},   // Latin-1 A umlaut in the German set
        {15, 0, 4, 0x69, 1, 15, 'e'},   // e acute: the plain letter stands in
        {15, 0, 1, '[', 1, 15, '?'},    // the German set has no bracket
        {6, 0, 2, 'q', 0, 6, 0x44},     // line drawing into the PC set
        {6, 0, 2, 'l', 0, 6, 0x5A},
        {7, 0, 6, 0x44, 1, 7, 0x20},    // Latin-2 holds no box: its no-break space
        {1, 15, 4, 0x76, 0, 15, '|'},   // o umlaut found in the secondary set
    };
    CCharsetTranslator t;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.primary << "/" << c.secondary << " set " << c.set << " code "
                                        << int(c.code));
        ASSERT_EQ(t.SelectSets(c.primary, c.secondary), 0);
        SCREEN_CELL out;
        EXPECT_EQ(t.MapChar(Cell(c.set, c.code), &out), c.result);
        EXPECT_EQ(out.set, c.shownSet);
        EXPECT_EQ(out.ch, c.shownCode);
    }
}

TEST(CharsetTranslator, MissingAndDamagedTables) {
    CCharsetTranslator t;
    EXPECT_EQ(t.SelectSets(8, 0), -1);
    EXPECT_EQ(t.SelectSets(1, 8), -1);
    EXPECT_EQ(t.SelectSets(9, 0), -1);  // no tables for this set
    SCREEN_CELL out;
    EXPECT_EQ(t.MapChar(Cell(15, '['), &out), -1);
    EXPECT_EQ(out.set, 15);  // kept as built
    EXPECT_EQ(out.ch, '[');

    CFixtureResources res;
    res.Copy("asciitobcs");
    res.Copy("bcstoascii");
    res.Copy("isolat1tobcs");
    res.Copy("bcstoisolat1");
    res.Copy("nrcgrmantobcs");
    res.Copy("bcstonrcgrman").resize(100);  // short: taken as missing
    SetEntry(res.Copy("nrcfnishtobcs"), '[' - 32, 'X', 0xC4);  // entry of another code
    res.Copy("bcstonrcfnish");
    SetEntry(res.Copy("pcasciitobcs"), 0x24, 0x44, 300);
    SetEntry(res.tables["bcstoascii"], 300 - 32, 300, 200);  // code beyond the set
    SetEntry(res.tables["bcstoisolat1"], 300 - 32, 300, -1);
    CCharsetTranslator f(&res);
    EXPECT_EQ(f.SelectSets(15, 0), -1);
    ASSERT_EQ(f.SelectSets(1, 4), 0);
    EXPECT_EQ(f.MapChar(Cell(15, '['), &out), 0);  // its code table is whole
    EXPECT_EQ(out.ch, 0x44);
    EXPECT_EQ(f.MapChar(Cell(18, '['), &out), -1);
    EXPECT_EQ(f.MapChar(Cell(6, 0x44), &out), -1);
    EXPECT_EQ(f.MapChar(Cell(7, 0x44), &out), 0);  // no Latin-2 tables at all: base codes
    EXPECT_EQ(out.set, 1);
    EXPECT_EQ(out.ch, 0x44);
}

TEST(CharsetTranslator, CopyingTextKeepsTheSelectedSets) {
    CCharsetTranslator t;
    ASSERT_EQ(t.SelectSets(15, 0), 0);
    EXPECT_EQ(uint8_t(t.CellToText(Cell(15, '\\'))), 0xD6);
    EXPECT_EQ(t.PrimarySet(), 15);
    EXPECT_EQ(t.SecondarySet(), 0);
    SCREEN_CELL c = BlankCell();
    t.MakeCellChar('{', &c, t.PrimarySet(), t.SecondarySet());
    EXPECT_EQ(c.set, 15);
}

TEST(CharsetTranslator, SetBlockOfBothModes) {
    CCharsetTranslator t;
    EXPECT_FALSE(t.SetHostSets(1, 30, 3));
    EXPECT_FALSE(t.SetHostSets(1, 1, -1));
    ASSERT_TRUE(t.SetHostSets(1, 15, 3));
    for (int g = 0; g < 8; ++g) EXPECT_EQ(t.GSet(g), 15);
    EXPECT_EQ(t.SecondaryEntrySet(), 15);
    ASSERT_TRUE(t.SetHostSets(2, 15, 3));
    const int expected[6] = {1, 1, 3, 3, 1, 1};
    for (int g = 0; g < 6; ++g) EXPECT_EQ(t.GSet(g), expected[g]) << g;
    EXPECT_EQ(t.PrimaryEntrySet(), 1);
    EXPECT_EQ(t.SecondaryEntrySet(), 3);
}

TEST(CharsetTranslator, TranslateBufferBothDirections) {
    CCharsetTranslator t;
    // Seven-bit German host.
    ASSERT_TRUE(t.SetHostSets(1, 15, 3));
    EXPECT_EQ(Translate(t, "\xC4 A\xF6\x05\r\n[", true), std::string("[ A|\x05\r\n?"));
    EXPECT_EQ(Translate(t, "[ A|\x05\x85\r\n", false), std::string("\xC4 A\xF6\x05\x85\r\n"));
    // Eight-bit host with the German set in G2: its characters arrive as high bytes.
    ASSERT_TRUE(t.SetHostSets(2, 15, 15));
    EXPECT_EQ(Translate(t, "\xC4z\x85\x05", true), std::string("\xDBz\x85\x05"));
    EXPECT_EQ(Translate(t, "\xDBz\x05", false), std::string("\xC4z\x05"));
    // Every byte either way stays inside the tables.
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[size_t(i)] = char(i);
    Translate(t, all, true, true);
    Translate(t, all, false, true);
    EXPECT_EQ(t.PrimarySet(), 0);  // the buffer tables leave the selected sets alone
}

TEST(CharsetTranslator, TranslateBufferRebuildsForTheOemFlag) {
    CCharsetTranslator t;
    ASSERT_TRUE(t.SetHostSets(1, 15, 3));
    // 0xC4 is A umlaut in the ANSI page, a line in the OEM page; 0x8E the other way.
    EXPECT_EQ(Translate(t, "\xC4\x8E", true, false), "[\x8E");
    EXPECT_EQ(Translate(t, "\xC4\x8E", true, true), "?[");
    EXPECT_EQ(Translate(t, "[", false, true), "\x8E");
    EXPECT_EQ(Translate(t, "[", false, false), "\xC4");
    EXPECT_EQ(Translate(t, "\xC4\x8E", true, false), "[\x8E");

    std::string bytes = "ab";
    EXPECT_EQ(t.TranslateBuffer(reinterpret_cast<uint8_t*>(&bytes[0]), -1, true, false), -1);
    EXPECT_EQ(t.TranslateBuffer(nullptr, 0, true, false), 0);
    EXPECT_EQ(t.TranslateBuffer(nullptr, 2, true, false), -1);
    // A host set without tables: nothing is translated.
    ASSERT_TRUE(t.SetHostSets(1, 9, 3));
    bytes = "\xC4[";
    EXPECT_EQ(t.TranslateBuffer(reinterpret_cast<uint8_t*>(&bytes[0]), 2, true, false), -1);
    EXPECT_EQ(bytes, "\xC4[");
}

TEST(CharsetTranslator, OemAndAnsiPages) {
    uint8_t b[] = {0x82, 0x9F, 0xE1, 0xC4, 0x41, 0x0D};
    OemToAnsiBuffer(b, sizeof b);
    const uint8_t ansi[] = {0xE9, 0x83, 0xDF, '?', 0x41, 0x0D};
    EXPECT_EQ(0, std::memcmp(b, ansi, sizeof b));
    uint8_t a[] = {0xE9, 0x83, 0xDF, 0xA4, 0x80};
    AnsiToOemBuffer(a, sizeof a);
    const uint8_t oem[] = {0x82, 0x9F, 0xE1, '?', '?'};
    EXPECT_EQ(0, std::memcmp(a, oem, sizeof a));
}

// Wyse sets by bank: received code -> displayed cell -> text back (the received code).
TEST(WyseCharsetTranslator, CellsOfEveryWyseSet) {
    struct Case {
        int set, selection;
        uint8_t code;
        uint8_t ch;
        int shownSet;
    } cases[] = {
        {0, 0, 'A', 'A', 1},   {0, 0, 0x12, 'Z', 6}, {0, 0, 0x1B, '2', 6}, {0, 0, 0x05, 0x25, 27},
        {0, 0, 0x00, ' ', 1},  {0, 0, 0x85, 0xA5, 27}, {1, 0, 'A', 'A', 6}, {1, 0, 0x05, 0x55, 28},
        {1, 0, 0x00, 0x50, 28}, {2, 0, 0x12, 0x32, 27}, {4, 0, 0x05, 0x35, 28}, {4, 0, 'A', 'A', 1},
        {7, 0, 0x00, ' ', 1},  {1, 1, 'A', 'A', 6},   {0, 1, 'A', 'A', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " code " << int(c.code));
        CWyseCharsetTranslator x;
        x.LoadBank(c.selection ? 1 : 0, c.set);
        x.SetActiveSelection(c.selection);
        SCREEN_CELL cell = BlankCell();
        x.MakeCellChar(c.code, &cell, 0, 0);
        EXPECT_EQ(cell.ch, c.ch);
        EXPECT_EQ(cell.set, c.shownSet);
        EXPECT_EQ(cell.selector, c.selection);
        EXPECT_EQ(cell.xlat, c.code);
        EXPECT_EQ(uint8_t(x.CellToText(cell)), c.code);
    }
    CWyseCharsetTranslator x;
    EXPECT_FALSE(x.LoadBank(4, 1));
    EXPECT_FALSE(x.LoadBank(0, 8));
    EXPECT_FALSE(x.DefineBank(2, 0));
    EXPECT_FALSE(x.DefineBank(0, -1));
}

TEST(WyseCharsetTranslator, BuffersPassUnchangedButForTheOemPage) {
    CWyseCharsetTranslator x;
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[size_t(i)] = char(i);
    EXPECT_EQ(Translate(x, all, true), all);
    EXPECT_EQ(Translate(x, all, false), all);
    EXPECT_EQ(Translate(x, "\x8E" "A", true, true), "\xC4" "A");
    EXPECT_EQ(Translate(x, "\xC4" "A", false, true), "\x8E" "A");
}

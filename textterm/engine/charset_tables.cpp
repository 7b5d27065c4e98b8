/*
 * Builds the tables that carry codes 32-127 of the built-in sets to base codes and back, and
 * converts bytes between the PC's two code pages. BuiltinSets gives the Unicode characters of each
 * set; the CBuiltinResources constructor numbers those above 0xFF across all the sets together,
 * then writes both directions as little-endian bytes into a map that Find searches by name.
 * ReadCharsetEntry is the matching reader of those bytes. The code page part at the end keeps its
 * own two lookup tables and shares just kPcUpper with the sets.
 */
#include "charset_tables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Indexed by set number. Find lowers the case of the requested name but not of the stored keys, so
// names here must be lower case. Sets 27 and 28 share one name and therefore one pair of tables. A
// name alone gives no table: a set that BuiltinSets does not list is answered with an empty
// resource.
const char* const kSetNames[CHARSET_COUNT] = {
    nullptr,    "ascii",    "decspgr",  "decsupp",  "isolat1",  "dectech",  "pcascii",  "isolat2",
    nullptr,    "dgword",   "dgline",   "dgmosaic", "dginter",  "dgkata",   "nrcfrcan", "nrcgrman",
    "nrcital",  "nrcdutch", "nrcfnish", "nrcport",  "dguk",     "dgswdsh",  "dgfrnch",  "dgnordn",
    "dgspnsh",  "dgswiss",  "nrck0",    "pcrm",     "pcrm",     "pssymbol"};

// Characters (Unicode) of codes 32-127 of a set; 0 = the set has no character there.
using SetChars = std::array<uint16_t, CHARSET_CODES>;

SetChars Ascii() {
    SetChars s{};
    for (int i = 0; i < CHARSET_CODES; ++i) s[i] = uint16_t(32 + i);
    return s;
}

// Works on its own copy of s. The character on the left of each pair is the code to change and
// must be 32-127, as the index is not checked: '@' (64) changes element 32.
SetChars Replace(SetChars s, std::initializer_list<std::pair<char, uint16_t>> changes) {
    for (const auto& c : changes) s[uint8_t(c.first) - 32] = c.second;
    return s;
}

// Upper half of an 8-bit code page: code c of the set is byte c + 128.
SetChars UpperHalf(const uint16_t (&chars)[CHARSET_CODES]) {
    // Because the parameter is a reference to an array of exactly CHARSET_CODES elements, a table
    // of another length does not compile.
    SetChars s{};
    std::copy(std::begin(chars), std::end(chars), s.begin());
    return s;
}

// Code c stands for character c + 128: code 32 is 0xA0 and code 127 is 0xFF.
SetChars Latin1() {
    SetChars s{};
    for (int i = 0; i < CHARSET_CODES; ++i) s[i] = uint16_t(0xA0 + i);
    return s;
}

// Latin-1 with gaps and replacements. The gaps are cleared first, because a character may lose its
// own place and return at another: 0xA4 is removed from code 0x24 and then put at code 0x28, the
// place of 0xA8.
SetChars DecSupplemental() {
    SetChars s = Latin1();
    for (int b : {0xA0, 0xA4, 0xA6, 0xAC, 0xAD, 0xAE, 0xAF, 0xB4, 0xB8, 0xBE, 0xD0, 0xDE, 0xF0, 0xFE, 0xFF})
        s[b - 0xA0] = 0;
    s[0xA8 - 0xA0] = 0xA4;
    s[0xD7 - 0xA0] = 0x152;
    s[0xDD - 0xA0] = 0x178;
    s[0xF7 - 0xA0] = 0x153;
    s[0xFD - 0xA0] = 0xFF;
    return s;
}

const uint16_t kLatin2[CHARSET_CODES] = {
    0xA0,  0x104, 0x2D8, 0x141, 0xA4,  0x13D, 0x15A, 0xA7,  0xA8,  0x160, 0x15E, 0x164, 0x179, 0xAD,  0x17D, 0x17B,
    0xB0,  0x105, 0x2DB, 0x142, 0xB4,  0x13E, 0x15B, 0x2C7, 0xB8,  0x161, 0x15F, 0x165, 0x17A, 0x2DD, 0x17E, 0x17C,
    0x154, 0xC1,  0xC2,  0x102, 0xC4,  0x139, 0x106, 0xC7,  0x10C, 0xC9,  0x118, 0xCB,  0x11A, 0xCD,  0xCE,  0x10E,
    0x110, 0x143, 0x147, 0xD3,  0xD4,  0x150, 0xD6,  0xD7,  0x158, 0x16E, 0xDA,  0x170, 0xDC,  0xDD,  0x162, 0xDF,
    0x155, 0xE1,  0xE2,  0x103, 0xE4,  0x13A, 0x107, 0xE7,  0x10D, 0xE9,  0x119, 0xEB,  0x11B, 0xED,  0xEE,  0x10F,
    0x111, 0x144, 0x148, 0xF3,  0xF4,  0x151, 0xF6,  0xF7,  0x159, 0x16F, 0xFA,  0x171, 0xFC,  0xFD,  0x163, 0x2D9};

// Characters of OEM bytes 0xA0-0xFF. It serves both set 6 and OemChar, so a change here alters the
// code page conversion as well.
const uint16_t kPcUpper[CHARSET_CODES] = {
    0xE1,   0xED,   0xF3,   0xFA,   0xF1,   0xD1,   0xAA,   0xBA,   0xBF,   0x2310, 0xAC,   0xBD,   0xBC,   0xA1,   0xAB,   0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1,  0xDF,   0x393,  0x3C0,  0x3A3,  0x3C3,  0xB5,   0x3C4,  0x3A6,  0x398,  0x3A9,  0x3B4,  0x221E, 0x3C6,  0x3B5,  0x2229,
    0x2261, 0xB1,   0x2265, 0x2264, 0x2320, 0x2321, 0xF7,   0x2248, 0xB0,   0x2219, 0xB7,   0x221A, 0x207F, 0xB2,   0x25A0, 0xA0};

SetChars DecGraphics() {
    const uint16_t g[] = {0xA0,   0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0xB0,
                          0xB1,   0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C,
                          0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534,
                          0x252C, 0x2502, 0x2264, 0x2265, 0x3C0,  0x2260, 0xA3,   0xB7};
    SetChars s = Ascii();
    std::copy(std::begin(g), std::end(g), s.begin() + (0x5F - 32));
    return s;
}

// Each number must have a name in kSetNames, since the constructor makes a std::string from it and
// a null pointer is not allowed there.
std::vector<std::pair<int, SetChars>> BuiltinSets() {
    return {
        {1, Ascii()},
        {2, DecGraphics()},
        {3, DecSupplemental()},
        {4, Latin1()},
        {6, UpperHalf(kPcUpper)},
        {7, UpperHalf(kLatin2)},
        {14, Replace(Ascii(), {{'@', 0xE0}, {'[', 0xE2}, {'\\', 0xE7}, {']', 0xEA}, {'^', 0xEE},
                               {'`', 0xF4}, {'{', 0xE9}, {'|', 0xF9}, {'}', 0xE8}, {'~', 0xFB}})},
        {15, Replace(Ascii(), {{'@', 0xA7}, {'[', 0xC4}, {'\\', 0xD6}, {']', 0xDC},
                               {'{', 0xE4}, {'|', 0xF6}, {'}', 0xFC}, {'~', 0xDF}})},
        {16, Replace(Ascii(), {{'#', 0xA3}, {'@', 0xA7}, {'[', 0xB0}, {'\\', 0xE7}, {']', 0xE9},
                               {'`', 0xF9}, {'{', 0xE0}, {'|', 0xF2}, {'}', 0xE8}, {'~', 0xEC}})},
        {17, Replace(Ascii(), {{'#', 0xA3}, {'@', 0xBE}, {'[', 0x133}, {'\\', 0xBD}, {']', '|'},
                               {'{', 0xA8}, {'|', 0x192}, {'}', 0xBC}, {'~', 0xB4}})},
        {18, Replace(Ascii(), {{'[', 0xC4}, {'\\', 0xD6}, {']', 0xC5}, {'^', 0xDC}, {'`', 0xE9},
                               {'{', 0xE4}, {'|', 0xF6}, {'}', 0xE5}, {'~', 0xFC}})},
        {19, Replace(Ascii(), {{'[', 0xC3}, {'\\', 0xC7}, {']', 0xD5}, {'{', 0xE3}, {'|', 0xE7}, {'}', 0xF5}})},
    };
}

// Plain letter of an accented Latin-1 letter 0xC0-0xFF ('.' when none).
const char kFolded[] = "AAAAAAACEEEEIIII.NOOOOO.OUUUUY..aaaaaaaceeeeiiii.nooooo.ouuuuy.y";

// Stores entry i low byte first whatever the machine's byte order, as ReadCharsetEntry expects.
// Negative values keep their two's complement form: -63 is 0xFFC1 and is written as C1 FF. The
// buffer must already hold (i + 1) * 4 bytes.
void Put(std::vector<uint8_t>& buf, int i, int key, int value) {
    const int16_t v[2] = {int16_t(key), int16_t(value)};
    for (int k = 0; k < 2; ++k) {
        buf[size_t(i) * 4 + size_t(2 * k)] = uint8_t(uint16_t(v[k]) & 0xFF);
        buf[size_t(i) * 4 + size_t(2 * k) + 1] = uint8_t(uint16_t(v[k]) >> 8);
    }
}

// Owns the bytes of the tables. The map is filled in the constructor and not changed later, so the
// pointers handed out by Find stay valid as long as the object lives.
class CBuiltinResources : public ICharsetResources {
public:
    CBuiltinResources() {
        const auto sets = BuiltinSets();
        // Characters beyond Latin-1 get BCS codes from 256 on, in Unicode order.
        std::vector<uint16_t> extra;
        for (const auto& s : sets)
            for (uint16_t u : s.second)
                if (u > 0xFF) extra.push_back(u);
        std::sort(extra.begin(), extra.end());
        extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
        // The search always hits, as extra was collected from these same sets. A number is 256
        // plus the position in the sorted list, so adding one character to any set shifts the
        // numbers of those after it; both directions have to come from the same run.
        auto bcsOf = [&](uint16_t u) {
            if (u <= 0xFF) return int(u);
            return 256 + int(std::lower_bound(extra.begin(), extra.end(), u) - extra.begin());
        };
        // There is room for 170 extra characters, numbers 256-425. With more, codeOf and the
        // reverse tables would be indexed past their end, so the map stays empty and Find answers
        // an empty resource for every name.
        if (256 + int(extra.size()) > CHARSET_BCS_LAST + 1) return;  // guarded by a test

        for (const auto& s : sets) {
            const std::string name = kSetNames[s.first];
            std::vector<uint8_t> to(kToBcsBytes), from(kBcsToBytes);
            std::vector<int> codeOf(CHARSET_BCS_LAST + 1, 0);
            // Runs downward so that a lower code overwrites a higher one with the same character.
            // A code without a character still gets its entry, with value 0.
            for (int i = CHARSET_CODES - 1; i >= 0; --i) {
                const int b = s.second[size_t(i)] ? bcsOf(s.second[size_t(i)]) : 0;
                Put(to, i, 32 + i, b);
                if (b >= CHARSET_BCS_FIRST) codeOf[size_t(b)] = 32 + i;  // lowest code wins
            }
            // A missing character answers the code of a stand-in, negated.
            auto standIn = [&](int b) {
                // An accented letter falls back to its plain letter if the set has that: 0xC1
                // becomes 'A', so the ASCII table stores -65.
                if (b >= 0xC0 && b <= 0xFF && kFolded[b - 0xC0] != '.' && codeOf[uint8_t(kFolded[b - 0xC0])])
                    return codeOf[uint8_t(kFolded[b - 0xC0])];
                // Sets without plain letters or '?' can still offer a space: in Latin-1 the
                // character 0xA0 has code 32, so the entry holds -32. If none of the three exists
                // the result is 0, meaning no code at all.
                for (int alt : {int('?'), 0xA0, int(' ')})
                    if (codeOf[size_t(alt)]) return codeOf[size_t(alt)];
                return 0;
            };
            // The sign tells a reader how good the match is: positive for the character itself,
            // negative for a substitute, 0 for nothing.
            for (int b = CHARSET_BCS_FIRST; b <= CHARSET_BCS_LAST; ++b)
                Put(from, b - CHARSET_BCS_FIRST, b, codeOf[size_t(b)] ? codeOf[size_t(b)] : -standIn(b));
            m_tables[name + "tobcs"] = std::move(to);
            m_tables["bcsto" + name] = std::move(from);
        }
    }

    // Gives a view of the stored bytes, not a copy. The cast to uint8_t matters because tolower is
    // undefined for negative char values.
    CharsetResource Find(const char* name) const override {
        if (!name) return {};
        std::string key(name);
        for (char& c : key) c = char(std::tolower(uint8_t(c)));
        auto it = m_tables.find(key);
        if (it == m_tables.end()) return {};
        return {it->second.data(), it->second.size()};
    }

private:
    std::map<std::string, std::vector<uint8_t>> m_tables;
};

}  // namespace

// Built on the first call and kept until the program ends.
const ICharsetResources& BuiltinCharsetResources() {
    static const CBuiltinResources tables;
    return tables;
}

const char* CharsetName(int set) { return set >= 0 && set < CHARSET_COUNT ? kSetNames[set] : nullptr; }

// A size that is not a multiple of four is rounded down, so a cut-off last entry counts as
// outside. On false, e is left untouched. Putting the values together from bytes makes the result
// independent of alignment and byte order.
bool ReadCharsetEntry(const CharsetResource& r, int i, CHARSET_ENTRY* e) {
    if (!r.data || i < 0 || size_t(i) >= r.size / sizeof(CHARSET_ENTRY)) return false;
    const uint8_t* p = r.data + size_t(i) * sizeof(CHARSET_ENTRY);
    e->key = int16_t(uint16_t(p[0] | (p[1] << 8)));
    e->value = int16_t(uint16_t(p[2] | (p[3] << 8)));
    return true;
}

namespace {
const uint16_t kPcLower[32] = {0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8,
                               0xEF, 0xEE, 0xEC, 0xC4, 0xC5, 0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2,
                               0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192};

// Bytes below 0x80 stand for themselves, the others come from two tables: 0x81 is kPcLower[1] =
// 0xFC, 0xE1 is kPcUpper[65] = 0xDF.
uint16_t OemChar(uint8_t b) { return b < 0x80 ? b : b < 0xA0 ? kPcLower[b - 0x80] : kPcUpper[b - 0xA0]; }

// The ANSI byte of a character, or '?'.
uint8_t AnsiByte(uint16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return uint8_t(u);
    return u == 0x192 ? 0x83 : '?';
}
// Answers 0 for bytes 0x80-0x9F other than 0x83, which the table builder takes as no character,
// leaving '?' in place.
uint16_t AnsiChar(uint8_t b) { return b == 0x83 ? 0x192 : (b >= 0x80 && b < 0xA0) ? 0 : b; }

struct OemTables {
    uint8_t toAnsi[256];
    uint8_t toOem[256];
    OemTables() {
        for (int b = 0; b < 256; ++b) {
            toAnsi[b] = AnsiByte(OemChar(uint8_t(b)));
            toOem[b] = '?';
        }
        // Inverts OemChar by search. The inner loop runs downward, so the lowest OEM byte with the
        // character would win: ANSI 0xFC finds OEM 0x81.
        for (int a = 0; a < 256; ++a)
            for (int o = 255; o >= 0; --o)
                if (AnsiChar(uint8_t(a)) && OemChar(uint8_t(o)) == AnsiChar(uint8_t(a))) toOem[a] = uint8_t(o);
    }
};
const OemTables& Oem() {
    static const OemTables t;
    return t;
}
}  // namespace

// The conversion loses information: OEM 0xC4, a horizontal line, becomes '?' and cannot be turned
// back.
void OemToAnsiBuffer(uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) bytes[i] = Oem().toAnsi[bytes[i]];
}

void AnsiToOemBuffer(uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) bytes[i] = Oem().toOem[bytes[i]];
}

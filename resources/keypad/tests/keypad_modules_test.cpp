// The keypad modules as the on-screen keyboard loads them: their exports,
// names, layout records and templates, and the reader's answer to bad records.
#include <gtest/gtest.h>

#include <components/keypadlayout.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One row per module. The arrays are indexed by the layout number minus one, so keys[0] and
// names[0] belong to layout 1. Both the test of the exports and the walk over every layout are
// driven by these rows.
struct ModuleCase {
    const char* file;
    // False also marks the PC module: the walk over the layouts derives its pc flag from this, so
    // another module without the two exports would be held to the PC rules for placeholders and
    // AltGr.
    bool toggles;                 // exports nGetVKToggle and fVKLarge
    // keys counts label records, not the places in the template. The two differ for the PC
    // placeholders, which have 1 record over a template of 101 places.
    int keys[8], templates[8];    // per layout 1-8
    const char* names[8];
};

// The names are compared byte for byte in a single-byte code page. The literals are split after
// \xe7 because a hex escape takes every hex digit that follows it, and the "a" of "ais" would be
// read as part of the number.
const ModuleCase kModules[] = {
    {"keypad_vt.dll", true, {108, 34, 108, 34, 108, 34, 108, 34}, {1, 2, 1, 2, 1, 2, 1, 2},
     {"DEC US vtemul Keyboard", "DEC US vtemul - Abbreviated Keyboard", "Deutsche DEC vtemul -Tastatur",
      "Verk\xfcrzte Deutsche DEC vtemul -Tastatur", "Clavier fran\xe7" "ais DEC vtemul",
      "Clavier fran\xe7" "ais simple DEC vtemul", "Teclado DEC espa\xf1ol vtemul",
      "Teclado DEC espa\xf1ol vtemul - Teclado abreviado"}},
    {"keypad_wyse.dll", true, {101, 24, 101, 24, 101, 24, 101, 24}, {1, 2, 1, 2, 1, 2, 1, 2},
     {"WY-60 ASCII Keyboard", "WY-60 ASCII - Abbreviated Keyboard", "Deutsche WY-60 ASCII -Tastatur",
      "Verk\xfcrzte Deutsche WY-60 ASCII -Tastatur", "Clavier fran\xe7" "ais WY-60 ASCII",
      "Clavier fran\xe7" "ais simple WY-60 ASCII", "Teclado WY-60 ASCII espa\xf1ol",
      "Teclado WY-60 ASCII espa\xf1ol - Teclado abreviado"}},
    {"keypad_3270.dll", true, {122, 49, 122, 49, 122, 49, 122, 49}, {1, 2, 1, 2, 1, 2, 1, 2},
     {"3270 US English Typewriter Keyboard", "3270 US English Abbreviated Keyboard",
      "Deutsche 3270 Schreibmaschinen-Tastatur", "Verk\xfcrzte Deutsche 3270 -Tastatur", "Clavier fran\xe7" "ais 3270",
      "Clavier fran\xe7" "ais simple 3270", "Teclado espa\xf1ol 3270 de m\xe1quina de escribir",
      "Teclado espa\xf1ol 3270 abreviado"}},
    {"keypad_5250.dll", true, {122, 55, 122, 55, 122, 55, 122, 55}, {1, 2, 1, 2, 1, 2, 1, 2},
     {"5250 US English Typewriter Keyboard", "5250 US English Abbreviated Keyboard",
      "Deutsche 5250 Schreibmaschinen-Tastatur", "Verk\xfcrzte Deutsche 5250 -Tastatur", "Clavier fran\xe7" "ais 5250",
      "Clavier fran\xe7" "ais simple 5250", "Teclado espa\xf1ol 5250 de m\xe1quina de escribir",
      "Teclado espa\xf1ol 5250 abreviado"}},
    {"keypad_pc.dll", false, {101, 1, 102, 1, 102, 1, 102, 1}, {1, 1, 3, 1, 3, 1, 3, 1},
     {"US Enhanced 101/102 Keyboard", "English Abbrev placeholder", "Deutsche erweiterte Tastatur (102-Tasten)",
      "Abbrev placeholder", "Clavier fran\xe7" "ais 102 touches", "Abbrev placeholder",
      "Teclado espa\xf1ol 102 ampliado", "Abbrev placeholder"}},
};

// Holds one LoadLibraryA reference for its scope. Function pointers and resource data taken from
// the module are valid only while this object lives.
struct Module {
    // A failed load only leaves handle null, so a test that wants to report it must check handle
    // itself.
    explicit Module(const char* file) : handle(LoadLibraryA(file)) {}
    ~Module() { if (handle) FreeLibrary(handle); }
    // F must be the export's exact pointer type, since the cast checks nothing. A missing export
    // comes back as null, which is how the tests detect optional functions.
    template <class F>
    F Get(const char* name) const { return reinterpret_cast<F>(GetProcAddress(handle, name)); }
    HMODULE handle;
};

// The raw bytes of a module's RCDATA record.
std::string Record(HMODULE module, const std::string& name)
{
    HRSRC found = FindResourceA(module, name.c_str(), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    // The locked data belongs to the loaded module and needs no release of its own.
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // The size comes from the HRSRC, not from the loaded handle. Copying with an explicit length
    // keeps NUL bytes and lets the result outlive the module. A record that is not found gives an
    // empty string.
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

// Goes through the exported functions alone, without the reader, so it fixes the interface that a
// caller using GetProcAddress sees.
TEST(KeypadModules, ExportsAnswerTheCountNamesAndLayouts)
{
    for (const ModuleCase& m : kModules) {
        SCOPED_TRACE(m.file);
        Module module(m.file);
        ASSERT_TRUE(module.handle) << GetLastError();
        auto count = module.Get<PFN_nGetVKResCount>("nGetVKResCount");
        auto name = module.Get<PFN_fGetVKIdString>("fGetVKIdString");
        auto info = module.Get<PFN_nGetVKResInfo>("nGetVKResInfo");
        auto toggle = module.Get<PFN_nGetVKToggle>("nGetVKToggle");
        auto large = module.Get<PFN_fVKLarge>("fVKLarge");
        // These three are called for every module, so a null must end the test here. toggle and
        // large may rightly be null.
        ASSERT_TRUE(count && name && info);
        // Presence has to match in both directions: a PC module that gained the export would fail
        // just as a VT module that lost it.
        EXPECT_EQ(m.toggles, toggle != nullptr);
        EXPECT_EQ(m.toggles, large != nullptr);
        EXPECT_EQ(8, count());

        for (int n = 1; n <= 8; ++n) {
            char text[128] = "";
            EXPECT_TRUE(name(UINT(n), text, sizeof text)) << n;
            EXPECT_STREQ(m.names[n - 1], text) << n;
            // No layout has -5 as a count or template, so an output that was never written shows
            // up as a mismatch.
            int keys = -5, templ = -5;
            EXPECT_EQ(0, info(n, &keys, &templ)) << n;
            EXPECT_EQ(m.keys[n - 1], keys) << n;
            EXPECT_EQ(m.templates[n - 1], templ) << n;
        }
        // A short buffer takes what fits; no buffer or room gives FALSE; an unknown id FALSE.
        char small[5] = "####";
        // Five bytes hold four characters and the NUL, so "DEC US vtemul Keyboard" becomes "DEC ".
        // Truncation still counts as success.
        EXPECT_TRUE(name(1, small, sizeof small));
        EXPECT_EQ(std::string(m.names[0]).substr(0, 4), small);
        EXPECT_FALSE(name(1, small, 0));
        EXPECT_FALSE(name(1, nullptr, 10));
        EXPECT_FALSE(name(9, small, sizeof small));
        // A missing record leaves the outputs as they were.
        for (int missing : {9, 0, -1}) {
            int keys = -5, templ = -5;
            // info reports failure as -1 and success as 0, whereas name returns a BOOL.
            EXPECT_EQ(-1, info(missing, &keys, &templ)) << missing;
            EXPECT_EQ(-5, keys);
            EXPECT_EQ(-5, templ);
        }
        int keys = 0;
        // Layout 1 exists, so the failure here comes from the null output pointer alone.
        EXPECT_EQ(-1, info(1, &keys, nullptr));

        if (m.toggles) {
            // Toggling switches between the full and the abbreviated layout of one language: 3
            // gives 4 and 4 gives 3. Layouts 5 and 6 are not asserted here.
            const int pairs[][2] = {{1, 2}, {2, 1}, {3, 4}, {4, 3}, {7, 8}, {8, 7}};
            for (const auto& p : pairs)
                EXPECT_EQ(p[1], toggle(p[0])) << p[0];
            // Odd layouts are the full keyboards. Comparing with FALSE accepts any nonzero BOOL.
            for (int n = 1; n <= 8; ++n)
                EXPECT_EQ(n % 2 == 1, large(n) != FALSE) << n;
        }
    }
}

TEST(KeypadModules, TheLayoutCountIsOneOrTwoDigits)
{
    // A count that is not accepted must answer 0, not a shortened number: the second module may
    // not answer 12.
    const std::pair<const char*, int> cases[] = {
        {"keypad_count_12.dll", 12}, {"keypad_count_123.dll", 0}, {"keypad_count_x.dll", 0}};
    for (const auto& c : cases) {
        Module module(c.first);
        ASSERT_TRUE(module.handle) << c.first;
        auto count = module.Get<PFN_nGetVKResCount>("nGetVKResCount");
        ASSERT_TRUE(count);
        EXPECT_EQ(c.second, count()) << c.first;
        // Without KCNT records every layout is missing.
        auto info = module.Get<PFN_nGetVKResInfo>("nGetVKResInfo");
        int keys = 0, templ = 0;
        // The count and the layouts are looked up separately, so even the module that reports 12
        // layouts has no layout 1.
        EXPECT_EQ(-1, info(1, &keys, &templ));
    }
}

// Walks every record of every module: each layout parses within its bounds,
// places exactly its labels (but the PC placeholders), keys do not overlap,
// labels are NUL-terminated and blank-padded, codes are unique.
TEST(KeypadModules, EveryLayoutParsesAndPlacesItsKeys)
{
    for (const ModuleCase& m : kModules) {
        Module module(m.file);
        ASSERT_TRUE(module.handle) << m.file;
        const bool pc = !m.toggles;
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(std::string(m.file) + " layout " + std::to_string(n));
            KeypadLayout layout;
            std::string error;
            ASSERT_TRUE(LoadKeypadLayout(module.handle, n, layout, error)) << error;
            EXPECT_EQ(m.names[n - 1], layout.name);
            // This must stop the test on a mismatch, because the placeholder branch below reads
            // keys[0].
            ASSERT_EQ(size_t(m.keys[n - 1]), layout.keys.size());
            // The label record must be exactly as long as its keys need: 108 keys take 108
            // records, with no bytes left over.
            EXPECT_EQ(size_t(m.keys[n - 1]) * sizeof(KeyLabelRecord),
                      Record(module.handle, "KEYLABELS" + std::to_string(n)).size());
            const bool placeholder = pc && n % 2 == 0;
            if (placeholder) {
                // The template offers 101 places but there is one label, so the other 100 places
                // produce no key.
                EXPECT_EQ(101, layout.keyTokens);
                EXPECT_EQ(0x6Eu, layout.keys[0].record.code);
                EXPECT_EQ(KEYPAD_CLASS_OTHER, layout.keys[0].record.labelClass);
                EXPECT_STREQ(n == 2 ? "Del" : n == 4 ? "Entf" : n == 6 ? "Suppr" : "Supr",
                             layout.keys[0].record.labels[0]);
                EXPECT_STREQ(".", layout.keys[0].record.labels[1]);
                continue;
            }
            // In a real layout places and labels match one to one, so no place stays empty and no
            // label is left over.
            EXPECT_EQ(m.keys[n - 1], layout.keyTokens);
            std::set<DWORD> codes;
            for (size_t i = 0; i < layout.keys.size(); ++i) {
                const KeypadKey& a = layout.keys[i];
                // The whole code is compared, flags included, so keys that share a number but
                // differ in their flags count as different.
                EXPECT_TRUE(codes.insert(a.record.code).second) << "code " << std::hex << a.record.code << " twice";
                // The key number sits in the low 16 bits and the flags above it. A code made of
                // flags alone would name no key.
                EXPECT_NE(0u, a.record.code & 0xFFFF);
                EXPECT_LE(a.record.font, 1);
                // AltGr is a flag added to a base class. Once it is removed exactly one class bit
                // must remain, so a mix such as 3 fails.
                const int cls = a.record.labelClass & ~KEYPAD_CLASS_ALTGR;
                EXPECT_TRUE(cls == 1 || cls == 2 || cls == 4 || cls == 8 || cls == 16) << a.record.labelClass;
                if (a.record.labelClass & KEYPAD_CLASS_ALTGR) {
                    EXPECT_TRUE(pc && n > 1) << "AltGr labels belong to the national PC layouts";
                    EXPECT_TRUE(cls == KEYPAD_CLASS_LETTER || cls == KEYPAD_CLASS_SYMBOL);
                }
                for (const char* label : a.record.labels) {
                    // The search is bounded by the six bytes of the label, as a label without a
                    // NUL would otherwise run on into the next one.
                    const size_t length = strnlen(label, 6);
                    ASSERT_LT(length, 6u);
                    // For "a" the length is 1: the NUL is at index 1 and blanks must fill indexes
                    // 2 to 5.
                    for (size_t p = length + 1; p < 6; ++p)
                        EXPECT_EQ(' ', label[p]) << "padding of key " << i;
                }
                // Starting at i + 1 tests each pair once and never a key against itself.
                for (size_t j = i + 1; j < layout.keys.size(); ++j) {
                    const KeypadKey& b = layout.keys[j];
                    // The comparisons are strict, so keys may touch: one at x 0 with width 3 does
                    // not overlap one at x 3.
                    EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                                 b.y < a.y + a.height)
                        << "keys " << i << " and " << j << " overlap";
                }
            }
        }
    }
}

// Keys of the layouts that the sessions rely on: the key numbers of the VT and
// Wyse keyboards, the virtual-key codes and marks of the PC one, national labels.
TEST(KeypadModules, KeysCarryTheTerminalsNumbersAndLabels)
{
    struct KeyCase {
        const char* file;
        int layout;
        // Matched whole, so a row must include the flags: 73 alone would not match the VT Lock
        // key, whose code is 73 | KEYPAD_LOCK.
        DWORD code;
        const char* first;
        const char* second;
        // Letters repeat the capital here unless AltGr gives another mark, as with "@" on the
        // German Q.
        const char* third;
        int labelClass;
    };
    // Numbering differs by module: "a" is 21 on the VT, 19 on the Wyse, 64 on the 3270 and 0x41 on
    // the PC. VT numbers stay with the position, so 21 is "a" in layout 1 and "q" in layout 5. PC
    // codes follow the letter, so 0x41 is "a" in the French layout too.
    const KeyCase cases[] = {
        {"keypad_vt.dll", 1, 21, "a", "A", "A", KEYPAD_CLASS_LETTER},
        {"keypad_vt.dll", 1, 47, "1", "!", "", KEYPAD_CLASS_SYMBOL},
        {"keypad_vt.dll", 1, 15, "Help", "Help", "", KEYPAD_CLASS_ONE},
        {"keypad_vt.dll", 1, 108, "", "", "", KEYPAD_CLASS_ONE},
        {"keypad_vt.dll", 1, 73 | KEYPAD_LOCK, "Lock", "Lock", "", KEYPAD_CLASS_ONE},
        {"keypad_vt.dll", 1, 71, "\x12", "\x12", "", KEYPAD_CLASS_ONE},     // Return, glyph
        {"keypad_vt.dll", 1, 86, "\x18", "\x18", "", KEYPAD_CLASS_ONE},     // up arrow
        {"keypad_vt.dll", 1, 90, "PF1", "PF1", "", KEYPAD_CLASS_ONE},
        {"keypad_vt.dll", 1, 107, "Enter", "Enter", "", KEYPAD_CLASS_ONE},
        {"keypad_vt.dll", 3, 45, "z", "Z", "Z", KEYPAD_CLASS_LETTER},     // German: Z where the US Y is
        {"keypad_vt.dll", 3, 72 | KEYPAD_CTRL, "Strg", "Strg", "", KEYPAD_CLASS_ONE},
        {"keypad_vt.dll", 5, 21, "q", "Q", "Q", KEYPAD_CLASS_LETTER},     // French: Q where the US A is
        {"keypad_vt.dll", 7, 61, "\xf1", "\xd1", "\xd1", KEYPAD_CLASS_LETTER},
        {"keypad_wyse.dll", 1, 19, "a", "A", "A", KEYPAD_CLASS_LETTER},
        {"keypad_wyse.dll", 1, 1, "F1", "F1", "", KEYPAD_CLASS_ONE},
        {"keypad_wyse.dll", 1, 84, "InsCh", "InsLn", "", KEYPAD_CLASS_OTHER},
        {"keypad_wyse.dll", 1, 65, "\x12", "\x12", "", KEYPAD_CLASS_ONE},   // Return
        {"keypad_wyse.dll", 1, 68, "Home", "Home", "", KEYPAD_CLASS_ONE},
        {"keypad_wyse.dll", 1, 100, "0", "0", "", KEYPAD_CLASS_ONE},         // keypad 0
        {"keypad_wyse.dll", 3, 43, "y", "Y", "Y", KEYPAD_CLASS_LETTER},   // the session sends US characters
        {"keypad_wyse.dll", 3, 67 | KEYPAD_CTRL, "Strg", "Strg", "", KEYPAD_CLASS_ONE},
        {"keypad_3270.dll", 1, 64, "a", "A", "A", KEYPAD_CLASS_LETTER},
        {"keypad_3270.dll", 1, 1, "PF1", "PF1", "", KEYPAD_CLASS_FUNCTION},
        {"keypad_5250.dll", 1, 13, "F13", "F13", "", KEYPAD_CLASS_FUNCTION},
        {"keypad_pc.dll", 1, 0x41, "a", "A", "A", KEYPAD_CLASS_LETTER},
        {"keypad_pc.dll", 1, 0x1B, "Esc", "Esc", "", KEYPAD_CLASS_ONE},
        {"keypad_pc.dll", 1, 0x2E | KEYPAD_TWICE, "Del", "Del", "", KEYPAD_CLASS_ONE},
        {"keypad_pc.dll", 1, 0x11 | KEYPAD_RCTRL | KEYPAD_TWICE, "Ctrl", "Ctrl", "", KEYPAD_CLASS_ONE},
        {"keypad_pc.dll", 1, 0x6E, "Del", ".", "", KEYPAD_CLASS_OTHER},
        {"keypad_pc.dll", 1, 0x67, "Home", "7", "", KEYPAD_CLASS_OTHER},
        {"keypad_pc.dll", 3, 0x51, "q", "Q", "@", KEYPAD_CLASS_LETTER | KEYPAD_CLASS_ALTGR},
        {"keypad_pc.dll", 3, 0xE2, "<", ">", "|", KEYPAD_CLASS_SYMBOL | KEYPAD_CLASS_ALTGR},
        {"keypad_pc.dll", 3, 0x10 | KEYPAD_LSHIFT, "\x14", "\x14", "", KEYPAD_CLASS_ONE},
        {"keypad_pc.dll", 5, 0x41, "a", "A", "A", KEYPAD_CLASS_LETTER},    // French: A where the US Q is
        {"keypad_pc.dll", 7, 0x12 | KEYPAD_ALTGR | KEYPAD_TWICE, "AltGr", "AltGr", "", KEYPAD_CLASS_ONE},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " layout " + std::to_string(c.layout) + " key " + std::to_string(c.code));
        Module module(c.file);
        KeypadLayout layout;
        std::string error;
        ASSERT_TRUE(LoadKeypadLayout(module.handle, c.layout, layout, error)) << error;
        const KeypadKey* found = nullptr;
        for (const KeypadKey& k : layout.keys)
            if (k.record.code == c.code)
                found = &k;
        ASSERT_TRUE(found);
        // The string comparison stops at the NUL, so the blank padding behind a label does not
        // matter.
        EXPECT_STREQ(c.first, found->record.labels[0]);
        EXPECT_STREQ(c.second, found->record.labels[1]);
        EXPECT_STREQ(c.third, found->record.labels[2]);
        EXPECT_EQ(c.labelClass, found->record.labelClass);
    }
}

// Templates that no layout names: the PC module's 84-, 108- and 105-key
// ones; the 108-key one is the VT keyboard's.
TEST(KeypadModules, ThePcModuleHoldsTheOtherTemplates)
{
    // Both modules stay loaded because the last comparison reads a record from each.
    Module pc("keypad_pc.dll"), vt("keypad_vt.dll");
    const std::pair<int, int> templates[] = {{1, 101}, {2, 84}, {3, 102}, {4, 108}, {5, 105}};
    for (const auto& t : templates) {
        const std::string tokens = Record(pc.handle, "VKTEMPLATE" + std::to_string(t.first));
        KeypadLayout layout;
        std::string error;
        // With no labels and a key count of 0 the reader places no keys but still counts the
        // template's places in keyTokens.
        ASSERT_TRUE(ParseKeypadLayout(nullptr, 0, 0, tokens.data(), tokens.size(), layout, error)) << error;
        EXPECT_EQ(t.second, layout.keyTokens) << "template " << t.first;
    }
    // Two missing records would also compare equal, but the loop above has already required 108
    // places of VKTEMPLATE4.
    EXPECT_EQ(Record(vt.handle, "VKTEMPLATE1"), Record(pc.handle, "VKTEMPLATE4"));
    EXPECT_TRUE(Record(pc.handle, "VKTEMPLATE6").empty());
}

}  // namespace

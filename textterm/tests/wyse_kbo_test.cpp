// Keyboard maps: .kbo files read back what was written and malformed ones are refused;
// the built-in Wyse map, from its .kbo file, sends the terminfo key strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "kbo_map.h"
#include "keymap_set.h"
#include "settings_store.h"
#include "terminfo_fixture.h"
#include "wyse_harness.h"

namespace {

const std::string kDefwyseFile = std::string(WYSE_KBO_DIR) + "/defwyse.kbo";

std::vector<uint8_t> SampleFile() {
    CKeyMapBuilder b("[DG sample", KBO_FAMILY_WYSE);
    b.SetLockWishes(1, 0);
    b.AddKeyCode(KM_SHIFT | KM_CONTROL | KM_ALT | KM_EXTENDED, 38, KE_EXTENDED, 0, 69);
    b.AddEntry(KM_CHAR, 'q', 0, KE_CHAR, 0, {KA_BYTE, 0x9B});
    b.AddEntry(KM_VKEY | KM_SCAN, 0, 65, KE_VKEY, 0x1E, {KA_STRING, 'a', 'b', 0});
    b.AddEntry(KM_VKEY, 0, 66, KE_VKEY, 0, {KA_MACRO, 0, 'M', 0});
    b.AddEntry(KM_VKEY, 0, 67, KE_VKEY, 0, {77, 1, 2});  // unknown action type
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteKbo(b.Finish("key Up = Wyse 69\n"), &out, &error)) << error;
    return out;
}

void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
}

TEST(KboFile, WrittenMapReadsBackEqual) {
    std::vector<uint8_t> file = SampleFile();
    CKeyMap map;
    std::string error;
    ASSERT_TRUE(ParseKbo(file.data(), file.size(), &map, &error)) << error;
    EXPECT_EQ(map.Name(), "[DG sample");
    EXPECT_EQ(map.Family(), KBO_FAMILY_WYSE);
    EXPECT_EQ(map.NumLockWish(), 1);
    EXPECT_EQ(map.CapsLockWish(), 0);
    EXPECT_EQ(map.source, "key Up = Wyse 69\n");
    EXPECT_EQ(file[189], KBO_FAMILY_WYSE);
    EXPECT_EQ(file[192] | (file[193] << 8), 17);

    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteKbo(map, &again, &error));
    EXPECT_EQ(again, file);

    // Through a file on disk.
    char path[] = "/tmp/kbo_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::fclose(fdopen(fd, "w"));
    ASSERT_TRUE(WriteKboFile(path, map, &error)) << error;
    CKeyMap fromDisk;
    ASSERT_TRUE(ReadKboFile(path, &fromDisk, &error)) << error;
    EXPECT_TRUE(fromDisk == map);
    // A new source text replaces the old one; header, compiled map and prefix stay.
    std::string twenty(20, 't'), ten(10, 'n');
    fromDisk.source = twenty;
    fromDisk.prefix[0] = 'P';
    ASSERT_TRUE(WriteKboFile(path, fromDisk, &error));
    ASSERT_TRUE(StoreKboSourceText(path, ten, &error)) << error;
    CKeyMap stored;
    ASSERT_TRUE(ReadKboFile(path, &stored, &error));
    EXPECT_EQ(stored.source, ten);
    std::vector<uint8_t> before = fromDisk.compiled;
    before[kMapSourceLength] = 10;  // only the text's length changes in the map's header
    before[kMapSourceLength + 1] = 0;
    EXPECT_EQ(stored.compiled, before);
    EXPECT_EQ(stored.prefix[0], 'P');
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteKbo(stored, &bytes, &error));
    EXPECT_EQ(bytes.size(), file.size() - 17 + 10);
    EXPECT_EQ(bytes[192], 10);
    std::remove(path);
    EXPECT_FALSE(ReadKboFile(path, &fromDisk, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    // Matching follows the mask: the scan-code entry needs the scan code.
    KEY_EVENT e;
    e.vk = 65;
    e.flags = KE_VKEY | KE_SCAN;
    e.scan = 0x1F;
    KEYMAP_ACTION a;
    EXPECT_FALSE(map.Match(e, &a));
    e.scan = 0x1E;
    ASSERT_TRUE(map.Match(e, &a));
    EXPECT_EQ(a.Type(), KA_STRING);
    e = KEY_EVENT();
    e.vk = 38;
    e.flags = KE_VKEY | KE_SCAN | KE_EXTENDED | KE_SHIFT;
    EXPECT_FALSE(map.Match(e, &a));  // shift held, the entry wants it up
}

TEST(KboFile, MalformedFilesAreRefused) {
    const std::vector<uint8_t> good = SampleFile();
    const size_t firstEntry = kKboHeader;
    const size_t textLength = 17;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "shorter"});
    cases.push_back({"255 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 255), "shorter"});
    {
        auto f = good;
        Put16(f, 192, uint16_t(f.size()));  // text longer than the file
        cases.push_back({"text length", f, "source text"});
    }
    {
        auto f = good;
        Put16(f, firstEntry, 0xFFF0);  // entry runs past the map
        cases.push_back({"entry length", f, "bad length"});
    }
    {
        auto f = good;
        Put16(f, firstEntry, 5);  // shorter than an entry's fixed part
        cases.push_back({"short entry", f, "bad length"});
    }
    {
        auto f = good;
        f.resize(f.size() - textLength - 2);  // the list's end cut off inside the last entry's length
        f.push_back(0x40);
        f.insert(f.end(), good.end() - textLength, good.end());
        cases.push_back({"cut entry", f, "cut off"});
    }
    {
        auto f = good;
        // The string action's text loses its NUL: the entry of "ab" is the third.
        size_t at = firstEntry;
        for (int i = 0; i < 2; ++i) at += size_t(f[at] | (f[at + 1] << 8));
        f[at + kEntryAction + 3] = 'x';
        cases.push_back({"unterminated text", f, "malformed action"});
    }
    {
        auto f = good;
        std::memset(&f[kKboPrefix], 'N', kMapNameMax);
        cases.push_back({"unterminated name", f, "name"});
    }
    {
        auto f = good;
        f.resize(kKboMaxFile + 1);
        cases.push_back({"oversized", f, "larger"});
    }
    for (const Case& c : cases) {
        CKeyMap map;
        map.source = "kept";
        std::string error;
        EXPECT_FALSE(ParseKbo(c.bytes.data(), c.bytes.size(), &map, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(map.source, "kept") << c.name;
    }
}

// Sends what a PC key typed into a Wyse session produces.
class WyseKeyboard {
public:
    WyseTerminal t;
    CWyseKeymapSet set{&t.engine};
    std::string Key(uint32_t vk, uint32_t flags = 0) {
        KEY_EVENT e;
        e.vk = vk;
        e.flags = KE_VKEY | KE_SCAN | flags;
        t.host.sent.clear();
        set.TranslateKey(e);
        return t.host.sent;
    }
    std::string Char(uint32_t ch) {
        KEY_EVENT e;
        e.ch = ch;
        e.flags = KE_CHAR;
        t.host.sent.clear();
        set.TranslateKey(e);
        return t.host.sent;
    }
};

TEST(KboFile, DefwyseFileIsTheBuiltInMap) {
    CKeyMap map;
    std::string error;
    ASSERT_TRUE(ReadKboFile(kDefwyseFile, &map, &error)) << error << " (regenerate with gen_defwyse)";
    EXPECT_TRUE(map == BuiltinDefwyseMap());
    EXPECT_EQ(map.Name(), "defwyse.kbo");
    EXPECT_EQ(map.Family(), KBO_FAMILY_WYSE);
}

TEST(KboFile, DefwyseSendsTheTerminfoKeyStrings) {
    const TerminfoEntry* wy60 = FindTerminfoEntry("wy60");
    ASSERT_NE(wy60, nullptr);
    WyseKeyboard k;
    std::string error;
    ASSERT_TRUE(k.set.LoadMapFile(kDefwyseFile, &error)) << error;
    const struct { const char* cap; uint32_t vk, flags; } keys[] = {
        {"kcuu1", 38, KE_EXTENDED}, {"kcud1", 40, KE_EXTENDED}, {"kcub1", 37, KE_EXTENDED},
        {"kcuf1", 39, KE_EXTENDED}, {"khome", 36, KE_EXTENDED}, {"kbs", 8, 0},
        {"kcbt", 9, KE_SHIFT | KE_LSHIFT}, {"kich1", 144, KE_EXTENDED}, {"kil1", 144, KE_EXTENDED | KE_SHIFT},
        {"kdch1", 111, KE_EXTENDED}, {"kdl1", 111, KE_EXTENDED | KE_SHIFT}, {"kel", 106, 0},
        {"ked", 106, KE_SHIFT}, {"krpl", 109, 0}, {"kent", 220, KE_ALT}, {"kprt", 220, KE_ALT | KE_SHIFT},
        {"knp", 35, KE_EXTENDED}, {"kpp", 35, KE_EXTENDED | KE_SHIFT},
    };
    for (const auto& key : keys) EXPECT_EQ(k.Key(key.vk, key.flags), TerminfoString(*wy60, key.cap)) << key.cap;
    for (int f = 1; f <= 12; ++f) {
        std::string cap = "kf" + std::to_string(f);
        EXPECT_EQ(k.Key(uint32_t(111 + f)), TerminfoString(*wy60, cap.c_str())) << cap;
    }
    // The keypad: the same key with NumLock on and off, and in application key mode.
    EXPECT_EQ(k.Key(35), "1");
    EXPECT_EQ(k.Key(97, KE_NUMLOCK), "1");
    EXPECT_EQ(k.Key(45), "0");
    EXPECT_EQ(k.Key(110, KE_NUMLOCK), ".");
    EXPECT_EQ(k.Key(36, KE_SHIFT | KE_NUMLOCK), "7");
    EXPECT_EQ(k.Key(13, KE_EXTENDED), "\r");
    k.t.engine.GetKeyboardSettings()[KS_APPKEYS] = 1;
    EXPECT_EQ(k.Key(104, KE_NUMLOCK), "\xb8");
    EXPECT_EQ(k.Key(38, KE_EXTENDED), "\xd3");
    k.t.engine.GetKeyboardSettings()[KS_APPKEYS] = 0;
    EXPECT_EQ(k.Key(27), "\x1b");
    EXPECT_EQ(k.Key(112, KE_CONTROL | KE_LCONTROL), "\x80");
}

TEST(KboFile, TranslatorSendsMappedKeysAndTypedCharacters) {
    WyseKeyboard k;  // the built-in map serves without a file
    // A mapped key-down suppresses the character that follows it; unmapped keys pass theirs.
    EXPECT_EQ(k.Key(8), "\x08");
    EXPECT_EQ(k.Char(8), "");
    EXPECT_EQ(k.Key('A'), "");
    EXPECT_EQ(k.Char('a'), "a");
    EXPECT_EQ(k.Char('b'), "b");
    // Key-up events do nothing; with auto repeat off a repeated key is dropped.
    EXPECT_EQ(k.Key(38, KE_EXTENDED | KE_KEYUP), "");
    EXPECT_EQ(k.Key(38, KE_EXTENDED | KE_REPEAT), "\x0b");
    k.t.engine.GetKeyboardSettings()[KS_AUTOREPEAT] = 0;
    EXPECT_EQ(k.Key(38, KE_EXTENDED | KE_REPEAT), "");
    k.t.engine.GetKeyboardSettings()[KS_AUTOREPEAT] = 1;

    // A malformed file leaves the map in force.
    const char* path = "/tmp/kbo_test_bad.kbo";
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[DG too short", f);
    std::fclose(f);
    std::string error;
    EXPECT_FALSE(k.set.LoadMapFile(path, &error));
    EXPECT_FALSE(error.empty());
    std::remove(path);
    EXPECT_EQ(k.set.ActiveMap(), &BuiltinDefwyseMap());
    EXPECT_EQ(k.Key(38, KE_EXTENDED), "\x0b");

    // Unmapped Ctrl letters go to the terminal when it takes the Windows keys.
    KEY_EVENT e;
    e.vk = 'C';
    e.flags = KE_VKEY | KE_CONTROL | KE_LCONTROL;
    k.t.engine.GetKeyboardSettings()[KS_WINDOWSKEYS] = 1;
    EXPECT_EQ(k.set.ClassifyKey(e), 2);
    e.flags |= KE_ALT;
    EXPECT_EQ(k.set.ClassifyKey(e), 0);
    k.t.engine.GetKeyboardSettings()[KS_WINDOWSKEYS] = 0;
    e.flags = KE_VKEY | KE_CONTROL;
    EXPECT_EQ(k.set.ClassifyKey(e), 0);
    e.vk = 38;
    e.flags = KE_VKEY | KE_EXTENDED;
    EXPECT_EQ(k.set.ClassifyKey(e), 3);
}

TEST(KboFile, KeyNames) {
    const struct { uint32_t flags, vk, ch; bool hasChar; const char* name; } names[] = {
        {0, 0, 1, true, "Control A "},          {KE_SHIFT, 0, 'q', true, "Shift q "},
        {KE_LSHIFT | KE_SHIFT, 'A', 0, false, "LeftShift A "},
        {KE_CONTROL | KE_ALT, 112, 0, false, "Control Alt F1 "},
        {KE_EXTENDED, 17, 0, false, "RightControl "}, {KE_EXTENDED, 13, 0, false, "Keypad Enter "},
        {0, 13, 0, false, "Enter "},            {0, 45, 0, false, "Keypad Insert "},
        {KE_EXTENDED, 38, 0, false, "Auxiliary Keypad Up "}, {0, 96, 0, false, "Keypad 0 "},
        {0, 220, 0, false, "\\ "},             {0, 127, 0, false, "F16 "}, {0, 7, 0, false, ""},
    };
    for (const auto& n : names) EXPECT_EQ(DescribePcKey(n.flags, n.vk, n.ch, n.hasChar), n.name) << n.name;

    WyseKeyboard k;
    std::string name;
    KEY_RECORD r;
    r.key = 69;
    EXPECT_EQ(k.set.DescribeKey(&name, r), 0);
    EXPECT_EQ(name, "Auxiliary Keypad Up ");
    r.flags = KR_SHIFT_L;
    EXPECT_EQ(k.set.DescribeKey(&name, r), 0);
    EXPECT_EQ(name, "Shift Auxiliary Keypad Up ");
    r.key = 91;
    r.flags = 0;
    EXPECT_EQ(k.set.DescribeKey(&name, r), 0);
    EXPECT_EQ(name, "Keypad 1 ");
    r.key = 0;
    EXPECT_EQ(k.set.DescribeKey(&name, r), -1);
    r.key = 99;  // a key code the map does not produce
    r.flags = KR_CTRL | KR_SHIFT_L;
    EXPECT_EQ(k.set.DescribeKey(&name, r), -1);
    EXPECT_EQ(name, "");

    // An entry that an earlier one shadows is not named.
    CKeyMapBuilder b("shadow", KBO_FAMILY_WYSE);
    b.AddKeyCode(0, 38, 0, 0, 69);
    b.AddKeyCode(KM_SHIFT, 38, 0, 0, 70);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(WriteKbo(b.Finish(), &file, &error));
    const char* path = "/tmp/kbo_test_shadow.kbo";
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    ASSERT_TRUE(k.set.LoadMapFile(path, &error)) << error;
    std::remove(path);
    r.key = 70;
    r.flags = 0;
    EXPECT_EQ(k.set.DescribeKey(&name, r), -2);
}

// Each name comes by its string id; a name without a text stays English.
TEST(KboFile, KeyNamesByStringId) {
    const KeyNameText ids = [](unsigned id, const char*) { return "<" + std::to_string(id) + ">"; };
    const struct { uint32_t flags, vk, ch; bool hasChar; const char* name; } names[] = {
        {KE_LSHIFT | KE_SHIFT | KE_RCONTROL | KE_CONTROL | KE_ALT, 'A', 0, false, "<633> <637> <641> <674> "},
        {KE_RSHIFT | KE_SHIFT | KE_LCONTROL | KE_CONTROL | KE_RALT | KE_ALT, 8, 0, false, "<634> <636> <640> <644> "},
        {KE_SHIFT | KE_CONTROL | KE_LALT | KE_ALT, 46, 0, false, "<635> <638> <639> <643> <663> "},
        {KE_EXTENDED, 40, 0, false, "<642> <660> "},   {KE_EXTENDED, 13, 0, false, "<643> <647> "},
        {KE_EXTENDED, 17, 0, false, "<637> "},        {0, 0, 3, true, "<638> C "},
        {0, 96, 0, false, "<6100> "},                 {0, 127, 0, false, "<6131> "},
        {0, 145, 0, false, "<6133> "},                {0, 220, 0, false, "<6142> "},
        {0, 221, 0, false, "<6312> "},                {0, 222, 0, false, "' "},
    };
    for (const auto& n : names) EXPECT_EQ(DescribePcKey(n.flags, n.vk, n.ch, n.hasChar, ids), n.name) << n.name;

    // The window side's names, with English where it has none.
    struct GermanUi : IKeymapUi {
        std::string KeyName(unsigned id) override { return id == 635 ? "Umschalt" : id == 642 ? "Zusatzblock" : ""; }
    } ui;
    WyseKeyboard k;
    k.set.SetUi(&ui);
    std::string name;
    KEY_RECORD r;
    r.key = 69;
    r.flags = KR_SHIFT_L;
    EXPECT_EQ(k.set.DescribeKey(&name, r), 0);
    EXPECT_EQ(name, "Umschalt Zusatzblock Up ");
}

TEST(KboFile, KeyboardSettingsInTheSessionFile) {
    WyseKeyboard k;
    KEYBOARD_SETTINGS& ks = k.t.engine.GetKeyboardSettings();
    ks[KS_AUTOREPEAT] = 0;
    ks[KS_WINDOWSKEYS] = 1;
    CMemorySettingsStore store(false);
    k.set.SerializeSettings(&store);
    EXPECT_EQ(store.Get("Dec", "AutoRepeat"), "0");
    EXPECT_EQ(store.Get("Dec", "UseWinStdKeys"), "1");

    WyseKeyboard other;
    store.Set("Dec", "AutoRepeat", "7");
    store.SetLoading(true);
    other.set.SerializeSettings(&store);
    EXPECT_EQ(other.t.engine.GetKeyboardSettings()[KS_AUTOREPEAT], 1);
    EXPECT_EQ(other.t.engine.GetKeyboardSettings()[KS_WINDOWSKEYS], 1);
    other.set.SerializeSettings(nullptr);
}

TEST(KboFile, KeyMessagesBecomeKeyEvents) {
    WyseKeyboard k;
    uint8_t state[256] = {};
    KEY_EVENT e;
    auto msg = [&](unsigned kind, uintptr_t w, uint32_t scan, bool extended = false, bool up = false, bool repeat = false) {
        intptr_t lp = intptr_t(1 | (scan << 16) | (extended ? 1u << 24 : 0) | (repeat ? 1u << 30 : 0) | (up ? 1u << 31 : 0));
        return k.set.BuildKeyEvent({kind, w, lp, state}, &e);
    };
    // Left Shift down, then Up: the shift flags and the extended key.
    state[16] = 0x80;
    ASSERT_TRUE(msg(256, 16, 0x2A));
    ASSERT_TRUE(msg(256, 38, 0x48, true));
    EXPECT_EQ(e.flags, KE_VKEY | KE_SCAN | KE_EXTENDED | KE_LSHIFT | KE_SHIFT);
    EXPECT_EQ(e.vk, 38u);
    EXPECT_EQ(e.scan, 0x48);
    // Right Shift as well; then Shift is up in the key state: nothing tracked stays.
    ASSERT_TRUE(msg(256, 16, 0x36));
    ASSERT_TRUE(msg(256, 65, 0x1E));
    EXPECT_EQ(e.flags & (KE_LSHIFT | KE_RSHIFT | KE_SHIFT), KE_LSHIFT | KE_RSHIFT | KE_SHIFT);
    state[16] = 0;
    ASSERT_TRUE(msg(256, 65, 0x1E));
    EXPECT_EQ(e.flags & (KE_LSHIFT | KE_RSHIFT | KE_SHIFT), 0u);
    // Right Control is the extended one; Alt on a system key; toggles and repeat.
    state[17] = 0x80;
    ASSERT_TRUE(msg(256, 17, 0x1D, true));
    ASSERT_TRUE(msg(256, 67, 0x2E));
    EXPECT_EQ(e.flags & (KE_LCONTROL | KE_RCONTROL | KE_CONTROL), KE_RCONTROL | KE_CONTROL);
    state[17] = 0;
    state[18] = 0x80;
    state[20] = 1;
    state[144] = 1;
    ASSERT_TRUE(msg(260, 18, 0x38));
    ASSERT_TRUE(msg(261, 88, 0x2D, false, true, true));
    EXPECT_EQ(e.flags, KE_VKEY | KE_SCAN | KE_LALT | KE_ALT | KE_CAPSLOCK | KE_NUMLOCK | KE_KEYUP | KE_REPEAT);
    state[18] = state[20] = state[144] = 0;
    // Characters; dead characters carry nothing.
    ASSERT_TRUE(msg(258, 'x', 0x2D));
    EXPECT_EQ(e.flags, KE_CHAR);
    EXPECT_EQ(e.ch, uint32_t('x'));
    EXPECT_FALSE(msg(259, '^', 0x1A));
    // A Shift held when the window got the focus still shifts: Shift+F1 through messages.
    state[16] = 0x80;
    ASSERT_TRUE(msg(256, 112, 0x3B));
    k.t.host.sent.clear();
    k.set.TranslateKey(e);
    EXPECT_EQ(k.t.host.sent, "\x01`\r");
}

}  // namespace

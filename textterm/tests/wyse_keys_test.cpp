// The Wyse key tables and key encoder: the bytes each key sends, checked against the
// system's terminfo key strings and the terminal's modes.
#include <gtest/gtest.h>

#include "key_encoder.h"
#include "terminfo_fixture.h"
#include "wyse_harness.h"

namespace {

// Terminfo key capability and the Wyse key (number and flags) that sends it.
struct KeyCap {
    const char* cap;
    int key;
    int flags;
};
// Where two capabilities share a key number, Shift picks between them: key 84 alone sends kich1,
// with Shift kil1. The rows use both KR_SHIFT_L and KR_SHIFT_R.
const KeyCap kKeyCaps[] = {
    {"kcuu1", 69, 0}, {"kcud1", 70, 0}, {"kcub1", 71, 0}, {"kcuf1", 72, 0}, {"khome", 17, 0},
    {"kich1", 84, 0}, {"kil1", 84, KR_SHIFT_L}, {"kdch1", 85, 0}, {"kdl1", 85, KR_SHIFT_L},
    {"kel", 86, 0}, {"ked", 86, KR_SHIFT_L}, {"krpl", 87, 0}, {"kent", 64, 0}, {"kprt", 64, KR_SHIFT_L},
    {"knp", 66, 0}, {"kpp", 66, KR_SHIFT_L}, {"kbs", 62, 0}, {"kcbt", 56, KR_SHIFT_R},
};

// Takes the full path through ProcessKeyRecord and returns what reached the host. Clearing the
// host first limits the result to this key, but terminal state carries over from one call to the
// next.
std::string Dispatch(WyseTerminal& t, int key, int flags = 0, uint8_t ch = 0) {
    t.host.sent.clear();
    KEY_RECORD r;
    r.key = key;
    r.flags = flags;
    r.ch = ch;
    t.engine.Wyse()->ProcessKeyRecord(r);
    return t.host.sent;
}

// Asks the encoder directly, so nothing reaches the host. A count of zero or less becomes an empty
// string; a caller that must tell a refused key from an empty result passes handled.
std::string Encode(WyseTerminal& t, int key, int flags = 0, bool* handled = nullptr) {
    KEY_RECORD r;
    r.key = key;
    r.flags = flags;
    char out[CKeyEncoder::kMaxOut];
    int n = -1;
    bool ok = t.engine.Wyse()->KeyEncoder().EncodeKey(r, out, &n);
    if (handled) *handled = ok;
    return std::string(out, size_t(n > 0 ? n : 0));
}

class KeyTerminfo : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyTerminfo, KeyTablesSendTheEntrysKeyStrings) {
    const TerminfoEntry* e = FindTerminfoEntry(GetParam());
    ASSERT_NE(e, nullptr);
    WyseTerminal t(std::string(GetParam()) == "wy50" ? '0' : '1');
    for (const KeyCap& k : kKeyCaps) {
        std::string want = TerminfoString(*e, k.cap);
        // An absent capability reads as empty and would match a key that sends nothing, so it
        // stops the test here.
        ASSERT_FALSE(want.empty()) << k.cap;
        EXPECT_EQ(Dispatch(t, k.key, k.flags), want) << k.cap;
    }
    // Function keys carry their own number as key number: kf16 is key 16.
    for (int f = 1; f <= 16; ++f) {
        std::string cap = "kf" + std::to_string(f);
        EXPECT_EQ(Dispatch(t, f), TerminfoString(*e, cap.c_str())) << cap;
    }
}
INSTANTIATE_TEST_SUITE_P(Wyse, KeyTerminfo, ::testing::Values("wy50", "wy60", "wy60-43"));

TEST(WyseKeys, ModifierTablesAndModes) {
    WyseTerminal t;
    // This is a reference into the engine, so each write below applies to the next key. Every mode
    // is set back to 0 before the next one is tried.
    KEYBOARD_SETTINGS& ks = t.engine.GetKeyboardSettings();
    struct Case { int key, flags; const char* want; size_t len; };
    // Control keeps the low five bits of a letter: key 21 is c, 0x63, and sends 0x03. Shift does
    // not cancel Caps Lock, so key 19 with both still sends A.
    const Case plain[] = {
        {1, KR_SHIFT_L, "\x01`\r", 3}, {1, KR_CTRL, "\x80", 1}, {16, KR_CTRL | KR_SHIFT_L, "\x9f", 1},
        {19, 0, "a", 1}, {19, KR_SHIFT_R, "A", 1}, {19, KR_CAPSLOCK, "A", 1}, {19, KR_CAPSLOCK | KR_SHIFT_L, "A", 1},
        {21, KR_CTRL, "\x03", 1}, {50, KR_CTRL | KR_SHIFT_L, "\x1e", 1}, {46, KR_CTRL | KR_SHIFT_L, "", 0},
        {56, 0, "\t", 1}, {65, 0, "\r", 1}, {83, KR_SHIFT_L, "|", 1}, {83, KR_CTRL, "\x1c", 1},
        {68, KR_SHIFT_L, "\x1b{", 2}, {91, 0, "1", 1}, {100, 0, "0", 1}, {63, KR_CTRL, "\x1f", 1},
        {19, KR_ALT_L, "", 0}, {57, 0, "", 0}, {101, KR_CTRL, "", 0},
    };
    for (const Case& c : plain) EXPECT_EQ(Dispatch(t, c.key, c.flags), std::string(c.want, c.len)) << c.key << "/" << c.flags;

    ks[KS_APPKEYS] = 1;
    // Application mode sets the top bit of keypad digits: key 91 changes from 0x31 to 0xb1.
    // Function key 1 and letter key 19 keep their ordinary codes.
    const Case app[] = {
        {69, 0, "\xd3", 1}, {70, 0, "\xd2", 1}, {71, 0, "\xd0", 1}, {72, 0, "\xd1", 1}, {68, 0, "\xd4", 1},
        {69, KR_SHIFT_L, "\xd8", 1}, {84, 0, "\xdc", 1}, {91, 0, "\xb1", 1}, {100, 0, "\xb0", 1},
        {1, 0, "\x01@\r", 3}, {19, 0, "a", 1},
    };
    for (const Case& c : app) EXPECT_EQ(Dispatch(t, c.key, c.flags), std::string(c.want, c.len)) << "app " << c.key;
    ks[KS_APPKEYS] = 0;

    ks[KS_BACKSPACE_DEL] = 1;
    EXPECT_EQ(Dispatch(t, 62), "\x7f");
    ks[KS_BACKSPACE_DEL] = 0;
    ks[KS_ENTERMODE] = 2;
    // The explicit length keeps the NUL after the carriage return; a plain literal would end
    // before it.
    EXPECT_EQ(Dispatch(t, 65), std::string("\r\0", 2));
    ks[KS_ENTERMODE] = 1;
    EXPECT_EQ(Dispatch(t, 90, KR_CTRL), "\r\n");
    ks[KS_ENTERMODE] = 0;

    // FUNCT prefixes the next character key only.
    EXPECT_EQ(Dispatch(t, 58), "");
    // The literal is split because a is a hex digit and would otherwise join the escape as 0x1a.
    // The order of these calls matters: key 58 sends nothing itself, this key uses up the prefix,
    // and the next is plain again.
    EXPECT_EQ(Dispatch(t, 19), "\x01" "a\r");
    EXPECT_EQ(Dispatch(t, 19), "a");
    // A typed character is sent repeat-count times.
    KEY_RECORD r;
    // The record is built by hand because Dispatch has no repeat count parameter.
    r.flags = KR_CHAR;
    r.ch = 'x';
    r.count = 3;
    t.host.sent.clear();
    t.engine.Wyse()->ProcessKeyRecord(r);
    EXPECT_EQ(t.host.sent, "xxx");
    // Keys out of the table's range send nothing.
    EXPECT_EQ(Dispatch(t, -1), "");
    EXPECT_EQ(Dispatch(t, 5000), "");
}

TEST(WyseKeys, LocalFunctionsOfTheTables) {
    WyseTerminal t;
    EXPECT_FALSE(t.engine.Printer()->IsControllerMode());
    // The same key toggles the mode, so the second press must turn it off again.
    Dispatch(t, 64, KR_CTRL | KR_SHIFT_L);
    EXPECT_TRUE(t.engine.Printer()->IsControllerMode());
    Dispatch(t, 64, KR_CTRL | KR_SHIFT_L);
    EXPECT_FALSE(t.engine.Printer()->IsControllerMode());

    t.Feed("hello");
    ASSERT_EQ(t.Text(0), "hello");
    // The key acts on the screen alone: the row is emptied and the host receives nothing.
    EXPECT_EQ(Dispatch(t, 68, KR_CTRL | KR_SHIFT_L), "");
    EXPECT_EQ(t.Text(0), "");

    struct Ui : IKeyboardUi {
        int caps = 0, props = 0;
        void SimulateCapsLock() override { ++caps; }
        void OpenProperties() override { ++props; }
    } ui;
    // The encoder refers to a local object that is destroyed before the terminal, so it is
    // detached again at the end of the test.
    t.engine.Wyse()->KeyEncoder().SetUi(&ui);
    Dispatch(t, 60);
    Dispatch(t, 17, KR_SHIFT_L);
    EXPECT_EQ(ui.caps, 1);
    EXPECT_EQ(ui.props, 1);
    t.engine.Wyse()->KeyEncoder().SetUi(nullptr);
}

// These key numbers differ from those of the tables: 86 is cursor up here but the kel key there,
// and 69 is backspace here but cursor up there. Numbers must not be copied between the two sets of
// cases.
TEST(WyseKeys, EncoderOfKeyboardMapKeyNumbers) {
    WyseTerminal t;
    KEYBOARD_SETTINGS& ks = t.engine.GetKeyboardSettings();
    CWyseKeyEncoder& enc = t.engine.Wyse()->KeyEncoder();
    // A programmed F1 goes out through the encoder; the table key keeps its code.
    enc.keys[0] = "ls -l\r";
    EXPECT_EQ(Encode(t, 1), "ls -l\r");
    EXPECT_EQ(Encode(t, 1, KR_SHIFT_L), "\x1e" "a");
    EXPECT_EQ(Dispatch(t, 1), "\x01@\r");
    enc.keys[0].clear();
    EXPECT_EQ(Encode(t, 1), "\x1e" "A");
    EXPECT_EQ(Encode(t, 16), "\x1e@");
    EXPECT_EQ(Encode(t, 2, KR_CTRL), "\x1e" "2");
    ks[KS_APPKEYS] = 1;
    // Control counts up from 0x80 and Control with Shift from 0x90, so key 2 gives 0x81 and 0x91.
    EXPECT_EQ(Encode(t, 2, KR_CTRL), "\x81");
    EXPECT_EQ(Encode(t, 2, KR_CTRL | KR_SHIFT_L), "\x91");
    EXPECT_EQ(Encode(t, 86), "\xd3");
    EXPECT_EQ(Encode(t, 94), "\xb0");
    EXPECT_EQ(Encode(t, 103), "\xb9");
    ks[KS_APPKEYS] = 0;

    struct Case { int key, flags; const char* want; };
    // These results hold with KS_BACKSPACE_DEL on, which makes key 69 send 0x7f and Control with
    // it 0x08. KR_EXTENDED also selects codes: key 111 sends nothing without it.
    const Case cases[] = {
        {86, 0, "\x0b"}, {87, 0, "\x08"}, {88, 0, "\n"}, {89, 0, "\x0c"}, {117, 0, "\x1e"},
        {94, 0, "0"}, {104, 0, "."}, {105, 0, "-"}, {106, 0, ","},
        {69, 0, "\x7f"}, {69, KR_CTRL, "\x08"}, {70, 0, "\t"}, {70, KR_SHIFT_L, ""},
        {71, 0, "\r"}, {71, KR_SHIFT_L, ""}, {109, KR_CTRL, "\n"}, {110, 0, "\x0c"}, {112, 0, "\x0b"},
        {111, KR_EXTENDED, "\x1e\x11"}, {111, KR_EXTENDED | KR_SHIFT_L, "\x1e\x01"}, {111, 0, ""},
        {113, 0, "\x1e\\"}, {116, KR_SHIFT_L, "\x1e["}, {121, 0, "\x1b"}, {121, KR_EXTENDED, "\x1e"},
        {123, 0, "\r"}, {21, 0, "c"}, {21, KR_SHIFT_L, "C"}, {21, KR_CTRL, "\x03"}, {21, KR_ALT_L, ""},
        {47, KR_CTRL, "\x1b"}, {72, 0, ""}, {1, KR_ALT_L, ""},
    };
    ks[KS_BACKSPACE_DEL] = 1;
    for (const Case& c : cases) EXPECT_EQ(Encode(t, c.key, c.flags), c.want) << c.key << "/" << c.flags;
    ks[KS_BACKSPACE_DEL] = 0;
    EXPECT_EQ(Encode(t, 69), "\x08");

    // A locked keyboard sends nothing through the encoder; the tables still send.
    t.Feed("\x1b#");
    // Confirms that the host sequence really locked the keyboard, since the empty result below
    // would otherwise prove little.
    ASSERT_NE(ks[KS_LOCKED], 0);
    // Starts as true so that the false checked below must come from the encoder.
    bool handled = true;
    EXPECT_EQ(Encode(t, 21, 0, &handled), "");
    EXPECT_FALSE(handled);
    EXPECT_EQ(Dispatch(t, 21), "c");
}

TEST(WyseKeys, OutgoingTranslation) {
    WyseTerminal t;
    char wyse[4] = {'\x81', '\x92', 'a', 0};
    // Translation works in place and returns the new length. The Wyse encoder turns 0x81 into 0x01
    // but leaves 0x92 alone, so the length stays 3.
    EXPECT_EQ(t.engine.Wyse()->KeyEncoder().TranslateOutgoing(wyse, 3), 3);
    EXPECT_EQ(std::string(wyse, 3), "\x01\x92" "a");

    CKeyEncoder base(&t.engine);
    char c1[CKeyEncoder::kMaxOut] = {'\x9b', 'A', '\x85'};
    // The base encoder expands a C1 byte to ESC and the byte less 0x40: 0x9b becomes ESC [ and
    // 0x85 becomes ESC E. Three bytes grow to five, so the buffer needs spare room.
    EXPECT_EQ(base.TranslateOutgoing(c1, 3), 5);
    EXPECT_EQ(std::string(c1, 5), "\x1b[A\x1b" "E");
    // A full buffer of C1 bytes stays within the buffer.
    char full[CKeyEncoder::kMaxOut];
    for (char& c : full) c = '\x90';
    // Each byte would need two places, so the result is capped at the buffer size.
    EXPECT_EQ(base.TranslateOutgoing(full, CKeyEncoder::kMaxOut), CKeyEncoder::kMaxOut);
    EXPECT_EQ(std::string(full, 2), "\x1bP");
}

}  // namespace

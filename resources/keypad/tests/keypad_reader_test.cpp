// The reader of keypad layouts against bad and hand-made records (also built
// natively, with the sanitizers).
#include <gtest/gtest.h>

#include <components/keypadlayout.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bad records give a reason, never a read outside them.
TEST(KeypadReader, BadRecordsAreRefusedWithAReason)
{
    // Each literal fills all six bytes of a label: the character, a NUL, three blanks and the
    // literal's own closing NUL.
    KeyLabelRecord key = {0x41, KEYPAD_CLASS_LETTER, 1, {"a\0   ", "A\0   ", "A\0   "}};
    KeyLabelRecord unterminated = key;
    // Only the middle label loses its NUL. The third is still terminated, so the reader has to
    // check each label within its own six bytes.
    std::memset(unterminated.labels[1], 'x', 6);
    struct Case {
        const char* what;
        std::vector<uint16_t> tokens;
        size_t tokenBytes;   // 0: all
        const KeyLabelRecord* labels;
        size_t labelBytes;
        int keyCount;
        const char* error;   // nullptr: parses
        // Left at zero in the rows that expect an error, where they are not compared.
        int placed, keyTokens;
    };
    // A 0 takes the next word as a key width, 3 starts a row and 4 ends the template. In {0, 3, 0,
    // 4, 4} the first 4 is therefore a width and only the second is the end: two places, of which
    // the single label fills one.
    const Case cases[] = {
        {"one key", {0, 3, 4}, 0, &key, sizeof key, 1, nullptr, 1, 1},
        {"a place without a label stays empty", {0, 3, 0, 4, 4}, 0, &key, sizeof key, 1, nullptr, 1, 2},
        {"labels beyond the template are not placed", {4}, 0, &key, sizeof key, 1, nullptr, 0, 0},
        {"no end token", {0, 3, 3}, 0, &key, sizeof key, 1, "no end token"},
        {"ends inside a token", {1}, 0, &key, sizeof key, 1, "ends inside a token"},
        {"odd size", {0, 3, 4}, 5, &key, sizeof key, 1, "whole number of words"},
        {"unknown token", {7, 4}, 0, &key, sizeof key, 1, "unknown template token 7"},
        {"zero width", {0, 0, 4}, 0, &key, sizeof key, 1, "key width 0"},
        {"width between the spacebar and a tall key", {0, 31, 4}, 0, &key, sizeof key, 1, "key width 31"},
        {"operand too large", {1, 500, 4}, 0, &key, sizeof key, 1, "operand 500"},
        {"labels shorter than the count", {0, 3, 4}, 0, &key, sizeof key - 1, 1, "shorter than the key count"},
        {"negative count", {4}, 0, &key, sizeof key, -1, "shorter than the key count"},
        {"unterminated label", {0, 3, 4}, 0, &unterminated, sizeof key, 1, "not terminated"},
    };
    for (const Case& c : cases) {
        KeypadLayout layout;
        std::string error;
        const size_t bytes = c.tokenBytes ? c.tokenBytes : c.tokens.size() * 2;
        const bool ok = ParseKeypadLayout(c.labels, c.labelBytes, c.keyCount, c.tokens.data(), bytes, layout, error);
        EXPECT_EQ(c.error == nullptr, ok) << c.what << ": " << error;
        if (c.error) {
            // Only part of the message is matched, so the wording around it can change freely.
            EXPECT_NE(std::string::npos, error.find(c.error)) << c.what << ": " << error;
        } else {
            EXPECT_EQ(size_t(c.placed), layout.keys.size()) << c.what;
            EXPECT_EQ(c.keyTokens, layout.keyTokens) << c.what;
        }
    }
}

// Geometry: gaps, rows, vertical gaps, wide and two-row keys.
TEST(KeypadReader, TokensPlaceKeysInUnits)
{
    KeyLabelRecord keys[4] = {};
    for (int i = 0; i < 4; ++i)
        keys[i] = {uint32_t(i + 1), KEYPAD_CLASS_ONE, 1, {"", "", ""}};
    // Traced: a key of width 3, a gap of 2 to x 5, then width 100, which stands for a key 3 wide
    // and two rows high. Token 3 moves to y 3 and the vertical gap of 1 to y 4. There a key of
    // width 5 and a gap of 3 put the last key, 20 wide, at x 8.
    const uint16_t tokens[] = {0, 3, 1, 2, 0, 100, 3, 2, 1, 0, 5, 1, 3, 0, 20, 4};
    KeypadLayout layout;
    std::string error;
    ASSERT_TRUE(ParseKeypadLayout(keys, sizeof keys, 4, tokens, sizeof tokens, layout, error)) << error;
    ASSERT_EQ(4u, layout.keys.size());
    // Each row is x, y, width and height.
    const int expected[4][4] = {{0, 0, 3, 3}, {5, 0, 3, 6}, {0, 4, 5, 3}, {8, 4, 20, 3}};
    for (int i = 0; i < 4; ++i) {
        const KeypadKey& k = layout.keys[size_t(i)];
        EXPECT_EQ(expected[i][0], k.x) << i;
        EXPECT_EQ(expected[i][1], k.y) << i;
        EXPECT_EQ(expected[i][2], k.width) << i;
        EXPECT_EQ(expected[i][3], k.height) << i;
    }
    // The last key sets the width, 8 + 20.
    EXPECT_EQ(28, layout.width);
    // The second row ends at 4 + 3, below the tall key, which ends at 6.
    EXPECT_EQ(7, layout.height);
    // Keys carry codes 1 to 4 in placing order, so code 2 identifies the tall key. It reaches down
    // between the two keys of the lower row.
    EXPECT_EQ(2u, layout.KeyAt(6, 5)->record.code);   // the two-row key's lower half
    // The first key covers x 0 to 2, so x 3 already lies outside it.
    EXPECT_EQ(nullptr, layout.KeyAt(3, 1));           // the gap
}

}  // namespace

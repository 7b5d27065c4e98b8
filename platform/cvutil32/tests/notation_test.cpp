// The key notation: every form, the limits, resuming, and bad input.
#include "notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bytes are a std::string because some results hold a NUL, which would end a C string early.
struct Case {
    const char* text;
    std::string bytes;
};

// Translates from the start (pos -1) into a buffer of the given size and returns just the bytes
// reported in len. The vector has at least one element, so size 0 still passes a real pointer and
// tests the limit, not the null check.
std::string Notate(const char* text, int* rc = nullptr, int size = 64)
{
    std::vector<unsigned char> out(size > 0 ? size : 1);
    int pos = -1, len = -1;
    int r = notation::Translate(text, out.data(), size, &pos, &len, true);
    if (rc)
        *rc = r;
    return std::string(out.begin(), out.begin() + (len > 0 ? len : 0));
}

TEST(KeyNotation, TranslatesEveryForm)
{
    // Results with a NUL inside give their length explicitly: ^a^z^@^[^? becomes the five bytes 01
    // 1A 00 1B 7F.
    const Case cases[] = {
        {"abc", "abc"},
        {"^M^J", "\r\n"},
        {"^a^z^@^[^?", std::string("\x01\x1a\x00\x1b\x7f", 5)},
        {"<ESC>[1m<cr><Lf><TAB><BS><DEL><SP><BEL><FF>", "\x1b[1m\r\n\t\b\x7f \a\f"},
        {"<NUL>x", std::string("\0x", 2)},
        {"\\x41\\x7e\\xFF", "A~\xff"},
        {"\\\\ \\^ \\<ESC>", "\\ ^ <ESC>"},
        // A '<' or '^' that starts no name stands for itself.
        {"a<b && c>d", "a<b && c>d"},
        {"<ESCAPE>", "<ESCAPE>"},
        {"x^ y^", "x^ y^"},
        {"\\n", "\\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        int rc = -1;
        EXPECT_EQ(Notate(c.text, &rc), c.bytes) << c.text;
        EXPECT_EQ(rc, notation::Ok) << c.text;
    }
}

TEST(KeyNotation, MalformedHexEscapeIsAnErrorAtItsPosition)
{
    // The backslash stands at index 2 in each text. The position points at it, not at the wrong
    // digit, and the two bytes before it are still delivered.
    for (const char* text : {"ab\\x4", "ab\\xg1", "ab\\x"}) {
        unsigned char out[16];
        int pos = -1, len = -1;
        EXPECT_EQ(notation::Translate(text, out, sizeof out, &pos, &len, true), notation::BadSyntax) << text;
        EXPECT_EQ(pos, 2) << text;
        EXPECT_EQ(len, 2) << text;
    }
}

TEST(KeyNotation, NeverWritesPastTheBufferOrTheLimitAndResumes)
{
    // A sentinel after the buffer must survive.
    unsigned char out[5] = {0, 0, 0, 0, 0xEE};
    int pos = -1, len = 0;
    const char* text = "<ESC>abcdef";
    // The limit is 4 although the array has 5 elements. <ESC> uses five characters for one byte
    // and abc three more, so the next position is 5 + 3 = 8.
    ASSERT_EQ(notation::Translate(text, out, 4, &pos, &len, true), notation::Full);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(out[4], 0xEE);
    EXPECT_EQ(std::string(out, out + 4), "\x1b" "abc");
    EXPECT_EQ(pos, 8);   // at 'd'
    // The position from the first call is passed back unchanged, while output starts again at
    // out[0]. Three bytes fit, so the end is reached and the position returns to -1.
    ASSERT_EQ(notation::Translate(text, out, 4, &pos, &len, true), notation::Ok);
    EXPECT_EQ(std::string(out, out + len), "def");
    EXPECT_EQ(pos, -1);

    int rc = -1;
    EXPECT_EQ(Notate("abc", &rc, 0), "");
    EXPECT_EQ(rc, notation::Full);
}

TEST(KeyNotation, OutputIsNeverLongerThanTheText)
{
    // Callers size the buffer by the text's length, and a long text is
    // translated whole.
    const std::string longText = std::string(350, 'x') + "<CR>" + std::string(100, 'y');
    int longRc = -1;
    // 350 + 1 + 100 = 451 bytes, since <CR> shrinks from four characters to one.
    EXPECT_EQ(Notate(longText.c_str(), &longRc, (int)longText.size()).size(), 451u);
    EXPECT_EQ(longRc, notation::Ok);
    // Each buffer is exactly as long as its text, so a form that grew would end in Full and not in
    // Ok.
    for (const char* text : {"^M<ESC>\\x41<LF>", "<<<ESC>>>", "\\\\\\^^^"}) {
        int rc = -1;
        std::string bytes = Notate(text, &rc, (int)std::string(text).size());
        EXPECT_EQ(rc, notation::Ok) << text;
        EXPECT_LE(bytes.size(), std::string(text).size());
    }
}

TEST(KeyNotation, LiteralModeAndBadArguments)
{
    unsigned char out[16];
    int pos = -1, len = -1;
    // With the last argument false, carets and names are copied as they stand.
    ASSERT_EQ(notation::Translate("^M<CR>", out, sizeof out, &pos, &len, false), notation::Ok);
    EXPECT_EQ(std::string(out, out + len), "^M<CR>");

    pos = -1;
    EXPECT_EQ(notation::Translate(nullptr, out, 16, &pos, &len, true), notation::BadArgs);
    // len still held 6 from the call before, so this shows that bad arguments reset it.
    EXPECT_EQ(len, 0);
    EXPECT_EQ(notation::Translate("a", nullptr, 16, &pos, &len, true), notation::BadArgs);
    pos = 5;   // past the end of "a"
    EXPECT_EQ(notation::Translate("a", out, 16, &pos, &len, true), notation::BadArgs);
}

}  // namespace

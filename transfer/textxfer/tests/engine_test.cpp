// Line-end translation of captured and sent text.
#include "textxfer_engine.h"

#include <gtest/gtest.h>

#include <string>

using textxfer::SendTranslator;

namespace {

std::string Capture(int mode, const std::string& in, int previous = -1)
{
    std::string out(in.size() * 2, '\0');
    int n = textxfer::TranslateCapture(mode, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                                       reinterpret_cast<uint8_t*>(&out[0]), previous);
    return n < 0 ? "<none>" : out.substr(0, size_t(n));
}

// Sends the pieces as one source (a piece boundary may fall anywhere).
std::string Send(int eol, std::initializer_list<std::string> pieces, const std::string& blank = "")
{
    SendTranslator t(eol, blank);
    std::string out;
    for (const std::string& p : pieces)
        for (char c : p)
            t.Put(uint8_t(c), out);
    t.Finish(out);
    return out;
}

TEST(CaptureTranslation, EachModeAndTheCaptureTypeDefault)
{
    struct Case {
        int capEOL, capFileType;
        std::string in, out;
    };
    // Mode 1 drops LFs, so "b\nc" joins to "bc"; mode 3 drops CRs; mode 2 puts a CR before a lone
    // LF but leaves a trailing CR as it is. Modes outside 0 to 4 give no translation.
    const Case cases[] = {
        {0, 1, "a\r\nb\nc\r", "a\r\nb\nc\r"},
        {1, 1, "a\r\nb\nc\r", "a\rbc\r"},
        {2, 1, "\na\r\nb\nc\r", "\r\na\r\nb\r\nc\r"},
        {3, 1, "a\r\nb\nc\r", "a\nb\nc"},
        {4, 0, "a\nb", "a\r\nb"},   // displayed text: CR before a lone LF
        {4, 1, "a\nb", "a\nb"},     // every byte: unchanged
        {5, 1, "a\nb", "<none>"},
        {-1, 0, "a\nb", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capEOL);
        EXPECT_EQ(Capture(textxfer::EffectiveCaptureMode(c.capEOL, c.capFileType), c.in), c.out);
    }
}

TEST(CaptureTranslation, ACrLfSplitBetweenBlocksStaysOneLineEnd)
{
    // With CR as the previous byte, the leading LF completes a pair and gets no second CR; after
    // 'a' it is a lone LF and gets one.
    EXPECT_EQ(Capture(2, "a\r") + Capture(2, "\nb", '\r'), "a\r\nb");
    EXPECT_EQ(Capture(2, "\nb", 'a'), "\r\nb");
}

TEST(SendTranslation, LineEndsByMode)
{
    struct Case {
        int eol;
        std::string in, out;
    };
    // In mode 5 an LF or a CR LF becomes CR NUL, while a lone CR gets no NUL. The explicit lengths
    // keep the strings from ending at the embedded NUL.
    const Case cases[] = {
        {0, std::string("a\r\n\0b", 5), std::string("a\r\n\0b", 5)},
        {2, "a\r\n\r\nb", "a\r\n\r\nb"},
        {2, "a\n\nb", "a\r\n\r\nb"},
        {2, "a\r\rb", "a\r\n\r\nb"},
        {2, "a\r", "a\r\n"},   // a CR at the end of the source
        {3, "a\r\nb", "a\nb"},
        {3, "a\rb", "a\nb"},
        {3, "a\r", "a\n"},
        {5, "a\r\nb", std::string("a\r\0b", 4)},
        {5, "a\rb", "a\rb"},
        {5, "a\n\nb", std::string("a\r\0\r\0b", 6)},
        {1, "a\r\n\r\nb", "a\r\rb"},
        {1, "a\n\nb", "a\r\rb"},
        {4, "a\r\nb", "a\r\nb"},   // an unknown mode sends as is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eol << " " << testing::PrintToString(c.in));
        EXPECT_EQ(Send(c.eol, {c.in}), c.out);
    }
}

TEST(SendTranslation, LookAheadAndStateCrossPieceBoundaries)
{
    // The pair must count as one line end although the CR and LF arrive in different pieces; two
    // line ends would give "a\r\n\r\nb" in mode 2.
    EXPECT_EQ(Send(2, {"a\r", "\nb"}), "a\r\nb");
    EXPECT_EQ(Send(3, {"a\r", "\nb"}), "a\nb");
    EXPECT_EQ(Send(1, {"a\r", "\nb"}), "a\rb");
}

TEST(SendTranslation, BlankLineReplacement)
{
    // The second LF ends an empty line, so "xy" goes in just before it.
    EXPECT_EQ(Send(0, {"a\n\nb"}, "xy"), "a\nxy\nb");
    EXPECT_EQ(Send(0, {"\nb"}, "xy"), "\nb");            // a first empty line gets none
    EXPECT_EQ(Send(2, {"a\n\nb"}, "-"), "a\r\n-\r\nb");
    EXPECT_EQ(Send(1, {"a\n\n"}, "-"), "a\r-\r");          // the replacement is not the last CR sent
}

TEST(SendTranslation, LineEndsForPacing)
{
    const std::string crlf = "ab\r\ncd\re";
    // From offset 0 the line is "ab\r\n", 4 bytes; from 4 it is "cd\r", 3 bytes, as a lone CR also
    // ends a line; from 7 only "e" is left, which ends none. In mode 5 the NUL belongs to the
    // line.
    EXPECT_EQ(textxfer::NextLineLength(crlf, 0, 2), 4u);
    EXPECT_EQ(textxfer::NextLineLength(crlf, 4, 2), 3u);
    EXPECT_EQ(textxfer::NextLineLength(crlf, 7, 2), 1u);
    EXPECT_FALSE(textxfer::EndsLine(crlf, 7, 2));
    const std::string crnul("a\r\0b", 4);
    EXPECT_EQ(textxfer::NextLineLength(crnul, 0, 5), 3u);
}

}  // namespace

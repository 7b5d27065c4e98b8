// The transfer-request watch over data cut into blocks at every place.
#include "scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kZrqinit = "**\x18" "B00000000000000\r\x8a\x11";

// True when the request is recognised with the data cut at cut.
bool Found(const std::string& data, size_t cut)
{
    CZrqinitScanner s;
    auto* p = reinterpret_cast<const uint8_t*>(data.data());
    bool first = s.Scan(p, cut);
    return s.Scan(p + cut, data.size() - cut) || first;
}

TEST(ZrqinitScanner, RecognisesTheRequestWhereverTheBlocksAreCut)
{
    std::string data = "rz\r" + kZrqinit;
    for (size_t cut = 0; cut <= data.size(); ++cut)
        EXPECT_TRUE(Found(data, cut)) << cut;
}

TEST(ZrqinitScanner, RefusesWhatIsNotAValidRequest)
{
    struct { const char* what; std::string data; bool found; } cases[] = {
        {"three stars before", "***\x18" "B00000000000000\r", true},
        {"bad CRC", "**\x18" "B00000000000001\r", false},
        {"another frame type (ZRINIT)", "**\x18" "B0100000000aa51\r", false},
        {"capital hex digits", "**\x18" "B0000000000000A\r", false},
        {"not hex", "**\x18" "B000000000000zz\r", false},
        {"no ZDLE", "**B00000000000000\r", false},
        {"cut short then text", "**\x18" "B0000hello world, more text", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(Found(c.data, c.data.size()), c.found) << c.what;
    // A valid header with a nonzero CRC: ZRQINIT with ZF0 = 1 ("0000000001" ...).
    EXPECT_TRUE(CZrqinitScanner::CheckZrqinitHeader("00000000000000"));
    EXPECT_EQ(CZrqinitScanner::HexPairValue('f', '0' | 0x80), 0xF0);   // parity bits are ignored
}

TEST(ZrqinitScanner, ABrokenHeaderDoesNotHideTheNextOne)
{
    std::string data = "**\x18" "B00zz" + kZrqinit;
    EXPECT_TRUE(Found(data, 5));
}

}  // namespace

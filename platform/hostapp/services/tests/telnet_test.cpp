// The telnet engine: negotiation answers, subnegotiations, data framing.
#include "telnet.h"

#include <gtest/gtest.h>

namespace {

using namespace telnet;

// Takes ints so that command names, plain numbers and values above 127 mix freely in a list. Bytes
// are appended one at a time, so a zero in the middle stays part of the string, where a C string
// would end at it.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

struct Exchange {
    std::string out, reply;
};

// Makes one Receive call with empty output strings, so the result holds just what this piece of
// input caused. Parser and option state stay in the codec from one call to the next.
Exchange Feed(Codec& c, const std::string& in)
{
    Exchange e;
    c.Receive(reinterpret_cast<const uint8_t*>(in.data()), in.size(), e.out, e.reply);
    return e;
}

TEST(Telnet, AnswersNegotiationOnlyOnChange)
{
    Codec c("wy60", 80, 24);
    EXPECT_EQ(c.Start(), B({IAC, WILL, OPT_TTYPE, IAC, WILL, OPT_NAWS, IAC, DO, OPT_SGA, IAC, DO, OPT_ECHO}));
    // The steps share one codec, so their order matters. ECHO is first accepted without an answer
    // because Start asked for it, then repeated with no effect, then withdrawn and confirmed with
    // DONT. The last step does get an answer: Start asked for SGA on the host's side, not ours.
    struct { std::string in, reply; } steps[] = {
        {B({IAC, DO, OPT_TTYPE}), ""},                                 // acknowledges our offer
        {B({IAC, DO, OPT_NAWS}), B({IAC, SB, OPT_NAWS, 0, 80, 0, 24, IAC, SE})},
        {B({IAC, WILL, OPT_ECHO}), ""},
        {B({IAC, WILL, OPT_SGA}), ""},
        {B({IAC, DO, 39}), B({IAC, WONT, 39})},                        // unknown: refused
        {B({IAC, WILL, 5}), B({IAC, DONT, 5})},
        {B({IAC, WILL, OPT_ECHO}), ""},                                // no change, no answer
        {B({IAC, WONT, OPT_ECHO}), B({IAC, DONT, OPT_ECHO})},
        {B({IAC, DONT, OPT_SGA}), ""},                                 // never enabled
        {B({IAC, DO, OPT_SGA}), B({IAC, WILL, OPT_SGA})},
    };
    for (auto& s : steps) {
        Exchange e = Feed(c, s.in);
        EXPECT_EQ(e.reply, s.reply);
        EXPECT_EQ(e.out, "");
    }
    EXPECT_TRUE(c.LocalEnabled(OPT_TTYPE));
    EXPECT_FALSE(c.RemoteEnabled(OPT_ECHO));
}

TEST(Telnet, TerminalTypeAndSplitCommands)
{
    Codec c("vt420");
    c.Start();
    Feed(c, B({IAC, DO, OPT_TTYPE}));
    // A SEND split over three reads, with data around it.
    std::string all = "ab" + B({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE}) + "cd";
    // The cuts fall after the first IAC and after SEND, so the second read starts with SB and the
    // third with IAC SE.
    Exchange e1 = Feed(c, all.substr(0, 3));
    Exchange e2 = Feed(c, all.substr(3, 3));
    Exchange e3 = Feed(c, all.substr(6));
    EXPECT_EQ(e1.out + e2.out + e3.out, "abcd");
    EXPECT_EQ(e1.reply + e2.reply + e3.reply, B({IAC, SB, OPT_TTYPE, TTYPE_IS}) + "vt420" + B({IAC, SE}));

    // The new name shows in the next answer without the option being negotiated again.
    c.SetTermType("wy60");
    EXPECT_EQ(Feed(c, B({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE})).reply,
              B({IAC, SB, OPT_TTYPE, TTYPE_IS}) + "wy60" + B({IAC, SE}));
}

TEST(Telnet, DataFramingBothWays)
{
    Codec c;
    // From the host: IAC IAC is one 0xFF, CR NUL a CR, NOP and GA vanish.
    EXPECT_EQ(Feed(c, "x" + B({IAC, IAC}) + "\r" + B({0}) + "y\r\n" + B({IAC, NOP, IAC, GA}) + "z").out,
              "x\xFF\ry\r\nz");
    // Covers the cases for CR: before 'b' and at the end of the buffer it gets a NUL, before LF it
    // goes as it is.
    const uint8_t send[] = {'a', 0xFF, '\r', 'b', '\r', '\n', '\r'};
    EXPECT_EQ(c.Encode(send, sizeof send), B({'a', IAC, IAC, '\r', 0, 'b', '\r', '\n', '\r', 0}));

    // In BINARY both ways, CR goes alone and NUL after CR is data.
    EXPECT_EQ(c.SetBinary(true), B({IAC, WILL, OPT_BINARY, IAC, DO, OPT_BINARY}));
    // Both answers are needed: DO switches our sending to binary, WILL switches what we receive.
    Feed(c, B({IAC, DO, OPT_BINARY, IAC, WILL, OPT_BINARY}));
    EXPECT_EQ(c.Encode(send, sizeof send), B({'a', IAC, IAC, '\r', 'b', '\r', '\n', '\r'}));
    EXPECT_EQ(Feed(c, std::string("\r\0", 2)).out, std::string("\r\0", 2));
    EXPECT_EQ(c.SetBinary(true), "");
    EXPECT_EQ(c.SetBinary(false), B({IAC, WONT, OPT_BINARY, IAC, DONT, OPT_BINARY}));
}

TEST(Telnet, OversizedSubnegotiationIsDropped)
{
    Codec c("wy60");
    c.Start();
    Feed(c, B({IAC, DO, OPT_TTYPE}));
    // Begins like a valid SEND, so a codec that merely cut off the excess would still answer with
    // the terminal type.
    std::string sb = B({IAC, SB, OPT_TTYPE, TTYPE_SEND}) + std::string(Codec::kMaxSubnegotiation * 4, 'A') + B({IAC, SE});
    Exchange e = Feed(c, sb + "after");
    EXPECT_EQ(e.reply, "");
    EXPECT_EQ(e.out, "after");
    // NAWS values with a 255 byte are doubled.
    Feed(c, B({IAC, DO, OPT_NAWS}));
    // 255 is sent as the bytes 0 and 255, and the second equals IAC.
    EXPECT_EQ(c.SetWindowSize(255, 24), B({IAC, SB, OPT_NAWS, 0, IAC, IAC, 0, 24, IAC, SE}));
}

}  // namespace

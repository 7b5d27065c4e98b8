// orvahost.exe --headless --screen-attrs in Wyse and VT420 sessions on the
// loopback method: host data with known attributes are fed, and the file has
// one line per row as --screen-text has them, one code per cell. And the
// screen outputs of a session whose host hung up.
#include <winsock2.h>

#include <gtest/gtest.h>
#include <testsupport/peer.h>

#include "hostrun.h"

#include <sstream>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Screen {
    RunResult run;
    std::vector<std::string> text, attrs;
};

Screen FeedAndRead(const std::string& personality, const std::string& stream)
{
    const std::string tag = "orva_attrs_" + std::to_string(GetCurrentProcessId()) + "_" + personality;
    const std::string feed = WriteTempFile(tag + ".bin", stream);
    const std::string text = feed.substr(0, feed.size() - 4) + ".txt", attrs = feed.substr(0, feed.size() - 4) + ".att";
    Screen s;
    s.run = RunProgram("orvahost.exe", "--headless --personality " + personality + " --timeout-ms 30000 --feed \"" +
                                           feed + "\" --screen-text \"" + text + "\" --screen-attrs \"" + attrs + "\"");
    s.text = Lines(ReadWholeFile(text));
    s.attrs = Lines(ReadWholeFile(attrs));
    for (const std::string& f : {feed, text, attrs})
        DeleteFileA(f.c_str());
    return s;
}

class HeadlessScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* dll : {"wyemul.dll", "vtemul.dll"})
            if (GetFileAttributesA((BinDir() + dll).c_str()) == INVALID_FILE_ATTRIBUTES)
                return;
        available = true;
        for (const char* dll : {"orvasvc.dll", "orvacomp.dll", "wyemul.dll", "vtemul.dll"})
            ASSERT_TRUE(RegisterServer(dll)) << dll;
    }
    void SetUp() override
    {
        if (!available)
            GTEST_SKIP() << "the personality modules are not built";
    }
    static bool available;
};
bool HeadlessScreen::available = false;

// Each personality's own attribute commands give the one code: bold 1,
// underline 2, blink 4, reverse 8, dim G, concealed W, and their sums.
TEST_F(HeadlessScreen, AttributeCodesOfBothPersonalities)
{
    struct Case {
        const char* personality;
        std::string stream;
        std::string row1, codes1, row2, codes2;
    };
    const Case cases[] = {
        {"wyemul",
         "plain\x1bG4rev\x1bG0 \x1bG8und\x1bG0 \x1bG2blk\x1bG0 \x1bGpdim\x1bG0 \x1bG1hid\x1bG0 \x1bG<ru\x1bG0 end\r\n"
         "\x1bG4X\x1bG0y",
         "plainrev und blk dim hid ru end", "00000888022204440GGG0WWW0AA0000", "Xy", "80"},
        {"vtemul",
         "plain \x1b[1mbold\x1b[0m \x1b[4mund\x1b[0m \x1b[5mblk\x1b[0m \x1b[7mrev\x1b[0m \x1b[8mhid\x1b[0m "
         "\x1b[1;4;7mall\x1b[0m end\r\n\x1b[7mX\x1b[0my",
         "plain bold und blk rev hid all end", "00000011110222044408880WWW0BBB0000", "Xy", "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.personality);
        Screen s = FeedAndRead(c.personality, c.stream);
        ASSERT_EQ(s.run.exitCode, 0u) << s.run.err;
        ASSERT_GE(s.text.size(), 24u);
        // One line per row of --screen-text, one code per cell.
        ASSERT_EQ(s.attrs.size(), s.text.size());
        for (size_t r = 0; r < s.text.size(); ++r) {
            ASSERT_EQ(s.attrs[r].size(), s.text[r].size()) << "row " << r + 1;
            const std::string& want = r == 0 ? c.codes1 : r == 1 ? c.codes2 : std::string();
            const std::string& row = r == 0 ? c.row1 : r == 1 ? c.row2 : std::string();
            EXPECT_EQ(s.text[r].substr(0, row.size()), row) << "row " << r + 1;
            EXPECT_EQ(s.attrs[r], want + std::string(s.text[r].size() - want.size(), '0')) << "row " << r + 1;
        }
    }
}

// A host that says goodbye and hangs up leaves the session open with its
// screen: the outputs are written, and the run ends well.
TEST_F(HeadlessScreen, OutputsAfterTheHostHungUp)
{
    orvatest::TcpPeer peer("Goodbye from the host\r\n");
    // The session types a key once the greeting has come: then the host hangs up.
    std::thread hangUp([&] {
        if (peer.WaitReceived(1, 30000))
            peer.HangUp();
    });
    const std::string base = WriteTempFile("orva_hungup_" + std::to_string(GetCurrentProcessId()) + ".txt", "");
    const std::string attrs = base + ".att";
    RunResult r = RunProgram("orvahost.exe", "--headless --personality wyemul --timeout-ms 30000 --connect tcp://127.0.0.1:" +
                                                 std::to_string(peer.Port()) + " --keys x --wait-for Goodbye --wait-ms 1500"
                                                 " --screen-text \"" + base + "\" --screen-attrs \"" + attrs + "\"");
    hangUp.join();
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(peer.Closed());
    std::vector<std::string> text = Lines(ReadWholeFile(base)), codes = Lines(ReadWholeFile(attrs));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0].substr(0, 21), "Goodbye from the host");
    EXPECT_EQ(codes.size(), text.size());
    DeleteFileA(base.c_str());
    DeleteFileA(attrs.c_str());
}

}  // namespace

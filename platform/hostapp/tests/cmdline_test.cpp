// The command line: every option's value checks and the combinations a
// headless run refuses; the session file reader and its changes.
#include <gtest/gtest.h>

#include "app/cmdline.h"
#include "app/sessionfile.h"
#include "hostrun.h"

namespace {

// Lets the tables below hold whole command lines as they would be typed, quotes included.
std::vector<std::string> Words(const char* line) { return SplitCommandLine(line); }

TEST(CommandLine, BadOptionsGiveOneLineReasons)
{
    // Rows meant to fail on a later check carry --personality a, since without it the missing
    // personality would be an error of its own. The whole message is compared, so a change of
    // wording in the parser has to be made here too. Ports 0 and 65536 lie just outside the
    // allowed range, and xmodem-1k comes back in capitals in its message.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"--headless", "--headless needs --personality or --session"},
        {"--bogus 1", "unknown option --bogus"},
        {"--headless --personality", "--personality needs a value"},
        {"--headless --personality ../evil", "--personality ../evil: a module name such as wyemul or vtemul"},
        {"--headless --personality a --personality b", "--personality given twice"},
        {"--headless --personality a --connect ssh://h:1", "--connect ssh://h:1: use telnet://HOST:PORT, tcp://HOST:PORT or loopback"},
        {"--headless --personality a --connect telnet://h:0", "--connect telnet://h:0: the port must be 1 to 65535"},
        {"--headless --personality a --connect telnet://h:65536", "--connect telnet://h:65536: the port must be 1 to 65535"},
        {"--headless --personality a --connect tcp://h", "--connect tcp://h: tcp:// needs a port"},
        {"--headless --personality a --connect telnet://:23", "--connect telnet://:23: bad host name"},
        {"--headless --personality a --connect telnet://h:23 --feed f", "--feed needs --connect loopback"},
        {"--headless --personality a --timeout-ms 0", "--timeout-ms 0: a whole number of milliseconds above 0"},
        {"--headless --personality a --wait-ms -5", "--wait-ms -5: a whole number of milliseconds"},
        {"--headless --personality a --wait-ms 99999999999", "--wait-ms 99999999999: a whole number of milliseconds"},
        {"--headless --personality a --set nokey", "--set nokey: use SECTION/KEY=VALUE"},
        {"--headless --personality a --set /k=v", "--set /k=v: use SECTION/KEY=VALUE"},
        {"--headless --personality a --set s/=v", "--set s/=v: use SECTION/KEY=VALUE"},
        {"--headless --personality a --set [s]/k=v", "--set [s]/k=v: brackets and line breaks are not allowed"},
        {"--headless --personality a --send f", "--send needs --protocol"},
        {"--headless --personality a --receive d", "--receive needs --protocol"},
        {"--headless --personality a --protocol ZMODEM", "--protocol needs --send or --receive"},
        {"--headless --personality a --send f --protocol KERMIT",
         "--protocol KERMIT: one of ZMODEM, YMODEM, YMODEM-G, XMODEM, XMODEM-CRC, XMODEM-1K, XMODEM-1K-G"},
        {"--headless --personality a --send f --send g --protocol xmodem-1k",
         "--protocol XMODEM-1K sends one file; give one --send"},
        {"--headless --personality a --macro M", "--macro needs --run-macro"},
        {"--headless --personality a --screenshot shot.bmp", "--screenshot shot.bmp: the file name must end in .png"},
        {"--headless --personality a --exit-after 10", "--exit-after is for the windowed program, not --headless"},
        {"--feed f.bin", "--feed needs --headless"},
        {"--timeout-ms 10", "--timeout-ms needs --headless"},
        {"a.cvw b.cvw", "more than one session file (a.cvw, b.cvw)"},
    };
    for (const Case& c : cases) {
        // New options for each row, so that nothing set by an earlier line can count as given
        // twice or complete a later one.
        HostOptions o;
        std::string error;
        EXPECT_FALSE(ParseHostCommandLine(Words(c.line), o, error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST(CommandLine, FullHeadlessRunIsTakenApart)
{
    HostOptions o;
    std::string error;
    // The quotes keep the spaces inside the session path, the first setting, the keys and the
    // awaited text. The protocol is in small letters and the screenshot ends in .PNG, so this also
    // shows that neither check depends on case.
    ASSERT_TRUE(ParseHostCommandLine(
        Words("--headless --session \"my dir\\s.cvw\" --personality wyemul --set \"WYSE/Model=wy60 x\" "
              "--set Keymap/File=a=b --feed host.bin --keys \"ls{Enter}\" --wait-for \"$ \" --wait-ms 0 "
              "--timeout-ms 500 --send a --send b --protocol zmodem --run-macro m.cvm --macro Go "
              "--screen-text t.txt --screen-attrs a.txt --sent s.bin --screenshot x.PNG"),
        o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.session, "my dir\\s.cvw");
    // Stops the test here if the count is wrong, because the next lines index into the list.
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[0].section, "WYSE");
    EXPECT_EQ(o.settings[0].value, "wy60 x");
    EXPECT_EQ(o.settings[1].key, "File");
    EXPECT_EQ(o.settings[1].value, "a=b");  // only the first '=' after the slash splits
    EXPECT_EQ(o.connect, "loopback");       // --feed alone means loopback
    // Zero is a valid wait, although --timeout-ms refuses it.
    EXPECT_EQ(o.waitMs, 0);
    EXPECT_EQ(o.timeoutMs, 500);
    EXPECT_EQ(o.sendFiles.size(), 2u);
    // Stored in capitals whatever was typed, so later code can compare with one spelling.
    EXPECT_EQ(o.protocol, "ZMODEM");
    EXPECT_EQ(o.macroName, "Go");
}

TEST(CommandLine, ConnectionForms)
{
    // A telnet address without a port gets 23, while tcp has no default and is refused without one
    // in the table above. 65535 is the highest port accepted. Loopback leaves the host empty and
    // the port 0.
    struct Case {
        const char* url;
        const char* kind;
        const char* host;
        unsigned port;
    } cases[] = {
        {"telnet://localhost:2323", "telnet", "localhost", 2323},
        {"telnet://10.0.0.1", "telnet", "10.0.0.1", 23},
        {"tcp://127.0.0.1:65535", "tcp", "127.0.0.1", 65535},
        {"loopback", "loopback", "", 0},
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string error;
        // The words are passed as a list, so this test does not depend on the splitting of a
        // command line.
        ASSERT_TRUE(ParseHostCommandLine({"--headless", "--personality", "p", "--connect", c.url}, o, error)) << error;
        EXPECT_EQ(o.connect, c.kind);
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.port, c.port);
    }
}

TEST(CommandLine, SplitsLikeTheRuntime)
{
    // Without the C++ escapes the line reads: a "b c" d\"e "f\\" g\\h "" "x""y". A backslash
    // before a quote makes the quote literal, and two before a quote give one backslash and let
    // the quote close the word. Backslashes elsewhere stay as they are, so g\\h keeps both. An
    // empty pair of quotes is still a word, and a doubled quote inside quotes gives one quote.
    auto w = Words("a \"b c\" d\\\"e \"f\\\\\" g\\\\h \"\" \"x\"\"y\"");
    std::vector<std::string> want = {"a", "b c", "d\"e", "f\\", "g\\\\h", "", "x\"y"};
    EXPECT_EQ(w, want);
    EXPECT_TRUE(Words("   ").empty());
}

TEST(SessionFileReader, RejectsWhatIsNotIniText)
{
    // Lines count from 1, and comments and blank lines are not errors in themselves. A text with
    // nothing but a comment therefore fails for having no section, while a key ahead of the first
    // section is reported by its line. A control character inside a value makes its line invalid.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "has no [section]"},
        {"; only a comment\r\n", "has no [section]"},
        {"key=before section\r\n[S]\r\n", "line 1 is not"},
        {"[S]\r\njust words\r\n", "line 2 is not"},
        {"[S]\r\nk=v\x01\r\n", "line 2 is not"},
        {"[unclosed\r\n", "line 1 is not"},
    };
    for (const Case& c : cases) {
        std::string path = WriteTempFile("orva_sf.cvw", c.text);
        SessionFile f;
        std::string error;
        EXPECT_FALSE(f.Load(path, error)) << c.text;
        // Looks for a part of the message only, so the reader may put other text around the
        // reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    SessionFile f;
    std::string error;
    // A file that cannot be opened gets its own reason, apart from those for bad contents.
    EXPECT_FALSE(f.Load("Z:\\no\\such\\file.cvw", error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

TEST(SessionFileReader, SetKeepsOtherLinesAndAddsWhereItBelongs)
{
    // The comment, the blank line and the spaces around the first equals sign are there to show
    // what a save keeps and what it rewrites.
    std::string path = WriteTempFile("orva_sf2.cvw", "; head\r\n[A]\r\nx = 1\r\n\r\n[B]\r\ny=2\r\n");
    SessionFile f;
    std::string error;
    ASSERT_TRUE(f.Load(path, error)) << error;
    // The value comes back without the space that follows the equals sign in the file.
    EXPECT_EQ(f.Get("a", "X"), "1");  // names without regard to case
    // Three cases of Set: x exists and is replaced in its place, z is new in a section that
    // exists, and C is a new section.
    f.Set("A", "x", "10");
    f.Set("A", "z", "3");
    f.Set("C", "w", "4");
    ASSERT_TRUE(f.Save(path, error));
    // The changed line loses its spaces and becomes x=10, while y=2 and the comment are untouched.
    // The new key z goes right after the last key of A, before the blank line that parts it from
    // B, and section C is added at the end.
    EXPECT_EQ(ReadWholeFile(path), "; head\r\n[A]\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
    // Reads the file back through Windows' own INI function, to show that z landed in section A
    // for other readers too. The default is empty, so a key that is not found fails the
    // comparison.
    char value[16] = {};
    GetPrivateProfileStringA("A", "z", "", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "3");
}

}  // namespace

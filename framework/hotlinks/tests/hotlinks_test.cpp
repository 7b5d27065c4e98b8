// The scanner and the link table over lines of screen text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hotlinks.h"

namespace {

// The member order matters, because Scan fills this by position.
struct Found {
    int row, first, last, kind;
    std::string text;
};

// Runs one rescan on a fresh table and copies the entries out, since the table ends with the call.
// The null highlighter becomes an empty std::function, so this path also covers a rescan without
// highlighting.
std::vector<Found> Scan(const std::string& screen, bool urls = true, bool mail = true)
{
    CHotspotTable table;
    table.Rescan(screen.data(), int(screen.size()), urls, mail, false, nullptr);
    std::vector<Found> out;
    for (int i = 0; i < table.Count(); ++i) {
        const HotspotEntry& e = table.Entry(i);
        out.push_back({e.row, e.first, e.last, e.kind, e.text});
    }
    return out;
}

std::string Describe(const std::vector<Found>& links)
{
    std::string s;
    for (const Found& f : links)
        s += std::to_string(f.row) + ":" + std::to_string(f.first) + "-" + std::to_string(f.last) + " " +
             (f.kind == HOTLINK_WEB ? "web " : "mail ") + f.text + "; ";
    return s;
}

struct LineCase {
    const char* line;
    const char* expected;  // Describe() of the links of that line as row 0
};

TEST(HotlinkScan, LinesOfScreenText)
{
    // Offsets are inclusive: the 25 characters of the first address start at 4 and end at 28, with
    // the sentence's full stop left out. In the user@host line the at sign lies inside a web link,
    // so no mail link is expected.
    const LineCase cases[] = {
        {"see http://example.com/a.html.", "0:4-28 web http://example.com/a.html; "},
        {"(https://host.example/x) and more", "0:1-22 web https://host.example/x; "},
        {"ftp://files.example/pub;", "0:0-22 web ftp://files.example/pub; "},
        {"mail joe@example.com now", "0:5-19 mail joe@example.com; "},
        {"<ann.lee@mail.example.org>", "0:1-24 mail ann.lee@mail.example.org; "},
        {"http://user@host.example/ only the web link", "0:0-24 web http://user@host.example/; "},
        {"a :// gap and x@ y", ""},                   // blank before the marker, blank after the at sign
        {"two@at@example.com no@dots", ""},           // a second at sign; no full stop
        {"HTTP://UPPER.EXAMPLE/", "0:0-20 web HTTP://UPPER.EXAMPLE/; "},
        // Schemes that are never opened are not offered either.
        {"file://c:/windows/win.ini javascript://x smb://server/share", ""},
        {"mailto:someone@example.com", ""},
        {"x http://a.example/ y b@c.example", "0:2-18 web http://a.example/; 0:22-32 mail b@c.example; "},
        {"", ""},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(c.expected, Describe(Scan(c.line))) << "line: " << c.line;
}

TEST(HotlinkScan, RowsComeFromCarriageReturnLineFeedPairs)
{
    // The empty row 2 still counts, which puts the mail address on row 3. Turning one kind off
    // must not change the row numbers of the other.
    std::string screen = "first line\r\nweb http://one.example/\r\n\r\nme@two.example\r\n";
    EXPECT_EQ("1:4-22 web http://one.example/; 3:0-13 mail me@two.example; ", Describe(Scan(screen)));
    EXPECT_EQ("1:4-22 web http://one.example/; ", Describe(Scan(screen, true, false)));
    EXPECT_EQ("3:0-13 mail me@two.example; ", Describe(Scan(screen, false, true)));
}

TEST(HotlinkScan, ThirtyTwoLinksPerLineAndSixtyFourPerScreen)
{
    std::string line;
    // 33 addresses are one more than MAX_TOKENS, so h0 to h31 are kept and h32 is dropped.
    for (int i = 0; i < 33; ++i)
        line += "http://h" + std::to_string(i) + ".example ";
    CHotlinkScanner web(CHotlinkScanner::MODE_WEB);
    // Scan writes terminators into its argument, so it gets a writable copy with its own closing
    // zero, and line stays whole for the screen below.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    EXPECT_EQ(32, web.Scan(buffer.data()));
    EXPECT_EQ("http://h31.example", web.Token(31).text);

    // Three rows of 32 tokens would make 96 entries, so the table has to stop at MAX_ENTRIES in
    // the second row.
    std::string screen = line + "\r\n" + line + "\r\n" + line + "\r\n";
    EXPECT_EQ(64u, Scan(screen).size());
}

TEST(HotlinkScan, HighlightsAndRedrawsAsTheViewAsks)
{
    std::vector<std::string> calls;
    int sum = 0;
    // Stands in for the view: it logs the call and keeps a sum of highlighted cells. Kind 0
    // answers the old sum and resets it, kind 3 leaves it alone, and a link adds its inclusive
    // length, 16 for 3 to 18.
    auto highlight = [&](int kind, int row, int first, int last) {
        calls.push_back(std::to_string(kind) + "," + std::to_string(row) + "," + std::to_string(first) + "," +
                        std::to_string(last));
        if (kind == 0) {
            int old = sum;
            sum = 0;
            return old;
        }
        if (kind != 3)
            sum += last - first + 1;
        return sum;
    };
    CHotspotTable table;
    std::string screen = "go http://a.example now\r\n";
    EXPECT_TRUE(table.Rescan(screen.data(), int(screen.size()), true, true, false, highlight));
    // The order is part of the contract: old highlights are removed, the link is marked, and the
    // redraw comes last.
    EXPECT_EQ((std::vector<std::string>{"0,0,0,0", "1,0,3,18", "3,0,0,0"}), calls);

    // Quiet mode: no redraw for a screen that had no highlights before.
    calls.clear();
    // With the sum at 0 the removal call answers 0, which stands for a screen that had no
    // highlights.
    sum = 0;
    EXPECT_FALSE(table.Rescan(screen.data(), int(screen.size()), true, true, true, highlight));
    EXPECT_EQ((std::vector<std::string>{"0,0,0,0", "1,0,3,18"}), calls);
    // Outside quiet mode a screen without links that had none draws nothing.
    calls.clear();
    std::string none = "nothing here\r\n";
    sum = 0;
    EXPECT_FALSE(table.Rescan(none.data(), int(none.size()), true, true, false, highlight));
}

TEST(HotlinkScan, HitTestFindsTheLinkUnderACell)
{
    CHotspotTable table;
    std::string screen = "x http://a.example/ y b@c.example\r\nrow two http://b.example\r\n";
    table.Rescan(screen.data(), int(screen.size()), true, true, false, nullptr);
    EXPECT_EQ(HOTLINK_WEB, table.KindAt(0, 2));
    // The web link covers columns 2 to 18, so 19 is the blank just after its inclusive end.
    EXPECT_EQ(HOTLINK_NONE, table.KindAt(0, 19));
    EXPECT_EQ(HOTLINK_MAIL, table.KindAt(0, 25));
    // The address on row 1 covers columns 8 to 23, so column 10 is inside it though the pointer is
    // not at its start.
    ASSERT_EQ(1u, table.Hit(1, 10, HOTLINK_WEB).size());
    EXPECT_EQ("http://b.example", table.Hit(1, 10, HOTLINK_WEB)[0].text);
    EXPECT_TRUE(table.Hit(1, 10, HOTLINK_MAIL).empty());
    // HOTLINK_NONE matches nothing here, even over a mail link; it is not a wildcard for both
    // kinds.
    EXPECT_TRUE(table.Hit(0, 25, HOTLINK_NONE).empty());
}

TEST(HotlinkScan, OnlyPlainAddressesOfTheFourSchemesOpen)
{
    // Query characters and percent escapes are accepted, and the scheme is compared without regard
    // to case.
    EXPECT_TRUE(IsOpenableWebLink("http://a.example/x?y=1&z=%20"));
    EXPECT_TRUE(IsOpenableWebLink("https://a.example"));
    EXPECT_TRUE(IsOpenableWebLink("FTP://a.example"));
    // These cover a wrong scheme, a quote, a blank, a scheme with nothing after it, a network path
    // and the empty string.
    for (const char* bad : {"file://c:/x", "javascript://alert", "http://a.example/\"&calc", "http://a b", "http://",
                            "\\\\server\\share", "mailto:x@y.z", ""})
        EXPECT_FALSE(IsOpenableWebLink(bad)) << bad;
    EXPECT_TRUE(IsOpenableMailLink("joe@example.com"));
    // Both sides of the at sign must be present, and a second at sign, a quote, a tab or a mailto:
    // prefix is refused.
    for (const char* bad : {"joe@", "@example.com", "a@b@c.d", "x@y.z?subject=\"", "x@y.z\tcc", "mailto:x@y.z"})
        EXPECT_FALSE(IsOpenableMailLink(bad)) << bad;
}

}  // namespace

// Wyse commands: reports and sends, protection, line locks, boxes, pages, sizes,
// labels, character sets, resets, scroll-back and the engine around them.
#include <gtest/gtest.h>

#include "settings_store.h"
#include "wyse_harness.h"

namespace {
const char ESC = '\x1b';
// Puts the ESC byte before s and returns a std::string, so the literals that follow in a test can
// be appended with +.
std::string E(const std::string& s) { return std::string(1, ESC) + s; }

// Each case runs on a new terminal, so no mode or text carries over to the next. Positions are
// sent in two forms. ESC ? gives a byte of 32 plus the number, so row 5, column 10 is 37 and 42,
// "%*". ESC b gives three decimal digits counted from 1, so row 22, column 79 is "023R080C".
TEST(WyseReports, RepliesAreByteExact) {
    struct Case { std::string setup, query, reply; };
    // Long input is cut to its limit: 30 answerback characters give 20, and 70 function key
    // characters give 63. In the page send, "ab", "PP" and "cd" fill 6 columns, 74 spaces complete
    // the 80, \x1f ends the row, and four spaces are columns 0 to 3 of the cursor's row. The
    // literal "ab\x1c" "cd\r" is split because a hex escape would take the c and d as further
    // digits.
    const Case cases[] = {
        {"", E("?"), "  \r"},
        {At(5, 10), E("?"), "%*\r"},
        {At(5, 10), E("/"), "0%*\r"},
        {At(5, 10), E("w`"), "0%*\r"},
        {"", E("b"), "001R001C"},
        {At(22, 79), E("b"), "023R080C"},
        {"", E(" "), "60\r"},
        {E("~\"") , E(" "), "60\r"},                        // WY-50 answers the same
        {"", "\x05", "\x06"},                              // answerback off: ACK only
        {E("c;") + std::string(30, 'a') + "\x19" + E("e!"), "\x05", std::string(20, 'a') + "\x06"},
        {"", E("Z~@"), "0 @  "},
        {E("z@DIR\r\x7f"), E("Z~@"), "0 @ DIR\r "},
        {E("Z1A") + std::string(70, 'k') + "\x7f", E("Z~A"), "0 A " + std::string(63, 'k') + " "},
        {E("z`x\x7f"), E("Z~@"), "0 @  "},                // shifted F1 stores nothing
        {"", E("P"), "\x06"},                              // print, then ACK
        {E("e6"), E("P"), ""},
        {"", E("c@0A"), "\x06"},
        {E(")") + "Q" + E("(") + At(0, 0), E("M"), std::string(1, char('Q' | 0x80))},
        {"hello" + At(0, 4), E("6"), "hello\r"},
        {E("e6") + "ab" + E(")") + "PP" + E("(") + "cd" + E("&") + At(1, 3), E("7"),
         "ab\x1b)PP\x1b(cd" + std::string(74, ' ') + "\x1f" + "    \r"},
        {E("e6") + "ab" + E(")") + "PP" + E("(") + "cd" + E("&") + At(0, 5), E("5"), "ab\x1c" "cd\r"},
        {"x" + E("8") + "in" + E("9") + "out" + At(3, 0), E("s"), "in\r"},
    };
    for (const Case& c : cases) {
        WyseTerminal t;
        t.Feed(c.setup);
        // Drops what the setup itself made the terminal send, so that only the reply to the query
        // is compared.
        t.TakeSent();
        t.Feed(c.query);
        EXPECT_EQ(t.TakeSent(), c.reply) << c.setup << " | " << c.query;
    }
}

TEST(WyseReports, LocalModeSendsNothingAndDuplexSendsAgain) {
    WyseTerminal t;
    t.Feed(E("k") + E("?"));
    EXPECT_EQ(t.TakeSent(), "");
    // ESC k reaches the session through SetOnline, so the recording host's own flag shows the
    // change.
    EXPECT_FALSE(t.host.online);
    t.Feed(E("l") + E("?"));
    EXPECT_EQ(t.TakeSent(), "  \r");
}

// An address byte stands for its code minus 32: "(4" is 40 and 52, thus row 8, column 20. \x7f
// gives 95, beyond both limits, and ends at row 23, column 79. The ESC a form counts from 1, yet a
// 0 there still gives the first row or column.
TEST(WyseCursor, AddressesClampToTheLastRowAndColumn) {
    struct Case { std::string seq; int row, column; };
    const Case cases[] = {
        {E("=") + "\x7f\x7f", 23, 79},
        {E("=") + "\x05\x05", 0, 0},          // bytes below the space give 0
        {E("a99R200C"), 23, 79},
        {E("a0R0C"), 0, 0},
        {E("a5R"), 0, 0},                     // one number only: ignored
        {E("-0") + "\x7f\x7f", 23, 79},
        {E("w@0") + "(4", 8, 20},
    };
    for (const Case& c : cases) {
        WyseTerminal t;
        t.Feed(c.seq);
        EXPECT_EQ(t.Cursor().row, c.row) << c.seq;
        EXPECT_EQ(t.Cursor().column, c.column) << c.seq;
    }
    WyseTerminal t;
    // The page digit comes before the row and column bytes. Pages count from 0, so the last of two
    // is 1. Unlike this command, ESC w ignores a page that does not exist.
    t.Feed(E("-9") + "%*");  // page beyond the count: the last page
    EXPECT_EQ(t.Screen().CurrentPage(), 1);
}

// Motion past an edge wraps: a backspace in column 0 goes to column 79 of the row above, and from
// the top row to row 23. The default tab stops are multiples of 8, so from column 70 a tab goes to
// 72 and a back tab to 64.
TEST(WyseCursor, MotionAtTheMargins) {
    struct Case { std::string setup, seq; int row, column; };
    const Case cases[] = {
        {At(5, 0), "\b", 4, 79},
        {At(0, 0), "\b", 23, 79},
        {At(0, 7), "\x0b", 23, 7},
        {At(5, 79), "\x0c", 6, 0},
        {At(5, 70), "\t", 5, 72},
        {At(5, 70), E("0") + "\t", 6, 0},  // no tab stop after the cursor: next row
        {At(5, 70), E("I"), 5, 64},
        {At(5, 3), "\x1f", 6, 0},
        {At(5, 3), "\x1e", 0, 0},
    };
    for (const Case& c : cases) {
        WyseTerminal t;
        t.Feed(c.setup + c.seq);
        EXPECT_EQ(t.Cursor().row, c.row) << c.setup << c.seq;
        EXPECT_EQ(t.Cursor().column, c.column) << c.setup << c.seq;
    }
    WyseTerminal t;
    t.Feed("top" + E("j"));  // reverse index on the top row inserts a line
    EXPECT_EQ(t.Text(0), "");
    EXPECT_EQ(t.Text(1), "top");
    t.Feed(E("N") + At(23, 0) + "\n");  // autoscroll off: LF on the bottom row goes to the top
    EXPECT_EQ(t.Cursor().row, 0);
    // The text is still on row 1, which shows that the line feed moved the cursor without
    // scrolling the page.
    EXPECT_EQ(t.Text(1), "top");
}

TEST(WyseProtection, WriteProtectAndProtectMode) {
    WyseTerminal t;
    t.Feed("ab" + E(")") + "PP" + E("(") + "cd");
    EXPECT_EQ(t.Attr(0, 2), CA_PROTECT | CA_DIM);  // the default write-protect attribute
    EXPECT_EQ(t.Attr(0, 4), 0);
    // In protect mode writing skips protected cells and erasing keeps them.
    t.Feed(E("&") + At(0, 1) + "XYZ");
    // The row was "abPPcd" and writing starts at column 1. X replaces b, the protected columns 2
    // and 3 are passed over, and Y and Z land on c and d.
    EXPECT_EQ(t.Text(0), "aXPPYZ");
    t.Feed(E(";"));
    EXPECT_EQ(t.Text(0), "  PP");
    t.Feed(E("'") + E("*"));  // clears everything and leaves the modes
    EXPECT_EQ(t.Text(0), "");
    EXPECT_FALSE(t.Screen().Page().protectMode);
    t.Feed(E(","));
    EXPECT_EQ(t.Attr(10, 10) & CA_PROTECT, CA_PROTECT);
    // A column of protected spaces.
    WyseTerminal v;
    // The column runs from the cursor's row down to the last row. The rows above it and the
    // neighbouring columns stay unprotected.
    v.Feed(At(3, 7) + E("V"));
    EXPECT_EQ(v.Attr(3, 7) & CA_PROTECT, CA_PROTECT);
    EXPECT_EQ(v.Attr(23, 7) & CA_PROTECT, CA_PROTECT);
    EXPECT_EQ(v.Attr(2, 7), 0);
    EXPECT_EQ(v.Attr(3, 8), 0);
}

TEST(WyseProtection, AttributeCodesKeepWriteProtectMode) {
    WyseTerminal t;
    t.Feed(E(")") + E("G4") + "R" + E("G0") + "N" + E("(") + "U");
    // Protected characters take the write-protect attribute, whatever the code.
    EXPECT_EQ(t.Attr(0, 0), CA_PROTECT | CA_DIM);
    EXPECT_EQ(t.Attr(0, 1), CA_PROTECT | CA_DIM);
    EXPECT_EQ(t.Attr(0, 2), 0);
    // The write-protect mode is off by now, so each ESC G code applies to the character after it.
    // The letters fall in columns 3 to 7, behind the R, N and U written before.
    t.Feed(E("Gp") + "d" + E("G8") + "u" + E("G2") + "b" + E("G1") + "i" + E("G0") + "n");
    EXPECT_EQ(t.Attr(0, 3), CA_DIM);
    EXPECT_EQ(t.Attr(0, 4), CA_UNDERLINE);
    EXPECT_EQ(t.Attr(0, 5), CA_BLINK);
    EXPECT_EQ(t.Attr(0, 6), CA_BLANK);
    EXPECT_EQ(t.Attr(0, 7), 0);
}

TEST(WyseLineLocks, LockedLinesKeepTheirPlace) {
    WyseTerminal t;
    // Each row is addressed directly rather than reached by a line feed, so filling the page does
    // not scroll it.
    for (int r = 0; r < 24; ++r) t.Feed(At(r, 0) + "line " + std::to_string(r));
    t.Feed(At(5, 0) + E("`H") + At(23, 0) + E("`H"));
    t.Feed(At(22, 0) + "\n\n");
    EXPECT_EQ(t.Text(5), "line 5");
    EXPECT_EQ(t.Text(23), "line 23");
    EXPECT_EQ(t.Text(4), "line 7");
    EXPECT_EQ(t.Text(6), "line 8");
    EXPECT_EQ(t.Text(21), "");
    EXPECT_EQ(t.Text(22), "");
    // The cursor never rests on a locked line.
    t.Feed(At(5, 3));
    EXPECT_EQ(t.Cursor().row, 6);
    // The cursor stands on row 6 when the unlock is sent, yet row 5 is released, so the command is
    // not bound to the cursor's row.
    t.Feed(E("`I") + At(5, 3));
    EXPECT_EQ(t.Cursor().row, 5);
}

TEST(WyseBoxes, BoxesAndRectangles) {
    WyseTerminal t;
    // The corner bytes are the row and column plus 32, and both corners belong to the box: columns
    // 5 to 20 are 16 glyphs. The expected text is built in a loop because one glyph takes several
    // UTF-8 bytes, which the count and character constructor of std::string cannot repeat. The
    // cursor stays at the starting corner.
    t.Feed(At(2, 5) + E("cG") + "\"4");  // to row 2, column 20: one line of horizontal glyphs
    EXPECT_EQ(t.Text(2), std::string(5, ' ') + [] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "\u2500";
        return s;
    }());
    EXPECT_EQ(t.Cursor().row, 2);
    EXPECT_EQ(t.Cursor().column, 5);
    t.Feed(At(4, 2) + E("cG") + "&&");  // to row 6, column 6
    EXPECT_EQ(t.Text(4), "  \u250C\u2500\u2500\u2500\u2510");
    EXPECT_EQ(t.Text(5), "  \u2502   \u2502");
    EXPECT_EQ(t.Text(6), "  \u2514\u2500\u2500\u2500\u2518");
    // The extended column address: '~' and a byte, + 80.
    WyseTerminal w;
    // The 132-column mode comes first because the target lies beyond column 79: '0' is 48, less 32
    // is 16, plus 80 is column 96.
    w.Feed(E("`;") + At(1, 0) + E("cG") + "!~" + "0");
    EXPECT_EQ(w.Cell(1, 96).set, 6);
    EXPECT_NE(w.Cell(1, 97).set, 6);
    // A rectangle of a character, clearing protection.
    WyseTerminal r;
    // "%%" is row 5, column 5, and the byte after it is the fill character. Columns 3 to 5 are
    // overwritten with their protection removed, while the P in column 6 lies outside and stays.
    r.Feed(E(")") + At(3, 3) + "PPPP" + E("(") + At(3, 3) + E("cH") + "%%#");
    EXPECT_EQ(r.Text(3), "   ###P");
    EXPECT_EQ(r.Text(4), "   ###");
    EXPECT_EQ(r.Attr(3, 3) & CA_PROTECT, 0);
}

TEST(WyseScreenSize, ColumnsRowsAndPages) {
    WyseTerminal t;
    EXPECT_EQ(t.Screen().DataRows(), 24);
    EXPECT_TRUE(t.Screen().HasStatusRow());
    t.Feed("keep" + E("`;"));
    EXPECT_EQ(t.Screen().Columns(), 132);
    EXPECT_EQ(t.Text(0), "keep");
    t.Feed(E("e/") + E("`:"));  // width change clears the page
    EXPECT_EQ(t.Screen().Columns(), 80);
    EXPECT_EQ(t.Text(0), "");
    struct Rows { const char* seq; int data; bool status; };
    // The status row is taken out of the total: 43 rows are 43 of data or 42 and a status row, and
    // 25 divide in the same way. The last entry leaves the screen at 24 and a status row for the
    // page checks below.
    for (Rows r : {Rows{"e+", 43, false}, Rows{"e*", 42, true}, Rows{"e)", 25, false}, Rows{"e(", 24, true}}) {
        t.Feed(E(r.seq));
        EXPECT_EQ(t.Screen().DataRows(), r.data) << r.seq;
        EXPECT_EQ(t.Screen().HasStatusRow(), r.status) << r.seq;
    }
    // Two pages with their own text; next and previous cycle; w9 is not a command.
    t.Feed("page0" + E("K") + "page1");
    EXPECT_EQ(t.Screen().CurrentPage(), 1);
    EXPECT_EQ(t.Text(0), "page1");
    t.Feed(E("K"));
    EXPECT_EQ(t.Text(0), "page0");
    t.Feed(E("J"));
    EXPECT_EQ(t.Screen().CurrentPage(), 1);
    t.Feed(E("w0") + E("w9"));
    EXPECT_EQ(t.Screen().CurrentPage(), 0);
    EXPECT_EQ(t.Text(0), "page0");
}

TEST(WyseScreenSize, OtherGeometriesAndBack) {
    WyseTerminal t;
    t.Feed(At(20, 70) + "here");
    t.engine.SetTermType(50);  // 132 columns, room for 66 rows; the rows follow the modes
    EXPECT_EQ(t.Screen().AllocRows(), 66);
    EXPECT_EQ(t.Screen().Columns(), 132);
    EXPECT_EQ(t.Screen().Rows(), 25);
    // This address counts from 1, so 42 and 132 mean the cell at row 41, column 131.
    t.Feed(E("e+") + E("a42R132C") + "X");
    EXPECT_EQ(t.Cell(41, 131).ch, 'X');
    t.engine.SetTermType('1');
    EXPECT_EQ(t.Screen().AllocRows(), 43);
    EXPECT_EQ(t.Screen().Columns(), 80);
    EXPECT_EQ(t.Screen().DataRows(), 43);
    // Z fills the last column of row 22, so the cursor wraps to row 23.
    t.Feed(E("e(") + At(22, 79) + "Z");
    EXPECT_EQ(t.Screen().DataRows(), 24);
    EXPECT_EQ(t.Cell(22, 79).ch, 'Z');
    EXPECT_EQ(t.Cursor().row, 23);
}

TEST(WyseLabels, LabelLineAndKeyLabels) {
    // Reads the status row's characters straight from its cells, since it is not one of the data
    // rows, and cuts the trailing blanks.
    auto status = [](WyseTerminal& t) {
        std::string s;
        for (int c = 0; c < t.Screen().Columns(); ++c) s.push_back(char(t.Screen().StatusRow()->cells[c].ch));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    WyseTerminal t;
    // The label line holds two characters fewer than the screen has columns, so 78 of the 100 are
    // kept. The other 22 are written to row 0 as data, the carriage return goes back to column 0,
    // and X replaces the first of them, leaving 21. At 132 columns the limit is 130.
    t.Feed(E("z(") + std::string(100, 'L') + "\rX");
    EXPECT_EQ(status(t), std::string(78, 'L'));
    EXPECT_EQ(t.Text(0), "X" + std::string(21, 'L'));  // what does not fit is data again
    t.Feed(E("z(") + "\r");
    EXPECT_EQ(status(t), "");
    // The label is cut to 8 characters, and this key's field begins at column 10 of the status
    // row.
    t.Feed(E("z1") + "F2 label too long\r");
    EXPECT_EQ(status(t), std::string(10, ' ') + "F2 label");
    // Fields beyond the row are dropped, not written past it.
    t.Feed(E("z?") + "last\r");
    WyseTerminal w;
    w.Feed(E("`;") + E("z(") + std::string(140, 'W') + "\r");
    EXPECT_EQ(status(w), std::string(130, 'W'));
}

// A character is shown through a bank, and the bank names a set. Changing a bank's set, or the
// bank that the primary set uses, also changes cells already on the screen: their set is replaced
// while their character code stays.
TEST(WyseCharsets, BanksAndSelections) {
    WyseTerminal t;
    t.Feed("a" + E("cE") + "b" + E("cD") + "c");
    EXPECT_EQ(t.Cell(0, 0).set, 1);
    EXPECT_EQ(t.Cell(0, 1).set, 6);  // bank 1 holds the PC set
    EXPECT_EQ(t.Cell(0, 2).set, 1);
    t.Feed(E("c@0A"));  // bank 0 now holds set 1: the screen is translated again
    EXPECT_EQ(t.Cell(0, 0).set, 6);
    EXPECT_EQ(t.Cell(0, 0).ch, 'a');
    t.Feed(E("c@0@"));
    EXPECT_EQ(t.Cell(0, 0).set, 1);
    t.Feed(E("cB1"));  // the primary set uses bank 1
    EXPECT_EQ(t.Cell(0, 2).set, 6);
    // Control codes through a bank holding set 0: line-drawing glyphs and set 27.
    CWyseCharsetTranslator x;
    SCREEN_CELL c = BlankCell();
    // One cell is used for all three calls, so each has to write both the character and the set.
    // 'Z' is 0x5A, and with 0x80 added it is 0xDA, the upper left corner in the harness's glyph
    // table.
    x.MakeCellChar(0x12, &c, 0, 0);
    EXPECT_EQ(c.ch, 'Z');
    EXPECT_EQ(c.set, 6);
    x.MakeCellChar(0x05, &c, 0, 0);
    EXPECT_EQ(c.ch, 0x25);
    EXPECT_EQ(c.set, 27);
    x.MakeCellChar(0x00, &c, 0, 0);
    EXPECT_EQ(c.ch, ' ');
    EXPECT_EQ(c.set, 1);
}

TEST(WyseScreenModel, PageCountAndTabStops) {
    WyseTerminal t;
    CTextScreen& s = t.Screen();
    // A page number outside the count is ignored here and not clamped, so the current page stays
    // 0.
    s.SelectPage(3);  // only two pages
    EXPECT_EQ(s.CurrentPage(), 0);
    struct Pages { int asked, got; };
    for (Pages p : {Pages{9, 5}, Pages{0, 1}, Pages{3, 3}}) {
        // A value written to the mode table takes effect with ApplyTerminalModes, which limits the
        // page count to 1 through 5. The last entry leaves three pages, which the selection of
        // page 2 below needs.
        t.engine.GetTerminalModes()[TM_PAGES] = p.asked;
        s.ApplyTerminalModes();
        EXPECT_EQ(s.PageCount(), p.got) << p.asked;
    }
    s.SelectPage(2);
    EXPECT_EQ(s.CurrentPage(), 2);
    // Lowering the count below the current page drops that page and moves the screen to page 0.
    t.engine.GetTerminalModes()[TM_PAGES] = 1;
    s.ApplyTerminalModes();
    EXPECT_EQ(s.CurrentPage(), 0);
    EXPECT_EQ(s.PageAt(2), nullptr);
    // Tab stops at 8, 16, ... within the 80 columns.
    EXPECT_EQ(s.PreviousTabStop(0), 72);
    EXPECT_EQ(s.NextTabStop(72), 0);
    EXPECT_EQ(s.NextTabStop(8), 16);
    EXPECT_EQ(s.PreviousTabStop(16), 8);
    EXPECT_EQ(s.PreviousTabStop(8), 0);
    t.Feed(At(0, 131) + E("1"));  // beyond the screen's columns: clamped, stop at 79
    EXPECT_EQ(s.LastTabStop(), 79);
}

TEST(WyseScreenModel, LinkHighlights) {
    WyseTerminal t;
    t.Feed(At(3, 0) + "see http://x.example and mail@x.example");
    CTextScreen& s = t.Screen();
    EXPECT_EQ(s.HotlinkAt(3, 5), 0);
    // The arguments are the kind of link, the row, and the first and last column, both included.
    // "see " takes columns 0 to 3, the 16 characters of the web address 4 to 19, and the 14 of the
    // mail address 25 to 38.
    EXPECT_GT(s.HighlightLinks(1, 3, 4, 19), 0);
    s.HighlightLinks(2, 3, 25, 38);
    EXPECT_EQ(s.HotlinkAt(3, 4), 1);
    EXPECT_EQ(s.HotlinkAt(3, 30), 2);
    EXPECT_EQ(s.HotlinkAt(3, 22), 0);
    const int sum = s.HighlightLinks(2, 99, 0, 500);  // a row beyond the screen changes nothing
    EXPECT_EQ(s.HighlightLinks(2, 99, 0, 500), sum);
    EXPECT_GT(s.HighlightLinks(1, 5, 7, 7), sum);     // a single cell counts too
    // Kind 0 removes the highlights on row 3 although row 0 is passed. The result is above 0 while
    // there is something to remove, and a second call gives 0.
    EXPECT_GT(s.HighlightLinks(0, 0, 0, 0), 0);
    EXPECT_EQ(s.HotlinkAt(3, 4), 0);
    EXPECT_EQ(t.Attr(3, 30), 0);
    EXPECT_EQ(s.HighlightLinks(0, 0, 0, 0), 0);
}

// A soft reset homes the cursor and removes the line locks but keeps the text and the keyboard
// lock. A hard reset also clears the text and unlocks the keyboard. Both together ring once.
TEST(WyseResets, HardAndSoft) {
    WyseTerminal t;
    t.Feed("text" + E("#") + At(3, 3) + E("`H"));
    t.engine.SoftReset();
    EXPECT_EQ(t.Text(0), "text");
    EXPECT_EQ(t.Cursor().row, 0);
    EXPECT_EQ(t.Screen().LockCount(), 0);
    EXPECT_EQ(t.engine.GetKeyboardSettings()[KS_LOCKED], 1);
    t.engine.HardReset();
    EXPECT_EQ(t.Text(0), "");
    EXPECT_EQ(t.engine.GetKeyboardSettings()[KS_LOCKED], 0);
    EXPECT_EQ(t.host.beeps, 1);
}

TEST(WyseScrollback, HistorySizeAndCopyOnClear) {
    WyseTerminal t;
    EXPECT_EQ(t.Screen().Page().scrollback.historyRows, 1300);
    // The first 23 line feeds only move the cursor down to row 23. The other 17 of the 40 scroll,
    // so 17 rows are in the history and "row 17" is at the top.
    for (int i = 0; i < 40; ++i) t.Feed("row " + std::to_string(i) + "\r\n");
    EXPECT_EQ(t.Screen().Page().HistoryRows(), 40 - 23);
    EXPECT_EQ(t.Text(0), "row 17");
    t.engine.ClearScreen();  // the screen is kept in the history first
    EXPECT_EQ(t.Screen().Page().HistoryRows(), 40 - 23 + 24);
    EXPECT_EQ(t.Text(0), "");
    t.engine.ClearScreen();  // a blank screen adds nothing
    EXPECT_EQ(t.Screen().Page().HistoryRows(), 40 - 23 + 24);
    // Thousands of screens of scrolling: absolute row numbers only grow, history stays bounded.
    std::string lots;
    for (int i = 0; i < 5000; ++i) lots += "x\r\n";
    t.Feed(lots);
    const CTextPage& p = t.Screen().Page();
    // The ring holds the history and the screen's own rows, the status row included, so a full
    // history is the ring less those rows.
    EXPECT_EQ(p.HistoryRows(), p.ringSize - t.Screen().Rows());
    EXPECT_EQ(t.Text(22), "x");
}

TEST(WyseScrollback, SessionFileSizeIsBounded) {
    for (const char* size : {"1", "64", "2000000000", "-5"}) {
        WyseTerminal t;
        CMemorySettingsStore store(true);
        store.Set("ScrollBack", "ScrollBackSize", size);
        t.engine.SerializeSettings(&store);
        t.engine.ApplySettings();
        // The expected size repeats the limits on the stored number: "-5" counts as 0 and
        // "2000000000" as kMaxScrollbackSetting. RowsForScrollback then turns the setting into
        // rows.
        int want = t.Screen().RowsForScrollback(std::max(0, std::min(std::atoi(size), kMaxScrollbackSetting)));
        EXPECT_EQ(t.Screen().Page().scrollback.historyRows, want) << size;
        EXPECT_LE(t.Screen().Page().ring.size(), size_t(43 + 25000)) << size;
    }
    WyseTerminal t;
    CMemorySettingsStore store(true);
    store.Set("ScrollBack", "ScrollBackSize", "1");
    t.engine.SerializeSettings(&store);
    t.engine.ApplySettings();
    EXPECT_EQ(t.Screen().Page().scrollback.historyRows, 0);  // 20 rows: fewer than a screen
    CMemorySettingsStore saved(false);
    t.engine.SerializeSettings(&saved);
    // The setting itself is saved, not the number of rows in use, so a session file keeps its 1
    // even though no history is held.
    EXPECT_EQ(saved.Get("ScrollBack", "ScrollBackSize"), "1");
    EXPECT_EQ(saved.Get("WYSE", "OperLevel"), std::to_string('1'));
}

// Stands in for a display outside the program: it counts the calls, and keeps the bell kinds and
// the last size for the test to compare.
class RecordingCallback : public CDisplayCallback {
public:
    using CDisplayCallback::CDisplayCallback;
    int cells = 0, ends = 0, sizes = 0, lastColumns = 0, lastRows = 0;
    std::vector<int> bells;
    int HasTarget() override { return 1; }
    int CellChanged(const SCREEN_POS*, const SCREEN_CELL*, const SCREEN_REGION*, int, int, int) override { return ++cells; }
    int EndUpdate() override { return ++ends; }
    int Bell(int kind) override {
        bells.push_back(kind);
        return 0;
    }
    int ScreenSizeChanged(int columns, int rows, const SCREEN_CELL* blank, int, int, int) override {
        EXPECT_EQ(blank->ch, ' ');
        lastColumns = columns;
        lastRows = rows;
        return ++sizes;
    }
};

class TargetHost : public CRecordingHost {
public:
    // Null until the engine asks for an adapter, so a test has to check it before use.
    RecordingCallback* callback = nullptr;
    int OutsideDisplayTarget() override { return 5; }
    CDisplayCallback* CreateDisplayAdapter(CScreenTextSource* source, int) override {
        return callback = new RecordingCallback(source);
    }
};

TEST(WyseEngine, OutsideDisplayTargetGetsCellsBellsAndSizes) {
    // The host is declared before the engine because locals are destroyed in reverse order, which
    // keeps it alive as long as the engine that points to it.
    TargetHost host;
    CWyseEngine engine;
    ASSERT_TRUE(engine.Init(&host));
    engine.OnDocumentLoaded();
    engine.SetActive(true);
    ASSERT_NE(host.callback, nullptr);
    EXPECT_TRUE(engine.HasExternalDisplay());
    EXPECT_EQ(engine.GetTerminalModes()[TM_SCROLLBACK_ON], 0);
    // Setting up may already have reported cells, so only the difference is compared. The four
    // bytes are three characters and a bell, and the bell goes to the callback instead of the
    // host's beep.
    int before = host.callback->cells;
    engine.HostDataReceived("abc\x07", 4);
    EXPECT_EQ(host.callback->cells - before, 3);
    EXPECT_EQ(host.callback->bells, std::vector<int>{255});
    EXPECT_EQ(host.beeps, 0);
    engine.HostDataReceived("\x1b`;", 3);
    EXPECT_EQ(host.callback->lastColumns, 132);
    EXPECT_EQ(host.callback->lastRows, 25);
    EXPECT_EQ(host.callback->TextSource()->GetColumns(), 132);
}

TEST(WyseEngine, ActivityLocalModeAndPlainText) {
    CRecordingHost host;
    CWyseEngine engine;
    ASSERT_TRUE(engine.Init(&host));
    engine.OnDocumentLoaded();
    EXPECT_FALSE(engine.HostDataReceived("x", 1));  // before the connection begins
    engine.SetActive(true);
    EXPECT_TRUE(engine.HostDataReceived("x", 1));
    host.online = false;
    engine.SendToHost("typed", 5);  // local mode shows what is typed
    EXPECT_EQ(host.sent, "");
    // Column 1 shows that the x received before the connection began was not written: only the
    // second x is there, in column 0.
    EXPECT_EQ(engine.Screen()->GetCellAt(0, 1)->ch, 't');
    host.online = true;
    EXPECT_FALSE(engine.IsPlainSelected());
    engine.SelectEmulation(true);
    // The cast is valid only because SelectEmulation(true) has just made the plain text emulation
    // the current one.
    auto* plain = static_cast<CPlainTextEmulation*>(engine.CurrentEmulation());
    plain->ProcessChar('\r');
    EXPECT_EQ(host.sent, "\n\r");
    engine.ClearScreen();
    std::string row(80, 'p');
    for (int i = 0; i < 24; ++i) engine.HostDataReceived(row.data(), 80);  // reaches the last row's edge
    // The last of the 1920 characters fills column 79 of the bottom row. The wrap scrolls the
    // page, so the cursor stays on row 23 and returns to column 0.
    EXPECT_EQ(engine.Screen()->Cursor().row, 23);
    EXPECT_EQ(engine.Screen()->Cursor().column, 0);
}

TEST(WyseEngine, MarginBellRingsForTypedText) {
    WyseTerminal t;
    t.Feed(E("eM") + At(0, 70));
    t.Feed("abcdef");  // host output: no bell
    EXPECT_EQ(t.host.beeps, 0);
    // RequestReveal makes the engine take the next character as typed. The host output above
    // passed column 71 without ringing, while h, typed at that column, rings.
    t.engine.RequestReveal();
    t.Feed("g");  // typed at column 76: not at the bell column
    t.Feed(At(0, 71));
    t.engine.RequestReveal();
    t.Feed("h");
    EXPECT_EQ(t.host.beeps, 1);
}
}  // namespace

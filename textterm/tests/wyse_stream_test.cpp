// The stream engine, the escape matcher and the command table.
#include <gtest/gtest.h>

#include <cstring>

#include "wyse_harness.h"

TEST(WyseTable, SortedStrictlyAndEveryEntryReachable) {
    const CEscCommandEntry* t = WyseEscapeTable();
    int n = WyseEscapeTableSize();
    ASSERT_EQ(n, 260);
    EXPECT_EQ(t[n - 1].kind, ESC_END);
    for (int i = 1; i + 1 < n; ++i) {
        const std::string &a = t[i - 1].sequence, &b = t[i].sequence;
        EXPECT_TRUE(std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [](char x, char y) { return uint8_t(x) < uint8_t(y); }))
            << i;
    }
}

TEST(WyseStream, CarriageReturnAndReceiveCrAsCrLf) {
    WyseTerminal t;
    t.Feed("AB\rCD");
    EXPECT_EQ(t.Text(0), "CD");
    EXPECT_EQ(t.Cursor().column, 2);
    t.Feed("\x1b" "e5" "\rXY");  // receive CR as CR LF
    EXPECT_EQ(t.Text(1), "XY");
}

TEST(WyseStream, LongRunWrapsOrOverwritesLastColumn) {
    std::string run(100, 'x');
    for (int i = 0; i < 100; ++i) run[size_t(i)] = char('A' + i % 26);
    WyseTerminal wrap;
    wrap.Feed(run);
    EXPECT_EQ(wrap.Text(0), run.substr(0, 80));
    EXPECT_EQ(wrap.Text(1), run.substr(80));
    EXPECT_EQ(wrap.Cursor().row, 1);
    EXPECT_EQ(wrap.Cursor().column, 20);

    WyseTerminal nowrap;
    nowrap.Feed("\x1b" "d." + run);
    EXPECT_EQ(nowrap.Text(0), run.substr(0, 79) + run.back());
    EXPECT_EQ(nowrap.Text(1), "");
    EXPECT_EQ(nowrap.Cursor().column, 79);
}

TEST(WyseStream, SequencesSplitAcrossBlocks) {
    WyseTerminal t;
    t.Feed("\x1b");
    t.Feed("=");
    t.Feed("%");
    t.Feed("*Z");  // row 5, column 10
    EXPECT_EQ(t.Cell(5, 10).ch, 'Z');
    t.Feed("\x1b" "a1");
    t.Feed("2R3");
    t.Feed("4CQ");
    EXPECT_EQ(t.Cell(11, 33).ch, 'Q');
}

TEST(WyseStream, UnknownAndBrokenSequencesAreDropped) {
    struct Case { const char* input; const char* text; };
    const Case cases[] = {
        {"\x1bgA", "A"},         // ESC g is not a command: g dropped, A shown
        {"\x1b\x1b" "AB", "AB"},   // the second ESC breaks the sequence and is dropped
        {"\x1b" "c!X", "X"},      // ESC c ! completes no entry
        {"\x1b" "3\x1bm\x1bhok", "ok"},
        {"\x1b" "Ftext\rok", "ok"},   // ESC F consumes its text up to CR
        {"\x1bzPxok", "ok"},        // ESC z P takes one more byte
        {"\x1bz\x7fok", "ok"},     // ESC z DEL ends at once: the next byte is data
        {"\x1bz\x01ok", "ok"},     // a byte in none of the key sets ends ESC z
    };
    for (const Case& c : cases) {
        WyseTerminal t;
        t.Feed(c.input);
        EXPECT_EQ(t.Text(0), c.text) << c.input;
    }
}

TEST(WyseStream, VariablePartStopsAtTerminatorOrMaximum) {
    WyseTerminal t;
    t.Feed("\x1b" "a12R34C");
    EXPECT_EQ(t.Cursor().row, 11);
    EXPECT_EQ(t.Cursor().column, 33);
    // ESC F keeps collecting up to 99 bytes without its terminator.
    t.Feed("\x1b" "F" + std::string(99, 'x') + "ok");
    EXPECT_EQ(t.Text(11).substr(33), "ok");
}

TEST(WyseStream, MonitorModeShowsSequences) {
    WyseTerminal t;
    t.Feed("\x1bU" "A\x1b" "B\x1bX" "\x1b=  C");
    // The held ESC is shown through the line-drawing set; B follows it.
    EXPECT_EQ(t.Cell(0, 0).ch, 'C');  // the address worked again after ESC X
    EXPECT_EQ(t.Cell(0, 1).ch, '2');
    EXPECT_EQ(t.Cell(0, 1).set, 6);
    EXPECT_EQ(t.Cell(0, 2).ch, 'B');
    EXPECT_EQ(t.engine.GetTerminalModes()[TM_MONITOR], 0);
    WyseTerminal cr;
    cr.Feed("\x1bUabc\rX");
    EXPECT_EQ(cr.Text(0), "Xbc");
}

TEST(WyseStream, PauseStopsAfterTheConsumedByte) {
    WyseTerminal t;
    t.engine.Wyse()->SetPause(true);
    const char data[] = "\x1b=  AB";
    EXPECT_EQ(t.engine.Wyse()->Stream().ProcessData(data, 6), 1);
    t.engine.Wyse()->SetPause(false);
    t.Feed(data + 1);
    EXPECT_EQ(t.Text(0), "AB");
}

TEST(WyseStream, NulShownOnlyWhenAsked) {
    WyseTerminal off;
    off.Feed(std::string("A\0B", 3));
    EXPECT_EQ(off.Text(0), "AB");
    WyseTerminal on;
    on.Options().displayNul = 1;
    on.Feed(std::string("A\0B", 3));
    EXPECT_EQ(on.Text(0), "A B");
    EXPECT_EQ(on.Cell(0, 1).set, 1);
}

TEST(WyseStream, CaptureAndPrintController) {
    WyseTerminal t;
    t.Feed("ab\nc");
    EXPECT_EQ(t.host.captured, "ab\r\nc");
    t.Feed("\x1b" "d#printed\x14shown");  // mc5 ... mc4
    EXPECT_EQ(t.host.printed, "printed");
    EXPECT_EQ(t.Text(1), "  cshown");
    t.Feed("\x18more\x14");  // CAN also turns the controller on
    EXPECT_EQ(t.host.printed, "printedmore");
}

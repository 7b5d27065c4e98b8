// The capability strings of the system's Wyse terminfo entries drive the engine; the
// screen afterwards must hold what each capability means. The strings come from
// terminfo_caps.inc (gen_terminfo_caps.py).
#include <gtest/gtest.h>

#include <memory>

#include "terminfo_fixture.h"
#include "wyse_harness.h"

namespace {

// Neighbours differ by 1 along a row and by 7 down a column, so a shift by one cell or one row
// shows. Row 5, column 10 gives 45 % 26 = 19, a t; the cell below gives 52 % 26 = 0, an a.
char PatternChar(int r, int c) { return char('a' + (r * 7 + c) % 26); }

class Terminfo : public ::testing::TestWithParam<TerminfoEntry> {
protected:
    const TerminfoEntry& E() const { return GetParam(); }
    // The table holds strings already expanded for given parameters, so name and both parameters
    // must match exactly. No match gives an empty string, which feeds nothing; tests of optional
    // capabilities therefore ask Has first.
    std::string Cap(const char* name, int p1 = 0, int p2 = 0) const {
        for (size_t i = 0; i < E().count; ++i) {
            const TerminfoCap& c = E().caps[i];
            if (std::string(c.name) == name && c.p1 == p1 && c.p2 == p2) return std::string(c.bytes, size_t(c.length));
        }
        return std::string();
    }
    bool Has(const char* name) const {
        for (size_t i = 0; i < E().count; ++i)
            if (std::string(E().caps[i].name) == name) return true;
        return false;
    }
    std::string Cup(int r, int c) const { return Cap("cup", r, c); }
    std::string CupLast() const { return Cup(E().lines - 1, E().cols - 1); }
    std::string Pattern(int r) const {
        std::string s;
        // The last row stays one cell short: with automatic margins, filling its last cell could
        // scroll the pattern up.
        int n = r == E().lines - 1 ? E().cols - 1 : E().cols;
        for (int c = 0; c < n; ++c) s.push_back(PatternChar(r, c));
        return s;
    }
    // A terminal set up by the entry's reset and init strings, its screen filled with
    // the pattern (through automatic margins), the cursor on row 5, column 10.
    std::unique_ptr<WyseTerminal> Fresh() const {
        auto t = std::make_unique<WyseTerminal>();
        for (const char* s : {"rs1", "rs2", "rs3", "is1", "is2", "is3"}) t->Feed(Cap(s));
        std::string fill = Cup(0, 0);
        for (int r = 0; r < E().lines; ++r) fill += Pattern(r);
        t->Feed(fill + Cup(5, 10));
        // Replies to the setup strings are dropped, so that a test sees only what its own input
        // causes.
        t->host.sent.clear();
        return t;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> v;
        for (int r = 0; r < E().lines; ++r) v.push_back(Pattern(r));
        return v;
    }
    static void ExpectCursor(WyseTerminal& t, int row, int column) {
        EXPECT_EQ(t.Cursor().row, row);
        EXPECT_EQ(t.Cursor().column, column);
    }
};

TEST_P(Terminfo, GeometryFollowsTheEntry) {
    auto t = Fresh();
    EXPECT_EQ(t->Screen().DataRows(), E().lines);
    EXPECT_EQ(t->Screen().Columns(), E().cols);
    EXPECT_EQ(t->Lines(), Lines());
    ExpectCursor(*t, 5, 10);
}

TEST_P(Terminfo, CursorMotion) {
    struct Move { const char* cap; int row, column; };
    const int last = E().lines - 1;
    // All moves start at row 5, column 10. With tab stops every 8 columns, ht goes on to 16 and
    // cbt back to 8. Away from the edges, ri and ind only move the cursor.
    const Move moves[] = {{"home", 0, 0}, {"ll", last, 0}, {"cr", 5, 0}, {"nel", 6, 0}, {"cuu1", 4, 10},
                          {"cud1", 6, 10}, {"cub1", 5, 9}, {"cuf1", 5, 11}, {"ht", 5, 16}, {"cbt", 5, 8},
                          {"ri", 4, 10}, {"ind", 6, 10}};
    for (const Move& m : moves) {
        if (!Has(m.cap)) continue;
        SCOPED_TRACE(m.cap);
        auto t = Fresh();
        t->Feed(Cap(m.cap));
        ExpectCursor(*t, m.row, m.column);
        EXPECT_EQ(t->Lines(), Lines());
    }
    auto t = Fresh();
    t->Feed(CupLast());
    ExpectCursor(*t, last, E().cols - 1);
    t->Feed(Cup(0, 0));
    ExpectCursor(*t, 0, 0);
    // Tab stops: clear all, set one at column 10, tab to it from the left margin.
    t->Feed(Cup(5, 10) + Cap("tbc") + Cap("hts") + Cap("cr") + Cap("ht"));
    // A default stop left at column 8 would have caught the cursor there, so 10 proves both the
    // clearing and the new stop.
    ExpectCursor(*t, 5, 10);
}

TEST_P(Terminfo, ScrollingAtTheEdges) {
    auto t = Fresh();
    t->Feed(Cup(0, 0) + Cap("ri"));
    std::vector<std::string> down = Lines();
    down.insert(down.begin(), "");
    // The blank row entering at the top pushes the short last row off the screen.
    down.pop_back();
    down.back() = down.back().substr(0, size_t(E().cols));
    EXPECT_EQ(t->Lines(), down);

    auto u = Fresh();
    u->Feed(CupLast() + Cap("ind"));
    std::vector<std::string> up = Lines();
    up.erase(up.begin());
    up.push_back("");
    EXPECT_EQ(u->Lines(), up);
    ExpectCursor(*u, E().lines - 1, E().cols - 1);
}

TEST_P(Terminfo, ErasingAndEditing) {
    const int n = E().lines;
    {
        auto t = Fresh();
        t->Feed(Cap("clear"));
        // Rows are read without trailing blanks, so an erased row equals an empty string.
        EXPECT_EQ(t->Lines(), std::vector<std::string>(size_t(n)));
        ExpectCursor(*t, 0, 0);
    }
    {
        auto t = Fresh();
        t->Feed(Cap("el"));
        auto want = Lines();
        want[5] = want[5].substr(0, 10);
        EXPECT_EQ(t->Lines(), want);
    }
    {
        auto t = Fresh();
        t->Feed(Cap("ed"));
        auto want = Lines();
        want[5] = want[5].substr(0, 10);
        for (int r = 6; r < n; ++r) want[size_t(r)].clear();
        EXPECT_EQ(t->Lines(), want);
    }
    {
        auto t = Fresh();
        t->Feed(Cap("il1"));
        auto want = Lines();
        want.insert(want.begin() + 5, "");
        want.pop_back();
        EXPECT_EQ(t->Lines(), want);
    }
    {
        auto t = Fresh();
        t->Feed(Cap("dl1"));
        auto want = Lines();
        want.erase(want.begin() + 5);
        want.push_back("");
        EXPECT_EQ(t->Lines(), want);
    }
    {
        auto t = Fresh();
        t->Feed(Cap("dch1"));
        auto want = Lines();
        // The rest of the row moves one column left; the blank coming in at the end is trimmed
        // from the text.
        want[5].erase(10, 1);
        EXPECT_EQ(t->Lines(), want);
    }
    {
        // Insert mode inserts until it is left; replace mode overwrites again.
        auto t = Fresh();
        t->Feed(Cap("smir") + "XY" + Cap("rmir") + "Z");
        auto want = Lines();
        // X and Y push the old character of column 10 to column 12, where Z overwrites it. At 80
        // columns, old columns 11 to 77 follow (67 characters) and the last two fall off the row.
        want[5] = want[5].substr(0, 10) + "XYZ" + want[5].substr(11, size_t(E().cols) - 13);
        EXPECT_EQ(t->Lines(), want);
        ExpectCursor(*t, 5, 13);
    }
    if (Has("ich1")) {
        auto t = Fresh();
        t->Feed(Cap("ich1"));
        auto want = Lines();
        // One blank pushes one character off the end: at 80 columns, old columns 10 to 78 remain
        // to its right.
        want[5] = want[5].substr(0, 10) + " " + want[5].substr(10, size_t(E().cols) - 11);
        EXPECT_EQ(t->Lines(), want);
    }
}

TEST_P(Terminfo, Attributes) {
    struct Attr { const char* on; uint16_t bits; const char* off; };
    const Attr attrs[] = {{"smso", CA_REVERSE, "rmso"}, {"smul", CA_UNDERLINE, "rmul"}, {"blink", CA_BLINK, "sgr0"},
                          {"invis", CA_BLANK, "sgr0"},  {"prot", CA_PROTECT, "sgr0"},   {"dim", CA_DIM, "sgr0"},
                          {"rev", CA_REVERSE, "sgr0"}};
    for (const Attr& a : attrs) {
        if (!Has(a.on)) continue;
        SCOPED_TRACE(a.on);
        auto t = Fresh();
        t->Feed(Cap(a.on) + "X" + Cap(a.off) + "Y");
        EXPECT_EQ(t->Attr(5, 10) & a.bits, a.bits);
        EXPECT_EQ(t->Attr(5, 11) & a.bits, 0);
        EXPECT_EQ(t->Cell(5, 10).ch, 'X');
        // The next cell still holds the pattern and must not have been given the attribute.
        EXPECT_EQ(t->Attr(5, 12), 0);
    }
    // sgr: each parameter the entry can show gives its attribute.
    const struct { const char* cap; uint16_t bits; } params[9] = {
        {"smso", CA_REVERSE}, {"smul", CA_UNDERLINE}, {"rev", CA_REVERSE}, {"blink", CA_BLINK}, {"dim", CA_DIM},
        {"bold", 0},          {"invis", CA_BLANK},    {"prot", CA_PROTECT}, {"smacs", 0}};
    for (size_t i = 0; i < E().count; ++i) {
        const TerminfoCap& c = E().caps[i];
        if (std::string(c.name) != "sgr") continue;
        uint16_t want = 0;
        bool shown = true;
        // For sgr, p1 is a bit mask of the nine parameters. Mask 3 sets bits 0 and 1, so want is
        // CA_REVERSE | CA_UNDERLINE; bold and smacs add no bits.
        for (int p = 0; p < 9; ++p)
            if (c.p1 & (1 << p)) {
                shown = shown && Has(params[p].cap);
                want |= params[p].bits;
            }
        if (!shown) continue;
        SCOPED_TRACE(testing::Message() << "sgr mask " << c.p1);
        auto t = Fresh();
        t->Feed(std::string(c.bytes, size_t(c.length)) + "X" + Cap("sgr0") + "Y");
        EXPECT_EQ(t->Attr(5, 10) & want, want);
        EXPECT_EQ(t->Attr(5, 11), 0);
    }
}

TEST_P(Terminfo, AlternateCharacterSet) {
    const std::string acsc = Cap("acsc");
    ASSERT_FALSE(acsc.empty());
    const std::string lines = "jklmnqtuvwx";
    const char* glyphs[] = {"\u2518", "\u2510", "\u250C", "\u2514", "\u253C", "\u2500",
                            "\u251C", "\u2524", "\u2534", "\u252C", "\u2502"};
    // acsc is a list of pairs: the standard letter for a glyph, then the byte this terminal needs
    // for it. Letters that do not occur in lines are checked only for their set.
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
        SCOPED_TRACE(acsc.substr(i, 2));
        auto t = Fresh();
        t->Feed(Cap("smacs") + acsc[i + 1] + Cap("rmacs") + "Z");
        EXPECT_EQ(t->Cell(5, 10).set, 6);
        size_t k = lines.find(acsc[i]);
        if (k != std::string::npos) {
            // The text is UTF-8 with ten ASCII characters in front, so byte 10 is column 10, and
            // the glyph's own byte length is compared.
            EXPECT_EQ(t->Text(5).substr(10, std::string(glyphs[k]).size()), glyphs[k]);
        }
        EXPECT_EQ(t->Cell(5, 11).ch, 'Z');
        EXPECT_EQ(t->Cell(5, 11).set, 1);
    }
    // The alternate set through sgr as well.
    std::string sgr9 = Cap("sgr", 1 << 8);
    auto t = Fresh();
    char hline = 0;
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (acsc[i] == 'q') hline = acsc[i + 1];
    // Mask 256 sets the ninth parameter alone. After sgr0 the letter q is plain text again: three
    // bytes of glyph plus one, hence the 4 below.
    t->Feed(sgr9 + hline + Cap("sgr0") + "q");
    EXPECT_EQ(t->Text(5).substr(10, 4), "\u2500q");
}

TEST_P(Terminfo, StatusLineLabelsPrinterAndModes) {
    {
        auto t = Fresh();
        // The message belongs to the status line: neither the data rows nor the cursor may change.
        t->Feed(Cap("tsl") + "host message" + Cap("fsl") + Cap("dsl"));
        EXPECT_EQ(t->Lines(), Lines());
        ExpectCursor(*t, 5, 10);
    }
    if (Has("pln")) {
        auto t = Fresh();
        t->Feed(Cap("pln", 1) + Cap("pln", 8));
        ASSERT_TRUE(t->Screen().HasStatusRow());
        std::string status;
        for (int c = 0; c < t->Screen().Columns(); ++c) status.push_back(char(t->Screen().StatusRow()->cells[c].ch));
        // A missing label fails here as well, since npos is far above 1.
        EXPECT_LE(status.find("LABEL-1"), 1u);  // label 1 is the first field
        EXPECT_NE(status.find("LBL8"), std::string::npos);
        EXPECT_EQ(t->Lines(), Lines());
    }
    {
        auto t = Fresh();
        t->Feed(Cap("mc5") + "to the printer" + Cap("mc4") + "V");
        EXPECT_EQ(t->host.printed, "to the printer");
        // V lands on the starting cell, so the printer text did not move the cursor.
        EXPECT_EQ(t->Cell(5, 10).ch, 'V');
        t->Feed(Cap("mc0"));
        EXPECT_NE(t->host.screenPrints.find(Pattern(0)), std::string::npos);
        EXPECT_EQ(t->TakeSent(), "\x06");
    }
    {
        auto t = Fresh();
        t->Feed(Cap("civis"));
        EXPECT_EQ(t->engine.GetTerminalModes()[TM_CURSORVISIBLE], 0);
        t->Feed(Cap("cnorm"));
        EXPECT_EQ(t->engine.GetTerminalModes()[TM_CURSORVISIBLE], 1);
        t->Feed(Cap("bel"));
        EXPECT_EQ(t->host.beeps, 1);
    }
    if (Has("rmam")) {
        auto t = Fresh();
        t->Feed(Cap("rmam") + std::string(size_t(E().cols), '#'));
        // At 80 columns, 80 characters from column 10 are ten too many; they overwrite the last
        // column and row 6 stays as it was.
        ExpectCursor(*t, 5, E().cols - 1);
        EXPECT_EQ(t->Text(6), Pattern(6));
        t->Feed(Cap("smam") + "##");
        // The first # goes into the last column, the second wraps to row 6, column 0, leaving the
        // cursor at column 1.
        ExpectCursor(*t, 6, 1);
    }
    if (Has("smcup")) {
        auto t = Fresh();
        t->Feed(Cap("smcup") + Cup(0, 0) + "page zero" + Cap("rmcup"));
        EXPECT_EQ(t->Text(0), Pattern(0));
        // Going back in finds the other page as it was left: smcup switches pages and does not
        // erase the text.
        t->Feed(Cap("smcup"));
        EXPECT_EQ(t->Text(0).substr(0, 9), "page zero");
    }
}

INSTANTIATE_TEST_SUITE_P(Wyse, Terminfo, ::testing::ValuesIn(kTerminfoEntries),
                         [](const testing::TestParamInfo<TerminfoEntry>& i) {
                             std::string n = i.param.term;
                             // Test names may hold only letters, digits and underscores.
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });
}  // namespace

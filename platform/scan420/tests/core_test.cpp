// Behaviour of the VT420 core: screen operations, reports, keys, pages, status
// line, printer, user-defined keys, soft fonts, history and selection.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vt420_colors.h"
#include "vt420_core.h"

using namespace scan420;

namespace {

// A core and its three sinks in one object. Bytes given to << go into the core, and its replies,
// print data and change notices collect in the fields below for a test to read. The constructor
// hands its own address to the core, so a Term must stay where it was built. The small default
// screen lets a test spell out all of its contents.
struct Term : HostSink, PrinterSink, DisplaySink {
  explicit Term(int cols = 10, int rows = 4, int history = 100) : core(MakeCfg(cols, rows, history)) {
    // The sinks are set in the body, when the strings and vectors that the callbacks write to
    // already exist.
    core.SetHostSink(this);
    core.SetPrinterSink(this);
    core.SetDisplaySink(this);
  }
  static Config MakeCfg(int cols, int rows, int history) {
    Config c;
    c.columns = cols;
    c.rows = rows;
    c.history_lines = history;
    return c;
  }
  void SendToHost(const char* d, size_t n) override { sent.append(d, n); }
  void PrintBytes(const char* d, size_t n) override { printed.append(d, n); }
  void RowChanged(int row, int c0, int c1) override {
    // Written as "row:first-last", counted from zero with both ends included.
    changed.push_back(std::to_string(row) + ":" + std::to_string(c0) + "-" + std::to_string(c1));
  }
  void CursorMoved(int row, int col) override { cursor_moves++; }
  void PrintModeChanged(int mode) override { print_modes.push_back(mode); }
  void StatusLineChanged(int type) override { status_types.push_back(type); }

  // The length is passed along, so a std::string may hold NUL bytes; a plain literal ends at its
  // first NUL. Returning the Term allows chained input.
  Term& operator<<(const std::string& s) {
    core.Receive(s.data(), s.size());
    return *this;
  }
  // Rows with trailing blanks removed, joined by '|'.
  std::string Screen() const {
    std::string s;
    for (int r = 0; r < core.Rows(); ++r) {
      std::string row = core.RowText(r);
      // A blank row becomes empty, since npos + 1 is 0, so a clear four-row screen reads "|||".
      row.erase(row.find_last_not_of(' ') + 1);
      s += (r ? "|" : "") + row;
    }
    return s;
  }
  // Empties sent as it returns it, so the next check sees only later replies.
  std::string Take() {
    std::string s;
    s.swap(sent);
    return s;
  }

  Vt420Core core;
  std::string sent, printed;
  std::vector<std::string> changed;
  std::vector<int> print_modes, status_types;
  int cursor_moves = 0;
};

struct ScreenCase {
  const char* name;
  // Positions inside sequences count from one. In the first case X goes to row 2 column 3, Y one
  // row up in column 4, and Z two rows below that in column 5. Five left puts W in column 1, and
  // three right puts V over the Z.
  const char* input;
  const char* screen;
  // The expected cursor counts from zero. After a glyph in the last column it is still on that
  // column: ten letters on ten columns leave col 9, and the wrap waits for the next glyph.
  int row, col;
};

// 10 columns, 4 rows.
const ScreenCase kScreenCases[] = {
    {"cup_and_relative_moves", "\x1b[2;3HX\x1b[AY\x1b[2BZ\x1b[5DW\x1b[3CV", "   Y|  X|W   V", 2, 5},
    {"moves_clamp_at_edges", "\x1b[99;99HA\x1b[99AB\x1b[99DC", "C        B|||         A", 0, 1},
    {"autowrap_pending_until_next_glyph", "abcdefghijK", "abcdefghij|K", 1, 1},
    {"pending_wrap_cancelled_by_cr", "abcdefghij\rX", "Xbcdefghij", 0, 1},
    {"no_autowrap_overwrites_last_column", "\x1b[?7labcdefghijKL", "abcdefghiL", 0, 9},
    {"lf_at_bottom_scrolls", "1\r\n2\r\n3\r\n4\r\n5", "2|3|4|5", 3, 1},
    {"erase_in_line", "abcdefghij\x1b[1;4H\x1b[K", "abc", 0, 3},
    {"erase_line_start", "abcdefghij\x1b[1;4H\x1b[1K", "    efghij", 0, 3},
    {"erase_display_below", "aaaa\r\nbbbb\r\ncccc\x1b[2;2H\x1b[J", "aaaa|b", 1, 1},
    {"erase_display_above", "aaaa\r\nbbbb\r\ncccc\x1b[2;2H\x1b[1J", "|  bb|cccc", 1, 1},
    {"insert_delete_erase_chars", "abcdef\x1b[1;2H\x1b[2@\x1b[1;6H\x1b[P\x1b[1;1H\x1b[2X", "   bcef", 0, 0},
    {"insert_mode", "abc\x1b[1;1H\x1b[4hXY\x1b[4l", "XYabc", 0, 2},
    {"insert_delete_lines_in_region", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[2;1H\x1b[L", "1||2|4", 1, 0},
    {"delete_lines_in_region", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[2;1H\x1b[M", "1|3||4", 1, 0},
    {"scroll_region_index", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[3;1H\n", "1|3||4", 2, 0},
    {"reverse_index_at_top_margin", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[2;1H\x1bM", "1||2|4", 1, 0},
    {"origin_mode_addresses_region", "\x1b[2;3r\x1b[?6h\x1b[1;1HA\x1b[9;1HB", "|A|B", 2, 1},
    {"left_right_margins_wrap", "\x1b[?69h\x1b[3;6s\x1b[1;3Habcdefg", "  abcd|  efg", 1, 5},
    {"left_right_margins_scroll", "1111111111\r\n2222222222\x1b[?69h\x1b[1;2r\x1b[3;5s\x1b[2;3H\n",
     "1122211111|22   22222", 1, 2},
    {"cr_goes_to_left_margin", "\x1b[?69h\x1b[4;8s\x1b[1;6H\rX", "   X", 0, 4},
    {"tabs_set_clear_and_back", "\tA\x1b[3g\x1b[1;3H\x1bH\r\tB\x1b[Z\x1b[ZC", "C B     A", 0, 1},
    {"back_and_forward_index", "\x1b[1;1Habc\x1b[1;1H\x1b" "6X\x1b[1;10H\x1b" "9Y", "abc      Y", 0, 9},
    {"insert_delete_columns", "abc\r\ndef\x1b[1;2H\x1b[2'}\x1b[2;1H\x1b['~", "  bc|  ef", 1, 0},
    {"line_drawing_and_shifts", "\x1b(0qx\x1b(B\x1b)0\x0eq\x0fq", "─│─q", 0, 4},
    {"single_shift_and_nrc", "\x1b*0\x1bNq\x1b(K[\\]", "─ÄÖÜ", 0, 4},
    {"technical_set", "\x1b+>\x1bOD", "Δ", 0, 1},
    {"latin1_in_gr", "\xe9\x1b*0\x1b}\xf1", "é─", 0, 2},
    {"alignment_pattern", "\x1b#8", "EEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE", 0, 0},
    {"double_width_halves_the_line", "\x1b#6abcdefgh", "abcde|fgh", 1, 3},
    {"can_aborts_and_sub_shows_error", "a\x1b[1\x18" "b\x1a", "ab⸮", 0, 3},
    {"c1_csi_in_8bit", "ab\x9b" "1;1HX", "Xb", 0, 1},
    {"unknown_sequences_ignored", "a\x1b[?999h\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18zb\x1b]0;t\x07" "c", "abc", 0, 3},
    {"vt52_mode", "\x1b[?2l\x1bY\"#A\x1b" "AB\x1b<\x1b[1;1HC", "C|    B|   A", 0, 1},
    {"cursor_save_restore", "\x1b[2;2H\x1b[1m\x1b" "7\x1b[4;4H\x1b[m\x1b" "8X", "| X", 1, 2},
};

// Empty on purpose: it only carries the parameter type, so that each table row runs as its own
// test.
class ScreenOps : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenOps, LeavesTheExpectedScreenAndCursor) {
  const ScreenCase& c = GetParam();
  Term t;
  t << c.input;
  std::string want = c.screen;
  // Pad the expectation to four rows.
  int bars = 0;
  // "abc" holds no bar and gets three, which makes four rows; an expectation with three bars is
  // left alone.
  for (char ch : want) bars += ch == '|';
  while (bars++ < 3) want += "|";
  std::string got = t.Screen();
  // Trailing blanks of the expectation's rows are insignificant.
  std::string norm;
  // The end of the string is treated like one more bar, so the last row is handled too. s is where
  // the current row begins.
  for (size_t i = 0, s = 0; i <= want.size(); ++i) {
    if (i == want.size() || want[i] == '|') {
      std::string row = want.substr(s, i - s);
      row.erase(row.find_last_not_of(' ') + 1);
      // s is 0 only for the first row, so the bar goes in front of each later one.
      norm += (s ? "|" : "") + row;
      s = i + 1;
    }
  }
  EXPECT_EQ(got, norm);
  EXPECT_EQ(t.core.CursorRow(), c.row);
  EXPECT_EQ(t.core.CursorCol(), c.col);
}

// The name column becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ScreenOps, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReportCase {
  const char* name;
  const char* input;
  // The exact bytes expected back. An empty string means that the core must stay silent.
  const char* reply;
};

// Some literals are split, as in "\x9b" "0n", because a hex escape would otherwise swallow the
// digits after it. The checksum FF2A is 10000 minus D6 in hex: 41 + 42 + 43 for A, B and C, plus
// 10 for the underline, with unwritten cells adding nothing.
const ReportCase kReportCases[] = {
    {"da1", "\x1b[c", "\x1b[?64;1;2;6;7;8;9;15;18;21c"},
    {"da1_via_decid", "\x1bZ", "\x1b[?64;1;2;6;7;8;9;15;18;21c"},
    {"da2", "\x1b[>c", "\x1b[>41;10;0c"},
    {"da3", "\x1b[=c", "\x1bP!|00000000\x1b\\"},
    {"da1_vt220_level", "\x1b[62;1\"p\x1b[c", "\x1b[?62;1;2;6;7;8;9c"},
    {"da1_vt100_level", "\x1b[61\"p\x1b[c", "\x1b[?1;2c"},
    {"vt52_identify", "\x1b[?2l\x1bZ", "\x1b/Z"},
    // Leaving VT52 mode lands in VT100 mode: no 8-bit controls, no DCS requests.
    {"vt52_exit_lands_in_vt100", "\x1b[?2l\x1b<\x1b G\x1bP$qm\x1b\\\x1b[c", "\x1b[?1;2c"},
    {"dsr_status", "\x1b[5n", "\x1b[0n"},
    {"cpr_origin_relative", "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
    {"decxcpr_with_page", "\x1b[3;5H\x1b[2 P\x1b[?6n", "\x1b[?3;5;2R"},
    {"dsr_printer_udk_keyboard", "\x1b[?15n\x1b[?25n\x1b[?26n", "\x1b[?10n\x1b[?20n\x1b[?27;1;0;0n"},
    {"decrqm_dec_and_ansi", "\x1b[?7$p\x1b[?6$p\x1b[?1234$p\x1b[4h\x1b[4$p",
     "\x1b[?7;1$y\x1b[?6;2$y\x1b[?1234;0$y\x1b[4;1$y"},
    {"decrqss_margins_and_sgr", "\x1b[2;3r\x1b[1;4;7m\x1bP$qr\x1b\\\x1bP$qm\x1b\\",
     "\x1bP1$r2;3r\x1b\\\x1bP1$r0;1;4;7m\x1b\\"},
    {"decrqss_invalid", "\x1bP$qzz\x1b\\", "\x1bP0$r\x1b\\"},
    {"decrqss_level_and_lines", "\x1bP$q\"p\x1b\\\x1bP$q*|\x1b\\", "\x1bP1$r64;1\"p\x1b\\\x1bP1$r4*|\x1b\\"},
    {"decrqde", "\x1b[\"v", "\x1b[4;10;1;1;1\"w"},
    {"dectabsr", "\x1b[3g\x1b[1;3H\x1bH\x1b[1;7H\x1bH\x1b[2$w", "\x1bP2$u3/7\x1b\\"},
    {"deccir", "\x1b[2;3H\x1b[1;7m\x1b[1\"q\x1b)0\x1b*>\x1bN\x1b[1$w", "\x1bP1$u2;3;1;I;A;B;0;2;H;B0>A\x1b\\"},
    {"decrqcra_text_and_attrs", "AB\x1b[4m\x1b[2;1HC\x1b[1;1;1;1;2;3*y", "\x1bP1!~FF2A\x1b\\"},
    {"decrqcra_empty_area", "\x1b[7;1;1;1;4;10*y", "\x1bP7!~0000\x1b\\"},
    {"eight_bit_controls", "\x1b G\x1b[c\x1b[5n\x1bP$qr\x1b\\",
     "\x9b?64;1;2;6;7;8;9;15;18;21c\x9b" "0n\x90" "1$r1;4r\x9c"},
    {"decreqtparm", "\x1b[x", "\x1b[2;1;1;128;128;1;0x"},
    {"decrqupss_latin1_is_96", "\x1b[&u", "\x1bP1!uA\x1b\\"},
    {"enq_answerback_empty", "\x05", ""},
};

class Reports : public ::testing::TestWithParam<ReportCase> {};

// Each case gets a new Term, so modes set by one row can't reach the next.
TEST_P(Reports, AreByteExact) {
  Term t;
  t << GetParam().input;
  EXPECT_EQ(t.Take(), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Table, Reports, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A round trip: build a state, ask for its reports, wipe the state, feed the reports back as
// restores and ask again. Equal reports mean that nothing they describe was lost.
TEST(Reports, PresentationStateRestoresWhatItReported) {
  Term t(20, 6);
  t << "\x1b[3;7H\x1b[1;5m\x1b[1\"q\x1b(0\x1b+A\x1b.A\x1bn\x1b}" "\x1b[3g\x1b[1;5H\x1bH\x1b[1;12H\x1bH";
  // Setting the tab stops moved the cursor, so it is placed again before the reports are
  // requested.
  t << "\x1b[3;7H\x1b[1$w\x1b[2$w";
  const std::string report = t.Take();
  // Both replies arrive in one string; the introducer of the second marks the split.
  const size_t split = report.find("\x1bP2$u");
  // Stops the test here, since substr would throw on npos.
  ASSERT_NE(split, std::string::npos);
  std::string cir = report.substr(0, split), tabs = report.substr(split);
  t << "\x1b[!p\x1b[H\x1b[m\x1b[3g";  // soft reset and forget
  // Send the reports back as restores: DCS 1 $ t and DCS 2 $ t.
  cir.replace(cir.find("$u"), 2, "$t");
  // find returns the first "$u", which belongs to the introducer, so the report's data is not
  // altered.
  tabs.replace(tabs.find("$u"), 2, "$t");
  t << cir << tabs;
  t << "\x1b[1$w\x1b[2$w";
  EXPECT_EQ(t.Take(), report);
}

TEST(Reports, TerminalStateRestores) {
  Term t;
  // Autowrap off, origin, insert and newline modes on, and rectangular attribute changes: all
  // differ from what the later line sets.
  t << "\x1b[?7l\x1b[?6h\x1b[4h\x1b[20h\x1b[2*x\x1b[1$u";
  const std::string report = t.Take();
  // rfind from position 0 tests for a prefix. It has to be an ASSERT, because the replace below
  // would throw if "$s" were missing.
  ASSERT_EQ(report.rfind("\x1bP1$s", 0), 0u);
  // Turns each setting to its opposite, so a restore that did nothing would be noticed.
  t << "\x1b[?7h\x1b[?6l\x1b[4l\x1b[20l\x1b[0*x";
  std::string restore = report;
  // The same data with "$p" in place of "$s" is the restore request.
  restore.replace(restore.find("$s"), 2, "$p");
  t << restore << "\x1b[1$u";
  EXPECT_EQ(t.Take(), report);
}

TEST(SelectiveErase, SparesProtectedCellsOnly) {
  Term t;
  // Capitals are written with protection on and small letters with it off, so the expected screens
  // show at a glance which cells should survive.
  t << "ab\x1b[1\"qCD\x1b[0\"qef\r\n" << "gh\x1b[1\"qIJ\x1b[0\"qkl";
  t << "\x1b[1;1H\x1b[?K";           // DECSEL: row 1
  t << "\x1b[2;1;2;10${";            // DECSERA: row 2
  EXPECT_EQ(t.Screen(), "  CD|  IJ||");
  t << "\x1b[?2J";                   // DECSED keeps them
  EXPECT_EQ(t.Screen(), "  CD|  IJ||");
  t << "\x1b[2J";                    // ED erases everything
  EXPECT_EQ(t.Screen(), "|||");
}

TEST(Rectangles, FillEraseCopyAndAttributes) {
  Term t;
  t << "\x1b[1m\x1b[42;2;2;3;5$x\x1b[m";  // DECFRA '*' rows 2-3, columns 2-5
  EXPECT_EQ(t.Screen(), "| ****| ****|");
  // The fill takes the attributes in force when it was requested, here bold. CellAt counts from
  // zero, so (1, 1) is row 2 column 2.
  EXPECT_EQ(t.core.CellAt(1, 1).attr, kAttrBold);
  t << "\x1b[2;2;3;5;1;1;7;1$v";         // DECCRA to row 1 column 7
  // The four columns copied from column 2 end exactly at column 10, the last one.
  EXPECT_EQ(t.Screen(), "      ****| **** ****| ****|");
  t << "\x1b[2;3;3;4$z";                 // DECERA
  // Columns 3 and 4 are blanked, leaving the stars in columns 2 and 5 of both rows.
  EXPECT_EQ(t.Screen(), "      ****| *  * ****| *  *|");
  // DECCARA as a stream (default) and as a rectangle (DECSACE 2).
  t << "\x1b[1;8;2;2;4$r";
  // As a stream the change runs from row 1 column 8 to the row's end and on to row 2 column 2.
  // That takes in (0, 9) and (1, 0) but not (1, 2).
  EXPECT_EQ(t.core.CellAt(0, 9).attr & kAttrUnderline, kAttrUnderline);
  EXPECT_EQ(t.core.CellAt(1, 0).attr & kAttrUnderline, kAttrUnderline);
  EXPECT_EQ(t.core.CellAt(1, 2).attr & kAttrUnderline, 0);
  // Now the corners bound a rectangle of columns 1 and 2 on rows 3 and 4, so column index 1
  // changes and index 2 does not.
  t << "\x1b[2*x\x1b[3;1;4;2;7$r";
  EXPECT_EQ(t.core.CellAt(2, 1).attr & kAttrInverse, kAttrInverse);
  EXPECT_EQ(t.core.CellAt(2, 2).attr & kAttrInverse, 0);
  t << "\x1b[3;1;4;2;7$t";               // DECRARA flips it back
  EXPECT_EQ(t.core.CellAt(2, 1).attr & kAttrInverse, 0);
  // Bad rectangles do nothing.
  const std::string before = t.Screen();
  // Three kinds of bad request: bottom above top, an area outside the screen, and a fill code, 31,
  // that is a control character.
  t << "\x1b[4;4;2;2$z\x1b[65;99;99;100;100$x\x1b[31;1;1;1;1$x";
  EXPECT_EQ(t.Screen(), before);
}

TEST(Pages, EachPageKeepsItsTextAndTheDisplayFollowsTheCursor) {
  Term t;
  EXPECT_EQ(t.core.PageCount(), 6);
  // CSI U goes to the top left of the next page, while CSI SP Q keeps the cursor's position. The x
  // therefore lands on the third page at row 2 column 2.
  t << "one\x1b[U" << "two\x1b[2;2H\x1b[ Q" << "x";
  EXPECT_EQ(t.core.DisplayedPage(), 2);
  EXPECT_EQ(t.core.CursorRow(), 1);
  EXPECT_EQ(t.Screen(), "| x||");
  t << "\x1b[1 P";
  EXPECT_EQ(t.Screen(), "one|||");
  // A count past the last page stops there: six pages, so index 5.
  t << "\x1b[99U";
  EXPECT_EQ(t.core.DisplayedPage(), 5);
  // DECCRA from page 3 (rows 1-2) onto page 1 at row 3.
  t << "\x1b[1;1;2;3;3;3;1;1$v";
  EXPECT_EQ(t.core.PageRowText(0, 0).substr(0, 3), "one");
  // Source rows 1 and 2 go to rows 3 and 4, so the x from row 2 appears at row index 3.
  EXPECT_EQ(t.core.PageRowText(0, 3).substr(0, 2), " x");
  // The page that was neither source nor target keeps its text.
  EXPECT_EQ(t.core.PageRowText(1, 0).substr(0, 3), "two");
}

TEST(StatusLine, HostWritableLineKeepsTheMainCursor) {
  Term t;
  t << "\x1b[3;4H\x1b[2$~";
  EXPECT_EQ(t.core.StatusLineType(), 2);
  EXPECT_EQ(t.status_types, std::vector<int>{2});
  // Output moves to the status line, where "Status" leaves the cursor after six columns. The erase
  // clears that line but not the cursor position, so '!' follows six blanks. Back on the main
  // screen, X lands at the row 3 column 4 set earlier.
  t << "\x1b[1$}\rStatus\x1b[2J!\x1b[0$}X";
  EXPECT_EQ(t.core.StatusLineText().substr(0, 7), "      !");
  EXPECT_EQ(t.Screen(), "||   X|");
  t << "\x1b[1$}ok\x1b[0$~";  // leaving the line type ends the status display
  EXPECT_FALSE(t.core.OnStatusLine());
  EXPECT_EQ(t.core.StatusLineText(), "");
  t << "\x1b[1$~";
  // The screen is 10 columns wide and cuts the indicator text, so just the first word is compared.
  EXPECT_EQ(t.core.StatusLineText().substr(0, 7), "Printer");
  t.core.SetStatusLineType(0);  // the user's toggle
  // The user's toggle is reported to the display in the same way as changes made by the host.
  EXPECT_EQ(t.status_types, (std::vector<int>{2, 0, 1, 0}));
}

TEST(Printer, ControllerModePassesBytesUntilItsEndInAnyChunking) {
  // "ESC [ 4" begins like the end sequence, but the x shows that it is not. Those held bytes must
  // then reach the printer, even when a block ends in the middle of them.
  const std::string stream = std::string("a\x1b[5iPRN\x1b[1mdata\x1b[4") + "x\x1b[4iz";
  // Whole stream, single bytes and threes: the single bytes put a block boundary at each possible
  // place.
  for (size_t step : {stream.size(), size_t(1), size_t(3)}) {
    Term t;
    for (size_t i = 0; i < stream.size(); i += step) t << stream.substr(i, step);
    EXPECT_EQ(t.printed, "PRN\x1b[1mdata\x1b[4x") << step;
    EXPECT_EQ(t.Screen(), "az|||");
    // One change on and one off, however the stream was cut.
    EXPECT_EQ(t.print_modes, (std::vector<int>{kPrintController, 0}));
  }
}

TEST(Printer, AutoPrintAndPrintScreen) {
  Term t;
  // A line is printed when a line feed leaves it. "two" is left after auto print was switched off,
  // so it is not printed.
  t << "\x1b[?5ione\r\ntwo\x1b[?4i\r\nthree";
  EXPECT_EQ(t.printed, "one\r\n");
  t.printed.clear();
  // Mode 18 adds the form feed at the end. The empty fourth row still gives a CR LF.
  t << "\x1b[?18h\x1b[i";
  EXPECT_EQ(t.printed, "one\r\ntwo\r\nthree\r\n\r\n\f");
  t.printed.clear();
  // Prints the cursor's line alone, with no form feed although mode 18 is still set.
  t << "\x1b[1i";
  EXPECT_EQ(t.printed, "three\r\n");
}

struct KeyCase {
  const char* name;
  // Fed to the core before the key is pressed, to set modes or load key definitions.
  const char* setup;
  Key key;
  unsigned mods;
  const char* bytes;
};

// In the user-defined key rows, 17 is the number of F6, as in its own sequence CSI 17 ~, and the
// value is pairs of hex digits: 414243 gives "ABC". An empty result means that the key sends
// nothing.
const KeyCase kKeyCases[] = {
    {"cursor_normal", "", Key::Up, 0, "\x1b[A"},
    {"cursor_application", "\x1b[?1h", Key::Left, 0, "\x1bOD"},
    {"cursor_vt52", "\x1b[?2l", Key::Down, 0, "\x1b" "B"},
    {"cursor_8bit_application", "\x1b G\x1b[?1h", Key::Right, 0, "\x8f" "C"},
    {"pf1", "", Key::PF1, 0, "\x1bOP"},
    {"f1_is_pf1", "", Key::F1, 0, "\x1bOP"},
    {"f6", "", Key::F6, 0, "\x1b[17~"},
    {"f20", "", Key::F20, 0, "\x1b[34~"},
    {"f11_vt100_is_escape", "\x1b[61\"p", Key::F11, 0, "\x1b"},
    {"find", "", Key::Find, 0, "\x1b[1~"},
    {"editing_keys_silent_in_vt52", "\x1b[?2l", Key::Find, 0, ""},
    {"next_8bit", "\x1b G", Key::NextScreen, 0, "\x9b" "6~"},
    {"keypad_numeric", "", Key::KP5, 0, "5"},
    {"keypad_application", "\x1b=", Key::KP5, 0, "\x1bOu"},
    {"keypad_enter_application", "\x1b=", Key::KPEnter, 0, "\x1bOM"},
    {"keypad_vt52_application", "\x1b[?2l\x1b=", Key::KPMinus, 0, "\x1b?m"},
    {"keypad_mode_by_decnkm", "\x1b[?66h", Key::KPComma, 0, "\x1bOl"},
    {"return", "", Key::Return, 0, "\r"},
    {"return_newline_mode", "\x1b[20h", Key::Return, 0, "\r\n"},
    {"backspace_delete", "", Key::Backspace, 0, "\x7f"},
    {"backspace_decbkm", "\x1b[?67h", Key::Backspace, 0, "\b"},
    {"locked_keyboard", "\x1b[2h", Key::Up, 0, ""},
    {"udk_with_shift", "\x1bP1;1|17/414243;23/0a\x1b\\", Key::F6, kModShift, "ABC"},
    {"udk_f11", "\x1bP1;1|17/414243;23/0a\x1b\\", Key::F11, kModShift, "\n"},
    {"udk_undefined_sends_key", "\x1bP1;1|17/41\x1b\\", Key::F7, kModShift, "\x1b[18~"},
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, SendWhatTheModesSay) {
  Term t;
  t << GetParam().setup;
  // Drops anything that the setup made the core send, so the check sees the key's bytes alone.
  t.Take();
  t.core.KeyPress(GetParam().key, GetParam().mods);
  EXPECT_EQ(t.Take(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, Keys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keys, LocalEchoAndOffline) {
  Term t;
  t.core.TypeChar('a');
  t.core.TypeChar('c', kModCtrl);
  // Ctrl with 'c' gives byte 3.
  EXPECT_EQ(t.Take(), "a\x03");
  // Without local echo the typed text is sent but not shown; it would appear when the host returns
  // it.
  EXPECT_EQ(t.Screen(), "|||");
  t << "\x1b[12l";  // SRM reset: local echo
  t.core.TypeText("hi");
  EXPECT_EQ(t.Take(), "hi");
  EXPECT_EQ(t.Screen(), "hi|||");
  // Offline, typed text no longer goes to the host, while the echo switched on above still shows
  // it.
  t.core.SetOnline(false);
  t.core.TypeText("!");
  EXPECT_EQ(t.Take(), "");
  EXPECT_EQ(t.Screen(), "hi!|||");
}

TEST(UserDefinedKeys, LockBoundsAndBadDefinitions) {
  Term t;
  // One good entry among bad ones: 99 is not a key that can be defined, and 3000 digits would make
  // 1500 bytes. The bad entries must not stop the good one from loading.
  t << "\x1bP0;1|17/41;99/42;18/4;19/zz;20/" + std::string(3000, '4') + "\x1b\\";
  EXPECT_EQ(t.core.Udk(17), "A");
  EXPECT_EQ(t.core.Udk(18), "");   // odd nibble dropped
  EXPECT_EQ(t.core.Udk(19), "");   // not hex
  EXPECT_EQ(t.core.Udk(20), "");   // larger than the key memory
  t << "\x1bP1;0|18/42\x1b\\";     // loads and locks
  EXPECT_EQ(t.core.Udk(18), "B");
  EXPECT_TRUE(t.core.UdkLocked());
  // Once locked, a new definition is ignored, so key 17 keeps "A", and the status reply changes
  // from 20 to 21.
  t << "\x1bP0;1|17/43\x1b\\\x1b[?25n";
  EXPECT_EQ(t.core.Udk(17), "A");
  EXPECT_EQ(t.Take(), "\x1b[?21n");
}

TEST(SoftFont, LoadsBoundedGlyphsAndDesignates) {
  Term t;
  // Two glyphs at positions 1 and 2 ('!' and '"'), 8x10 cells, set " @".
  t << "\x1bP1;1;1;8;0;2;10;0{ @~~~~~~~~/????????;A@A@A@A@\x1b\\";
  const SoftFont& f = t.core.GetSoftFont();
  ASSERT_TRUE(f.loaded);
  EXPECT_EQ(f.width, 8);
  EXPECT_EQ(f.height, 10);
  EXPECT_EQ(f.dscs, " @");
  EXPECT_TRUE(f.defined[1] && f.defined[2]);
  // Each data character carries six pixels of one column, its code minus 0x3F. '~' gives 63, all
  // six set, so eight of them fill rows 0 to 5; after the '/', '?' gives 0 and row 6 is empty.
  EXPECT_EQ(f.glyphs[1][0], 0xFF);  // top sixel row fully set
  EXPECT_EQ(f.glyphs[1][6], 0);
  // Column n is bit n of a row. '@' has value 1, the top pixel, and stands in columns 1, 3, 5 and
  // 7: 2 + 8 + 32 + 128 = 0xAA. 'A' has value 2, the second pixel, in the even columns: 1 + 4 + 16
  // + 64 = 0x55.
  EXPECT_EQ(f.glyphs[2][0], 0xAA);  // "A@": odd columns on the top row,
  EXPECT_EQ(f.glyphs[2][1], 0x55);  // even columns on the next
  t << "\x1b( @!\x1b(B!";
  // A soft glyph is stored under a private-use code that ends in the character's own code, 0x21
  // for '!', so it stays distinct from the ASCII '!' in the next cell.
  EXPECT_EQ(t.core.CellAt(0, 0).ch, 0xE021u);
  EXPECT_EQ(t.core.CellAt(0, 1).ch, U'!');
  // Oversized matrices and out-of-range positions are clipped, not stored past the table.
  t << "\x1bP1;95;1;99;0;2;99;0{ A" + std::string(200, '~') + ";~~\x1b\\";
  EXPECT_EQ(t.core.GetSoftFont().width, 16);
  EXPECT_EQ(t.core.GetSoftFont().height, 16);
}

TEST(History, LinesNarrowerThanTheScreenAfterAWidthChange) {
  Term t(80, 4);
  // On four rows the fourth line feed scrolls the first line into the history, where it keeps its
  // 80 cells.
  t << "one two\r\n\r\n\r\n\r\n";
  ASSERT_TRUE(t.core.HasHistory());
  t << "\x1b[?3h";
  ASSERT_EQ(t.core.Columns(), 132);
  std::string word;
  // The oldest history line, the one holding "one two".
  const int line = -t.core.HistoryCount();
  EXPECT_TRUE(t.core.WordAt({line, 4}, &word));
  EXPECT_EQ(word, "two");
  // Column 120 exists on the 132-column screen but not in the 80-cell line, so reading it must be
  // refused and not attempted.
  EXPECT_FALSE(t.core.WordAt({line, 120}, &word));
  EXPECT_FALSE(t.core.SelectWordAt({line, 120}));
  char c = 'x';
  EXPECT_TRUE(t.core.CharAt({line, 120}, &c));
  EXPECT_EQ(c, ' ');
  // This range mixes 80-cell history lines with 132-cell screen rows.
  t.core.SelectAll(true);
  EXPECT_EQ(t.core.SelectedText(false).substr(0, 7), "one two");
}

TEST(History, SelectionAcrossHistoryTableAndWords) {
  // Three rows and a history limit of two: five lines push out l1 and l2, which become lines -2
  // and -1.
  Term t(10, 3, 2);
  t << "l1\r\nl2\r\nl3\r\nl4\r\nl5";
  EXPECT_EQ(t.core.HistoryCount(), 2);  // bounded
  EXPECT_EQ(t.core.TextLine(-2).cells[1].ch, U'1');
  t.core.SelectionStart({-1, 0});
  // Runs from history line -1 to screen row 1, so the copied text crosses the border between the
  // two.
  t.core.SelectionExtend({1, 1});
  EXPECT_EQ(t.core.SelectedText(false), "l2\r\nl3\r\nl4");
  // A wrapped line is copied as one line; a table turns blank runs into tabs.
  t << "\x1b[2J\x1b[Hab   cd  efgh\r\n  x(y)z";
  t.core.SelectAll(false);
  // The first line has 13 characters and wraps after ten, as "ab   cd  e" and "fgh". No CR LF may
  // appear at that place.
  EXPECT_EQ(t.core.SelectedText(false), "ab   cd  efgh\r\n  x(y)z");
  EXPECT_EQ(t.core.ClipboardScreenText(true), "l1\r\nl2\r\nab   cd  efgh\r\n  x(y)z");
  // A table keeps the break at the wrap, and the blanks before "x(y)z" give no TAB.
  EXPECT_EQ(t.core.SelectedText(true), "ab\tcd\te\r\nfgh\r\nx(y)z");
  std::string w;
  EXPECT_TRUE(t.core.WordAt({2, 2}, &w));
  EXPECT_EQ(w, "x(y");  // a word runs up to a blank or a right delimiter
  // Column 4 holds the y: the '(' before it and the ')' after it both end the word.
  EXPECT_TRUE(t.core.SelectWordAt({2, 4}));
  EXPECT_EQ(t.core.SelectedText(false), "y");
  EXPECT_FALSE(t.core.SelectWordAt({2, 0}));
  // A block selection takes the same columns from every row.
  t.core.SelectionStart({0, 3});
  // Dragged down and to the left, so the columns must be put in order: 1 to 3. Each row is still
  // trimmed, which leaves "b" of the first.
  t.core.SelectionExtend({2, 1}, true);
  EXPECT_EQ(t.core.SelectedText(false), "b\r\ngh\r\n x(");
  EXPECT_TRUE(t.core.InSelection({1, 2}));
  EXPECT_FALSE(t.core.InSelection({1, 4}));
  t.core.CopyScreenToHistory();
  // Three rows were copied in, but the count stays at the limit of two.
  EXPECT_EQ(t.core.HistoryCount(), 2);
  t.core.ClearHistory();
  EXPECT_FALSE(t.core.HasHistory());
}

TEST(Resets, SoftResetKeepsTextHardResetClears) {
  Term t;
  // Sets a scrolling region, origin mode, insert mode, bold and line drawing, and then a soft
  // reset that must undo them all.
  t << "text\x1b[2;3r\x1b[?6h\x1b[4h\x1b[1m\x1b(0\x1b[!p";
  EXPECT_EQ(t.Screen(), "text|||");
  t << "\x1b[Hq";  // ASCII again, top-left with the region gone
  // With line drawing still on, q would be a line; with insert mode on, it would push "text" to
  // the right; with origin mode on, it would land on row 2.
  EXPECT_EQ(t.Screen(), "qext|||");
  EXPECT_EQ(t.core.CellAt(0, 0).attr, 0);
  t << "\x1b" "c";
  EXPECT_EQ(t.Screen(), "|||");
  EXPECT_TRUE(t.core.AutoWrap());
}

TEST(SetUp, AppliedSettingsReadBackAndAResetReturnsToThem) {
  Term t(80, 24);
  t << "keep";
  // Starting from the current settings and changing some fields leaves the others as they were.
  Settings s = t.core.GetSettings();
  s.rows = 36;
  s.status_type = 1;
  s.backspace_bs = true;
  s.national = true;
  s.nrc = kCsGerman;
  s.eight_bit = true;
  s.answerback = "AB";
  s.app_cursor = true;
  // One entry per column, true where a tab stop is. Leaving column 8 false shows below that the
  // usual stops were replaced and not added to.
  s.tabs.assign(80, false);
  s.tabs[5] = true;
  s.history_lines = 7;
  s.history_on_clear = true;
  t.core.ApplySettings(s);
  EXPECT_EQ(t.core.Rows(), 36);
  EXPECT_EQ(t.core.RowText(0).substr(0, 4), "keep") << "a new geometry keeps the text";
  const Settings back = t.core.GetSettings();
  EXPECT_EQ(back.rows, 36);
  EXPECT_EQ(back.status_type, 1);
  EXPECT_TRUE(back.backspace_bs && back.national && back.eight_bit && back.app_cursor);
  EXPECT_EQ(back.nrc, kCsGerman);
  EXPECT_EQ(back.answerback, "AB");
  EXPECT_EQ(back.history_lines, 7);
  // Guards the indexing of the next two lines.
  ASSERT_EQ(back.tabs.size(), 80u);
  EXPECT_TRUE(back.tabs[5]);
  EXPECT_FALSE(back.tabs[8]);

  // The count is taken after the settings are applied, so the test does not depend on whether the
  // new geometry moved lines into the history.
  const int kept = t.core.HistoryCount();
  t << "\x1b[2J";
  EXPECT_EQ(t.core.HistoryCount(), kept + 1) << "the cleared screen's text line goes to the history";
  // The newest history line has the highest index here, unlike the negative numbers that TextLine
  // takes.
  EXPECT_EQ(t.core.HistoryLine(t.core.HistoryCount() - 1).cells[0].ch, U'k');
  t << "\x1b[2J";
  EXPECT_EQ(t.core.HistoryCount(), kept + 1) << "a blank screen adds nothing";

  t << "\x1b[2;1H{";
  // In the German set the code of '{' stands for a-umlaut, C3 A4 in UTF-8.
  EXPECT_EQ(t.core.RowText(1).substr(0, 2), "\xc3\xa4") << "the German set in national mode";
  t << "\x1b[c";
  EXPECT_EQ(t.sent.substr(0, 4), "\x9b?64") << "8-bit controls";
  t.sent.clear();
  t << "\x1b" "c";
  // The hard reset goes back to the applied settings and not to built-in defaults; the Backspace
  // check below tests the same for a key setting.
  EXPECT_EQ(t.core.StatusLineType(), 1) << "RIS keeps the set-up's status line";
  t.core.KeyPress(Key::Backspace);
  EXPECT_EQ(t.sent, "\b");
}

TEST(SetUp, DeviceAttributesOfTheChosenTerminal) {
  struct Case {
    int code;
    // Used with code 127. The cleaned text keeps digits, semicolons and the question mark: "?62;1
    // ESC [2J" loses ESC, '[' and J, becomes "?62;12", and gets the final c. When it is empty, the
    // reply is the same as for code 0.
    const char* user;
    // Needs eight hex digits, as in "0A0B0C0D"; "XYZ" is replaced by zeros in the reply.
    const char* unit;
    const char* da1;
    const char* da3;
  } cases[] = {
      {0, "", "", "\x1b[?64;1;2;6;7;8;9;15;18;21c", "\x1bP!|00000000\x1b\\"},
      {6, "", "0A0B0C0D", "\x1b[?62;1;2;6;7;8;9c", "\x1bP!|0A0B0C0D\x1b\\"},
      {3, "", "XYZ", "\x1b[?6c", "\x1bP!|00000000\x1b\\"},
      {2, "", "", "\x1b[?1;0c", "\x1bP!|00000000\x1b\\"},
      {127, "?62;1\x1b[2J", "", "\x1b[?62;12c", "\x1bP!|00000000\x1b\\"},
      {127, "", "", "\x1b[?64;1;2;6;7;8;9;15;18;21c", "\x1bP!|00000000\x1b\\"},
  };
  for (const Case& c : cases) {
    Term t(80, 24);
    Settings s = t.core.GetSettings();
    s.da_code = c.code;
    s.da_user = c.user;
    s.unit_id = c.unit;
    t.core.ApplySettings(s);
    t << "\x1b[c";
    EXPECT_EQ(t.sent, c.da1) << c.code;
    t.sent.clear();
    t << "\x1b[=c";
    EXPECT_EQ(t.sent, c.da3) << c.code;
  }
}

TEST(Columns, DeccolmResizesClearsAndKeepsLimits) {
  Term t(80, 24);
  // Switching to 132 columns also clears the screen.
  t << "hello\x1b[?3h";
  EXPECT_EQ(t.core.Columns(), 132);
  EXPECT_EQ(t.core.RowText(0).find_first_not_of(' '), std::string::npos);
  // With mode 95 set, the column change no longer clears, so text written before the second switch
  // survives.
  t << "\x1b[?95h\x1b[?3lkeep\x1b[?3h";
  EXPECT_EQ(t.core.RowText(0).substr(0, 4), "keep");
  t << "\x1b[36*|";
  EXPECT_EQ(t.core.Rows(), 36);
  // Taller pages leave room for fewer: 36 rows times 4 pages make 144 lines.
  EXPECT_EQ(t.core.PageCount(), 4);
}

TEST(Display, FlushReportsOnlyChangedRows) {
  Term t;
  // Gets the notices for the new screen out of the way, so what follows shows the effect of the
  // two letters alone.
  t.core.Flush();
  t.changed.clear();
  t << "\x1b[3;2Hab";
  t.core.Flush();
  // Row 3, columns 2 and 3, counted from zero.
  EXPECT_EQ(t.changed, std::vector<std::string>{"2:1-2"});
  t.changed.clear();
  // A flush with nothing written since the last one reports nothing.
  t.core.Flush();
  EXPECT_TRUE(t.changed.empty());
}

TEST(HostileInput, HugeNumbersAndLongStringsStayBounded) {
  Term t;
  t << "\x1b[99999999999;99999999999H@";
  // The row is clamped to the last of four, index 3, and must not wrap round to a small or
  // negative number.
  EXPECT_EQ(t.core.CursorRow(), 3);
  // Insert, delete, erase and scroll counts far beyond the screen must be cut to its size and
  // finish quickly.
  t << "\x1b[999999999@\x1b[999999999L\x1b[999999999P\x1b[9999999X\x1b[9999999S\x1b[99999T";
  t << "\x1bP$q" + std::string(200000, 'x') + "\x1b\\";
  EXPECT_EQ(t.Take(), "");  // an overlong request is dropped whole
  // Outside a sequence the semicolons are plain text: they fill and scroll the screen, and the
  // parser must still obey the cursor command after them.
  t << std::string(100000, ';') + "\x1b[1;1HZ";
  EXPECT_EQ(t.core.CellAt(0, 0).ch, U'Z');
}

TEST(DocumentOperations, AttributesControlsTextAndAnswerback) {
  Term t;
  // ModifyAttrib: 0 on, 1 off, 3 ask, 4 any, 2 normal.
  EXPECT_EQ(t.core.ModifyAttrib(kAttrBold, 0), 1);
  EXPECT_EQ(t.core.ModifyAttrib(kAttrBold, 3), 1);
  EXPECT_EQ(t.core.ModifyAttrib(kAttrUnderline, 3), 0);
  t << "b";
  EXPECT_EQ(t.core.CellAt(0, 0).attr, kAttrBold);
  // Asks whether any visual attribute is on; the bit argument plays no part.
  EXPECT_EQ(t.core.ModifyAttrib(0, 4), 1);
  t.core.ModifyAttrib(0, 2);
  EXPECT_EQ(t.core.ModifyAttrib(0, 4), 0);
  // With controls shown, they are glyphs and sequences are not run.
  t.core.SetInterpretControls(false);
  t << "\x1b[m\r";
  // ESC and CR appear as their control pictures, three UTF-8 bytes each. With 'b', '[' and 'm'
  // that makes the nine bytes compared.
  EXPECT_EQ(t.core.RowText(0).substr(0, 9), "b\xE2\x90\x9B[m\xE2\x90\x8D");
  t.core.SetInterpretControls(true);
  // Text from a position runs on over the row end, and stops at the page end.
  t << "\x1b[2J\x1b[1;9Habcd";
  // Columns 8 and 9 hold "ab", and the text goes on at the start of the next row with "cd".
  EXPECT_EQ(t.core.DisplayText(0, 8, 0, 4), "abcd");
  EXPECT_EQ(t.core.DisplayText(3, 8, 0, 99).size(), 2u);
  t.core.SetAnswerback("ACK!");
  t << "\x05";
  EXPECT_EQ(t.Take(), "ACK!");
}

TEST(Colors, AttributeEntriesPartnersAndHostColours) {
  TextColor t;
  EXPECT_EQ(t, TextColor());
  int p = -1;
  EXPECT_TRUE(TextColor::InversePartner(3, &p));
  // Partners are eight apart, in both directions: 3 gives 11 and 12 gives 4.
  EXPECT_EQ(p, 11);
  EXPECT_TRUE(TextColor::InversePartner(12, &p));
  EXPECT_EQ(p, 4);
  EXPECT_FALSE(TextColor::InversePartner(kColorSelection, &p));
  // Defaults already agree, so nothing changes until an entry is edited.
  EXPECT_FALSE(t.SyncInverse(1));
  // The partner, entry 9, must take these two colours exchanged, so text and background swap
  // places there.
  t.entries[1] = {0x0000FF, 0x00FF00};
  EXPECT_NE(t, TextColor());
  EXPECT_TRUE(t.SyncInverse(1));
  EXPECT_EQ(t.entries[9].fg, 0x00FF00u);
  EXPECT_EQ(t.entries[9].bg, 0x0000FFu);

  const TextColor d;
  Cell c;
  c.attr = kAttrBold | kAttrInverse | kAttrUnderline;
  // Bold with underline is entry 3, and inverse moves it to the partner, 11.
  EXPECT_EQ(d.ForCell(c, false, false).bg, d.entries[11].bg);
  c.attr = kAttrInvisible;
  // Invisible text is drawn in the colour of its background.
  EXPECT_EQ(d.ForCell(c, false, false).fg, d.ForCell(c, false, false).bg);
  c.attr = kAttrInverse;
  c.fg = 3;  // ANSI 2, green, on the default background, exchanged
  EXPECT_EQ(d.ForCell(c, false, false).bg, 0x00AA00u);
  // With the second argument true the exchange is undone, and green is the text colour again.
  EXPECT_EQ(d.ForCell(c, true, false).fg, 0x00AA00u);
  c = Cell();
  EXPECT_EQ(d.ForCell(c, false, true).bg, d.entries[kColorHistory].bg);
}

// A seeded stream of text, controls and sequences; the result must not depend
// on how the stream is split into blocks.
std::string RandomStream(unsigned seed, size_t n) {
  // The generator's sequence is fixed by the standard, and plain remainders are used in place of
  // library distributions, which may differ between platforms. A seed therefore gives the same
  // stream everywhere.
  std::mt19937 rng(seed);
  // Many pieces are fragments, such as an introducer, a digit or a final letter. Joined at random
  // they make both complete sequences and broken ones.
  static const char* const kPieces[] = {
      "\x1b[", "\x1b[?", "\x1bP", "\x1b\\", "\x1b(0", "\x1b(B", "\x1b#6", "\x1b#8", ";", "H", "J", "K",
      "m", "r", "s", "$x", "$v", "*y", "\r\n", "\t", "\x1b" "7", "\x1b" "8", "\x1bM", "\x0e", "\x0f",
      "\x9b", "\x90", "\x9c", "$q", "1", "2", "12", "?69h", "?6h", "?7l", "4h", "@", "P", "L", "M",
      "q", "x", "\x1b[5i", "\x1b[4i", "\x1b[?5i", "\x1b[?4i", "U", " P", "$}", "$~", "\x18", "\x1a",
      "\x1b[6n", "\x1b[c", "\xe9", "\x1bN",
  };
  std::string s;
  // Stops once n bytes are reached, so the last piece may carry the length a little past n.
  while (s.size() < n) {
    // About a third of the picks are letters, so that there is text for the sequences to act on.
    const unsigned r = rng() % 100;
    if (r < 35)
      s += static_cast<char>('a' + rng() % 26);
    else
      s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  }
  return s;
}

// Joins what a split could change: screen, replies, printed bytes, cursor and displayed page, then
// the cells of all pages. A difference on a page that is not displayed also shows.
std::string Snapshot(Term& t) {
  std::string s = t.Screen() + "#" + t.sent + "#" + t.printed + "#" + std::to_string(t.core.CursorRow()) + "," +
                  std::to_string(t.core.CursorCol()) + "," + std::to_string(t.core.DisplayedPage());
  for (int p = 0; p < t.core.PageCount(); ++p)
    for (int r = 0; r < t.core.Rows(); ++r) {
      const Line& l = t.core.PageLine(p, r);
      // The line size is included because two lines with equal cells may still differ in width.
      s += char('0' + l.size);
      for (const Cell& c : l.cells) s += std::to_string(c.ch) + "." + std::to_string(c.attr) + " ";
    }
  return s;
}

TEST(Chunking, ResultDoesNotDependOnBlockBoundaries) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const std::string stream = RandomStream(seed, 4000);
    // Three equal terminals take the same stream whole, byte by byte, and in random blocks.
    Term whole(20, 6), bytes(20, 6), random(20, 6);
    whole << stream;
    for (char c : stream) bytes << std::string(1, c);
    // A fixed seed for the cuts as well, so a failing split can be repeated.
    std::mt19937 rng(seed * 7);
    for (size_t i = 0; i < stream.size();) {
      // Blocks of 1 to 40 bytes. substr shortens the last one, and i may then pass the end, which
      // stops the loop.
      const size_t n = 1 + rng() % 40;
      random << stream.substr(i, n);
      i += n;
    }
    const std::string want = Snapshot(whole);
    // The seed in the message is enough to build the failing stream again.
    EXPECT_EQ(Snapshot(bytes), want) << "seed " << seed;
    EXPECT_EQ(Snapshot(random), want) << "seed " << seed;
  }
}

}  // namespace

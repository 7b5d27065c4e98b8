// Debian's terminfo entries drive the core: each capability string, as tput
// gives it, must leave the screen in the state the capability means.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "vt420_core.h"

using namespace scan420;

namespace {

// The capability with its arguments, as `tput -T TERM` writes it.
std::string Cap(const std::string& term, const std::string& cap) {
  // The capability and its arguments reach the shell unquoted, so "cup 5 10" splits into a name
  // and two numbers. Error text is dropped and the exit status is not looked at, so an unknown
  // terminal, a missing capability or a failed popen all come back as an empty string.
  std::string cmd = "tput -T " + term + " " + cap + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Trim(std::string s) {
  // For an empty or all-blank string the search gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

struct Screen {
  explicit Screen(Level level) : core(Make(level)) {}
  static Config Make(Level level) {
    Config c;
    c.level = level;
    return c;
  }
  // Returns the screen itself so that calls can be chained.
  Screen& Raw(const std::string& s) {
    core.Receive(s.data(), s.size());
    return *this;
  }
  // Only trailing blanks go; leading ones stay, so "  C" still shows which columns were erased.
  std::string Row(int r) const { return Trim(core.RowText(r)); }
  Vt420Core core;
};

struct CapCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<const char*> terms;
  // Filled screen, then the capability's effect checked.
  std::function<void(const std::string& term, Screen& s)> run;
};

// Writes a letter at the start of every row so moves and scrolls show.
void Fill(Screen& s) {
  for (int r = 0; r < 24; ++r) {
    char line[32];
    // The sequence counts rows from 1, the core's accessors from 0: r = 3 writes "DDD" to row 3 by
    // way of "\x1b[4;1H". The cursor ends on row 23 after "XXX".
    std::snprintf(line, sizeof line, "\x1b[%d;1H%c%c%c", r + 1, 'A' + r, 'A' + r, 'A' + r);
    s.Raw(line);
  }
}

// vt52 starts as a VT100 so the fill can use ANSI sequences, then enters VT52 mode.
Level LevelOf(const std::string& term) {
  if (term == "vt52" || term == "vt100") return kVT100;
  if (term == "vt220") return kVT220;
  return kVT420;
}

// These lists must stay above kCases, whose entries copy them during the same in-order static
// initialisation.
const std::vector<const char*> kAll = {"vt420", "vt220", "vt100", "vt52"};
const std::vector<const char*> kAnsi = {"vt420", "vt220", "vt100"};

const CapCase kCases[] = {
    {"cup_and_home", kAll, [](const std::string& t, Screen& s) {
       s.Raw(Cap(t, "cup 5 10") + "x");
       EXPECT_EQ(s.core.CursorRow(), 5);
       EXPECT_EQ(s.core.CursorCol(), 11);
       s.Raw(Cap(t, "home"));
       EXPECT_EQ(s.core.CursorRow(), 0);
       EXPECT_EQ(s.core.CursorCol(), 0);
     }},
    {"single_moves", kAll, [](const std::string& t, Screen& s) {
       // Row 10 - 2 + 1 = 9, column 10 - 1 + 2 = 11.
       s.Raw(Cap(t, "cup 10 10") + Cap(t, "cuu1") + Cap(t, "cuu1") + Cap(t, "cub1") + Cap(t, "cuf1") +
             Cap(t, "cuf1") + Cap(t, "cud1"));
       EXPECT_EQ(s.core.CursorRow(), 9);
       EXPECT_EQ(s.core.CursorCol(), 11);
     }},
    {"parameter_moves", kAnsi, [](const std::string& t, Screen& s) {
       // Row 10 - 3 + 1 = 8, column 10 + 5 - 2 = 13.
       s.Raw(Cap(t, "cup 10 10") + Cap(t, "cuu 3") + Cap(t, "cuf 5") + Cap(t, "cud 1") + Cap(t, "cub 2"));
       EXPECT_EQ(s.core.CursorRow(), 8);
       EXPECT_EQ(s.core.CursorCol(), 13);
     }},
    {"clear", kAll, [](const std::string& t, Screen& s) {
       s.Raw(Cap(t, "cup 4 4") + Cap(t, "clear"));
       for (int r = 0; r < 24; ++r) EXPECT_EQ(s.Row(r), "") << r;
       EXPECT_EQ(s.core.CursorRow(), 0);
     }},
    {"erase_line_and_below", kAll, [](const std::string& t, Screen& s) {
       // Both erases include the cursor's cell: el from column 1 leaves one D, and ed from column
       // 2 leaves "UU" and blanks the rows below.
       s.Raw(Cap(t, "cup 3 1") + Cap(t, "el") + Cap(t, "cup 20 2") + Cap(t, "ed"));
       EXPECT_EQ(s.Row(3), "D");
       EXPECT_EQ(s.Row(20), "UU");
       EXPECT_EQ(s.Row(21), "");
       EXPECT_EQ(s.Row(19), "TTT");
     }},
    {"erase_line_start", {"vt420", "vt220", "vt100"}, [](const std::string& t, Screen& s) {
       // Erasing to the line start includes the cursor's cell, so columns 0 and 1 go and one C
       // stays.
       s.Raw(Cap(t, "cup 2 1") + Cap(t, "el1"));
       EXPECT_EQ(s.Row(2), "  C");
     }},
    {"scroll_region_and_index", kAnsi, [](const std::string& t, Screen& s) {
       // ind scrolls only from the bottom margin, and csr itself moves the cursor, so cup has to
       // come between them. Rows 2 to 5 move up one; rows 1 and 6 lie outside the region and must
       // not change.
       s.Raw(Cap(t, "csr 2 5") + Cap(t, "cup 5 0") + Cap(t, "ind"));
       EXPECT_EQ(s.Row(1), "BBB");
       EXPECT_EQ(s.Row(2), "DDD");
       EXPECT_EQ(s.Row(5), "");
       EXPECT_EQ(s.Row(6), "GGG");
       // The region is still set, so ri on its top row pushes rows 2 to 4 down and blanks row 2.
       s.Raw(Cap(t, "cup 2 0") + Cap(t, "ri"));
       EXPECT_EQ(s.Row(2), "");
       EXPECT_EQ(s.Row(3), "DDD");
     }},
    {"reverse_index", {"vt52"}, [](const std::string& t, Screen& s) {
       s.Raw(Cap(t, "home") + Cap(t, "ri"));
       EXPECT_EQ(s.Row(0), "");
       EXPECT_EQ(s.Row(1), "AAA");
     }},
    {"insert_delete_lines", {"vt420", "vt220"}, [](const std::string& t, Screen& s) {
       // il1 moves C to row 3 and L to row 12. dl 2 at row 10 removes J and K, which brings L up
       // to row 10, and il 2 at the top pushes it back to 12. The blank line from il1 ends on row
       // 4.
       s.Raw(Cap(t, "cup 2 0") + Cap(t, "il1") + Cap(t, "cup 10 0") + Cap(t, "dl 2") + Cap(t, "cup 0 0") +
             Cap(t, "il 2"));
       EXPECT_EQ(s.Row(0), "");
       EXPECT_EQ(s.Row(2), "AAA");
       EXPECT_EQ(s.Row(3), "BBB");
       EXPECT_EQ(s.Row(4), "");
       EXPECT_EQ(s.Row(5), "CCC");
       EXPECT_EQ(s.Row(12), "LLL");
     }},
    {"insert_delete_erase_chars", {"vt420", "vt220"}, [](const std::string& t, Screen& s) {
       s.Raw(Cap(t, "cup 0 1") + Cap(t, "ich 2") + Cap(t, "cup 1 0") + Cap(t, "dch 2") + Cap(t, "cup 2 1") +
             Cap(t, "dch1"));
       EXPECT_EQ(s.Row(0), "A  AA");
       EXPECT_EQ(s.Row(1), "B");
       EXPECT_EQ(s.Row(2), "CC");
       // ech blanks cells in place, where dch would pull the rest of the row left.
       if (t == "vt420") {
         s.Raw(Cap(t, "cup 3 0") + Cap(t, "ech 2"));
         EXPECT_EQ(s.Row(3), "  D");
       }
     }},
    {"insert_mode", {"vt420", "vt220"}, [](const std::string& t, Screen& s) {
       // In insert mode x and y push the old letters right, giving "AxyAA"; after rmir the z
       // overwrites the A at column 3.
       s.Raw(Cap(t, "cup 0 1") + Cap(t, "smir") + "xy" + Cap(t, "rmir") + "z");
       EXPECT_EQ(s.Row(0), "AxyzA");
     }},
    {"line_drawing", kAll, [](const std::string& t, Screen& s) {
       // The literal is split because F is a hex digit and would otherwise be read as part of the
       // \x1b escape. G is not one, so the next line needs no split.
       const std::string enter = t == "vt52" ? "\x1b" "F" : Cap(t, "smacs");
       const std::string leave = t == "vt52" ? "\x1bG" : Cap(t, "rmacs");
       // enacs goes first because smacs may only shift to a character set that enacs has
       // designated. The last q, sent after leaving, must stay a plain letter.
       s.Raw(Cap(t, "enacs") + Cap(t, "home") + enter + "lqkx" + leave + "q");
       EXPECT_EQ(s.Row(0), "┌─┐│q");
     }},
    {"attributes", kAnsi, [](const std::string& t, Screen& s) {
       // Attributes are compared as whole values, so anything left over from an earlier letter
       // fails. Only rmul stands between c and d, which checks that it ends underlining by itself.
       s.Raw(Cap(t, "home") + Cap(t, "bold") + "a" + Cap(t, "sgr0") + Cap(t, "rev") + "b" + Cap(t, "sgr0") +
             Cap(t, "smul") + "c" + Cap(t, "rmul") + Cap(t, "blink") + "d" + Cap(t, "sgr0") + "e");
       EXPECT_EQ(s.core.CellAt(0, 0).attr, kAttrBold);
       EXPECT_EQ(s.core.CellAt(0, 1).attr, kAttrInverse);
       EXPECT_EQ(s.core.CellAt(0, 2).attr, kAttrUnderline);
       EXPECT_EQ(s.core.CellAt(0, 3).attr, kAttrBlink);
       EXPECT_EQ(s.core.CellAt(0, 4).attr, 0);
       s.Raw(Cap(t, "sgr 0 1 0 1 0 1 0 0 0") + "f" + Cap(t, "sgr0"));
       EXPECT_EQ(s.core.CellAt(0, 5).attr, kAttrUnderline | kAttrBlink | kAttrBold);  // p2, p4, p6
     }},
    {"save_restore_cursor", kAnsi, [](const std::string& t, Screen& s) {
       // The "!" lands on column 7, four blanks after "HHH", only if rc undoes the move to home.
       s.Raw(Cap(t, "cup 7 7") + Cap(t, "sc") + Cap(t, "home") + Cap(t, "rc") + "!");
       EXPECT_EQ(s.Row(7), "HHH    !");
     }},
    {"tabs", kAnsi, [](const std::string& t, Screen& s) {
       s.Raw(Cap(t, "home") + Cap(t, "tbc") + Cap(t, "cup 0 5") + Cap(t, "hts") + Cap(t, "home") + Cap(t, "ht") +
             "T");
       EXPECT_EQ(s.Row(0), "AAA  T");
     }},
    {"auto_margins", {"vt420", "vt220", "vt100"}, [](const std::string& t, Screen& s) {
       // Without wrapping, z overwrites y in column 79; with it, z goes on to the start of row 2.
       // The checks read RowText directly and count on 80 columns.
       s.Raw(Cap(t, "rmam") + Cap(t, "cup 0 78") + "xyz" + Cap(t, "smam") + Cap(t, "cup 1 78") + "xyz");
       EXPECT_EQ(s.core.RowText(0).substr(78), "xz");
       EXPECT_EQ(s.core.RowText(1).substr(78), "xy");
       EXPECT_EQ(s.Row(2), "zCC");
     }},
    {"cursor_visibility", {"vt420", "vt220"}, [](const std::string& t, Screen& s) {
       s.Raw(Cap(t, "civis"));
       EXPECT_FALSE(s.core.CursorVisible());
       s.Raw(Cap(t, "cnorm"));
       EXPECT_TRUE(s.core.CursorVisible());
     }},
    {"status_line", {"vt420"}, [](const std::string& t, Screen& s) {
       // The raw sequence selects a status line the host can write to, which tsl needs. "DDD!"
       // shows that fsl returns to the saved place at row 3, column 3.
       s.Raw("\x1b[2$~" + Cap(t, "cup 3 3") + Cap(t, "tsl 0") + "hello" + Cap(t, "fsl") + "!");
       EXPECT_EQ(s.core.StatusLineText().substr(0, 5), "hello");
       EXPECT_EQ(s.Row(3), "DDD!");
       s.Raw(Cap(t, "dsl"));
       EXPECT_EQ(s.core.StatusLineType(), 0);
     }},
    {"init_strings", {"vt420"}, [](const std::string& t, Screen& s) {
       s.Raw(Cap(t, "is2") + Cap(t, "is3") + Cap(t, "rs3"));
       EXPECT_EQ(s.core.CursorRow(), 23);
       EXPECT_EQ(s.core.GetLevel(), kVT420);
     }},
};

class Terminfo : public ::testing::TestWithParam<CapCase> {};

TEST_P(Terminfo, CapabilityDoesWhatItMeans) {
  for (const char* term : GetParam().terms) {
    SCOPED_TRACE(term);
    // cup serves as the probe for an installed entry. The skip leaves the test body, so terminals
    // later in the list are not run either.
    if (Cap(term, "cup 1 1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
    Screen s(LevelOf(term));
    Fill(s);
    // This has to follow Fill, whose ANSI sequences are not understood in VT52 mode. The
    // std::string makes the comparison one of characters, not of pointers.
    s.Raw(term == std::string("vt52") ? "\x1b[?2l" : "");
    GetParam().run(term, s);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Terminfo, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

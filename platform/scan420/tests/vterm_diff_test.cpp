// libvterm as a second implementation: random valid streams of the sequences
// both implement must leave the same cell text, attributes, colours and cursor.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "vt420_core.h"

namespace {

constexpr int kRows = 8, kCols = 20;

std::string Num(std::mt19937& rng, int hi) { return std::to_string(rng() % (hi + 1)); }

// One random operation from the common subset. While a scrolling region is
// set, vertical relative moves and character insert/delete stay out: libvterm
// does not stop those at the margins and ignores ICH/DCH outside the region.
//
// Where the two differ by design the generator keeps out of the way: a BS
// before HT, LF, IND, RI and after DECAWM reset clears a pending wrap that libvterm
// keeps;
// DECSC/DECRC stay out of origin mode, whose state libvterm does not save.
struct GenState {
  bool region = false, origin = false;
};

std::string Op(std::mt19937& rng, GenState& st) {
  bool& region = st.region;
  const std::string csi = "\x1b[";
  switch (rng() % 30) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
      std::string t;
      for (unsigned n = 1 + rng() % 12; n; --n) {
        const char c = static_cast<char>(0x21 + rng() % 94);
        t += c == '_' ? 'a' : c;  // the two map 0x5F of the line-drawing set differently
      }
      return t;
    }
    case 6: return "\r";
    case 7: return "\b\n";
    case 8: return "\b";
    case 9: return "\b\t";
    case 10: return csi + Num(rng, kRows + 1) + ";" + Num(rng, kCols + 1) + "H";
    case 11: return csi + Num(rng, 5) + (region ? "CD"[rng() % 2] : "ABCD"[rng() % 4]);
    case 12: return csi + Num(rng, kCols + 1) + "G";
    case 13: return csi + Num(rng, kRows + 1) + "d";
    case 14: return csi + Num(rng, 2) + "J";
    case 15: return csi + Num(rng, 2) + "K";
    case 16: return csi + Num(rng, 4) + (region ? 'X' : "@PX"[rng() % 3]);
    // Where the cursor ends after IL/DL differs between the two; CR aligns it.
    case 17: return csi + Num(rng, 3) + "LM"[rng() % 2] + "\r";
    case 18: {
      static const int kSgr[] = {0, 1, 4, 5, 7, 22, 24, 25, 27, 31, 32, 34, 37, 39, 41, 43, 46, 49};
      std::string s = csi + std::to_string(kSgr[rng() % 18]);
      if (rng() % 2) s += ";" + std::to_string(kSgr[rng() % 18]);
      return s + "m";
    }
    case 19: {
      const int t = 1 + rng() % (kRows - 1), b = t + 1 + rng() % (kRows - t);  // two lines at least
      region = rng() % 3 == 0;
      return region ? csi + std::to_string(t) + ";" + std::to_string(b) + "r" : csi + "r";
    }
    case 20: return "\b\x1bM";
    case 21: return "\b\x1b" "D";
    case 22: return "\x1b" "E";
    // libvterm's DECRC leaves the character sets alone; ours restores them.
    case 23:
      if (st.origin) return "\x1b[H";
      return rng() % 2 ? "\x1b" "7" : "\x1b" "8\x1b(B";
    case 24: return csi + Num(rng, 3) + "ST"[rng() % 2];
    case 25: return rng() % 2 ? "\x1b(0" : "\x1b(B";
    case 26: return csi + (rng() % 2 ? "4h" : "4l");
    case 27: return csi + (rng() % 3 ? "?7h" : "?7l\b");
    case 28:
      st.origin = rng() % 3 == 0;
      return csi + (st.origin ? "?6h" : "?6l");
    default: return region ? csi + Num(rng, kCols) + "G" : csi + Num(rng, 3) + "EF"[rng() % 2];
  }
}

struct Pair {
  Pair() : core(Cfg()) {
    vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, [](const char*, size_t, void*) {}, nullptr);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
  }
  ~Pair() { vterm_free(vt); }
  static scan420::Config Cfg() {
    scan420::Config c;
    c.columns = kCols;
    c.rows = kRows;
    return c;
  }
  void Feed(const std::string& s) {
    core.Receive(s.data(), s.size());
    vterm_input_write(vt, s.data(), s.size());
  }
  // The first difference, or empty.
  std::string Diff() {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        VTermScreenCell vc;
        vterm_screen_get_cell(screen, VTermPos{r, c}, &vc);
        const scan420::Cell& oc = core.CellAt(r, c);
        uint32_t vch = vc.chars[0] ? vc.chars[0] : ' ';
        if (vch == 0x2A7D || vch == 0x2A7E) vch -= 0x2A7D - 0x2264;  // the same glyphs: less/greater or equal
        const uint32_t och = oc.ch ? oc.ch : ' ';
        const int va = (vc.attrs.bold ? 1 : 0) | (vc.attrs.underline ? 2 : 0) | (vc.attrs.blink ? 4 : 0) |
                       (vc.attrs.reverse ? 8 : 0);
        const int oa = oc.attr & 0x0F;
        auto color = [](const VTermColor& col, bool fg) {
          if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&col) : VTERM_COLOR_IS_DEFAULT_BG(&col)) return 0;
          // Outside the indexed colours only the default can occur here.
          return VTERM_COLOR_IS_INDEXED(&col) ? col.indexed.idx + 1 : 0;
        };
        const int vfg = color(vc.fg, true), vbg = color(vc.bg, false);
        // Blank cells compare by text only: what an erase leaves in a blank's
        // rendition is where the two differ by design.
        const bool blank = vch == ' ';
        if (vch != och || (!blank && (va != oa || vfg != oc.fg || vbg != oc.bg))) {
          return "cell " + std::to_string(r) + "," + std::to_string(c) + ": vterm U+" + std::to_string(vch) +
                 " a" + std::to_string(va) + " fg" + std::to_string(vfg) + " bg" + std::to_string(vbg) +
                 ", core U+" + std::to_string(och) + " a" + std::to_string(oa) + " fg" + std::to_string(oc.fg) +
                 " bg" + std::to_string(oc.bg);
        }
      }
    }
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    if (pos.row != core.CursorRow() || pos.col != core.CursorCol())
      return "cursor: vterm " + std::to_string(pos.row) + "," + std::to_string(pos.col) + ", core " +
             std::to_string(core.CursorRow()) + "," + std::to_string(core.CursorCol());
    return std::string();
  }

  scan420::Vt420Core core;
  VTerm* vt;
  VTermScreen* screen;
};

std::string Printable(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == 0x1b) o += "\\e";
    else if (c < 0x20) o += "^" + std::string(1, static_cast<char>(c + 0x40));
    else o += static_cast<char>(c);
  }
  return o;
}

TEST(VtermDiff, SameScreensForRandomCommonStreams) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    Pair p;
    std::string history;
    GenState st;
    for (int i = 0; i < 400; ++i) {
      const std::string op = Op(rng, st);
      history += op;
      p.Feed(op);
      const std::string d = p.Diff();
      if (!d.empty()) {
        ADD_FAILURE() << "seed " << seed << " after op " << i << " \"" << Printable(op) << "\": " << d
                      << "\nlast bytes: " << Printable(history.substr(history.size() > 300 ? history.size() - 300 : 0));
        if (const char* dir = std::getenv("VT420_DIFF_DUMP")) {  // for shrinking by hand
          FILE* f = std::fopen((std::string(dir) + "/seed" + std::to_string(seed)).c_str(), "wb");
          if (f) {
            std::fwrite(history.data(), 1, history.size(), f);
            std::fclose(f);
          }
        }
        break;
      }
    }
  }
}

}  // namespace

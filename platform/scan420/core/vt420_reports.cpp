// Reports to the host and the device control strings (requests, restores,
// user-defined keys, soft fonts).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vt420_core.h"

namespace scan420 {
namespace {

// Answers the host's queries and applies the contents of device control strings. Most replies are
// framed by Csi, Dcs and St, which follow c1_8bit_out_, and leave through Reply. DcsDispatch
// routes a completed string by its final byte and intermediate to the setting request, restore,
// key or font loader, which may also read the sequence's numeric parameters. The presentation and
// terminal state reports share their text layouts with the matching restore methods, so a field
// changed in one must change in the other.
std::string Num(int v) { return std::to_string(v); }

// Keeps empty fields so positions stay meaningful: "1;;3" gives three strings, and empty input
// gives one empty string.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back().push_back(c);
  }
  return out;
}

// Accepts digits only, at most six of them, which keeps atoi well inside the range of int;
// anything else, including a sign, returns def.
int ToInt(const std::string& s, int def) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return def;
  return std::atoi(s.c_str());
}

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr size_t kUdkSpace = 1024;  // bytes shared by all user-defined keys
// The order is part of the report format: TerminalStateReport writes one digit per entry and
// RestoreTerminalState reads them back by index. Reordering makes earlier reports restore the
// wrong modes.
const int kModesDec[] = {1, 3, 4, 5, 6, 7, 8, 18, 19, 25, 42, 64, 66, 67, 69, 95};
const int kModesAnsi[] = {2, 4, 12, 20};

}  // namespace

std::string Vt420Core::Csi() const { return c1_8bit_out_ ? "\x9b" : "\x1b["; }
std::string Vt420Core::Dcs() const { return c1_8bit_out_ ? "\x90" : "\x1bP"; }
std::string Vt420Core::St() const { return c1_8bit_out_ ? "\x9c" : "\x1b\\"; }
void Vt420Core::Reply(const std::string& s) { Send(s); }

void Vt420Core::DeviceAttributes(char prefix) {
  if (prefix == '>') {
    const int id = level_ == kVT420 ? 41 : level_ == kVT320 ? 24 : 1;
    Reply(Csi() + ">" + Num(id) + ";10;0c");
    return;
  }
  if (prefix == '=') {
    Reply(Dcs() + "!|" + cfg_.unit_id + St());
    return;
  }
  // Checked after the prefixes, so requests with '>' or '=' are answered the same way in VT52
  // mode.
  if (vt52_) {
    Send("\x1b/Z");
    return;
  }
  // A configured code overrides the emulation level. Unknown codes, and 127 with no user text,
  // fall through to the answer for level_.
  switch (cfg_.da_code) {
    case 10: Reply(Csi() + "?64;1;2;6;7;8;9;15;18;21c"); return;
    case 8: Reply(Csi() + "?63;1;2;6;7;8;9;15c"); return;
    case 6: Reply(Csi() + "?62;1;2;6;7;8;9c"); return;
    case 3: Reply(Csi() + "?6c"); return;
    case 2: Reply(Csi() + "?1;0c"); return;
    case 1: Reply(Csi() + "?1;2c"); return;
    case 127:
      if (!cfg_.da_user.empty()) {
        Reply(Csi() + cfg_.da_user + "c");
        return;
      }
      break;
    default: break;
  }
  switch (level_) {
    case kVT420: Reply(Csi() + "?64;1;2;6;7;8;9;15;18;21c"); break;
    case kVT320: Reply(Csi() + "?63;1;2;6;7;8;9;15c"); break;
    case kVT220: Reply(Csi() + "?62;1;2;6;7;8;9c"); break;
    default: Reply(Csi() + "?1;2c"); break;
  }
}

void Vt420Core::DeviceStatus(bool dec) {
  const int req = Param(0, 0);
  // Mirrors MoveToOrigin: with top_ 4, an absolute row of 6 is reported as 6 - 4 + 1 = 3.
  const int row = (origin_ ? cur_.row - top_ : cur_.row) + 1;
  const int col = (origin_ ? cur_.col - LeftMargin() : cur_.col) + 1;
  if (!dec) {
    if (req == 5) Reply(Csi() + "0n");
    if (req == 6) Reply(Csi() + Num(row) + ";" + Num(col) + "R");
    return;
  }
  switch (req) {
    case 6: Reply(Csi() + "?" + Num(row) + ";" + Num(col) + ";" + Num(page_ + 1) + "R"); break;
    case 15: Reply(Csi() + (printer_ ? "?10n" : "?13n")); break;
    case 25: Reply(Csi() + (udk_locked_ ? "?21n" : "?20n")); break;
    case 26: Reply(Csi() + "?27;1;0;0n"); break;
    case 62: Reply(Csi() + "0*{"); break;
    case 63: Reply(Dcs() + Num(std::max(0, ParamRaw(1))) + "!~0000" + St()); break;
    case 75: Reply(Csi() + "?70n"); break;
    case 85: Reply(Csi() + "?83n"); break;
    default: break;
  }
}

void Vt420Core::RequestMode(bool dec) {
  const int mode = std::max(0, ParamRaw(0));
  Reply(Csi() + (dec ? "?" : "") + Num(mode) + ";" + Num(ModeState(dec, mode)) + "$y");
}

std::string Vt420Core::SgrString() const {
  // Starting with 0 makes the string self-contained: played back, it resets the rendition before
  // adding attributes.
  std::string s = "0";
  if (attr_ & kAttrBold) s += ";1";
  if (attr_ & kAttrUnderline) s += ";4";
  if (attr_ & kAttrBlink) s += ";5";
  if (attr_ & kAttrInverse) s += ";7";
  if (attr_ & kAttrInvisible) s += ";8";
  // Zero means no colour chosen and adds nothing; otherwise the stored value is one above the
  // colour index, so fg_ 2 gives 31.
  if (fg_) s += ";" + Num(29 + fg_);
  if (bg_) s += ";" + Num(39 + bg_);
  return s;
}

// The string is the ending of the control sequence being asked about. The reply repeats it after
// the current value, so the host can send that text back as a sequence to restore the setting.
// Unknown endings get the 0$r form.
void Vt420Core::RequestSetting(const std::string& s) {
  std::string v;
  if (s == "m") {
    v = SgrString() + "m";
  } else if (s == "r") {
    v = Num(top_ + 1) + ";" + Num(bottom_ + 1) + "r";
  } else if (s == "s") {
    v = Num(LeftMargin() + 1) + ";" + Num(RightMargin() + 1) + "s";
  } else if (s == "\"p") {
    const int lv = level_ == kVT420 ? 64 : level_ == kVT320 ? 63 : level_ == kVT220 ? 62 : 61;
    // Level 61 has no second number; the others add 0 for 8-bit controls or 1 for 7-bit, as in
    // 64;1"p.
    v = Num(lv) + (lv == 61 ? "" : c1_8bit_out_ ? ";0" : ";1") + "\"p";
  } else if (s == "\"q") {
    v = protect_ ? "1\"q" : "0\"q";
  } else if (s == "$}") {
    v = on_status_ ? "1$}" : "0$}";
  } else if (s == "$~") {
    v = Num(status_type_) + "$~";
  } else if (s == "*|") {
    v = Num(rows_) + "*|";
  } else if (s == "$|") {
    v = Num(cols_) + "$|";
  } else if (s == "t") {
    v = Num(rows_) + "t";
  } else if (s == "*x") {
    v = Num(rect_stream_) + "*x";
  } else {
    Reply(Dcs() + "0$r" + St());
    return;
  }
  Reply(Dcs() + "1$r" + v + St());
}

void Vt420Core::PresentationReport(int which) {
  if (which == 1) {
    const uint16_t a = attr_;
    // Flags are packed into one printable character by adding 0x40: bold and inverse give 0x40 + 1
    // + 8 = 0x49, 'I'.
    const int rend = 0x40 | ((a & kAttrBold) ? 1 : 0) | ((a & kAttrUnderline) ? 2 : 0) |
                     ((a & kAttrBlink) ? 4 : 0) | ((a & kAttrInverse) ? 8 : 0);
    const int flags = 0x40 | (origin_ ? 1 : 0) | (single_shift_ == 2 ? 2 : 0) |
                      (single_shift_ == 3 ? 4 : 0) | (cur_.wrap_pending ? 8 : 0);
    int css = 0x40;
    std::string desig;
    for (int g = 0; g < 4; ++g) {
      const Charset cs = static_cast<Charset>(gsets_[g]);
      // Bit g tells the reader whether set g has 96 characters, since the designator alone does
      // not settle that.
      if (CharsetIs96(cs)) css |= 1 << g;
      desig += cs == kCsSoft ? softfont_.dscs : CharsetDesignator(cs);
    }
    std::string s = Num(cur_.row + 1) + ";" + Num(cur_.col + 1) + ";" + Num(page_ + 1) + ";";
    s += static_cast<char>(rend);
    s += ";";
    s += static_cast<char>(protect_ ? 0x41 : 0x40);
    s += ";";
    s += static_cast<char>(flags);
    s += ";" + Num(gl_) + ";" + Num(gr_) + ";";
    s += static_cast<char>(css);
    s += ";" + desig;
    Reply(Dcs() + "1$u" + s + St());
  } else if (which == 2) {
    std::string s;
    // Columns are written counting from one, so stops at indexes 8 and 16 read "9/17".
    for (int c = 0; c < cols_; ++c)
      if (tabs_[c]) s += (s.empty() ? "" : "/") + Num(c + 1);
    Reply(Dcs() + "2$u" + s + St());
  }
}

void Vt420Core::RestorePresentation(int which, const std::string& s) {
  if (which == 2) {
    // Stops not listed are removed, so an empty string clears every tab.
    std::fill(tabs_.begin(), tabs_.end(), false);
    for (const std::string& t : Split(s, '/')) {
      const int c = ToInt(t, 0);
      if (c >= 1 && c <= cols_) tabs_[c - 1] = true;
    }
    return;
  }
  if (which != 1) return;
  const std::vector<std::string> f = Split(s, ';');
  // Tested before any state is touched, so a truncated report changes nothing.
  if (f.size() < 10) return;
  // Undoes the 0x40 packing: 'I' (0x49) becomes 9, bold and inverse. A field that is not exactly
  // one character counts as no flags.
  auto flag = [](const std::string& v) { return v.size() == 1 ? (v[0] & 0x3F) : 0; };
  // The page comes first because the cursor column is limited by the width of the line it lands
  // on. Both calls clear wrap_pending, so that flag can be restored only afterwards.
  GotoPage(ToInt(f[2], 1) - 1, false);
  MoveTo(ToInt(f[0], 1) - 1, ToInt(f[1], 1) - 1);
  const int rend = flag(f[3]);
  attr_ = static_cast<uint16_t>(((rend & 1) ? kAttrBold : 0) | ((rend & 2) ? kAttrUnderline : 0) |
                                ((rend & 4) ? kAttrBlink : 0) | ((rend & 8) ? kAttrInverse : 0));
  protect_ = (flag(f[4]) & 1) != 0;
  const int fl = flag(f[5]);
  origin_ = (fl & 1) != 0;
  single_shift_ = (fl & 2) ? 2 : (fl & 4) ? 3 : 0;
  cur_.wrap_pending = (fl & 8) != 0 && autowrap_;
  gl_ = std::clamp(ToInt(f[6], 0), 0, 3);
  gr_ = std::clamp(ToInt(f[7], 2), 1, 3);
  const int css = flag(f[8]);
  const std::string& d = f[9];
  size_t i = 0;
  // Designators follow each other without separators. Bytes 0x20 to 0x2F belong to the front of
  // one and the next byte ends it, so "%5B" splits into "%5" and "B".
  for (int g = 0; g < 4 && i < d.size(); ++g) {
    uint8_t inter[2];
    int ni = 0;
    while (i < d.size() && d[i] >= 0x20 && d[i] <= 0x2F) {
      if (ni < 2) inter[ni++] = static_cast<uint8_t>(d[i]);
      ++i;
    }
    if (i >= d.size()) break;
    const uint8_t fin = static_cast<uint8_t>(d[i++]);
    Charset cs;
    std::string id(reinterpret_cast<const char*>(inter), static_cast<size_t>(ni));
    id.push_back(static_cast<char>(fin));
    // The loaded soft font is tried first and wins over a built-in set with the same designator.
    // If neither matches, the slot keeps its present set.
    if (softfont_.loaded && id == softfont_.dscs)
      gsets_[g] = kCsSoft;
    else if (LookupCharset(inter, ni, fin, (css >> g) & 1, &cs))
      gsets_[g] = cs;
  }
}

void Vt420Core::TerminalStateReport(int which) {
  if (which != 1) return;
  std::string s;
  // Any state other than 1 is written as '0', so the report does not separate reset modes from
  // other states.
  for (int m : kModesDec) s += ModeState(true, m) == 1 ? '1' : '0';
  s += '/';
  for (int m : kModesAnsi) s += ModeState(false, m) == 1 ? '1' : '0';
  s += '/' + Num(rect_stream_) + '/' + Num(status_type_);
  Reply(Dcs() + "1$s" + s + St());
}

void Vt420Core::RestoreTerminalState(const std::string& s) {
  const std::vector<std::string> f = Split(s, '/');
  // Both digit strings must match the tables' lengths before anything is applied; the loops below
  // index the tables by position.
  if (f.size() < 4 || f[0].size() != std::size(kModesDec) || f[1].size() != std::size(kModesAnsi)) return;
  for (size_t i = 0; i < f[0].size(); ++i)
    if (ModeState(true, kModesDec[i]) != (f[0][i] == '1' ? 1 : 2))  // DECCOLM clears only on a change
      SetMode(true, kModesDec[i], f[0][i] == '1');
  for (size_t i = 0; i < f[1].size(); ++i) SetMode(false, kModesAnsi[i], f[1][i] == '1');
  const int rs = ToInt(f[2], 0);
  if (rs >= 0 && rs <= 2) rect_stream_ = rs;
  SetStatusLineType(ToInt(f[3], 0));
}

const std::string& Vt420Core::Udk(int key) const {
  // Static, so the returned reference stays valid after an out-of-range key.
  static const std::string empty;
  return key >= 0 && key < static_cast<int>(udk_.size()) ? udk_[key] : empty;
}

void Vt420Core::LoadUdk(const std::string& s) {
  if (udk_locked_) return;
  const int clear = std::max(0, ParamRaw(0));
  const int lock = std::max(0, ParamRaw(1));
  // A missing or zero first parameter wipes all keys; any other value replaces only those named in
  // the string.
  if (clear == 0) {
    for (auto& u : udk_) u.clear();
    udk_used_ = 0;
  }
  for (const std::string& def : Split(s, ';')) {
    const size_t slash = def.find('/');
    if (slash == std::string::npos) continue;
    const int key = ToInt(def.substr(0, slash), -1);
    // These are exactly the codes KeyPress looks up for F6 to F20.
    const bool valid = (key >= 17 && key <= 21) || (key >= 23 && key <= 26) || key == 28 || key == 29 ||
                       (key >= 31 && key <= 34);
    if (!valid) continue;
    std::string bytes;
    // Each pair of hex digits makes one byte: "17/6C73" stores "ls" for key 17. A bad digit ends
    // the value but keeps the bytes before it, and an odd last digit is dropped.
    for (size_t i = slash + 1; i + 1 < def.size(); i += 2) {
      const int hi = HexNibble(def[i]), lo = HexNibble(def[i + 1]);
      if (hi < 0 || lo < 0) break;
      bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    // The old definition is not counted, since it is being replaced. With 1000 bytes used, 100 of
    // them by this key, a new 120-byte value needs 900 + 120 = 1020 and fits.
    const size_t others = udk_used_ - udk_[key].size();
    if (others + bytes.size() > kUdkSpace) continue;  // out of key memory
    udk_used_ = others + bytes.size();
    udk_[key] = bytes;
  }
  // The default is to lock; while the lock is set, later loads return at once.
  if (lock == 0) udk_locked_ = true;
}

void Vt420Core::LoadSoftFont(const std::string& s) {
  // An absent start position means 1, while an explicit 0 is kept as 0.
  const int start = std::max(0, ParamRaw(1) < 0 ? 1 : ParamRaw(1));
  const int erase = std::max(0, ParamRaw(2));
  const int pw = std::max(0, ParamRaw(3));
  const int ph = std::max(0, ParamRaw(6));
  const bool set96 = ParamRaw(7) == 1;
  // Small codes name fixed widths; from 5 up the value is the width itself, capped at 16 because a
  // glyph row is stored in 16 bits.
  int width = pw == 0 ? 10 : pw == 2 ? 5 : pw == 3 ? 6 : pw == 4 ? 7 : pw == 1 ? 10 : std::min(pw, 16);
  int height = ph == 0 ? 16 : std::min(ph, 16);
  size_t i = 0;
  std::string dscs;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F && dscs.size() < 2) dscs.push_back(s[i++]);
  // A bad or missing final character leaves the existing font untouched.
  if (i >= s.size() || s[i] < 0x30 || s[i] > 0x7E) return;
  dscs.push_back(s[i++]);
  // A new cell size forces a full wipe, since glyphs drawn for another size cannot be mixed with
  // the new ones.
  if (erase == 0 || erase == 2 || !softfont_.loaded || softfont_.width != width || softfont_.height != height) {
    softfont_.defined.fill(false);
    for (auto& g : softfont_.glyphs) g.fill(0);
  }
  softfont_.loaded = true;
  softfont_.width = width;
  softfont_.height = height;
  softfont_.set96 = set96;
  softfont_.dscs = dscs;
  const int limit = set96 ? 96 : 95;
  int idx = start, x = 0, band = 0;
  // Starts a glyph empty and marks it defined, even if no pixels follow. Positions at or beyond
  // limit are parsed but not stored.
  auto begin_glyph = [&] {
    if (idx < limit) {
      softfont_.glyphs[idx].fill(0);
      softfont_.defined[idx] = true;
    }
  };
  begin_glyph();
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ';') {
      ++idx;
      x = band = 0;
      begin_glyph();
    } else if (c == '/') {
      ++band;
      x = 0;
    } else if (c >= 0x3F && c <= 0x7E) {
      // Each character holds six vertical pixels, lowest bit on top. 'A' gives 2, which sets row 1
      // in band 0 or row 7 in band 1.
      const int v = c - 0x3F;
      if (idx < limit && x < width) {
        for (int k = 0; k < 6; ++k) {
          const int row = band * 6 + k;
          if (row < height && ((v >> k) & 1)) softfont_.glyphs[idx][row] |= static_cast<uint16_t>(1u << x);
        }
      }
      ++x;
    }
  }
  // Text already on screen may use the soft font, so everything is redrawn.
  TouchAll();
}

void Vt420Core::DcsDispatch() {
  // An overlong string is dropped whole instead of being applied in part.
  if (str_overflow_) return;
  const uint8_t i0 = ninter_ ? inter_[0] : 0;
  if (prefix_ || ninter_ > 1) return;
  switch (dcs_final_) {
    case 'q':
      if (i0 == '$') RequestSetting(strbuf_);
      break;
    case '|':
      if (i0 == 0) LoadUdk(strbuf_);
      break;
    case '{':
      if (i0 == 0) LoadSoftFont(strbuf_);
      break;
    case 't':
      if (i0 == '$') RestorePresentation(Param(0, 0), strbuf_);
      break;
    case 'p':
      if (i0 == '$' && Param(0, 0) == 1) RestoreTerminalState(strbuf_);
      break;
    default:
      break;
  }
}

void Vt420Core::DisplayExtent() {
  Reply(Csi() + Num(rows_) + ";" + Num(cols_) + ";1;1;" + Num(page_ + 1) + "\"w");
}

}  // namespace scan420

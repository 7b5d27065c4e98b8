// Host data parser and command dispatch.
#include <algorithm>
#include <cstring>

#include "vt420_core.h"

namespace scan420 {
namespace {
// Parses host bytes with a state machine and turns finished sequences into screen edits, mode
// changes and replies. Receive hands printable runs straight to Print and the rest to Byte, which
// gathers parameters and intermediates until a final byte goes to EscDispatch, Vt52Dispatch or
// CsiDispatch. The parser state lives in members, so a sequence may be split between two Receive
// calls. The resets build on each other: SetLevel and HardReset both run SoftReset, and HardReset
// reloads the configured values around it.
constexpr size_t kMaxString = 64 * 1024;  // longest DCS body we keep
constexpr int kMaxParam = 65535;
}  // namespace

// The limits are applied before HardReset, which sizes the screen from cfg_.
Vt420Core::Vt420Core(const Config& cfg) : cfg_(cfg) {
  cfg_.columns = std::clamp(cfg_.columns, 2, 208);
  cfg_.rows = std::clamp(cfg_.rows, 2, 144);
  cfg_.history_lines = std::clamp(cfg_.history_lines, 0, 100000);
  answerback_ = cfg_.answerback;
  HardReset();
}

// ---------------------------------------------------------------- input

void Vt420Core::Receive(const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const uint8_t* end = p + len;
  while (p < end) {
    // The shortcut holds only in the ground state, where 0x20 to 0x7E can be nothing but text. The
    // state is tested again after every byte, because Byte may have opened a sequence or started
    // printer controller mode.
    if (state_ == kGround && !display_controls_) {
      const uint8_t* q = p;
      while (q < end && *q >= 0x20 && *q < 0x7F) ++q;
      if (q > p) {
        Print(p, static_cast<size_t>(q - p));
        p = q;
        continue;
      }
    }
    Byte(*p++);
  }
}

// Old values in params_ may stay, since a slot is set to -1 when it is opened.
void Vt420Core::ClearParams() {
  nparams_ = 0;
  prefix_ = 0;
  ninter_ = 0;
  inter_[0] = inter_[1] = 0;
  inter_overflow_ = false;
}

// An omitted parameter and an explicit 0 both give the default, so CSI 0 A moves up one row like
// CSI A. Callers that must tell the two apart use ParamRaw.
int Vt420Core::Param(int i, int def) const {
  int v = ParamRaw(i);
  return v <= 0 ? def : v;
}

static bool IsStringState(uint8_t s) {
  // These literals must stay in step with the state constants named beside them.
  return s == 10 /*kDcsPass*/ || s == 11 /*kDcsIgnore*/ || s == 12 /*kStrIgnore*/ || s == 13 /*kOsc*/;
}

// The order of the tests matters. Printer controller mode takes every byte first, then an ESC
// pending inside a string is settled, then controls are shown or obeyed, and what is left goes to
// the current state.
void Vt420Core::Byte(uint8_t c) {
  if (state_ == kPrinterCtl) {
    PrinterByte(c);
    return;
  }
  const bool c1_ok = level_ != kVT100 && level_ != kVT52 && level_ != kANSI && !vt52_;
  const bool in_string = IsStringState(state_);

  // An ESC inside a string may be the first half of the terminator ESC \, so state_ stays in the
  // string until the next byte decides. The flag is a member because that byte may arrive in a
  // later block.
  if (in_string && str_esc_) {
    str_esc_ = false;
    if (c == '\\') {
      if (state_ == kDcsPass) DcsDispatch();
      state_ = kGround;
      return;
    }
    // Any other byte after ESC cancels the string and starts a new sequence.
    state_ = kEscape;
    ClearParams();
  }

  // In this mode a control is drawn and not obeyed: ESC appears as U+241B and opens no sequence.
  // Line feed, vertical tab and form feed are drawn and also run, so the output still breaks into
  // lines.
  if (display_controls_ && state_ == kGround && (c < 0x20 || (c1_ok && c >= 0x80 && c < 0xA0))) {
    PutGlyph(c < 0x20 ? 0x2400u + c : 0xFFFDu);
    if (c == 0x0A || c == 0x0B || c == 0x0C) Execute(c);
    return;
  }

  // Controls that act in every state.
  if (c == 0x18 || c == 0x1A) {  // CAN, SUB
    state_ = kGround;
    if (c == 0x1A) PutGlyph(0x2E2E);
    return;
  }
  if (c == 0x1B) {
    if (in_string) {
      str_esc_ = true;
      return;
    }
    state_ = kEscape;
    ClearParams();
    return;
  }
  if (c >= 0x80 && c < 0xA0) {
    if (!c1_ok) return;
    if (in_string) {
      if (c == 0x9C && state_ == kDcsPass) DcsDispatch();
      state_ = kGround;
      if (c == 0x9C) return;
    }
    // An 8-bit control is replayed as ESC plus its 7-bit partner: 0x9B becomes 0x5B, so it
    // continues below exactly like ESC [. Inside a string it ends the string first, and only 0x9C
    // also runs a device control string.
    state_ = kEscape;
    ClearParams();
    c = static_cast<uint8_t>(c - 0x40);
  }

  switch (state_) {
    case kGround:
      if (c < 0x20) {
        Execute(c);
      } else if (c >= 0xA0 || c < 0x7F) {
        Print(&c, 1);
      } else if (c == 0x7F && CharsetIs96(static_cast<Charset>(gsets_[single_shift_ ? single_shift_ : gl_]))) {
        Print(&c, 1);  // a 96-character set has a glyph in this position
      }
      return;  // DEL is otherwise ignored
    case kDcsPass:
      if (c >= 0x20 && c != 0x7F) {
        // Past the limit the body stops growing and the flag records that it is incomplete.
        // Parsing goes on, so the rest of the string is still swallowed and not printed as text.
        if (strbuf_.size() < kMaxString)
          strbuf_.push_back(static_cast<char>(c));
        else
          str_overflow_ = true;
      }
      return;
    case kOsc:
      if (c == 0x07) state_ = kGround;  // BEL ends an operating system command too
      return;
    case kDcsIgnore:
    case kStrIgnore:
      return;
    default:
      break;
  }

  if (c < 0x20) {  // C0 inside a sequence acts at once
    Execute(c);
    return;
  }
  if (c == 0x7F) return;
  // Inside a sequence the high bit is ignored, so 0xB1 counts as the digit 1 and the range tests
  // below need only 7-bit values.
  if (c >= 0xA0) c &= 0x7F;

  switch (state_) {
    case kEscape:
    case kEscInter:
      if (c < 0x30) {
        if (ninter_ < 2)
          inter_[ninter_++] = c;
        else
          inter_overflow_ = true;
        state_ = kEscInter;
      } else {
        // Set before the dispatch, since the handler may choose the next state itself: [ moves on
        // to kCsiEntry and Y in VT52 mode to kVt52Y1. Setting it afterwards would undo that.
        state_ = kGround;
        if (vt52_ && ninter_ == 0)
          Vt52Dispatch(c);
        else if (!inter_overflow_)
          EscDispatch(c);
      }
      return;
    case kVt52Y1:
      vt52_row_ = c;
      state_ = kVt52Y2;
      return;
    case kVt52Y2:
      state_ = kGround;
      // Both coordinates are sent with 0x20 added: ESC Y % * carries 0x25 and 0x2A and moves to
      // row 5, column 10, counted from 0.
      MoveTo(vt52_row_ - 0x20, c - 0x20);
      return;
    case kCsiEntry:
    case kCsiParam:
    case kDcsEntry:
    case kDcsParam: {
      const bool dcs = state_ == kDcsEntry || state_ == kDcsParam;
      const bool entry = state_ == kCsiEntry || state_ == kDcsEntry;
      if (c >= '0' && c <= '9') {
        // The first digit or semicolon opens slot 0, and -1 marks a parameter as omitted. So ;5
        // yields -1 and 5, while a sequence without parameters keeps nparams_ at 0.
        if (nparams_ == 0) {
          nparams_ = 1;
          params_[0] = -1;
        }
        int& v = params_[nparams_ - 1];
        // Limiting after every digit keeps the sum far from overflow: the largest step is 65535 *
        // 10 + 9.
        if (!inter_overflow_) v = std::min(kMaxParam, (v < 0 ? 0 : v) * 10 + (c - '0'));
        state_ = dcs ? kDcsParam : kCsiParam;
      } else if (c == ';') {
        if (nparams_ == 0) {
          nparams_ = 1;
          params_[0] = -1;
        }
        if (nparams_ < 16)
          params_[nparams_++] = -1;
        else
          inter_overflow_ = true;  // extra parameters are dropped
        state_ = dcs ? kDcsParam : kCsiParam;
      } else if (c >= 0x3C && c <= 0x3F && entry) {
        // A prefix counts only as the first byte after the introducer. CSI ? 25 h is accepted, but
        // CSI 1 ? h falls to the next branch and is skipped up to its final byte.
        prefix_ = c;
        state_ = dcs ? kDcsParam : kCsiParam;
      } else if (c == ':' || (c >= 0x3C && c <= 0x3F)) {
        state_ = dcs ? kDcsIgnore : kCsiIgnore;
      } else if (c < 0x30) {
        ninter_ = 0;
        inter_[ninter_++] = c;
        state_ = dcs ? kDcsInter : kCsiInter;
      } else {
        SequenceFinal(c, dcs);
      }
      return;
    }
    case kCsiInter:
    case kDcsInter: {
      const bool dcs = state_ == kDcsInter;
      if (c < 0x30) {
        if (ninter_ < 2)
          inter_[ninter_++] = c;
        else
          inter_overflow_ = true;
      } else if (c < 0x40) {
        state_ = dcs ? kDcsIgnore : kCsiIgnore;
      } else {
        SequenceFinal(c, dcs);
      }
      return;
    }
    case kCsiIgnore:
      if (c >= 0x40) state_ = kGround;
      return;
    default:
      state_ = kGround;
      return;
  }
}

// The final byte of a control sequence runs it; that of a device control
// string starts collecting the string's body.
void Vt420Core::SequenceFinal(uint8_t c, bool dcs) {
  if (dcs) {
    // The parameters and intermediates are left in place beside the final byte for when the body
    // is complete.
    dcs_final_ = c;
    strbuf_.clear();
    str_overflow_ = false;
    state_ = kDcsPass;
  } else {
    // Has to come before CsiDispatch, because CSI 5 i switches state_ to kPrinterCtl and that must
    // survive the return.
    state_ = kGround;
    if (!inter_overflow_) CsiDispatch(c);
  }
}

void Vt420Core::Execute(uint8_t c) {
  switch (c) {
    case 0x05:  // ENQ
      if (!answerback_.empty()) Send(answerback_);
      break;
    case 0x07:
      if (display_) display_->Bell();
      break;
    case 0x08:
      cur_.wrap_pending = false;
      // Backspace stops at the left margin when it starts at or right of it, and otherwise at
      // column 0. With the margin at 10, column 10 stays put while column 5 goes to 4.
      if (cur_.col > (cur_.col >= LeftMargin() ? LeftMargin() : 0)) --cur_.col;
      break;
    case 0x09:
      Tab(1);
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      // Printed before Index, which may scroll the finished line away from the cursor row.
      if (print_mode_ & kPrintAuto) AutoPrintLine(cur_.row);
      Index();
      if (newline_mode_) CarriageReturn();
      break;
    case 0x0D:
      CarriageReturn();
      break;
    case 0x0E:
      gl_ = 1;
      break;
    case 0x0F:
      gl_ = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- printing

char32_t Vt420Core::MapGlyph(uint8_t c) {
  int g;
  // A single shift covers one character, so it is cleared as soon as it is used. Without one, the
  // high bit of the byte chooses between the sets in GR and GL.
  if (single_shift_) {
    g = single_shift_;
    single_shift_ = 0;
  } else {
    g = c >= 0x80 ? gr_ : gl_;
  }
  const Charset cs = static_cast<Charset>(gsets_[g]);
  const uint8_t pos = c & 0x7F;
  // A 94-character set has no glyphs of its own at the two end positions: 0x20 is a space and 0x7F
  // gives 0, which PutGlyph ignores. Soft sets and 96-character sets define both.
  if (!CharsetIs96(cs) && cs != kCsSoft) {
    if (pos == 0x20) return U' ';
    if (pos == 0x7F) return 0;
  }
  return CharsetGlyph(cs, pos);
}

void Vt420Core::Print(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    Line& l = Ln(cur_.row);
    // Under these conditions a byte is its own glyph and needs no wrap, shift or mapping, so a
    // whole run can be stored in one loop. With the cursor at column 70, a right limit of 79 and
    // 20 bytes, ten cells are filled and a wrap becomes pending. The next byte takes the PutGlyph
    // path, which wraps, and the other nine are stored quickly again.
    const bool fast = !single_shift_ && !cur_.wrap_pending && !insert_ && l.size == kSingle &&
                      gsets_[gl_] == kCsAscii && p[i] < 0x80;
    if (!fast) {
      PutGlyph(MapGlyph(p[i++]));
      continue;
    }
    const int right = PrintRight();
    // Right of the limit, room would be zero or wrap round to a huge size, so such characters go
    // one at a time.
    if (cur_.col > right) {
      PutGlyph(MapGlyph(p[i++]));
      continue;
    }
    size_t room = static_cast<size_t>(right - cur_.col + 1);
    size_t k = 0;
    const uint16_t a = static_cast<uint16_t>(attr_ | (protect_ ? kAttrProtected : 0));
    Cell* cells = l.cells.data() + cur_.col;
    while (k < room && i + k < n && p[i + k] < 0x80) {
      Cell& cell = cells[k];
      cell.ch = p[i + k];
      cell.attr = a;
      cell.fg = fg_;
      cell.bg = bg_;
      ++k;
    }
    Touch(cur_.row, cur_.col, cur_.col + static_cast<int>(k) - 1);
    i += k;
    cur_.col += static_cast<int>(k);
    if (cur_.col > right) {
      cur_.col = right;
      cur_.wrap_pending = autowrap_;
    }
  }
}

void Vt420Core::PutGlyph(char32_t g) {
  if (g == 0) return;
  // A double-width line holds fewer columns, so a column reached on another row may not exist
  // here.
  if (cur_.col >= LineWidth(cur_.row)) cur_.col = LineWidth(cur_.row) - 1;
  // Filling the last column only marks the wrap, and the next glyph carries it out. A line of
  // exactly full width followed by CR LF therefore leaves no empty line. autowrap_ is tested again
  // because ApplySettings can turn it off in between.
  if (cur_.wrap_pending) {
    cur_.wrap_pending = false;
    if (autowrap_) {
      Ln(cur_.row).wrapped = true;
      if (print_mode_ & kPrintAuto) AutoPrintLine(cur_.row);
      cur_.col = LeftMargin() <= cur_.col ? LeftMargin() : 0;
      Index();
      // The new row may be narrower than the one just left.
      cur_.col = std::min(cur_.col, LineWidth(cur_.row) - 1);
    }
  }
  const int right = PrintRight();
  if (insert_) ShiftChars(1, true);
  // Taken only now, since Index may have put a different line at the cursor row.
  Line& l = Ln(cur_.row);
  Cell& cell = l.cells[cur_.col];
  cell.ch = g;
  cell.attr = static_cast<uint16_t>(attr_ | (protect_ ? kAttrProtected : 0));
  cell.fg = fg_;
  cell.bg = bg_;
  Touch(cur_.row, cur_.col, cur_.col);
  if (cur_.col >= right) {
    cur_.col = right;
    cur_.wrap_pending = autowrap_;
  } else {
    ++cur_.col;
  }
}

// ---------------------------------------------------------------- ESC

void Vt420Core::EscDispatch(uint8_t f) {
  if (ninter_ == 0) {
    switch (f) {
      case '7': {
        saved_.cur = cur_;
        saved_.page = page_;
        saved_.attr = attr_;
        saved_.fg = fg_;
        saved_.bg = bg_;
        saved_.protect = protect_;
        saved_.origin = origin_;
        saved_.gsets = gsets_;
        saved_.gl = gl_;
        saved_.gr = gr_;
        saved_.ss = single_shift_;
        return;
      }
      case '8':
        cur_ = saved_.cur;
        attr_ = saved_.attr;
        fg_ = saved_.fg;
        bg_ = saved_.bg;
        protect_ = saved_.protect;
        origin_ = saved_.origin;
        gsets_ = saved_.gsets;
        gl_ = saved_.gl;
        gr_ = saved_.gr;
        single_shift_ = saved_.ss;
        if (on_status_) cur_.row = 0;
        // The screen may have shrunk or the line become double-width since the save, so the
        // restored position is brought back inside. The status line has row 0 only.
        cur_.row = std::clamp(cur_.row, 0, on_status_ ? 0 : rows_ - 1);
        cur_.col = std::clamp(cur_.col, 0, LineWidth(cur_.row) - 1);
        return;
      case '=': app_keypad_ = true; return;
      case '>': app_keypad_ = false; return;
      case 'D': Index(); return;
      case 'E':
        if (print_mode_ & kPrintAuto) AutoPrintLine(cur_.row);
        Index();
        CarriageReturn();
        return;
      case 'H':
        if (cur_.col < cols_) tabs_[cur_.col] = true;
        return;
      case 'M': ReverseIndex(); return;
      case 'N': single_shift_ = 2; return;
      case 'O': single_shift_ = 3; return;
      case 'P':  // device control strings start at VT220 level
        // At the lower levels the string is still read to its end, so its body does not show up as
        // text.
        state_ = level_ == kVT100 || level_ == kANSI ? kStrIgnore : kDcsEntry;
        return;
      case '[': state_ = kCsiEntry; return;
      case ']': state_ = kOsc; return;
      case 'X': case '^': case '_': state_ = kStrIgnore; return;
      case '\\': return;
      case 'Z': DeviceAttributes(0); return;
      case 'c': HardReset(); return;
      case 'n': gl_ = 2; return;
      case 'o': gl_ = 3; return;
      case '~': gr_ = 1; return;
      case '}': gr_ = 2; return;
      case '|': gr_ = 3; return;
      case '6': BackIndex(); return;
      case '9': ForwardIndex(); return;
      default: return;
    }
  }
  const uint8_t i0 = inter_[0];
  if (i0 == '#' && ninter_ == 1) {
    switch (f) {
      case '3': SetLineSize(kDoubleTop); return;
      case '4': SetLineSize(kDoubleBottom); return;
      case '5': SetLineSize(kSingle); return;
      case '6': SetLineSize(kDoubleWidth); return;
      case '8': AlignmentTest(); return;
      default: return;
    }
  }
  if (i0 == ' ' && ninter_ == 1) {
    // This selects the form of controls sent to the host. Whether 8-bit controls are accepted from
    // it is decided by level in Byte.
    if (f == 'F') c1_8bit_out_ = false;
    if (f == 'G' && level_ <= kVT220) c1_8bit_out_ = true;
    return;
  }
  int g = -1;
  bool set96 = false;
  switch (i0) {
    case '(': g = 0; break;
    case ')': g = 1; break;
    case '*': g = 2; break;
    case '+': g = 3; break;
    case '-': g = 1; set96 = true; break;
    case '.': g = 2; set96 = true; break;
    case '/': g = 3; set96 = true; break;
    default: return;
  }
  // The first intermediate chose the slot and the others belong to the name: ESC ( % 5 has the
  // name %5 and goes to G0.
  std::string id(reinterpret_cast<const char*>(inter_ + 1), static_cast<size_t>(ninter_ - 1));
  id.push_back(static_cast<char>(f));
  Charset cs;
  // A downloaded set is tried first, so it hides a built-in one of the same name. An unknown name
  // leaves the slot as it was.
  if (softfont_.loaded && id == softfont_.dscs)
    gsets_[g] = kCsSoft;
  else if (LookupCharset(inter_ + 1, ninter_ - 1, f, set96, &cs))
    gsets_[g] = cs;
}

void Vt420Core::Vt52Dispatch(uint8_t f) {
  switch (f) {
    case 'A': CursorUp(1); break;
    case 'B': CursorDown(1); break;
    case 'C': CursorFwd(1); break;
    case 'D': CursorBack(1); break;
    case 'F': gsets_[0] = kCsDecGraphics; gl_ = 0; break;
    case 'G': gsets_[0] = kCsAscii; gl_ = 0; break;
    case 'H': MoveTo(0, 0); break;
    case 'I': ReverseIndex(); break;
    case 'J': EraseInDisplay(0, false); break;
    case 'K': EraseInLine(0, false); break;
    case 'Y': state_ = kVt52Y1; break;
    case 'Z': Send("\x1b/Z"); break;
    case '=': app_keypad_ = true; break;
    case '>': app_keypad_ = false; break;
    case '<':  // leaving VT52 mode always lands in VT100 mode
      vt52_ = false;
      c1_8bit_out_ = false;
      if (level_ != kVT100) {
        level_ = kVT100;
        if (display_) display_->LevelChanged(level_);
      }
      break;
    case '^': SetPrintMode(print_mode_ | kPrintAuto); break;
    case '_': SetPrintMode(print_mode_ & ~kPrintAuto); break;
    case 'W': SetPrintMode(print_mode_ | kPrintController); break;
    // Nothing to do here: while the controller is on, PrinterByte recognises ESC X and leaves the
    // mode itself.
    case 'X': break;
    case ']': PrintScreen(); break;
    case 'V': PrintLine(CurLine()); break;
    default: break;
  }
}

// ---------------------------------------------------------------- CSI

void Vt420Core::CsiDispatch(uint8_t f) {
  const int n1 = Param(0, 1);
  const uint8_t i0 = ninter_ ? inter_[0] : 0;
  if (ninter_ > 1) return;
  if (prefix_ == '?') {
    if (i0 == 0) {
      switch (f) {
        case 'h':
        case 'l':
          // Each parameter is a mode of its own: CSI ? 7 ; 25 h turns on both autowrap and the
          // cursor.
          for (int i = 0; i < std::max(1, nparams_); ++i) SetMode(true, ParamRaw(i), f == 'h');
          return;
        case 'J': EraseInDisplay(Param(0, 0), true); return;
        case 'K': EraseInLine(Param(0, 0), true); return;
        case 'n': DeviceStatus(true); return;
        case 'i':
          switch (Param(0, 0)) {
            case 1: PrintLine(CurLine()); break;
            case 4: SetPrintMode(print_mode_ & ~kPrintAuto); break;
            case 5: SetPrintMode(print_mode_ | kPrintAuto); break;
            case 10: PrintRows(0, rows_ - 1); break;
            case 11: {
              // PrintRows takes no page argument, so page_ is pointed at one page after another
              // and then put back.
              const int keep = page_;
              for (int p = 0; p < PageCount(); ++p) {
                page_ = p;
                PrintRows(0, rows_ - 1);
              }
              page_ = keep;
              break;
            }
            default: break;
          }
          return;
        default: return;
      }
    }
    if (i0 == '$' && f == 'p') RequestMode(true);
    return;
  }
  if (prefix_ == '>') {
    if (f == 'c' && i0 == 0 && Param(0, 0) == 0) DeviceAttributes('>');
    return;
  }
  if (prefix_ == '=') {
    if (f == 'c' && i0 == 0 && Param(0, 0) == 0) DeviceAttributes('=');
    return;
  }
  if (prefix_) return;

  if (i0 == 0) {
    switch (f) {
      case '@': ShiftChars(n1, true); return;
      case 'A': CursorUp(n1); return;
      case 'B': CursorDown(n1); return;
      case 'C': CursorFwd(n1); return;
      case 'D': CursorBack(n1); return;
      case 'E': CursorDown(n1); CarriageReturn(); return;
      case 'F': CursorUp(n1); CarriageReturn(); return;
      case 'G':
      case '`': {
        // MoveToOrigin counts from the margins in origin mode, so the present row has to be made
        // relative to stay where it is. With top_ 5 and the cursor on row 8, it passes 3.
        const int row = origin_ ? cur_.row - top_ : cur_.row;
        MoveToOrigin(row, n1 - 1);
        return;
      }
      case 'H':
      case 'f': MoveToOrigin(Param(0, 1) - 1, Param(1, 1) - 1); return;
      case 'I': Tab(n1); return;
      case 'J': EraseInDisplay(Param(0, 0), false); return;
      case 'K': EraseInLine(Param(0, 0), false); return;
      case 'L': InsertLines(n1); return;
      case 'M': DeleteLines(n1); return;
      case 'P': ShiftChars(n1, false); return;
      case 'S':
        if (!on_status_) ScrollUp(top_, bottom_, LeftMargin(), RightMargin(), n1, false);
        return;
      case 'T':
        if (!on_status_ && nparams_ <= 1) ScrollDown(top_, bottom_, LeftMargin(), RightMargin(), n1);
        return;
      case 'U': GotoPage(page_ + n1, true); return;
      case 'V': GotoPage(page_ - n1, true); return;
      case 'X': EraseChars(n1); return;
      case 'Z': BackTab(n1); return;
      case 'a': CursorFwd(n1); return;
      case 'c': if (Param(0, 0) == 0) DeviceAttributes(0); return;
      case 'd': {
        const int col = origin_ ? cur_.col - LeftMargin() : cur_.col;
        MoveToOrigin(n1 - 1, col);
        return;
      }
      case 'e': CursorDown(n1); return;
      case 'g': {
        const int m = Param(0, 0);
        if (m == 0 && cur_.col < cols_) tabs_[cur_.col] = false;
        if (m == 3) std::fill(tabs_.begin(), tabs_.end(), false);
        return;
      }
      case 'h':
      case 'l':
        for (int i = 0; i < std::max(1, nparams_); ++i) SetMode(false, ParamRaw(i), f == 'h');
        return;
      case 'i':
        switch (Param(0, 0)) {
          case 0: PrintScreen(); break;
          case 1: PrintLine(CurLine()); break;
          case 4: SetPrintMode(print_mode_ & ~kPrintController); break;
          case 5: SetPrintMode(print_mode_ | kPrintController); break;
          default: break;
        }
        return;
      case 'm': Sgr(); return;
      case 'n': DeviceStatus(false); return;
      case 'r': {
        if (on_status_) return;
        // CSI 5 ; 10 r gives top_ 4 and bottom_ 9, and omitted values mean the full height. A
        // region needs at least two rows on the screen, otherwise the old margins and the cursor
        // stay.
        const int t = Param(0, 1) - 1, b = Param(1, rows_) - 1;
        if (t < b && b < rows_) {
          top_ = t;
          bottom_ = b;
          MoveToOrigin(0, 0);
        }
        return;
      }
      case 's':
        // The same final byte sets the side margins while lrmm_ is on and saves the cursor while
        // it is off. EscDispatch can be called directly because no intermediates are present on
        // this path.
        if (lrmm_) {
          const int l = Param(0, 1) - 1, r = Param(1, cols_) - 1;
          if (l < r && r < cols_) {
            left_ = l;
            right_ = r;
            MoveToOrigin(0, 0);
          }
        } else {
          EscDispatch('7');
        }
        return;
      case 'u':
        if (nparams_ == 0) EscDispatch('8');
        return;
      case 't': {
        const int n = Param(0, 0);
        // Smaller numbers and forms with more parameters are ignored here and do not change the
        // height.
        if (nparams_ <= 1 && n >= 24 && n <= 144) {
          Resize(cols_, n, false);
        }
        return;
      }
      case 'x': {
        const int req = Param(0, 0);
        if (req <= 1) Reply(Csi() + (req ? "3" : "2") + ";1;1;128;128;1;0x");
        return;
      }
      default: return;
    }
  }

  switch (i0) {
    case '!':
      if (f == 'p') SoftReset();
      return;
    case '"':
      if (f == 'p') {
        const int lv = Param(0, 0);
        Level nl = level_;
        if (lv == 61) nl = kVT100;
        else if (lv == 62) nl = kVT220;
        else if (lv == 63) nl = kVT320;
        else if (lv == 64) nl = kVT420;
        else return;
        // This resets modes and margins even when the level stays the same. The choice of 8-bit
        // controls comes after it, as SetLevel may clear that flag.
        SetLevel(nl);
        c1_8bit_out_ = nl != kVT100 && ParamRaw(1) != 1;  // 0 or 2: 8-bit controls
      } else if (f == 'q') {
        const int m = Param(0, 0);
        if (m == 1) protect_ = true;
        else if (m == 0 || m == 2) protect_ = false;
      } else if (f == 'v') {
        DisplayExtent();
      }
      return;
    case '$':
      switch (f) {
        case 'p': RequestMode(false); return;
        case 'r': ChangeAttrRect(false); return;
        case 't': ChangeAttrRect(true); return;
        case 'u': TerminalStateReport(Param(0, 0)); return;
        case 'v': CopyRect(); return;
        case 'w': PresentationReport(Param(0, 0)); return;
        case 'x': FillRect(); return;
        case 'z': EraseRect(false); return;
        case '{': EraseRect(true); return;
        case '|': {
          const int c = Param(0, 80);
          if (c == 80 || c == 132) {
            // The last argument asks Resize not to clear, whereas mode 3 clears unless
            // no_clear_on_colm_ is set.
            Resize(c, rows_, false);
          }
          return;
        }
        case '}': {
          const int m = Param(0, 0);
          // Only a status line of type 2 can be written by the host. The main cursor is parked in
          // main_cur_ meanwhile, and a repeated request must not store the status cursor over it.
          if (m == 1 && status_type_ == 2 && !on_status_) {
            main_cur_ = cur_;
            on_status_ = true;
            cur_ = Cursor();
          } else if (m == 0 && on_status_) {
            on_status_ = false;
            cur_ = main_cur_;
          }
          return;
        }
        case '~':
          SetStatusLineType(Param(0, 0));
          return;
        default: return;
      }
    case '*':
      if (f == 'x') {
        const int m = Param(0, 0);
        if (m <= 2) rect_stream_ = m;
      } else if (f == 'y') {
        ChecksumRect();
      } else if (f == '|') {
        const int n = Param(0, 24);
        if (n >= 2 && n <= 144) Resize(cols_, n, false);
      }
      return;
    case ' ':
      if (f == 'P') GotoPage(n1 - 1, false);
      else if (f == 'Q') GotoPage(page_ + n1, false);
      else if (f == 'R') GotoPage(page_ - n1, false);
      return;
    case '\'':
      if (f == '}') InsertColumns(n1);
      else if (f == '~') DeleteColumns(n1);
      return;
    case '&':
      if (f == 'u') {  // DECRQUPSS: 0 a 94-character set, 1 a 96-character set
        const Charset upss = static_cast<Charset>(cfg_upss());
        Reply(Dcs() + (CharsetIs96(upss) ? "1" : "0") + "!u" + CharsetDesignator(upss) + St());
      }
      return;
    default:
      return;
  }
}

void Vt420Core::SetStatusLineType(int type) {
  if (type < 0 || type > 2) return;
  // Leaving type 2 while the cursor is on the status line would strand it there, so the main
  // cursor comes back first.
  if (type != 2 && on_status_) {
    on_status_ = false;
    cur_ = main_cur_;
  }
  if (type != status_type_) {
    status_type_ = type;
    status_.cells.assign(cols_, Cell());
    status_.size = kSingle;
    if (display_) display_->StatusLineChanged(type);
  }
}

void Vt420Core::SetColumns(int cols) {
  // An unchanged width does nothing here, while mode 3 calls Resize even then.
  if (cols != cols_) Resize(cols, rows_, !no_clear_on_colm_);
}

// Modes the host can switch are read from the running state, but the level comes from cfg_, so a
// level chosen by the host is not taken over as a setting.
Settings Vt420Core::GetSettings() const {
  Settings s;
  s.columns = cols_;
  s.rows = rows_;
  s.level = cfg_.level;
  s.eight_bit = cfg_.eight_bit;
  s.autowrap = autowrap_;
  s.display_controls = display_controls_;
  s.cursor_visible = cursor_visible_;
  s.reverse_video = reverse_video_;
  s.app_keypad = app_keypad_;
  s.app_cursor = app_cursor_;
  s.newline = newline_mode_;
  s.backspace_bs = backarrow_bs_;
  s.local_echo = local_echo_;
  s.autorepeat = autorepeat_;
  s.page_coupling = page_coupling_;
  s.udk_locked = udk_locked_;
  s.status_type = status_type_;
  s.history_lines = cfg_.history_lines;
  s.answerback = answerback_;
  s.latin1_supplemental = cfg_.latin1_supplemental;
  s.national = cfg_.national;
  s.nrc = cfg_.nrc;
  s.tabs = tabs_;
  s.print_full = print_full_;
  s.print_ff = print_ff_;
  s.history_on_clear = cfg_.history_on_clear;
  s.da_code = cfg_.da_code;
  s.da_user = cfg_.da_user;
  s.unit_id = cfg_.unit_id;
  return s;
}

// Takes effect on a running terminal, so the order counts: first cfg_, then the size, then the
// level with its soft reset, and last the single modes.
void Vt420Core::ApplySettings(const Settings& s) {
  cfg_.columns = std::clamp(s.columns, 2, 208);
  cfg_.rows = std::clamp(s.rows, 2, 144);
  cfg_.history_lines = std::clamp(s.history_lines, 0, 100000);
  while (static_cast<int>(history_.size()) > cfg_.history_lines) history_.pop_front();
  cfg_.answerback = s.answerback;
  answerback_ = s.answerback;
  cfg_.latin1_supplemental = s.latin1_supplemental;
  cfg_.eight_bit = s.eight_bit;
  cfg_.status_type = std::clamp(s.status_type, 0, 2);
  cfg_.backspace_bs = s.backspace_bs;
  cfg_.history_on_clear = s.history_on_clear;
  cfg_.da_code = s.da_code;
  cfg_.da_user.clear();
  // The text is cut to 48 characters before filtering, so dropped characters are not made up for
  // by later ones.
  for (char c : s.da_user.substr(0, 48))
    if (c >= 0x30 && c <= 0x3F) cfg_.da_user.push_back(c);  // parameter bytes only
  const bool hex8 = s.unit_id.size() == 8 &&
                    s.unit_id.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
  cfg_.unit_id = hex8 ? s.unit_id : "00000000";
  // Compared before the assignments below, which would hide the difference.
  const bool sets_changed = cfg_.national != s.national || cfg_.nrc != s.nrc;
  cfg_.national = s.national;
  cfg_.nrc = s.nrc;
  if (cfg_.columns != cols_ || cfg_.rows != rows_) Resize(cfg_.columns, cfg_.rows, false);
  if (s.level != cfg_.level || s.level != level_ || sets_changed) {
    cfg_.level = s.level;
    // SoftReset, run by SetLevel, reads nrcm_ when it picks the character sets, so it has to be
    // set first.
    nrcm_ = cfg_.national;
    SetLevel(s.level);  // a soft reset: the new sets and level take effect
  }
  c1_8bit_out_ = s.eight_bit && level_ <= kVT220;
  // From here on the modes must follow SetLevel, whose soft reset turns off autowrap and the
  // application keypad and cursor modes and shows the cursor.
  autowrap_ = s.autowrap;
  display_controls_ = s.display_controls;
  cursor_visible_ = s.cursor_visible;
  if (reverse_video_ != s.reverse_video) TouchAll();
  reverse_video_ = s.reverse_video;
  app_keypad_ = s.app_keypad;
  app_cursor_ = s.app_cursor;
  newline_mode_ = s.newline;
  backarrow_bs_ = s.backspace_bs;
  local_echo_ = s.local_echo;
  autorepeat_ = s.autorepeat;
  page_coupling_ = s.page_coupling;
  udk_locked_ = s.udk_locked;
  // Resize has already set cols_. A shorter list from the settings leaves the stops beyond its end
  // unchanged.
  for (int c = 0; c < cols_; ++c) tabs_[c] = c < static_cast<int>(s.tabs.size()) ? s.tabs[c] : tabs_[c];
  print_full_ = s.print_full;
  print_ff_ = s.print_ff;
  SetStatusLineType(cfg_.status_type);
}

// ---------------------------------------------------------------- modes

void Vt420Core::SetMode(bool dec, int mode, bool on) {
  if (!dec) {
    switch (mode) {
      case 2: kb_locked_ = on; break;
      case 4: insert_ = on; break;
      // The sense is inverted: setting mode 12 turns local echo off, and ModeState reports it the
      // same way round.
      case 12: local_echo_ = !on; break;
      case 20: newline_mode_ = on; break;
      default: break;
    }
    return;
  }
  switch (mode) {
    case 1: app_cursor_ = on; break;
    case 2:
      // Resetting this mode enters VT52. Setting it does nothing, as the way back is ESC < in
      // Vt52Dispatch.
      if (!on) vt52_ = true;
      break;
    case 3:
      Resize(on ? 132 : 80, rows_, !no_clear_on_colm_);
      break;
    case 4: smooth_scroll_ = on; break;
    case 5:
      if (reverse_video_ != on) {
        reverse_video_ = on;
        TouchAll();
      }
      break;
    case 6:
      origin_ = on;
      // The meaning of position 0, 0 has just changed, so the cursor is sent to the new origin.
      MoveToOrigin(0, 0);
      break;
    case 7: autowrap_ = on; if (!on) cur_.wrap_pending = false; break;
    case 8: autorepeat_ = on; break;
    case 18: print_ff_ = on; break;
    case 19: print_full_ = on; break;
    case 25: cursor_visible_ = on; break;
    case 42: nrcm_ = on; break;
    case 64: page_coupling_ = on; break;
    case 66: app_keypad_ = on; break;
    case 67: backarrow_bs_ = on; break;
    case 69:
      lrmm_ = on;
      // Margins left behind would confine the cursor and scrolling, so they return to the full
      // width.
      if (!on) {
        left_ = 0;
        right_ = cols_ - 1;
      }
      break;
    case 95: no_clear_on_colm_ = on; break;
    default: break;
  }
}

int Vt420Core::ModeState(bool dec, int mode) const {
  // 1 means set, 2 reset, and 0 at the end of either switch a mode not known here. The lists match
  // SetMode, so a mode added there needs an entry here as well.
  auto b = [](bool v) { return v ? 1 : 2; };
  if (!dec) {
    switch (mode) {
      case 2: return b(kb_locked_);
      case 4: return b(insert_);
      case 12: return b(!local_echo_);
      case 20: return b(newline_mode_);
      default: return 0;
    }
  }
  switch (mode) {
    case 1: return b(app_cursor_);
    case 2: return b(!vt52_);
    case 3: return b(cols_ == 132);
    case 4: return b(smooth_scroll_);
    case 5: return b(reverse_video_);
    case 6: return b(origin_);
    case 7: return b(autowrap_);
    case 8: return b(autorepeat_);
    case 18: return b(print_ff_);
    case 19: return b(print_full_);
    case 25: return b(cursor_visible_);
    case 42: return b(nrcm_);
    case 64: return b(page_coupling_);
    case 66: return b(app_keypad_);
    case 67: return b(backarrow_bs_);
    case 69: return b(lrmm_);
    case 95: return b(no_clear_on_colm_);
    default: return 0;
  }
}

void Vt420Core::Sgr() {
  if (nparams_ == 0) {
    attr_ = 0;
    fg_ = bg_ = 0;
    return;
  }
  for (int i = 0; i < nparams_; ++i) {
    // An omitted parameter is -1 and counts as 0, so CSI ; 1 m clears the attributes and then sets
    // bold.
    const int p = std::max(0, ParamRaw(i));
    switch (p) {
      case 0: attr_ = 0; fg_ = bg_ = 0; break;
      case 1: attr_ |= kAttrBold; break;
      case 4: attr_ |= kAttrUnderline; break;
      case 5: attr_ |= kAttrBlink; break;
      case 7: attr_ |= kAttrInverse; break;
      case 8: attr_ |= kAttrInvisible; break;
      case 22: attr_ &= ~kAttrBold; break;
      case 24: attr_ &= ~kAttrUnderline; break;
      case 25: attr_ &= ~kAttrBlink; break;
      case 27: attr_ &= ~kAttrInverse; break;
      case 28: attr_ &= ~kAttrInvisible; break;
      case 39: fg_ = 0; break;
      case 49: bg_ = 0; break;
      case 38:
      case 48:  // extended colours are not shown; skip their arguments
        // In 1;38;5;196;4 the index goes from 1 to 3 and the loop steps on to 4, which sets
        // underline. Without the skip, the 5 would be read as blink. A selector of 2 has three
        // components, hence 4.
        if (i + 1 < nparams_) i += ParamRaw(i + 1) == 5 ? 2 : ParamRaw(i + 1) == 2 ? 4 : 1;
        break;
      default:
        // Stored plus one so that 0 can mean the default colour: 31 gives fg_ 2 and 44 gives bg_
        // 5.
        if (p >= 30 && p <= 37) fg_ = static_cast<uint8_t>(p - 29);
        else if (p >= 40 && p <= 47) bg_ = static_cast<uint8_t>(p - 39);
        break;
    }
  }
}

// ---------------------------------------------------------------- printer controller

void Vt420Core::PrinterByte(uint8_t c) {
  // The second literal is in two parts because \x9b4 would take the 4 as another hexadecimal
  // digit.
  static const char* const kExits[] = {"\x1b[4i", ("\x9b" "4i"), "\x1b[0;4i"};
  static const char* const kExitsVt52[] = {"\x1bX"};
  prn_hold_.push_back(static_cast<char>(c));
  // Bytes are held back while they may still begin an exit sequence, and a complete one is
  // swallowed, not printed. Otherwise one byte is released and the rest tried again. After ESC ESC
  // the first ESC goes to the printer and the second is kept, so ESC [ 4 i is still found.
  for (;;) {
    bool prefix = false;
    const char* const* list = vt52_ ? kExitsVt52 : kExits;
    const size_t count = vt52_ ? 1 : 3;
    for (size_t i = 0; i < count; ++i) {
      const std::string e(list[i]);
      if (e.compare(0, prn_hold_.size(), prn_hold_) == 0 && prn_hold_.size() <= e.size()) {
        prefix = true;
        if (prn_hold_.size() == e.size()) {
          prn_hold_.clear();
          // SetPrintMode does not leave the controller state when its bit is cleared, so that is
          // done here.
          state_ = kGround;
          SetPrintMode(print_mode_ & ~kPrintController);
          return;
        }
      }
    }
    if (prefix || prn_hold_.empty()) return;
    if (printer_) printer_->PrintBytes(prn_hold_.data(), 1);
    prn_hold_.erase(0, 1);
  }
}

void Vt420Core::SetPrintMode(int mode) {
  if (mode == print_mode_) return;
  print_mode_ = mode;
  // From the next byte on, input goes to PrinterByte, which starts with nothing held back from an
  // earlier session.
  if (mode & kPrintController) {
    state_ = kPrinterCtl;
    prn_hold_.clear();
  }
  if (display_) display_->PrintModeChanged(mode);
}

// ---------------------------------------------------------------- resets

void Vt420Core::SetLevel(Level l) {
  const bool changed = l != level_;
  level_ = l;
  vt52_ = l == kVT52;
  if (l == kVT100 || l == kVT52 || l == kANSI) c1_8bit_out_ = false;
  SoftReset();
  // Reported last, so the display sees the new level with its reset already done.
  if (changed && display_) display_->LevelChanged(l);
}

void Vt420Core::SoftReset() {
  cursor_visible_ = true;
  insert_ = false;
  origin_ = false;
  autowrap_ = false;
  kb_locked_ = false;
  app_keypad_ = false;
  app_cursor_ = false;
  top_ = 0;
  bottom_ = rows_ - 1;
  left_ = 0;
  right_ = cols_ - 1;
  // National sets fill all four slots. Otherwise G0 and G1 hold ASCII and G2 and G3 the
  // supplemental set, which gr_ = 2 below makes visible for bytes from 0xA0 up.
  if (nrcm_ && cfg_.national)
    gsets_.fill(cfg_.nrc);
  else
    gsets_ = {kCsAscii, kCsAscii, static_cast<uint8_t>(cfg_upss()), static_cast<uint8_t>(cfg_upss())};
  gl_ = 0;
  gr_ = 2;
  single_shift_ = 0;
  attr_ = 0;
  fg_ = bg_ = 0;
  protect_ = false;
  saved_ = SavedCursor();
  // A restore without an earlier save must bring back the sets just chosen, not those of an empty
  // SavedCursor.
  saved_.gsets = gsets_;
  cur_.wrap_pending = false;
  if (on_status_) {
    on_status_ = false;
    cur_ = main_cur_;
  }
}

void Vt420Core::HardReset() {
  level_ = cfg_.level;
  vt52_ = level_ == kVT52;
  c1_8bit_out_ = cfg_.eight_bit && level_ <= kVT220;
  state_ = kGround;
  str_esc_ = false;
  prn_hold_.clear();
  print_mode_ = 0;
  // Cleared before SoftReset, which would otherwise fetch back the old main cursor.
  on_status_ = false;
  status_type_ = cfg_.status_type;
  cols_ = 0;  // forces a rebuild
  Resize(cfg_.columns, cfg_.rows, true);
  page_ = 0;
  // Must precede SoftReset, which uses it to choose the character sets.
  nrcm_ = cfg_.national;
  SoftReset();
  // SoftReset turns autowrap off, so the power-up value has to be set after it.
  autowrap_ = true;
  newline_mode_ = false;
  local_echo_ = false;
  reverse_video_ = false;
  smooth_scroll_ = false;
  backarrow_bs_ = cfg_.backspace_bs;
  lrmm_ = false;
  print_ff_ = false;
  print_full_ = false;  // DECPEX reset: print screen prints the scrolling region
  page_coupling_ = true;
  autorepeat_ = true;
  no_clear_on_colm_ = false;
  rect_stream_ = 0;
  cur_ = Cursor();
  main_cur_ = Cursor();
  // Sized after Resize, once cols_ holds the new width.
  status_.cells.assign(cols_, Cell());
  for (auto& u : udk_) u.clear();
  udk_used_ = 0;
  softfont_ = SoftFont();
  has_sel_ = false;
  TouchAll();
}

}  // namespace scan420

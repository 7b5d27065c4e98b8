// Portable VT420 engine: parser, paged screen with history, reports, keys,
// selection and printing. No windows, GDI or COM; the Win32 side of scan420
// wraps it and talks to it through the small sink interfaces below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace scan420 {

// Cell attribute bits. The first five match the bits the document passes to
// ModifyAttrib (bold, underline, blink, inverse, concealed).
enum : uint16_t {
  kAttrBold = 0x0001,
  kAttrUnderline = 0x0002,
  kAttrBlink = 0x0004,
  kAttrInverse = 0x0008,
  kAttrInvisible = 0x0010,
  kAttrProtected = 0x0020,  // DECSCA: survives selective erase
  kAttrVisualMask = 0x001F,
};

// Colour index: 0 is the terminal's default, 1..8 the ANSI colours 0..7.
struct Cell {
  char32_t ch = 0;  // 0: never written or erased (reads as a blank)
  uint16_t attr = 0;
  uint8_t fg = 0;
  uint8_t bg = 0;
  bool operator==(const Cell& o) const {
    return ch == o.ch && attr == o.attr && fg == o.fg && bg == o.bg;
  }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

enum LineSize : uint8_t { kSingle = 0, kDoubleWidth = 1, kDoubleTop = 2, kDoubleBottom = 3 };

struct Line {
  std::vector<Cell> cells;
  uint8_t size = kSingle;
  bool wrapped = false;  // the text continues on the next line (autowrap)
};

// Conformance levels, numbered as the document's GetTerminalLevel answers.
enum Level : int { kVT420 = 1, kVT320 = 2, kVT220 = 3, kVT100 = 4, kVT52 = 5, kANSI = 6 };

// Keys of the terminal's keyboard that are not plain characters.
enum class Key {
  Up, Down, Right, Left,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  Find, Insert, Remove, Select, PrevScreen, NextScreen,
  PF1, PF2, PF3, PF4,
  KP0, KP1, KP2, KP3, KP4, KP5, KP6, KP7, KP8, KP9,
  KPMinus, KPComma, KPPeriod, KPEnter,
  Return, Backspace, Tab, Escape,
};
enum : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// Bytes the terminal sends to the host (keys, reports, answerback).
class HostSink {
 public:
  virtual ~HostSink() = default;
  virtual void SendToHost(const char* data, size_t len) = 0;
  virtual void SendBreak() {}
};

// The printer port: printer-controller data, auto print and print-screen text.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual void PrintBytes(const char* data, size_t len) = 0;
};

// Screen changes, reported by Flush() for the displayed page, and the events
// the document turns into its callbacks.
class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  virtual void RowChanged(int row, int first_col, int last_col) {}  // row -1: the status line
  virtual void LineSizeChanged(int row, int size) {}
  virtual void CursorMoved(int row, int col) {}  // row -1: on the status line
  virtual void EndUpdate() {}
  virtual void Bell() {}
  virtual void ScreenSizeChanged(int cols, int rows) {}
  virtual void StatusLineChanged(int type) {}
  virtual void PrintModeChanged(int mode) {}  // kPrint* bits
  virtual void LevelChanged(int level) {}
};

enum : int { kPrintAuto = 1, kPrintController = 2 };

// A position for selection and text: line 0 is the top row of the displayed
// page, negative lines are history (-1 the newest history line).
struct TextPos {
  int line = 0;
  int col = 0;
  bool operator==(const TextPos& o) const { return line == o.line && col == o.col; }
  bool operator<(const TextPos& o) const { return line != o.line ? line < o.line : col < o.col; }
};

struct SoftFont {
  bool loaded = false;
  int width = 0, height = 0;      // glyph matrix in pixels
  bool set96 = false;
  std::string dscs;               // designator the host gave it
  std::array<std::array<uint16_t, 16>, 96> glyphs{};  // rows of pixels, bit 0 leftmost
  std::array<bool, 96> defined{};
};

// Character-set designators (internal codes for gsets_).
enum Charset : uint8_t {
  kCsAscii, kCsDecGraphics, kCsDecSupplemental, kCsDecTechnical, kCsLatin1,
  kCsUK, kCsDutch, kCsFinnish, kCsFrench, kCsFrenchCanadian, kCsGerman, kCsItalian,
  kCsNorDan, kCsSpanish, kCsSwedish, kCsSwiss, kCsPortuguese, kCsSoft,
};
struct Config {
  int columns = 80;
  int rows = 24;
  int history_lines = 1000;
  Level level = kVT420;
  std::string answerback;
  bool latin1_supplemental = true;  // user-preferred supplemental set: ISO Latin-1, else DEC
  bool eight_bit = false;           // 8-bit controls in reports after a reset (VT220 and up)
  bool national = false;            // national replacement set in G0-G3 after a reset
  Charset nrc = kCsUK;
  int status_type = 0;              // status line after a reset
  bool backspace_bs = false;        // the backarrow key sends BS, else DEL
  bool history_on_clear = false;    // erasing the whole screen keeps its text in the history
  // Primary device attributes: 0 those of the level, else the terminal named
  // (10 VT420, 8 VT320, 6 VT220, 3 VT102, 2 VT101, 1 VT100) or 127 da_user.
  int da_code = 0;
  std::string da_user;              // parameters of the reply, e.g. "?62;1;2"
  std::string unit_id = "00000000"; // tertiary device attributes: 8 hexadecimal digits
};

// The user's set-up as one record (the settings pages read and apply it).
struct Settings {
  int columns = 80, rows = 24;
  Level level = kVT420;
  bool eight_bit = false;
  bool autowrap = true, display_controls = false, cursor_visible = true, reverse_video = false;
  bool app_keypad = false, app_cursor = false, newline = false, backspace_bs = false;
  bool local_echo = false, autorepeat = true, page_coupling = true, udk_locked = false;
  int status_type = 0;
  int history_lines = 1000;
  std::string answerback;
  bool latin1_supplemental = true;
  bool national = false;
  Charset nrc = kCsUK;
  std::vector<bool> tabs;  // one flag per column
  bool print_full = false, print_ff = false;
  bool history_on_clear = false;
  int da_code = 0;
  std::string da_user;
  std::string unit_id = "00000000";
};

class Vt420Core {
 public:
  explicit Vt420Core(const Config& cfg = Config());

  void SetHostSink(HostSink* s) { host_ = s; }
  void SetPrinterSink(PrinterSink* s) { printer_ = s; }
  void SetDisplaySink(DisplaySink* s) { display_ = s; }

  // Host data in; any byte stream is safe, split anywhere.
  void Receive(const void* data, size_t len);
  // Reports the changed rows of the displayed page to the display sink.
  void Flush();

  // Keyboard.
  void KeyPress(Key k, unsigned mods = 0);
  void TypeChar(unsigned char c, unsigned mods = 0);
  void TypeText(const std::string& bytes);
  void SetOnline(bool on) { online_ = on; }
  bool Online() const { return online_; }

  // Geometry and contents of the displayed page.
  int Columns() const { return cols_; }
  void SetColumns(int cols);  // 80/132 as DECCOLM, for the wide-display toggle
  Settings GetSettings() const;
  void ApplySettings(const Settings& s);
  bool ReverseVideo() const { return reverse_video_; }
  int Rows() const { return rows_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  int DisplayedPage() const { return page_; }
  const Line& LineAt(int row) const;       // displayed page
  const Line& PageLine(int page, int row) const;
  const Cell& CellAt(int row, int col) const {  // clamped to the page
    const Line& l = LineAt(row);
    return l.cells[col < 0 ? 0 : col >= cols_ ? cols_ - 1 : col];
  }
  int CursorRow() const { return cur_.row; }
  int CursorCol() const { return cur_.col; }
  bool CursorVisible() const { return cursor_visible_; }
  bool OnStatusLine() const { return on_status_; }
  void SetCursorPos(int row, int col, int page);
  std::string RowText(int row) const;      // UTF-8, trailing blanks kept
  std::string ScreenText() const;          // rows joined by '\n'
  std::string PageRowText(int page, int row) const;

  // History.
  int HistoryCount() const { return static_cast<int>(history_.size()); }
  const Line& HistoryLine(int i) const { return history_[i]; }  // 0 oldest
  const Line& TextLine(int line) const;    // TextPos numbering
  bool HasHistory() const { return !history_.empty(); }
  void ClearHistory();
  void CopyScreenToHistory();
  void ClearScreen();

  // Status line: type 0 none, 1 indicator, 2 host writable.
  int StatusLineType() const { return status_type_; }
  void SetStatusLineType(int type);  // also the user's toggle
  std::string StatusLineText() const;
  const Line& StatusLine() const { return status_; }

  // Selection and clipboard text (CR LF line ends).
  void SelectionStart(TextPos p);
  void SelectionExtend(TextPos p, bool block = false);  // block: a rectangle of columns
  bool SelectWordAt(TextPos p);
  void SelectAll(bool with_history);
  void ClearSelection() { has_sel_ = false; }
  bool HasSelection() const { return has_sel_; }
  bool InSelection(TextPos p) const;
  TextPos SelectionFirst() const { return sel_a_ < sel_b_ ? sel_a_ : sel_b_; }
  TextPos SelectionLast() const { return sel_a_ < sel_b_ ? sel_b_ : sel_a_; }
  std::string SelectedText(bool table) const;  // code page 1252
  std::string ClipboardScreenText(bool with_history) const;  // the same form, whole screen
  bool WordAt(TextPos p, std::string* out) const;
  bool CharAt(TextPos p, char* out) const;
  std::string DisplayText(int row, int col, int page, int len) const;  // 1252

  // Resets and modes.
  void HardReset();
  void SoftReset();
  Level GetLevel() const { return level_; }
  void SetLevel(Level l);
  int ModifyAttrib(int bit, int op);
  bool AutoWrap() const { return autowrap_; }
  void SetAutoWrap(bool on) { autowrap_ = on; }
  bool InterpretControls() const { return !display_controls_; }
  void SetInterpretControls(bool on) { display_controls_ = !on; }
  void SetAnswerback(const std::string& s) { answerback_ = s; }
  int PrintMode() const { return print_mode_; }
  void PrintScreen();  // the displayed page to the printer
  const SoftFont& GetSoftFont() const { return softfont_; }
  bool UdkLocked() const { return udk_locked_; }
  void SetUdkLocked(bool on) { udk_locked_ = on; }
  const std::string& Udk(int key) const;  // key number 17..34

  // Text conversions used by every text output.
  static void AppendUtf8(std::string& out, char32_t c);
  static char ToCp1252(char32_t c);

 private:
  struct Cursor {
    int row = 0, col = 0;
    bool wrap_pending = false;
  };
  struct SavedCursor {
    Cursor cur;
    int page = 0;
    uint16_t attr = 0;
    uint8_t fg = 0, bg = 0;
    bool protect = false;
    bool origin = false;
    bool autowrap_saved = true;
    std::array<uint8_t, 4> gsets{};
    int gl = 0, gr = 2;
    int ss = 0;
  };
  enum State : uint8_t {
    kGround, kEscape, kEscInter, kCsiEntry, kCsiParam, kCsiInter, kCsiIgnore,
    kDcsEntry, kDcsParam, kDcsInter, kDcsPass, kDcsIgnore, kStrIgnore, kOsc,
    kVt52Y1, kVt52Y2, kPrinterCtl,
  };
  using Page = std::vector<Line>;

  // parser (vt420_core.cpp)
  void Byte(uint8_t c);
  void Execute(uint8_t c);
  void Print(const uint8_t* p, size_t n);
  void PutGlyph(char32_t g);
  void SequenceFinal(uint8_t c, bool dcs);
  void EscDispatch(uint8_t final);
  void Vt52Dispatch(uint8_t final);
  void CsiDispatch(uint8_t final);
  void DcsDispatch();
  void ClearParams();
  int Param(int i, int def) const;
  int ParamRaw(int i) const { return i < nparams_ ? params_[i] : -1; }
  void SetMode(bool dec, int mode, bool on);
  int ModeState(bool dec, int mode) const;  // DECRQM answer
  void Sgr();
  void PrinterByte(uint8_t c);

  // screen (vt420_screen.cpp)
  Page& CurPage() { return pages_[page_]; }
  Line& CurLine() { return pages_[page_][cur_.row]; }
  Line& Ln(int row) { return on_status_ ? status_ : pages_[page_][row]; }
  Cell Blank() const;
  void Resize(int cols, int rows, bool clear);
  void ResetScreenState();
  void Touch(int row, int c0, int c1);
  void TouchAll();
  int LineWidth(int row) const;
  int LeftMargin() const { return lrmm_ ? left_ : 0; }
  int RightMargin() const { return lrmm_ ? right_ : cols_ - 1; }
  bool InHMargins(int col) const { return col >= LeftMargin() && col <= RightMargin(); }
  void MoveTo(int row, int col);            // absolute, clamped
  void MoveToOrigin(int row, int col);      // honours origin mode
  void CursorUp(int n);
  void CursorDown(int n);
  void CursorFwd(int n);
  void CursorBack(int n);
  void Index();
  void ReverseIndex();
  void NewLine();
  void CarriageReturn();
  void BackIndex();
  void ForwardIndex();
  void ScrollUp(int top, int bottom, int left, int right, int n, bool to_history);
  void ScrollDown(int top, int bottom, int left, int right, int n);
  void ShiftColumns(int first, int last, int n, bool left);
  void ShiftChars(int n, bool insert);
  int PrintRight() const;  // last column the cursor's line prints to
  void EraseChars(int n);
  void EraseInLine(int mode, bool selective);
  void EraseInDisplay(int mode, bool selective);
  void EraseCells(Line& l, int row, int c0, int c1, bool selective);
  void InsertLines(int n);
  void DeleteLines(int n);
  void InsertColumns(int n);
  void DeleteColumns(int n);
  void SetLineSize(int size);
  void Tab(int n);
  void BackTab(int n);
  void AlignmentTest();
  void PushHistory(Line&& l);
  void GotoPage(int p, bool home);

  // rectangles and checksums (vt420_rect.cpp)
  struct Rect { int top, left, bottom, right; };
  bool RectParams(int first, Rect* r, bool stream = false) const;
  void CopyRect();
  void FillRect();
  void EraseRect(bool selective);
  void ChangeAttrRect(bool reverse);
  void ChecksumRect();

  // reports and device control strings (vt420_reports.cpp)
  void Reply(const std::string& s);            // C1 written as ESC + Fe unless 8-bit
  std::string Csi() const;
  std::string Dcs() const;
  std::string St() const;
  void DeviceAttributes(char prefix);
  void DeviceStatus(bool dec);
  void RequestMode(bool dec);
  void RequestSetting(const std::string& s);
  void PresentationReport(int which);
  void RestorePresentation(int which, const std::string& s);
  void TerminalStateReport(int which);
  void RestoreTerminalState(const std::string& s);
  void LoadUdk(const std::string& s);
  void LoadSoftFont(const std::string& s);
  void DisplayExtent();
  std::string SgrString() const;

  // keys (vt420_keys.cpp)
  void Send(const std::string& s);
  void SendTyped(const std::string& s);

  // text, selection, printing (vt420_text.cpp)
  void AppendCellText(std::string& out, const Cell& c, bool cp1252) const;
  std::string LineText(const Line& l, int c0, int c1, bool cp1252) const;
  std::string RangeText(TextPos a, TextPos b, bool block, bool table) const;
  void PrintLine(const Line& l);
  void PrintRows(int top, int bottom);
  void AutoPrintLine(int row);
  void SetPrintMode(int mode);

  // charsets
  char32_t MapGlyph(uint8_t c);
  int cfg_upss() const { return cfg_.latin1_supplemental ? kCsLatin1 : kCsDecSupplemental; }

  Config cfg_;
  HostSink* host_ = nullptr;
  PrinterSink* printer_ = nullptr;
  DisplaySink* display_ = nullptr;

  int cols_ = 80, rows_ = 24;
  std::vector<Page> pages_;
  int page_ = 0;
  std::deque<Line> history_;
  Line status_;
  Cursor cur_;
  Cursor main_cur_;  // while on the status line
  bool on_status_ = false;
  int status_type_ = 0;

  // dirty rows of the displayed page: [first, last] columns, first > last = clean
  std::vector<std::pair<int, int>> dirty_;
  std::vector<uint8_t> dirty_size_;
  bool size_dirty_ = false;
  bool status_dirty_ = false;
  int last_cursor_row_ = -1, last_cursor_col_ = -1;

  // rendition
  uint16_t attr_ = 0;
  uint8_t fg_ = 0, bg_ = 0;
  bool protect_ = false;

  // margins (0-based, inclusive)
  int top_ = 0, bottom_ = 23, left_ = 0, right_ = 79;

  // modes
  Level level_ = kVT420;
  bool vt52_ = false;
  bool c1_8bit_out_ = false;  // S8C1T
  bool origin_ = false, autowrap_ = true, insert_ = false, newline_mode_ = false;
  bool cursor_visible_ = true, reverse_video_ = false, smooth_scroll_ = false;
  bool app_cursor_ = false, app_keypad_ = false, backarrow_bs_ = false;
  bool kb_locked_ = false, local_echo_ = false, lrmm_ = false, nrcm_ = false;
  bool print_ff_ = false, print_full_ = false, page_coupling_ = true;
  bool autorepeat_ = true, no_clear_on_colm_ = false;
  bool display_controls_ = false;
  bool online_ = true;
  int rect_stream_ = 0;  // DECSACE: 2 rectangle, else stream
  int print_mode_ = 0;

  // character sets: designations of G0..G3, locking shifts, single shift
  std::array<uint8_t, 4> gsets_{};
  int gl_ = 0, gr_ = 2;
  int single_shift_ = 0;

  std::vector<bool> tabs_;
  SavedCursor saved_;
  std::string answerback_;

  // parser state
  State state_ = kGround;
  int params_[16] = {};
  int nparams_ = 0;
  bool param_started_ = false;
  uint8_t prefix_ = 0;
  uint8_t inter_[2] = {0, 0};
  int ninter_ = 0;
  bool inter_overflow_ = false;
  uint8_t dcs_final_ = 0;
  std::string strbuf_;
  bool str_overflow_ = false;
  bool str_esc_ = false;
  uint8_t vt52_row_ = 0;
  std::string prn_hold_;  // printer controller: bytes that may start the exit sequence

  // user-defined keys, soft font
  std::array<std::string, 35> udk_{};
  size_t udk_used_ = 0;
  bool udk_locked_ = false;
  SoftFont softfont_;

  // selection
  bool has_sel_ = false;
  bool sel_block_ = false;
  TextPos sel_a_, sel_b_;

  friend struct CoreAccess;
};

// Maps a designation (intermediates + final) to a set; false when unknown.
bool LookupCharset(const uint8_t* inter, int ninter, uint8_t final, bool set96, Charset* out);
// The glyph of byte c (0x20..0x7F, GL position) in a 94/96-character set.
char32_t CharsetGlyph(Charset cs, uint8_t c);
// Designator bytes of a set for reports (e.g. "B", "%5", "0").
std::string CharsetDesignator(Charset cs);
bool CharsetIs96(Charset cs);

}  // namespace scan420

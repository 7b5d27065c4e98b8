// Screen text for callers: rows, selection, clipboard forms and printing.
#include <algorithm>
#include <cstdio>

#include "vt420_core.h"

namespace scan420 {
namespace {

// Indexed by byte minus 0x80: entry i is the character that byte 0x80 + i stands for. A zero marks
// a byte with no character. It can't match by accident, because ToCp1252 answers codes below 0x80
// before it searches here.
const char32_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Zero counts as blank because AppendCellText writes such a cell as a space.
bool IsBlank(char32_t c) { return c == U' ' || c == 0 || c == 0xA0; }
// Opening brackets are only in this set and closing ones only in RightDelim; comma, period, colon
// and equals sign are in both. WordBounds relies on the difference.
bool LeftDelim(char32_t c) { return c == '(' || c == ',' || c == '.' || c == ':' || c == '<' || c == '=' || c == '['; }
bool RightDelim(char32_t c) { return c == ')' || c == ',' || c == '.' || c == ':' || c == '=' || c == '>' || c == ']'; }

}  // namespace

// The size of the code picks one to four bytes: 0x2500 takes the third branch and gives E2 94 80.
// The value is encoded as it stands, so it must be a valid code point.
void Vt420Core::AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Gives exactly one byte for any character, so in this form a byte offset within a row is also a
// cell offset.
char Vt420Core::ToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // For example, 0x2022 is found at index 21 and returns 0x95.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  // Drawing and comparison signs outside the code page fall back to ASCII look-alikes: horizontals
  // to '-', corners and junctions to '+'.
  switch (c) {
    case 0x2500: case 0x23BA: case 0x23BB: case 0x23BC: case 0x23BD: return '-';
    case 0x2502: return '|';
    case 0x250C: case 0x2510: case 0x2514: case 0x2518: case 0x251C:
    case 0x2524: case 0x252C: case 0x2534: case 0x253C: return '+';
    case 0x25C6: return '*';
    case 0x2592: return '#';
    case 0x2264: return '<';
    case 0x2265: return '>';
    case 0x2260: return '#';
    default: return '?';
  }
}

void Vt420Core::AppendCellText(std::string& out, const Cell& c, bool cp1252) const {
  // Callers trim with ' ', so an empty cell must come out as a space and not as a NUL.
  const char32_t ch = c.ch ? c.ch : U' ';
  if (cp1252)
    out.push_back(ToCp1252(ch));
  else
    AppendUtf8(out, ch);
}

// Both ends are inclusive and clipped to the line. A range beyond it gives a shorter or empty
// string, not padding.
std::string Vt420Core::LineText(const Line& l, int c0, int c1, bool cp1252) const {
  std::string out;
  // Lines of any other size show half as many columns, so 80 cells give 40 characters.
  const int width = l.size == kSingle ? static_cast<int>(l.cells.size()) : static_cast<int>(l.cells.size()) / 2;
  c1 = std::min(c1, width - 1);
  for (int c = std::max(0, c0); c <= c1; ++c) AppendCellText(out, l.cells[c], cp1252);
  return out;
}

std::string Vt420Core::RowText(int row) const { return LineText(LineAt(row), 0, cols_ - 1, false); }

std::string Vt420Core::PageRowText(int page, int row) const {
  return LineText(PageLine(page, row), 0, cols_ - 1, false);
}

// Unlike RangeText, this keeps trailing blanks and separates rows with a bare LF.
std::string Vt420Core::ScreenText() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) {
    if (r) s += '\n';
    s += RowText(r);
  }
  return s;
}

std::string Vt420Core::StatusLineText() const {
  if (status_type_ == 2) return LineText(status_, 0, cols_ - 1, false);
  if (status_type_ == 0) return std::string();
  char buf[96];
  // The position is held from zero and shown from one.
  std::snprintf(buf, sizeof buf, "Printer: %s   Page %d   Line %d   Col %d", printer_ ? "Ready" : "None",
                page_ + 1, cur_.row + 1, cur_.col + 1);
  std::string s(buf);
  // Pads or cuts to the screen width: at 10 columns with a printer, "Printer: R" is left.
  s.resize(static_cast<size_t>(cols_), ' ');
  return s;
}

// ---------------------------------------------------------------- selection

static TextPos ClampPos(TextPos p, int hist, int rows, int cols) {
  // History lines are negative, the oldest at -hist: 2 history lines and 3 rows allow -2 to 2.
  p.line = std::clamp(p.line, -hist, rows - 1);
  p.col = std::clamp(p.col, 0, cols - 1);
  return p;
}

// Sets the anchor and drops the old selection. Nothing is selected until SelectionExtend is
// called.
void Vt420Core::SelectionStart(TextPos p) {
  sel_a_ = sel_b_ = ClampPos(p, HistoryCount(), rows_, cols_);
  has_sel_ = false;
}

void Vt420Core::SelectionExtend(TextPos p, bool block) {
  // Only this end moves, and it may lie before the anchor; readers go through SelectionFirst and
  // SelectionLast for that reason.
  sel_b_ = ClampPos(p, HistoryCount(), rows_, cols_);
  sel_block_ = block;
  has_sel_ = true;
}

bool Vt420Core::InSelection(TextPos p) const {
  if (!has_sel_) return false;
  const TextPos a = SelectionFirst(), b = SelectionLast();
  // The first corner in reading order may be the right-hand one, so columns are ordered
  // separately: (0,3) to (2,1) covers columns 1 to 3.
  if (sel_block_)
    return p.line >= a.line && p.line <= b.line && p.col >= std::min(a.col, b.col) &&
           p.col <= std::max(a.col, b.col);
  return !(p < a) && !(b < p);
}

void Vt420Core::SelectAll(bool with_history) {
  sel_block_ = false;
  sel_a_ = {with_history ? -HistoryCount() : 0, 0};
  sel_b_ = {rows_ - 1, cols_ - 1};
  has_sel_ = true;
}

std::string Vt420Core::SelectedText(bool table) const {
  if (!has_sel_) return std::string();
  return RangeText(SelectionFirst(), SelectionLast(), sel_block_, table);
}

// Takes its own range, so the current selection stays as it is.
std::string Vt420Core::ClipboardScreenText(bool with_history) const {
  return RangeText({with_history ? -HistoryCount() : 0, 0}, {rows_ - 1, cols_ - 1}, false, false);
}

// Text from a to b in reading order (or the columns between them on every
// row for a block): CR LF between rows, a wrapped row joined to the next,
// trailing blanks dropped; as a table, runs of blanks become one TAB.
std::string Vt420Core::RangeText(TextPos a, TextPos b, bool block, bool table) const {
  std::string out;
  for (int line = a.line; line <= b.line; ++line) {
    // The first row starts at a.col, the last ends at b.col, and rows between are taken whole.
    int c0 = line == a.line ? a.col : 0;
    int c1 = line == b.line ? b.col : cols_ - 1;
    if (block) {
      c0 = std::min(a.col, b.col);
      c1 = std::max(a.col, b.col);
    }
    std::string row = LineText(TextLine(line), c0, c1, true);
    if (table) {
      std::string t;
      // Starting at the first text keeps indentation from becoming an empty first table column.
      size_t i = row.find_first_not_of(' ');
      while (i != std::string::npos && i < row.size()) {
        if (row[i] == ' ') {
          const size_t j = row.find_first_not_of(' ', i);
          // Only blanks remain, so no TAB is added at the row's end.
          if (j == std::string::npos) break;
          t.push_back('\t');
          i = j;
        } else {
          t.push_back(row[i++]);
        }
      }
      row.swap(t);
    } else {
      // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
      row.erase(row.find_last_not_of(' ') + 1);
    }
    out += row;
    const bool joined = !table && !block && TextLine(line).wrapped && c1 == cols_ - 1;
    if (line != b.line && !joined) out += "\r\n";
  }
  return out;
}

// Word bounds around a column: a word stops at blanks; it starts after a
// left or right delimiter and ends before a right delimiter.
static bool WordBounds(const Line& l, int col, int cols, int* start, int* end) {
  cols = std::min(cols, static_cast<int>(l.cells.size()));  // a history line may be narrower
  if (col >= cols || IsBlank(l.cells[col].ch)) return false;
  int s = col;
  // The clicked cell itself is not tested for delimiters. In "x(y)z" a click on y stops at '(' and
  // gives "y", while a click on x or '(' gives "x(y".
  while (s > 0 && !IsBlank(l.cells[s - 1].ch) && !LeftDelim(l.cells[s - 1].ch) && !RightDelim(l.cells[s - 1].ch))
    --s;
  int e = std::max(s, col);
  while (e < cols - 1 && !IsBlank(l.cells[e + 1].ch) && !RightDelim(l.cells[e + 1].ch)) ++e;
  *start = s;
  *end = e;
  return true;
}

// Leaves the selection alone. out may be null, and is not written when there is no word.
bool Vt420Core::WordAt(TextPos p, std::string* out) const {
  p = ClampPos(p, HistoryCount(), rows_, cols_);
  int s, e;
  if (!WordBounds(TextLine(p.line), p.col, cols_, &s, &e)) return false;
  if (out) *out = LineText(TextLine(p.line), s, e, true);
  return true;
}

bool Vt420Core::SelectWordAt(TextPos p) {
  p = ClampPos(p, HistoryCount(), rows_, cols_);
  int s, e;
  // A miss also clears any earlier selection.
  has_sel_ = WordBounds(TextLine(p.line), p.col, cols_, &s, &e);
  sel_block_ = false;
  if (has_sel_) {
    sel_a_ = {p.line, s};
    sel_b_ = {p.line, e};
  }
  return has_sel_;
}

bool Vt420Core::CharAt(TextPos p, char* out) const {
  p = ClampPos(p, HistoryCount(), rows_, cols_);
  const Line& l = TextLine(p.line);
  // A column past the end of a narrower line reads as a space.
  const char32_t ch = p.col < static_cast<int>(l.cells.size()) ? l.cells[p.col].ch : 0;
  if (out) *out = ToCp1252(ch ? ch : U' ');
  return true;
}

std::string Vt420Core::DisplayText(int row, int col, int page, int len) const {
  std::string out;
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_ || len <= 0) return out;
  // Limits len to the cells left on the page: with 4 rows of 10, row 3 column 8 leaves 10 - 8 = 2.
  len = std::min(len, (rows_ - row) * cols_ - col);
  for (int i = 0; i < len; ++i) {
    // With 10 columns, col 8 and i 2 make 10, which is column 0 of the next row.
    const int r = row + (col + i) / cols_, c = (col + i) % cols_;
    AppendCellText(out, PageLine(page, r).cells[c], true);
  }
  return out;
}

// ---------------------------------------------------------------- printing

void Vt420Core::PrintLine(const Line& l) {
  if (!printer_) return;
  std::string s = LineText(l, 0, cols_ - 1, true);
  // A blank row still prints its CR LF, so the vertical layout survives on paper.
  s.erase(s.find_last_not_of(' ') + 1);
  s += "\r\n";
  printer_->PrintBytes(s.data(), s.size());
}

void Vt420Core::PrintRows(int top, int bottom) {
  for (int r = top; r <= bottom; ++r) PrintLine(CurPage()[r]);
}

void Vt420Core::PrintScreen() {
  if (!printer_) return;
  // Prints the whole page or just the rows from top_ to bottom_; the form feed must follow the
  // last row.
  if (print_full_)
    PrintRows(0, rows_ - 1);
  else
    PrintRows(top_, bottom_);
  if (print_ff_) printer_->PrintBytes("\f", 1);
}

void Vt420Core::AutoPrintLine(int row) {
  // While output goes to the status line, no page row is printed.
  if (!on_status_) PrintLine(CurPage()[row]);
}

int Vt420Core::ModifyAttrib(int bit, int op) {
  // Bits outside the visual mask can't be set, cleared or asked for through this call.
  const uint16_t b = static_cast<uint16_t>(bit & kAttrVisualMask);
  switch (op) {
    case 0: attr_ |= b; return 1;
    case 1: attr_ &= ~b; return 1;
    case 2: attr_ = 0; return 1;
    case 3: return (attr_ & b) != 0;
    case 4: return (attr_ & kAttrVisualMask) != 0;
    default: return 0;
  }
}

}  // namespace scan420

// Screen memory: pages, cursor movement, scrolling, erasing, insertion.
#include <algorithm>

#include "vt420_core.h"

namespace scan420 {

// Holds the text pages and the operations that move, scroll, insert and erase on them. Edits
// change cells and record the affected columns through Touch; Flush later passes those ranges to
// the display and resets them. Cursor methods mostly end in MoveTo, which keeps the position
// inside the page and the line. Scrolling and shifting stay within the margins, and while
// on_status_ is set many operations act on the single status line or do nothing. Cells freed by
// scrolling, shifting or plain erasing take the current background.
Cell Vt420Core::Blank() const {
  Cell c;
  c.bg = bg_;
  return c;
}

const Line& Vt420Core::LineAt(int row) const {
  return pages_[page_][std::clamp(row, 0, rows_ - 1)];
}

const Line& Vt420Core::PageLine(int page, int row) const {
  return pages_[std::clamp(page, 0, PageCount() - 1)][std::clamp(row, 0, rows_ - 1)];
}

const Line& Vt420Core::TextLine(int line) const {
  // Negative numbers count back into history, -1 being the newest line: with 100 lines stored, -1
  // is index 99. Numbers past the oldest line return the oldest, or the top screen row when
  // history is empty.
  if (line < 0) {
    const int i = HistoryCount() + line;
    if (i >= 0) return history_[i];
    return history_.empty() ? LineAt(0) : history_.front();
  }
  return LineAt(line);
}

void Vt420Core::Resize(int cols, int rows, bool clear) {
  cols = std::clamp(cols, 2, 208);
  rows = std::clamp(rows, 2, 144);
  const bool changed = cols != cols_ || rows != rows_;
  // Pages share 144 lines, up to six pages: 24 rows give 6, 36 give 4, 72 give 2.
  const int npages = std::clamp(144 / rows, 1, 6);
  // The new pages are filled separately and swapped in afterwards, so the old cells and sizes can
  // still be read while copying.
  std::vector<Page> pages(npages, Page(rows));
  for (int p = 0; p < npages; ++p) {
    for (int r = 0; r < rows; ++r) {
      Line& l = pages[p][r];
      l.cells.assign(cols, Cell());
      if (!clear && p < PageCount() && r < rows_) {
        const Line& old = pages_[p][r];
        std::copy_n(old.cells.begin(), std::min(cols, static_cast<int>(old.cells.size())), l.cells.begin());
        l.size = old.size;
      }
    }
  }
  pages_.swap(pages);
  cols_ = cols;
  rows_ = rows;
  // The page count may have shrunk, so the shown page is pulled into range. Margins, tab stops and
  // cursor return to defaults because their old values may lie outside the new size.
  page_ = std::min(page_, npages - 1);
  top_ = 0;
  bottom_ = rows - 1;
  left_ = 0;
  right_ = cols - 1;
  tabs_.assign(cols, false);
  for (int c = 8; c < cols; c += 8) tabs_[c] = true;
  status_.cells.resize(cols, Cell());
  cur_ = Cursor();
  main_cur_.row = std::min(main_cur_.row, rows - 1);
  main_cur_.col = std::min(main_cur_.col, cols - 1);
  has_sel_ = false;
  dirty_.assign(rows, {0, cols - 1});
  dirty_size_.assign(rows, 1);
  // Flush announces the size only after a real change, although a same-size call still redraws
  // everything.
  if (changed) size_dirty_ = true;
}

void Vt420Core::Touch(int row, int c0, int c1) {
  if (on_status_) {
    status_dirty_ = true;
    return;
  }
  auto& d = dirty_[row];
  // first > second marks a clean row. Otherwise ranges merge into one span: touching 5..9 and then
  // 20..22 reports 5..22.
  if (d.first > d.second) {
    d.first = c0;
    d.second = c1;
  } else {
    d.first = std::min(d.first, c0);
    d.second = std::max(d.second, c1);
  }
}

void Vt420Core::TouchAll() {
  // Writes the ranges directly instead of calling Touch, which would mark only the status line
  // while on_status_ is set.
  for (auto& d : dirty_) d = {0, cols_ - 1};
  std::fill(dirty_size_.begin(), dirty_size_.end(), 1);
  status_dirty_ = true;
}

void Vt420Core::Flush() {
  // With no display attached the marks are kept, so a later one still receives them.
  if (!display_) return;
  // The size goes first, so the display can adapt before rows of the new size are reported.
  if (size_dirty_) {
    size_dirty_ = false;
    display_->ScreenSizeChanged(cols_, rows_);
  }
  const Page& pg = pages_[page_];
  for (int r = 0; r < rows_; ++r) {
    if (dirty_size_[r]) {
      dirty_size_[r] = 0;
      display_->LineSizeChanged(r, pg[r].size);
    }
    auto& d = dirty_[r];
    if (d.first <= d.second) {
      display_->RowChanged(r, d.first, std::min(d.second, cols_ - 1));
      d = {1, 0};
    }
  }
  if (status_dirty_) {
    status_dirty_ = false;
    // Row -1 stands for the status line, here and in CursorMoved.
    if (status_type_) display_->RowChanged(-1, 0, cols_ - 1);
  }
  const int row = on_status_ ? -1 : cur_.row;
  if (row != last_cursor_row_ || cur_.col != last_cursor_col_) {
    last_cursor_row_ = row;
    last_cursor_col_ = cur_.col;
    display_->CursorMoved(row, cur_.col);
  }
  display_->EndUpdate();
}

// Lines that are not single width show half the columns: 40 of 80.
int Vt420Core::LineWidth(int row) const {
  if (on_status_) return cols_;
  return pages_[page_][row].size == kSingle ? cols_ : cols_ / 2;
}

void Vt420Core::SetCursorPos(int row, int col, int page) {
  if (on_status_) return;
  if (page != page_) GotoPage(page, false);
  MoveTo(row, col);
}

void Vt420Core::MoveTo(int row, int col) {
  cur_.wrap_pending = false;
  // The row is settled first because the column limit depends on that row's width: column 60 on a
  // double-width row of an 80-column page becomes 39.
  cur_.row = on_status_ ? 0 : std::clamp(row, 0, rows_ - 1);
  cur_.col = std::clamp(col, 0, LineWidth(cur_.row) - 1);
}

void Vt420Core::MoveToOrigin(int row, int col) {
  if (origin_ && !on_status_) {
    row = std::clamp(row + top_, top_, bottom_);
    col = std::clamp(col + LeftMargin(), LeftMargin(), RightMargin());
  }
  MoveTo(row, col);
}

void Vt420Core::CursorUp(int n) {
  // The margin stops only a cursor that starts at or below it. With top_ 5, moving up 10 from row
  // 8 ends at 5, but from row 3 at 0.
  const int stop = cur_.row >= top_ ? top_ : 0;
  MoveTo(std::max(stop, cur_.row - n), cur_.col);
}

void Vt420Core::CursorDown(int n) {
  const int stop = cur_.row <= bottom_ ? bottom_ : rows_ - 1;
  MoveTo(std::min(stop, cur_.row + n), cur_.col);
}

void Vt420Core::CursorFwd(int n) {
  // The nearer of the right margin and the line's end is the limit, so double-width lines stop
  // earlier.
  const int stop = std::min(cur_.col <= RightMargin() ? RightMargin() : cols_ - 1, LineWidth(cur_.row) - 1);
  MoveTo(cur_.row, std::min(stop, cur_.col + n));
}

void Vt420Core::CursorBack(int n) {
  const int stop = cur_.col >= LeftMargin() ? LeftMargin() : 0;
  // A column beyond the line's width is first brought to its last cell, then moved back by n.
  MoveTo(cur_.row, std::max(stop, std::min(cur_.col, LineWidth(cur_.row) - 1) - n));
}

void Vt420Core::CarriageReturn() {
  cur_.wrap_pending = false;
  cur_.col = cur_.col >= LeftMargin() ? LeftMargin() : 0;
}

void Vt420Core::Index() {
  cur_.wrap_pending = false;
  if (on_status_) return;
  // On the bottom margin the text scrolls instead of the cursor moving, and only if the cursor is
  // between the side margins. Below the region the cursor moves down until the last row and never
  // scrolls.
  if (cur_.row == bottom_) {
    if (InHMargins(cur_.col))
      ScrollUp(top_, bottom_, LeftMargin(), RightMargin(), 1, true);
  } else if (cur_.row < rows_ - 1) {
    ++cur_.row;
  }
  // The new row may be double width, so the column is pulled inside it.
  cur_.col = std::min(cur_.col, LineWidth(cur_.row) - 1);
}

void Vt420Core::ReverseIndex() {
  cur_.wrap_pending = false;
  if (on_status_) return;
  if (cur_.row == top_) {
    if (InHMargins(cur_.col)) ScrollDown(top_, bottom_, LeftMargin(), RightMargin(), 1);
  } else if (cur_.row > 0) {
    --cur_.row;
  }
  cur_.col = std::min(cur_.col, LineWidth(cur_.row) - 1);
}

void Vt420Core::BackIndex() {
  cur_.wrap_pending = false;
  // At the left margin the cursor stays and the region's text shifts right by one column.
  if (cur_.col == LeftMargin())
    ShiftColumns(LeftMargin(), RightMargin(), 1, false);
  else if (cur_.col > 0)
    --cur_.col;
}

void Vt420Core::ForwardIndex() {
  cur_.wrap_pending = false;
  if (cur_.col == RightMargin())
    ShiftColumns(LeftMargin(), RightMargin(), 1, true);
  else if (cur_.col < LineWidth(cur_.row) - 1)
    ++cur_.col;
}

void Vt420Core::PushHistory(Line&& l) {
  if (cfg_.history_lines == 0) return;
  if (static_cast<int>(history_.size()) >= cfg_.history_lines) {
    history_.pop_front();
    if (has_sel_) {  // selection positions follow their text
      --sel_a_.line;
      --sel_b_.line;
    }
  }
  // Stored lines are cut or padded to the width in use when they are pushed.
  l.cells.resize(cols_, Cell());
  history_.push_back(std::move(l));
}

void Vt420Core::ScrollUp(int top, int bottom, int left, int right, int n, bool to_history) {
  if (n <= 0 || top > bottom) return;
  n = std::min(n, bottom - top + 1);
  Page& pg = CurPage();
  const Cell blank = Blank();
  if (left == 0 && right == cols_ - 1) {
    // Only lines leaving the top of the first page enter history; a region starting lower, or a
    // line deletion, discards them.
    const bool keep = to_history && top == 0 && page_ == 0;
    for (int i = 0; i < n; ++i) {
      if (keep)
        PushHistory(std::move(pg[top + i]));
    }
    // Rotating moves whole lines, with their size and wrap flags, and brings the n departing lines
    // to the bottom for reuse. Lines already moved into history are empty by then, so the loop
    // below must rebuild their cells. With rows 0..23 and n 2, rows 22 and 23 become blank.
    std::rotate(pg.begin() + top, pg.begin() + top + n, pg.begin() + bottom + 1);
    for (int r = bottom - n + 1; r <= bottom; ++r) {
      Line& l = pg[r];
      l.cells.assign(cols_, blank);
      l.size = kSingle;
      l.wrapped = false;
    }
    // Sizes travelled with their lines, so each row of the region must report its size again.
    for (int r = top; r <= bottom; ++r) dirty_size_[r] = 1;
    if (keep && has_sel_) {
      --sel_a_.line;
      --sel_b_.line;
    }
  } else {
    // With side margins only part of each row moves, so cells are copied and line sizes stay.
    // Going from the top down reads each source row before it is overwritten.
    for (int r = top; r <= bottom; ++r) {
      Cell* dst = pg[r].cells.data();
      if (r + n <= bottom)
        std::copy(pg[r + n].cells.begin() + left, pg[r + n].cells.begin() + right + 1, dst + left);
      else
        std::fill(dst + left, dst + right + 1, blank);
    }
  }
  for (int r = top; r <= bottom; ++r) Touch(r, left, right);
}

void Vt420Core::ScrollDown(int top, int bottom, int left, int right, int n) {
  if (n <= 0 || top > bottom) return;
  n = std::min(n, bottom - top + 1);
  Page& pg = CurPage();
  const Cell blank = Blank();
  if (left == 0 && right == cols_ - 1) {
    std::rotate(pg.begin() + top, pg.begin() + bottom + 1 - n, pg.begin() + bottom + 1);
    for (int r = top; r < top + n; ++r) {
      Line& l = pg[r];
      l.cells.assign(cols_, blank);
      l.size = kSingle;
      l.wrapped = false;
    }
    for (int r = top; r <= bottom; ++r) dirty_size_[r] = 1;
  } else {
    // Runs from the bottom up, the reverse of ScrollUp, so that source rows above are still intact
    // when read.
    for (int r = bottom; r >= top; --r) {
      Cell* dst = pg[r].cells.data();
      if (r - n >= top)
        std::copy(pg[r - n].cells.begin() + left, pg[r - n].cells.begin() + right + 1, dst + left);
      else
        std::fill(dst + left, dst + right + 1, blank);
    }
  }
  for (int r = top; r <= bottom; ++r) Touch(r, left, right);
}

// Shifts columns first..last of the scrolling region's rows by n; left=true
// moves text left (the first columns are lost).
void Vt420Core::ShiftColumns(int first, int last, int n, bool left) {
  // Applies only while the cursor is inside the top and bottom margins, yet then shifts every row
  // between them.
  if (on_status_ || cur_.row < top_ || cur_.row > bottom_ || first > last) return;
  n = std::min(n, last - first + 1);
  const Cell blank = Blank();
  for (int row = top_; row <= bottom_; ++row) {
    auto& cells = CurPage()[row].cells;
    if (left) {
      std::copy(cells.begin() + first + n, cells.begin() + last + 1, cells.begin() + first);
      std::fill(cells.begin() + last + 1 - n, cells.begin() + last + 1, blank);
    } else {
      // Source and destination overlap with text moving right, so copying must start from the end.
      std::copy_backward(cells.begin() + first, cells.begin() + last + 1 - n, cells.begin() + last + 1);
      std::fill(cells.begin() + first, cells.begin() + first + n, blank);
    }
    Touch(row, first, last);
  }
}

void Vt420Core::InsertColumns(int n) {
  if (InHMargins(cur_.col)) ShiftColumns(cur_.col, RightMargin(), n, false);
}

void Vt420Core::DeleteColumns(int n) {
  if (InHMargins(cur_.col)) ShiftColumns(cur_.col, RightMargin(), n, true);
}

// ICH/DCH: shifts the cursor's line from the cursor to the right margin (or
// the line's end when the cursor is outside the margins).
void Vt420Core::ShiftChars(int n, bool insert) {
  const int right = PrintRight();
  cur_.wrap_pending = false;
  if (cur_.col > right) return;
  // Limits n to the cells left before the edge, which keeps the iterators below in range.
  n = std::min(n, right - cur_.col + 1);
  auto& cells = Ln(cur_.row).cells;
  const auto first = cells.begin() + cur_.col, end = cells.begin() + right + 1;
  if (insert) {
    std::copy_backward(first, end - n, end);
    std::fill(first, first + n, Blank());
  } else {
    std::copy(first + n, end, first);
    std::fill(end - n, end, Blank());
  }
  Touch(cur_.row, cur_.col, right);
}

// Gives the last column that text at the cursor may use. The right margin counts only between the
// side margins on a single-width line; otherwise the line's end applies.
int Vt420Core::PrintRight() const {
  const int width = LineWidth(cur_.row);
  const bool single = on_status_ || pages_[page_][cur_.row].size == kSingle;
  return InHMargins(cur_.col) && single ? RightMargin() : width - 1;
}

void Vt420Core::EraseCells(Line& l, int row, int c0, int c1, bool selective) {
  // The limit is the line's real cell count, so callers may pass the page width without checking
  // it.
  c1 = std::min(c1, static_cast<int>(l.cells.size()) - 1);
  if (c0 > c1) return;
  const Cell blank = Blank();
  for (int c = c0; c <= c1; ++c) {
    Cell& cell = l.cells[c];
    if (selective) {
      // Protected cells survive a selective erase but not a plain one.
      if (!(cell.attr & kAttrProtected)) {
        cell.ch = 0;  // selective erase keeps the rendition
      }
    } else {
      cell = blank;
    }
  }
  Touch(row, c0, c1);
}

void Vt420Core::EraseChars(int n) {
  EraseCells(Ln(cur_.row), cur_.row, cur_.col, std::min(cur_.col + n - 1, LineWidth(cur_.row) - 1), false);
}

void Vt420Core::EraseInLine(int mode, bool selective) {
  Line& l = Ln(cur_.row);
  switch (mode) {
    case 0: EraseCells(l, cur_.row, cur_.col, cols_ - 1, selective); break;
    case 1: EraseCells(l, cur_.row, 0, cur_.col, selective); break;
    case 2: EraseCells(l, cur_.row, 0, cols_ - 1, selective); break;
    default: return;
  }
  // Modes 0 and 2 erase the line's end, so it no longer continues onto the next row. Mode 1 leaves
  // the end alone and keeps the flag.
  if (mode != 1) l.wrapped = false;
}

void Vt420Core::EraseInDisplay(int mode, bool selective) {
  if (on_status_) {
    EraseInLine(mode, selective);
    return;
  }
  // Modes 0 and 1 treat the cursor's row separately and the loop takes whole rows: at row 10 of
  // 24, mode 0 loops over 11..23 and mode 1 over 0..9. Only rows in the loop return to single
  // width.
  int from = 0, to = rows_ - 1;
  switch (mode) {
    case 0:
      EraseInLine(0, selective);
      from = cur_.row + 1;
      break;
    case 1:
      EraseInLine(1, selective);
      to = cur_.row - 1;
      break;
    case 2:
      // Must run before the loop, while the text is still there.
      if (cfg_.history_on_clear && !selective) CopyScreenToHistory();
      break;
    default:
      return;
  }
  for (int r = from; r <= to; ++r) {
    Line& l = CurPage()[r];
    EraseCells(l, r, 0, cols_ - 1, selective);
    l.wrapped = false;
    if (!selective && l.size != kSingle) {
      l.size = kSingle;
      dirty_size_[r] = 1;
    }
  }
}

void Vt420Core::InsertLines(int n) {
  if (on_status_ || cur_.row < top_ || cur_.row > bottom_ || !InHMargins(cur_.col)) return;
  // Scrolling down from the cursor's row opens blank lines there; lines pushed past the bottom
  // margin are lost.
  ScrollDown(cur_.row, bottom_, LeftMargin(), RightMargin(), n);
  cur_.col = LeftMargin();
  cur_.wrap_pending = false;
}

void Vt420Core::DeleteLines(int n) {
  if (on_status_ || cur_.row < top_ || cur_.row > bottom_ || !InHMargins(cur_.col)) return;
  // Passing false keeps deleted lines out of history, even with the cursor on the top row.
  ScrollUp(cur_.row, bottom_, LeftMargin(), RightMargin(), n, false);
  cur_.col = LeftMargin();
  cur_.wrap_pending = false;
}

void Vt420Core::SetLineSize(int size) {
  if (on_status_) return;
  Line& l = CurLine();
  if (l.size == size) return;
  l.size = static_cast<uint8_t>(size);
  dirty_size_[cur_.row] = 1;
  if (size != kSingle) {
    // The right half of a double-width line cannot be shown; it is cleared.
    std::fill(l.cells.begin() + cols_ / 2, l.cells.end(), Cell());
    // The cursor may not remain in the half that was just cleared.
    cur_.col = std::min(cur_.col, cols_ / 2 - 1);
  }
  Touch(cur_.row, 0, cols_ - 1);
}

void Vt420Core::Tab(int n) {
  cur_.wrap_pending = false;
  const int stop = std::min(cur_.col <= RightMargin() ? RightMargin() : cols_ - 1, LineWidth(cur_.row) - 1);
  while (n-- > 0 && cur_.col < stop) {
    // Steps once before searching, so a cursor already on a stop moves on: with default stops, 3
    // goes to 8 and 8 to 16. Without another stop it halts at the limit.
    ++cur_.col;
    while (cur_.col < stop && !tabs_[cur_.col]) ++cur_.col;
  }
}

void Vt420Core::BackTab(int n) {
  cur_.wrap_pending = false;
  const int stop = cur_.col >= LeftMargin() ? LeftMargin() : 0;
  while (n-- > 0 && cur_.col > stop) {
    // Likewise leaves the current stop first: 10 goes back to 8, and 8 to 0.
    --cur_.col;
    while (cur_.col > stop && !tabs_[cur_.col]) --cur_.col;
  }
}

void Vt420Core::AlignmentTest() {
  if (on_status_) return;
  for (int r = 0; r < rows_; ++r) {
    Line& l = CurPage()[r];
    Cell e;
    e.ch = U'E';
    l.cells.assign(cols_, e);
    l.size = kSingle;
    l.wrapped = false;
    dirty_size_[r] = 1;
    Touch(r, 0, cols_ - 1);
  }
  // Margins and origin mode are reset along with the screen, leaving the whole page as the
  // scrolling region.
  top_ = 0;
  bottom_ = rows_ - 1;
  left_ = 0;
  right_ = cols_ - 1;
  origin_ = false;
  MoveTo(0, 0);
}

void Vt420Core::GotoPage(int p, bool home) {
  if (on_status_) return;
  p = std::clamp(p, 0, PageCount() - 1);
  if (p != page_) {
    page_ = p;
    // A selection refers to lines of the page shown before, so it is dropped on a change.
    has_sel_ = false;
    TouchAll();
  }
  // Even without a page change the cursor is placed again, which clears a pending wrap and fits
  // the column to the line's width there.
  if (home)
    MoveToOrigin(0, 0);
  else
    MoveTo(cur_.row, cur_.col);
}

void Vt420Core::ClearScreen() {
  for (int r = 0; r < rows_; ++r) {
    Line& l = CurPage()[r];
    // Uses default cells, not Blank, so the current background colour is not applied. Cursor and
    // margins stay as they are.
    l.cells.assign(cols_, Cell());
    l.size = kSingle;
    l.wrapped = false;
  }
  has_sel_ = false;
  TouchAll();
}

void Vt420Core::ClearHistory() {
  history_.clear();
  // The selection may point into the removed lines, so it goes too.
  has_sel_ = false;
}

void Vt420Core::CopyScreenToHistory() {
  // Blank rows at the bottom are left out, while those between text are kept. On an empty screen
  // last reaches -1 and nothing is stored.
  int last = rows_ - 1;
  while (last >= 0 && LineText(CurPage()[last], 0, cols_ - 1, false).find_first_not_of(' ') == std::string::npos)
    --last;
  for (int r = 0; r <= last; ++r) {
    // Copied because PushHistory takes the line's contents, and the screen rows must stay intact
    // for the erase that follows.
    Line copy = CurPage()[r];
    PushHistory(std::move(copy));
  }
}

}  // namespace scan420

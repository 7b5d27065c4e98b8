/*
 * Keeps a selection as an anchor cell and a moving end, and turns ranges of screen cells into
 * bytes. The highlight lives in the cells themselves as the CA_SELECTED bit, so the old range has
 * to be unmarked before the bounds change. SetEnd derives the ordered bounds from anchor and end,
 * and marking and copying both work from those. Text requests go through Build, which splits a
 * range into rows, and AppendRowText, which reads each cell through CellAt. The flags printerForm
 * and m_protectedAsBlank change what AppendRowText emits, so callers that switch them for one
 * request put them back.
 */
#include "text_selection.h"

#include <cstdio>
#include <cstring>

#include "charset.h"
#include "text_screen.h"

namespace {
// The test for zero is needed because strchr also finds the terminating null of its string, which
// would make an empty cell a delimiter.
bool IsLeftDelimiter(uint8_t c) { return c && std::strchr("(,.:<=[", c); }
bool IsRightDelimiter(uint8_t c) { return c && std::strchr("),.:=>]", c); }
}  // namespace

bool CTextSelection::ValidRow(int row) const {
    const CTextPage& p = m_screen->Page();
    return row >= -p.HistoryRows() && row < m_screen->Rows();
}

const SCREEN_CELL* CTextSelection::CellAt(int row, int column) const {
    if (!ValidRow(row) || column < 0) return nullptr;
    CTextPage& p = m_screen->Page();
    // Rows are relative to the page's top, and the signed sum lets history rows count back: top
    // 100 and row -3 give absolute row 97.
    SCREEN_ROW* r = m_screen->AbsRow(p, uint64_t(int64_t(p.top) + row));
    if (!r || !r->cells || column >= r->cellCount) return nullptr;
    return &r->cells[column];
}

void CTextSelection::Select(const SCREEN_POS& from, const SCREEN_POS& to, bool block) {
    // Has to come before SetEnd, which overwrites the bounds that tell Clear which cells to
    // unmark.
    Clear(false);
    m_block = block;
    m_anchored = true;
    m_hasSelection = true;
    m_anchor = from;
    SetEnd(to);
    MarkSelection(m_first, m_last, true, true);
}

// The anchor stays put while the end may lie on either side of it; m_first and m_last are always
// recomputed together so that first is not after last in reading order.
void CTextSelection::SetEnd(const SCREEN_POS& pos) {
    m_end = pos;
    const bool endFirst = Before(m_end, m_anchor);
    m_first = endFirst ? m_end : m_anchor;
    m_last = endFirst ? m_anchor : m_end;
}

void CTextSelection::Clear(bool redraw) {
    if (!m_anchored) return;
    MarkSelection(m_first, m_last, false, redraw);
    m_anchored = false;
    m_hasSelection = false;
    // Collapses the bounds onto the anchor, so First and Last no longer report the old range.
    if (redraw) SetEnd(m_anchor);
}

bool CTextSelection::TrackCell(const SCREEN_POS& at, bool nearLeftEdge) {
    SCREEN_POS cell = at;
    // The first cell only sets the anchor. Nothing is marked until a further call, which selects
    // even if it names the same cell.
    if (!m_anchored) {
        m_anchor = cell;
        SetEnd(cell);
        m_hasSelection = false;
        m_anchored = true;
        return false;
    }
    if (m_hasSelection && cell.row == m_end.row && cell.column == m_end.column) return true;
    // Dragging to the start of a line selects up to the end of the line above.
    if (Before(m_anchor, cell) && nearLeftEdge && m_end.column == 0 && cell.column == 0 && cell.row > m_anchor.row)
        cell = {cell.row - 1, m_screen->Columns() - 1, cell.page};
    // Unmarks the whole old range while the bounds still describe it; when a drag shrinks, cells
    // outside the new range would otherwise stay highlighted.
    if (m_hasSelection) MarkSelection(m_first, m_last, false, true);
    SetEnd(cell);
    MarkSelection(m_first, m_last, true, true);
    m_hasSelection = true;
    return true;
}

void CTextSelection::MarkRange(int row, int from, int to, bool on, bool invalidate) {
    const CTextPage& p = m_screen->Page();
    // The limit is the right edge of the panned view: offset 10 with 80 columns allows columns up
    // to 89.
    if (to > p.panOffset + m_screen->Columns() - 1) to = p.panOffset + m_screen->Columns() - 1;
    for (int c = from < 0 ? 0 : from; c <= to; ++c) {
        SCREEN_CELL* cell = const_cast<SCREEN_CELL*>(CellAt(row, c));
        // A null here means an invalid row or a column past the row's cells, so later columns
        // would fail too.
        if (!cell) break;
        cell->attr = uint16_t(on ? cell->attr | CA_SELECTED : cell->attr & ~CA_SELECTED);
    }
    if (!invalidate) return;
    // History rows are negative and have no screen row to invalidate, so a change there repaints
    // everything.
    if (row >= 0 && row < m_screen->Rows()) m_screen->InvalidateCells(row, from, to);
    else m_screen->RequestFullRedraw();
}

void CTextSelection::MarkSelection(const SCREEN_POS& from, const SCREEN_POS& to, bool on, bool invalidate) {
    const int last = m_screen->Columns() - 1;
    // On a single row the columns are put in order first, because MarkRange marks nothing when
    // from exceeds to.
    if (from.row == to.row) {
        MarkRange(from.row, from.column < to.column ? from.column : to.column,
                  from.column < to.column ? to.column : from.column, on, invalidate);
        return;
    }
    // With 80 columns, (2,70) to (4,5) marks 70-79, then 0-79, then 0-5. A block uses the same two
    // columns on each row.
    for (int r = from.row; r <= to.row; ++r) {
        if (m_block) MarkRange(r, from.column, to.column, on, invalidate);
        else MarkRange(r, r == from.row ? from.column : 0, r == to.row ? to.column : last, on, invalidate);
    }
}

void CTextSelection::AppendRowText(std::string& out, int row, int from, int to, bool lineEnd, bool table) {
    auto read = [&](int c, SCREEN_CELL* cell) {
        const SCREEN_CELL* src = CellAt(row, c);
        *cell = src ? *src : BlankCell();
        // Code, xlat and set are all replaced, so the blank comes out whether the byte is taken
        // from the cell or from the translator.
        if (m_protectedAsBlank && (cell->attr & CA_PROTECT)) {
            cell->ch = ' ';
            cell->xlat = ' ';
            cell->set = 1;
        }
    };
    auto charOf = [&](const SCREEN_CELL& cell) {
        uint8_t ch = printerForm ? cell.ch : m_translator ? m_translator->CellToChar(cell) : cell.ch;
        return char(ch ? ch : ' ');
    };
    auto blank = [&](const SCREEN_CELL& cell) { return charOf(cell) == ' '; };
    SCREEN_CELL cell = BlankCell();
    int c = from;
    // Leading blanks are dropped without a TAB, unlike later runs.
    if (table)
        while (c <= to && (read(c, &cell), blank(cell))) ++c;
    for (; c <= to; ++c) {
        read(c, &cell);
        if (table && blank(cell)) {
            // Stops on the last blank of the run so the outer loop steps onto the next text. Two
            // blanks, AB, three blanks, C and a blank give AB, TAB, C, TAB.
            while (c + 1 <= to) {
                SCREEN_CELL next;
                read(c + 1, &next);
                if (!blank(next)) break;
                ++c;
            }
            out.push_back('\t');
            continue;
        }
        if (printerForm) out.push_back(char(cell.set));
        out.push_back(charOf(cell));
    }
    if (lineEnd) {
        if (printerForm) out.push_back(char(cell.set));
        out += "\r\n";
    }
}

std::string CTextSelection::BuildText(const SCREEN_POS& from, const SCREEN_POS& to, bool middleLineEnds, bool table,
                                      bool firstLineEnd) {
    return Build(from, to, middleLineEnds, table, firstLineEnd, m_block);
}

// The block flag is a parameter so that screen and row requests read whole lines even while a
// block is selected.
std::string CTextSelection::Build(const SCREEN_POS& from, const SCREEN_POS& to, bool middleLineEnds, bool table,
                                  bool firstLineEnd, bool block) {
    std::string out;
    if (printerForm) out.push_back('\0');
    const int last = m_screen->Columns() - 1;
    for (int r = from.row; r <= to.row; ++r) {
        int a, b;
        if (block || from.row == to.row) {
            a = from.column;
            b = to.column;
        } else {
            a = r == from.row ? from.column : 0;
            b = r == to.row ? to.column : last;
        }
        // The last row is tested first, so a single row gets no line end. Rows A, B, C with only
        // firstLineEnd set give A, CR LF, then BC.
        const bool lineEnd = r == to.row ? false : r == from.row ? firstLineEnd : middleLineEnds;
        AppendRowText(out, r, a, b > last ? last : b, lineEnd, table);
    }
    return out;
}

std::string CTextSelection::GetSelectedText(bool table) {
    return m_hasSelection ? BuildText(m_first, m_last, true, table) : std::string();
}

std::string CTextSelection::GetScreenText(bool withHistory) {
    const int first = withHistory ? -m_screen->Page().HistoryRows() : 0;
    return Build({first, 0, 0}, {m_screen->Rows() - 1, m_screen->Columns() - 1, 0}, true, false, true, false);
}

std::string CTextSelection::GetRowsText(int firstRow, bool protectedAsBlank, bool lineEnds) {
    // Acts as a hidden argument to AppendRowText; left set, it would blank protected cells in
    // later copies.
    m_protectedAsBlank = protectedAsBlank;
    std::string s = Build({firstRow, 0, 0}, {m_screen->Rows() - 1, m_screen->Columns() - 1, 0}, lineEnds, false, true, false);
    m_protectedAsBlank = false;
    return s;
}

std::string CTextSelection::RowText(const SCREEN_POS& pos, int length, bool lineEnds) {
    const int columns = m_screen->Columns();
    if (length <= 0 || columns <= 0) return std::string();
    // With 80 columns, column 78 and length 5 give offset 82, which is column 2 of the next row:
    // cells 78, 79, 0, 1, 2.
    const int endOffset = pos.column + length - 1;
    SCREEN_POS to{pos.row + endOffset / columns, endOffset % columns, pos.page};
    if (to.row >= m_screen->Rows()) to = {m_screen->Rows() - 1, columns - 1, pos.page};
    return Build(pos, to, lineEnds, false, lineEnds, false);
}

bool CTextSelection::CopyToFile(const std::string& path) {
    if (!m_hasSelection) return false;
    const bool printer = printerForm;
    // The file gets plain characters without set bytes; the caller's mode is restored before any
    // return that follows.
    printerForm = false;
    std::string text = GetSelectedText(false);
    printerForm = printer;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so the file is closed even after a short write, and a failure to flush
    // also makes the answer false.
    return std::fclose(f) == 0 && ok;
}

bool CTextSelection::WordBounds(const SCREEN_POS& pos, int* start, int* end) {
    const int columns = m_screen->Columns();
    if (!ValidRow(pos.row) || pos.column < 0 || pos.column >= columns) return false;
    auto ch = [&](int c) {
        const SCREEN_CELL* cell = CellAt(pos.row, c);
        return cell ? cell->ch : uint8_t(' ');
    };
    auto stop = [&](uint8_t c) { return c == ' ' || c == 0 || IsLeftDelimiter(c) || IsRightDelimiter(c); };
    int c = pos.column;
    while (!stop(ch(c)) && c > 0) --c;
    // From a delimiter or blank the word starts one cell to the right, so a click on the bracket
    // of (bar) finds bar.
    int s = stop(ch(c)) ? c + 1 : c;
    int e = s;
    while (true) {
        uint8_t x = e < columns ? ch(e) : uint8_t(' ');
        // Left delimiters do not end the walk to the right: in a(b a click on a gives a(b, while a
        // click on b gives b.
        if (x == ' ' || x == 0 || IsRightDelimiter(x)) {
            e -= 1;
            break;
        }
        if (e >= columns - 1) break;
        ++e;
    }
    *start = s;
    *end = e;
    if (s < e) return true;
    // The start cell was itself blank, a right delimiter or past the row, so there is no word. A
    // lone left delimiter is refused below.
    if (s > e) return false;
    uint8_t one = ch(s);
    return !(one == ' ' || one == 0 || IsLeftDelimiter(one));
}

bool CTextSelection::SelectWordAt(const SCREEN_POS& pos) {
    int s, e;
    if (WordBounds(pos, &s, &e)) {
        Clear(true);
        Select({pos.row, s, pos.page}, {pos.row, e, pos.page});
    }
    // Without a word the earlier selection stays, so true does not prove that a word was found
    // here.
    return m_hasSelection;
}

bool CTextSelection::WordAt(const SCREEN_POS& pos, std::string* word) {
    int s, e;
    if (!WordBounds(pos, &s, &e)) return false;
    // Reached only when a word exists; on failure the caller's string is untouched.
    word->clear();
    for (int c = s; c <= e; ++c)
        if (const SCREEN_CELL* cell = CellAt(pos.row, c)) word->push_back(char(cell->ch));
    return true;
}

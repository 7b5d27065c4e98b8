/*
 * Holds the pages of a terminal screen and carries out the changes made to them: writing, erasing,
 * shifting, scrolling, panning and resizing. A page keeps its rows in a ring addressed by absolute
 * row numbers; SetTopRow moves the live window along that ring, and the rows left above it become
 * history. The row methods work on the page that m_current names, so code that treats another page
 * sets m_current and restores it afterwards. Cell changes are passed to m_cellSink when the
 * session draws to an outside target. SetGeometry has to come before ApplyTerminalModes, which
 * fits the shown size, status row, history and page count into the allocated size.
 */
#include "text_screen.h"
#include "text_selection.h"

#include <algorithm>
#include <cstring>

#include "charset.h"
#include "display_callback.h"
#include "settings_store.h"
#include "text_engine.h"

namespace {
// Geometry records, searched in order; the record of code 0 answers every other code.
struct GeoRow { int codes[4]; int n; int flag, cols, wide, rows, arows, acols, a, b; };
// Codes that share the same numbers share one row here; n tells how many of the four code slots
// count. GeometryTable expands each row into one record per code.
const GeoRow kGeoRows[] = {
    {{7}, 1, 1, 81, 135, 24, 24, 162, 8, 10},
    {{8, 9}, 2, 1, 81, 135, 24, 24, 162, 10, 12},
    {{10}, 1, 0, 81, 135, 24, 24, 162, 10, 12},
    {{11, 12}, 2, 1, 81, 135, 24, 24, 162, 0, 0},
    {{13}, 1, 0, 81, 135, 24, 24, 162, 0, 0},
    {{14, 15, 17}, 3, 1, 80, 80, 24, 24, 162, 0, 0},
    {{16, 18, 19, 20}, 4, 0, 80, 80, 24, 24, 162, 0, 0},
    {{21, 25, 29, 33}, 4, 0, 80, 80, 24, 24, 80, 0, 0},
    {{22, 26, 30, 34}, 4, 0, 80, 80, 24, 32, 80, 0, 0},
    {{23, 27, 31, 35}, 4, 0, 80, 80, 24, 43, 80, 0, 0},
    {{24, 28, 32, 36}, 4, 0, 80, 132, 24, 27, 132, 0, 0},
    {{50}, 1, 0, 132, 132, 66, 66, 132, 0, 0},
};

// The array is exactly full: 31 codes from kGeoRows, ten for 37 to 46, the character codes '1' and
// '0', and the final record of code 0 make 44. Since add does not check the bound, a new code
// needs a larger rec.
struct GeometryTable {
    TERM_GEOMETRY rec[44];
    int count = 0;
    void add(int code, int flag, int cols, int wide, int rows, int arows, int acols, int a, int b) {
        rec[count++] = TERM_GEOMETRY{{code, flag, cols, wide, rows, arows, acols, a, b}};
    }
    GeometryTable() {
        // Codes sorted within the table as listed, 50 between 36 and 37, 49 before 48.
        std::vector<TERM_GEOMETRY> all;
        for (const GeoRow& g : kGeoRows)
            for (int i = 0; i < g.n; ++i)
                all.push_back(TERM_GEOMETRY{{g.codes[i], g.flag, g.cols, g.wide, g.rows, g.arows, g.acols, g.a, g.b}});
        // Doubling the codes leaves an odd key free between neighbours: 36 gives 72, 50 gives 73
        // and 37 gives 74, so 50 sorts between them.
        std::sort(all.begin(), all.end(), [](const TERM_GEOMETRY& x, const TERM_GEOMETRY& y) {
            auto key = [](int c) { return c == 50 ? 36 * 2 + 1 : c * 2; };
            return key(x.v[0]) < key(y.v[0]);
        });
        for (const TERM_GEOMETRY& g : all) rec[count++] = g;
        for (int c = 37; c <= 46; ++c) add(c, 0, 80, 132, 27, 27, 132, 0, 0);
        add('1', 0, 80, 132, 25, 43, 132, 0, 0);
        add('0', 0, 80, 132, 25, 43, 132, 0, 0);
        // This record has to stay last, because the search in FindTermGeometry stops at the first
        // code 0 it meets.
        add(0, 0, 80, 132, 24, 24, 132, 0, 0);
    }
};
// Built on first use and kept until the program ends, so a record's address can be held for as
// long as needed; SetGeometry relies on this when it stores the pointer.
const GeometryTable& Geometries() {
    static const GeometryTable t;
    return t;
}
}  // namespace

// Does not return null: an unlisted code such as 99 runs on to the record of code 0 and gets 80
// columns, 132 when wide, and 24 rows.
const TERM_GEOMETRY* FindTermGeometry(int termType) {
    const GeometryTable& t = Geometries();
    for (int i = 0; i < t.count; ++i)
        if (t.rec[i].v[0] == termType || t.rec[i].v[0] == 0) return &t.rec[i];
    return &t.rec[t.count - 1];
}

// kInitial is in the order of the TM_ indexes. With an outside target, history is switched off and
// m_cellSink is set, which also turns off the write paths that skip per-cell reports. Page 0 is
// made without rows here; they come with AllocatePage(n, true), and until then RowAt answers null.
CTextScreen::CTextScreen(CTextEngine* engine) : m_engine(engine) {
    static const int kInitial[TM_COUNT] = {1, 1, 0, 1, 1, 0, 0, 0, 0, 25, 1, 2, 1, 0, 0, 1, 1, 64, 1};
    std::memcpy(m_modes.m, kInitial, sizeof kInitial);
    for (int c = 8; c <= 128; c += 8) m_tabs[c] = true;
    if (Callback() && Callback()->HasTarget()) {
        m_modes[TM_SCROLLBACK_ON] = 0;
        m_cellSink = Callback();
    }
    AllocatePage(0, false);
}

CTextScreen::~CTextScreen() {
    for (int i = 0; i < kMaxPages; ++i) FreePage(i);
}

CDisplayCallback* CTextScreen::Callback() const { return m_engine ? m_engine->Callback() : nullptr; }

void CTextScreen::FreePage(int n) {
    delete m_pages[n];
    m_pages[n] = nullptr;
}

// Creates the page only when it is missing, so a second call with allocateRows set just adds rows
// to it. AllocateRows works on the current page, hence the short switch of m_current.
void CTextScreen::AllocatePage(int n, bool allocateRows) {
    if (n < 0 || n >= kMaxPages) return;
    if (!m_pages[n]) {
        m_pages[n] = new CTextPage;
        m_pages[n]->number = n;
        m_pages[n]->cursor = SCREEN_POS{0, 0, n};
        m_pages[n]->scrollBarsAllowed = (n == 0);
    }
    if (allocateRows) {
        int saved = m_current;
        m_current = n;
        AllocateRows();
        m_current = saved;
    }
}

// All cells of a page lie in one block, and each row record points at its own slice. Rows can
// therefore trade places by exchanging records, without moving cells. Assigning the store again
// makes all earlier cells pointers of this page invalid.
void CTextScreen::AllocateRing(CTextPage& p, int rows) {
    p.rowWidth = m_allocColumns;
    p.ring.assign(size_t(rows), SCREEN_ROW{});
    p.store.assign(size_t(rows) * size_t(m_allocColumns), BlankCell());
    for (int i = 0; i < rows; ++i) {
        p.ring[size_t(i)].cellCount = m_allocColumns;
        p.ring[size_t(i)].cells = p.store.data() + size_t(i) * size_t(m_allocColumns);
    }
    p.ringSize = rows;
}

// SetScrollbackSize runs first because it works out historyRows, which is part of the ring's
// length. Only page 0 gets history. The ring is replaced only when its length or width differs
// from what is needed.
void CTextScreen::AllocateRows() {
    CTextPage& p = Page();
    int history = (m_modes[TM_SCROLLBACK_ON] && m_current == 0) ? m_modes[TM_SCROLLBACK_SIZE] : 0;
    SetScrollbackSize(history);
    int needed = m_allocRows + p.scrollback.historyRows;
    if (int(p.ring.size()) != needed || p.rowWidth != m_allocColumns) AllocateRing(p, needed);
    // The status row keeps its cells outside the ring, so a new width has to be given to them
    // separately.
    if (m_statusRow && int(m_statusCells.size()) != m_allocColumns) {
        m_statusCells.assign(size_t(m_allocColumns), BlankCell());
        m_statusRow->cells = m_statusCells.data();
        m_statusRow->cellCount = m_allocColumns;
    }
    SetOldestRow(0);
    SetTopRow(0);
    SetHorzScroll(0);
    RequestFullRedraw();
}

void CTextScreen::ReportSize() {
    if (!Callback()) return;
    SCREEN_CELL blank = BlankCell();
    Callback()->ScreenSizeChanged(m_columns, m_rows, &blank, m_modes[TM_SIZEWORD], -1, -1);
}

// A null geometry is ignored. The shown size is taken from g only when its allocated size differs
// from the previous geometry's; otherwise the current shown size stays and is merely limited. The
// pointer is kept, so the record must outlive the screen.
void CTextScreen::SetGeometry(const TERM_GEOMETRY* g) {
    if (!g) return;
    // Decided before m_allocRows and m_allocColumns are overwritten below, since it compares
    // against their old values.
    bool sizeChanged = !m_geometry || g->allocRows() != m_allocRows || g->allocColumns() != m_allocColumns;
    if (!m_geometry || g->allocRows() != m_geometry->allocRows() || g->allocColumns() != m_geometry->allocColumns()) {
        m_rows = std::min(g->rows(), kMaxScreenRows);
        m_columns = std::min(g->columns(), kMaxScreenColumns);
        ReportSize();
    }
    m_geometry = g;
    m_allocRows = std::min(g->allocRows(), kMaxScreenRows);
    m_allocColumns = std::min(g->allocColumns(), kMaxScreenColumns);
    m_rows = std::min(m_rows, m_allocRows);
    m_columns = std::min(m_columns, m_allocColumns);
    if (sizeChanged) {
        int saved = m_current;
        // Pages that have no rows yet are passed over; they get the new size when their rows are
        // first allocated.
        for (int i = 0; i < kMaxPages; ++i)
            if (m_pages[i] && !m_pages[i]->ring.empty()) {
                m_current = i;
                AllocateRows();
            }
        m_current = saved;
        RequestFullRedraw();
    }
    // The bell column lies eight before the edge: 72 for 80 columns, 124 for 132.
    marginBell80 = g->columns() - 8;
    marginBell132 = g->wideColumns() - 8;
    // The fields of SCREEN_REGION are in the order left, right, bottom, top, so the closing 0 is
    // the top row. A negative right edge counts as unset; one beyond the shown width no longer
    // fits. Both fall back to the full data area.
    if (m_region.right < 0 || m_region.right > m_columns) m_region = SCREEN_REGION{0, m_columns, DataRows(), 0};
}

// Returns the former row count when the rows changed, for example 24 when going from 24 to 43. A
// change of columns alone returns 0, as does a size that is refused or already set, so 0 does not
// mean that nothing happened.
int CTextScreen::SetSize(int rows, int columns) {
    if (rows < 1 || columns < 1 || rows > m_allocRows || columns > m_allocColumns) return 0;
    if (rows == m_rows && columns == m_columns) return 0;
    int result = rows != m_rows ? m_rows : 0;
    bool columnsChanged = columns != m_columns;
    m_rows = rows;
    m_columns = columns;
    ReportSize();
    // Setting the same top again recalculates bottom for the new row count on each page, and drops
    // the oldest rows where the taller window would run past the ring.
    int saved = m_current;
    for (int i = 0; i < kMaxPages; ++i)
        if (m_pages[i]) {
            m_current = i;
            SetTopRow(Page().top);
        }
    m_current = saved;
    RequestFullRedraw();
    if (columnsChanged) {
        if (m_engine && m_engine->CurrentEmulation()) m_engine->CurrentEmulation()->OnScreenResized();
        // With TM_WIDTHCLEARS only the current page is cleared and its cursor homed; without it
        // the text stays, and cursors beyond the new right edge are pulled back onto it.
        if (m_modes[TM_WIDTHCLEARS]) {
            ClearPage();
        } else {
            for (int i = 0; i < kMaxPages; ++i)
                if (m_pages[i] && m_pages[i]->cursor.column >= m_columns) m_pages[i]->cursor.column = m_columns - 1;
        }
        // Wider shown columns leave less room to pan.
        for (int i = 0; i < kMaxPages; ++i)
            if (m_pages[i]) m_pages[i]->panOffset = std::min(m_pages[i]->panOffset, m_allocColumns - m_columns);
    }
    // A smaller screen keeps every cursor on it.
    for (int i = 0; i < kMaxPages; ++i)
        if (m_pages[i] && m_pages[i]->cursor.row >= m_rows) m_pages[i]->cursor.row = m_rows - 1;
    return result;
}

// Brings the screen in line with m_modes. The order matters: the size is settled first, because
// the status row, the history and the rows of new pages are all measured by it. Does nothing until
// a geometry is set.
void CTextScreen::ApplyTerminalModes() {
    if (!m_geometry) return;
    int columns = m_modes[TM_WIDE] ? m_geometry->wideColumns() : m_geometry->columns();
    int rows = std::max(1, std::min(m_modes[TM_ROWS], m_allocRows));
    int oldRows = m_rows;
    SetSize(rows, std::max(1, std::min(columns, m_allocColumns)));
    bool rowsChanged = oldRows != m_rows;
    bool wantStatus = m_modes[TM_STATUSROW] != 0;
    if (wantStatus != HasStatusRow()) {
        // When the status row is being switched on this is still the ring's own bottom row, which
        // the status row will cover; blanking it keeps old text from showing up when the status
        // row goes away again.
        if (SCREEN_ROW* r = AbsRow(Page(), Page().bottom - 1)) BlankRow(*r, 0, r->cellCount);
        if (m_statusRow) {
            m_statusRow = nullptr;
            m_statusCells.clear();
        } else {
            m_statusCells.assign(size_t(m_allocColumns), BlankCell());
            // The record lives outside the ring, so scrolling cannot carry it off; AbsRow puts it
            // in place of the current page's bottom line.
            m_statusRowRecord = SCREEN_ROW{0, 0, 0, m_allocColumns, m_statusCells.data()};
            m_statusRow = &m_statusRowRecord;
        }
        if (m_engine && m_engine->CurrentEmulation()) m_engine->CurrentEmulation()->OnScreenResized();
        ClearPage();
    }
    if (rowsChanged) {
        if (m_engine && m_engine->CurrentEmulation()) m_engine->CurrentEmulation()->OnScreenResized();
        ClearPage();
        MoveCursorTo(SCREEN_POS{0, 0, m_current});
    }
    // Only page 0 keeps history, and SetScrollbackSize acts on the current page, so page 0 is made
    // current for the call.
    if (m_pages[0]) {
        int saved = m_current;
        m_current = 0;
        SetScrollbackSize(m_modes[TM_SCROLLBACK_ON] ? m_modes[TM_SCROLLBACK_SIZE] : 0);
        m_current = saved;
    }
    int count = std::max(1, std::min(m_modes[TM_PAGES], kMaxPages));
    m_modes[TM_PAGES] = count;
    if (count != m_pageCount) {
        // The current page must not be among those freed below: with page 3 shown and the count
        // cut to 2, page 0 is selected first. The second test corrects the index even where
        // SelectPage declined.
        if (m_current >= count) SelectPage(0);
        m_pageCount = count;
        if (m_current >= count) m_current = 0;
        for (int i = 0; i < count; ++i)
            if (!m_pages[i] || m_pages[i]->ring.empty()) AllocatePage(i, true);
        for (int i = count; i < kMaxPages; ++i) FreePage(i);
    }
    RequestFullRedraw();
}

void CTextScreen::SetWideMode(bool wide) {
    if ((m_modes[TM_WIDE] != 0) == wide) return;
    m_modes[TM_WIDE] = wide;
    ApplyTerminalModes();
}

// A page number out of range, a missing page and the current page are ignored, so NextPage on the
// last page has no effect. Each page has its own cursor, which is why the new one is reported.
void CTextScreen::SelectPage(int n) {
    if (n < 0 || n >= m_pageCount || n >= kMaxPages || !m_pages[n] || n == m_current) return;
    m_current = n;
    if (Callback()) Callback()->CursorMoved(&Page().cursor);
    RequestFullRedraw();
}

void CTextScreen::NextPage() { SelectPage(m_current + 1); }
void CTextScreen::PreviousPage() {
    if (m_current > 0) SelectPage(m_current - 1);
}

// One list of exchanges serves both loading and saving, so a key cannot be written under one name
// and read under another. Limits are applied only after loading, when the values have just come
// from the store.
void CTextScreen::SerializeModes(ISettingsStore* store) {
    if (!store) return;
    store->SelectSection("ScrollBack");
    store->ExchangeInt("ScrollBackEnabled", m_modes[TM_SCROLLBACK_ON]);
    store->ExchangeInt("ScrollBackSize", m_modes[TM_SCROLLBACK_SIZE]);
    store->ExchangeInt("CopyClearScreen", m_modes[TM_COPYCLEAR]);
    store->SelectSection("Dec");
    store->ExchangeInt("ReverseVideo", m_modes[TM_REVERSEVIDEO]);
    store->ExchangeInt("BorderShading", m_modes[TM_BORDERSHADING]);
    store->ExchangeInt("ShowConnectTime", m_modes[TM_SHOWCONNECTTIME]);
    store->ExchangeInt("CursorStyle", m_modes[TM_CURSORSTYLE]);
    store->ExchangeInt("AutoSizeWindow", autoSizeWindow);
    store->ExchangeInt("UseDefaultFontSize", fontSizes.fitToWindow);
    store->ExchangeInt("UserPreferredFontWidth", fontSizes.cellWidth);
    store->ExchangeInt("UserPreferredFontHeight", fontSizes.cellHeight);
    store->ExchangeInt("MinFontWidth", fontSizes.minWidth);
    store->ExchangeInt("MinFontHeight", fontSizes.minHeight);
    if (store->IsLoading()) {
        CTextFontSizes& f = fontSizes;
        f.fitToWindow = f.fitToWindow ? 1 : 0;
        autoSizeWindow = autoSizeWindow ? 1 : 0;
        f.cellWidth = std::clamp(f.cellWidth, int(CTextFontSizes::MIN_WIDTH), int(CTextFontSizes::MAX_WIDTH));
        f.minWidth = std::clamp(f.minWidth, int(CTextFontSizes::MIN_WIDTH), int(CTextFontSizes::MAX_WIDTH));
        f.cellHeight = std::clamp(f.cellHeight, int(CTextFontSizes::MIN_HEIGHT), int(CTextFontSizes::MAX_HEIGHT));
        f.minHeight = std::clamp(f.minHeight, int(CTextFontSizes::MIN_HEIGHT), int(CTextFontSizes::MAX_HEIGHT));
        // Session files are outside data: keep the values in their ranges.
        m_modes[TM_SCROLLBACK_SIZE] = std::max(0, std::min(m_modes[TM_SCROLLBACK_SIZE], kMaxScrollbackSetting));
        m_modes[TM_CURSORSTYLE] = m_modes[TM_CURSORSTYLE] ? 1 : 0;
    }
}

// Finds the largest cell that fits, then corrects its shape by height * 100 / width. An area of
// 800 by 600 with 80 columns and 24 rows gives 10 by 25, ratio 250; the limit of 240 cuts the
// height to 24. With 1600 by 480 the cell is 20 by 20, ratio 100, so the width drops to 20 * 100 /
// 160 = 12.
void CalcCellSize(int width, int height, int rows, int columns, int minWidth, int minHeight, int* cellWidth,
                  int* cellHeight) {
    int h = rows > 0 ? height / rows : 0, w = columns > 0 ? width / columns : 0;
    // The minimums become at least 1, which also keeps w from being 0 in the division below.
    minWidth = minWidth < 2 ? 1 : minWidth;
    minHeight = minHeight < 2 ? 1 : minHeight;
    w = std::max(w, minWidth);
    h = std::max(h, minHeight);
    const int ratio = h * 100 / w;
    if (ratio >= 160) {
        const int limit = columns < 91 ? 240 : 350;
        if (ratio > limit) h = limit * w / 100;
    } else {
        w = h * 100 / 160;
    }
    *cellWidth = std::max({w, 1, minWidth});
    *cellHeight = std::max({h, 1, minHeight});
}

// ---- rows and cells -------------------------------------------------------------

SCREEN_ROW* CTextScreen::AbsRow(CTextPage& p, uint64_t abs) {
    if (p.ringSize == 0) return nullptr;
    if (m_statusRow && &p == m_pages[m_current] && abs == p.bottom - 1) return m_statusRow;
    return &p.ring[size_t(abs % uint64_t(p.ringSize))];
}

SCREEN_ROW* CTextScreen::RowAt(int row) {
    if (row < 0 || row >= m_rows) return nullptr;
    return AbsRow(Page(), Page().top + uint64_t(row));
}

SCREEN_CELL* CTextScreen::GetCellAt(int row, int column) {
    SCREEN_ROW* r = RowAt(row);
    if (!r || column < 0 || column >= r->cellCount) return nullptr;
    return &r->cells[column];
}

// Blanks the columns from up to but not including to; line size and blink count stay as they are.
// For ten cells the copies are 1, 2, 4 and 2 long, and k never exceeds done, so source and target
// do not overlap.
void CTextScreen::BlankRow(SCREEN_ROW& r, int from, int to) {
    to = std::min(to, r.cellCount);
    from = std::max(0, from);
    if (from >= to) return;
    // Fill by doubling copies: wide stores instead of a cell-by-cell loop.
    SCREEN_CELL* p = r.cells + from;
    const size_t n = size_t(to - from);
    p[0] = BlankCell();
    for (size_t done = 1; done < n;) {
        size_t k = std::min(done, n - done);
        std::memcpy(p + done, p, k * sizeof(SCREEN_CELL));
        done += k;
    }
}

void CTextScreen::NotifyCell(int row, int column, const SCREEN_CELL& cell) {
    if (!m_cellSink) return;
    SCREEN_POS pos{row, column, m_current};
    m_cellSink->CellChanged(&pos, &cell, &m_region, insertMode, -1, -1);
}

void CTextScreen::NotifyEndUpdate() {
    if (m_cellSink) m_cellSink->EndUpdate();
}

void CTextScreen::GetCellColors(const CELL_ATTR& attributes, uint64_t absRow, bool blinkOff, bool outside,
                                uint32_t* fg, uint32_t* bg) {
    const CTextPage& p = Page();
    // The test for bottom > 0 keeps the unsigned subtraction from wrapping round.
    const bool statusRow = HasStatusRow() && p.bottom > 0 && absRow == p.bottom - 1;
    CELL_COLOR_STATE state;
    state.history = absRow < p.top;
    state.reverseVideo = m_modes[TM_REVERSEVIDEO] != 0;
    state.blinkOff = blinkOff;
    state.outside = outside;
    // The page's own attributes are added to the cell's, the status row taking statusAttr and the
    // other rows bodyAttr, so they colour a whole area without touching its cells.
    const uint16_t attr = uint16_t(attributes.attr | (statusRow ? p.statusAttr : p.bodyAttr));
    m_colors.CellColors(attr, attributes.xlat, state, fg, bg);
}

// Has to run whenever screen content changes. revealOnOutput works once: the first write brings
// the view back from history to the live rows and resets the flag. A selection is dropped because
// the text it marked may no longer be there.
void CTextScreen::OnCellWrite() {
    if (revealOnOutput) {
        revealOnOutput = false;
        Page().displayTop = Page().top;
        Page().horzPos = 0;
    }
    if (Page().selection) Page().selection->Clear(true);
}

// True only when the cell really changed. An equal cell returns before OnCellWrite, so repainting
// the same text neither drops a selection nor reports anything.
bool CTextScreen::PutCell(const SCREEN_POS& pos, const SCREEN_CELL& cell, bool respectProtection) {
    if (pos.column < 0 || pos.column >= m_allocColumns) return false;
    SCREEN_ROW* r = RowAt(pos.row);
    if (!r || pos.column >= r->cellCount) return false;
    SCREEN_CELL& target = r->cells[pos.column];
    if (SameCell(target, cell)) return false;
    if (respectProtection && (target.attr & CA_PROTECT)) return false;
    OnCellWrite();
    target = cell;
    // Counts blinking writes, not blinking cells: overwriting such a cell does not lower it. Read
    // zero as no blinking cell written through here, and a higher value only as a hint.
    if (cell.attr & CA_BLINK) ++r->blinkCount;
    NotifyCell(pos.row, pos.column, cell);
    return true;
}

// Writes without regard to protection and clips at the row's end, yet moves the position by the
// full run: ten cells at column 75 of an 80-column row store five and leave the column at 85. The
// caller deals with the overrun. On a double-width row each cell is stored in two neighbouring
// columns.
void CTextScreen::PutCellRun(SCREEN_POS* pos, const SCREEN_CELL* cells, int n) {
    SCREEN_ROW* r = RowAt(pos->row);
    const int step = r && IsDoubleWidth(r->lineSize) ? 2 : 1;
    if (!r) {
        pos->column += n * step;
        return;
    }
    CDisplayCallback* cb = m_cellSink;
    const int end = std::min(r->cellCount, m_allocColumns);
    if (step == 1 && !cb && pos->column >= 0) {
        // Plain rows without an outside target: store the cells that differ.
        int col = pos->column;
        const int stop = std::min(end, col + n);
        for (int i = 0; col < stop; ++i, ++col) {
            SCREEN_CELL& target = r->cells[col];
            if (SameCell(target, cells[i])) continue;
            if (revealOnOutput || Page().selection) OnCellWrite();
            target = cells[i];
            if (target.attr & CA_BLINK) ++r->blinkCount;
        }
        pos->column += n;
        return;
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < step; ++k, ++pos->column) {
            const int col = pos->column;
            if (col < 0 || col >= end) continue;
            SCREEN_CELL& target = r->cells[col];
            if (SameCell(target, cells[i])) continue;
            OnCellWrite();
            target = cells[i];
            if (target.attr & CA_BLINK) ++r->blinkCount;
            if (cb) {
                SCREEN_POS at{pos->row, col, m_current};
                cb->CellChanged(&at, &target, &m_region, insertMode, -1, -1);
            }
        }
    }
}

// Takes the slower way through PutCellRun when there is a sink to inform, a double-width row, no
// row at all or a negative column; the direct loop handles none of these. Both ways advance the
// position alike. The 256-cell buffer sets the size of the pieces.
void CTextScreen::PutTextRun(SCREEN_POS* pos, const uint8_t* bytes, int n, const SCREEN_CELL& base,
                             CCharsetTranslator* translator) {
    SCREEN_ROW* r = RowAt(pos->row);
    if (!r || m_cellSink || IsDoubleWidth(r->lineSize) || pos->column < 0) {
        SCREEN_CELL cells[256];
        for (int done = 0; done < n;) {
            int k = std::min(n - done, 256);
            translator->MakeCellRun(bytes + done, k, base, cells);
            PutCellRun(pos, cells, k);
            done += k;
        }
        return;
    }
    // Straight into the row, cell fields in registers: no intermediate cells.
    int col = pos->column;
    const int stop = std::min(std::min(r->cellCount, m_allocColumns), col + n);
    const uint16_t attr = base.attr;
    const uint8_t set = base.set, selector = base.selector;
    for (int i = 0; col < stop; ++i, ++col) {
        const uint8_t b = bytes[i];
        SCREEN_CELL& target = r->cells[col];
        // Codes 32 to 127 take their attributes and set straight from base, with xlat equal to the
        // code; the rest are left to the translator.
        if (b >= 32 && b < 128) {
            if (target.ch == b && target.attr == attr && target.set == set && target.selector == selector) continue;
            if (revealOnOutput || Page().selection) OnCellWrite();
            target.ch = b;
            target.attr = attr;
            target.set = set;
            target.selector = selector;
            target.xlat = b;
        } else {
            SCREEN_CELL cell = base;
            translator->MakeCellChar(b, &cell, translator->PrimarySet(), translator->SecondarySet());
            if (SameCell(target, cell)) continue;
            if (revealOnOutput || Page().selection) OnCellWrite();
            target = cell;
        }
        if (attr & CA_BLINK) ++r->blinkCount;
    }
    pos->column += n;
}

// The position advances even when the write was refused or changed nothing. On a double-width row
// the second half is written as well, but the result speaks only for the first.
bool CTextScreen::PutCellAdvance(SCREEN_POS* pos, const SCREEN_CELL& cell, bool respectProtection) {
    bool written = PutCell(*pos, cell, respectProtection);
    ++pos->column;
    SCREEN_ROW* r = RowAt(pos->row);
    if (r && IsDoubleWidth(r->lineSize)) {
        PutCell(*pos, cell, respectProtection);
        ++pos->column;
    }
    return written;
}

// Shortens *end so that the range stops before the next protected cell: from column 10 with a
// protected cell at 20, an end of 80 becomes 20. False means that the starting cell itself cannot
// be changed. Without protect mode *end is left alone.
bool CTextScreen::ClipToUnprotected(int row, int column, int* end) {
    if (!Page().protectMode) return true;
    SCREEN_ROW* r = RowAt(row);
    if (!r || column < 0 || column >= r->cellCount) return false;
    if (r->cells[column].attr & CA_PROTECT) return false;
    *end = NextProtectedColumn(row, column, *end);
    return true;
}

// Answers end when no protected cell lies before it, and column itself for an empty range, so the
// result can serve directly as an exclusive limit.
int CTextScreen::NextProtectedColumn(int row, int column, int end) {
    if (!Page().protectMode || column >= end) return column >= end ? column : end;
    SCREEN_ROW* r = RowAt(row);
    if (!r) return end;
    end = std::min(end, r->cellCount);
    for (int c = std::max(0, column); c < end; ++c)
        if (r->cells[c].attr & CA_PROTECT) return c;
    return end;
}

// Stops on the last column before the protected one: from 10 with protection at 20 it lands on 19,
// and without protection on the right edge.
void CTextScreen::AdvanceToProtected(SCREEN_POS* pos, const SCREEN_REGION* region) {
    int right = region ? region->right : m_columns;
    pos->column = NextProtectedColumn(pos->row, pos->column, right) - 1;
    if (pos->column < 0) pos->column = 0;
}

void CTextScreen::InsertCells(int row, int column, int end, int n) { ShiftCells(row, column, end, n, true); }
void CTextScreen::DeleteCells(int row, int column, int end, int n) { ShiftCells(row, column, end, n, false); }

// Insert (blanks open at column) or delete (blanks close at end) n cells in [column, end).
void CTextScreen::ShiftCells(int row, int column, int end, int n, bool insert) {
    SCREEN_ROW* r = RowAt(row);
    if (!r || n <= 0) return;
    end = std::min(end, r->cellCount);
    if (column < 0 || column >= end || !ClipToUnprotected(row, column, &end)) return;
    n = std::min(n, end - column);
    // With column 5, end 20 and n 3, twelve cells are kept. Inserting moves 5 to 16 up to 8 to 19
    // and blanks 5 to 7; deleting moves 8 to 19 down to 5 to 16 and blanks 17 to 19. The ranges
    // overlap, hence memmove.
    const size_t kept = size_t(end - column - n) * sizeof(SCREEN_CELL);
    if (insert) std::memmove(&r->cells[column + n], &r->cells[column], kept);
    else std::memmove(&r->cells[column], &r->cells[column + n], kept);
    const SCREEN_CELL blank = MakeScreenCell(' ', CELL_ATTR{uint16_t(m_attr.attr & CA_HOSTCOLOURS), 1, 0, ' '});
    const int from = insert ? column : end - n;
    std::fill(r->cells + from, r->cells + from + n, blank);
    OnCellWrite();
    for (int c = column; c < end; ++c) NotifyCell(row, c, r->cells[c]);
    InvalidateCells(row, column, end);
}

// A double-width row stores each character in two neighbouring columns, so a change of width has
// to rearrange the cells. Between two modes of equal width only the mode is recorded.
void CTextScreen::SetLineSize(int row, int mode) {
    SCREEN_ROW* r = RowAt(row);
    if (!r || mode < 0 || mode > 5) return;
    bool wasDouble = IsDoubleWidth(r->lineSize), isDouble = IsDoubleWidth(mode);
    r->lineSize = uint8_t(mode);
    int n = std::min(r->cellCount, m_columns);
    if (!wasDouble && isDouble) {
        // Runs from right to left so that no cell is overwritten before it has been read. The
        // right half of the old text, columns 40 to 79 of 80, has no room and is lost.
        for (int c = n / 2 - 1; c >= 0; --c) r->cells[2 * c] = r->cells[2 * c + 1] = r->cells[c];
    } else if (wasDouble && !isDouble) {
        for (int c = 0; c < n / 2; ++c) r->cells[c] = r->cells[2 * c];
        BlankRow(*r, n / 2, n);
    }
    if (Callback()) Callback()->LineSizeChanged(row, r);
    InvalidateCells(row, 0, m_columns);
}

// Fills in reading order, both ends included: from row 2 column 10 to row 4 column 5 covers the
// rest of row 2, all of row 3 and columns 0 to 5 of row 4. The region sets only the margins where
// a row is entered or left in between. Locked lines are skipped, and a null fill means a blank in
// the current host colours.
void CTextScreen::FillRegion(const SCREEN_POS& from, const SCREEN_POS& to, bool unprotectedOnly,
                             const SCREEN_REGION* region, const SCREEN_CELL* fill, bool clearProtection) {
    SCREEN_CELL blank = MakeScreenCell(' ', CELL_ATTR{uint16_t(m_attr.attr & CA_HOSTCOLOURS), m_attr.set, m_attr.selector, m_attr.xlat});
    const SCREEN_CELL& f = fill ? *fill : blank;
    int left = region ? std::max(0, region->left) : 0;
    int right = region ? std::min(region->right, m_allocColumns) : m_allocColumns;
    int lastRow = std::min(to.row, m_rows - 1);
    for (int row = std::max(0, from.row); row <= lastRow; ++row) {
        if (IsLineLocked(row)) continue;
        SCREEN_ROW* r = RowAt(row);
        if (!r) continue;
        int c0 = row == from.row ? std::max(from.column, 0) : left;
        int c1 = row == to.row ? std::min(to.column + 1, right) : right;
        c1 = std::min(c1, r->cellCount);
        if (!unprotectedOnly && !clearProtection && !m_cellSink) {
            if (c0 < c1) std::fill(r->cells + c0, r->cells + c1, f);
            continue;
        }
        for (int c = c0; c < c1; ++c) {
            SCREEN_CELL& cell = r->cells[c];
            if (unprotectedOnly && (cell.attr & CA_PROTECT)) continue;
            cell.ch = f.ch;
            // Clearing protection replaces the character and removes the protect bit, but keeps
            // the cell's colours and character set.
            if (clearProtection) {
                cell.attr &= uint16_t(~CA_PROTECT);
            } else {
                cell.attr = f.attr;
                cell.set = f.set;
                cell.selector = f.selector;
                cell.xlat = f.xlat;
            }
            if (m_cellSink) NotifyCell(row, c, cell);
        }
    }
    NotifyEndUpdate();
    OnCellWrite();
    RequestFullRedraw();
}

// ---- protection and line locks ------------------------------------------------------

bool CTextScreen::IsLineLocked(int row) const {
    return row >= 0 && row < kMaxScreenRows && Page().lineLocks[row];
}

// Returning early when nothing changes keeps lockCount equal to the number of locked lines, which
// the scrolling code uses as a quick test. A cursor standing on the newly locked line is moved to
// an open one.
void CTextScreen::SetLineLock(int row, bool on) {
    CTextPage& p = Page();
    if (row < 0 || row >= m_rows || row >= kMaxScreenRows || p.lineLocks[row] == on) return;
    p.lineLocks[row] = on;
    p.lockCount += on ? 1 : -1;
    if (on) {
        SCREEN_REGION all{0, m_columns, DataRows(), 0};
        SCREEN_POS pos = p.cursor;
        if (NextUnlockedLine(&pos, &all, true)) MoveCursorTo(pos);
    }
}

void CTextScreen::ClearLineLocks() {
    CTextPage& p = Page();
    std::fill(std::begin(p.lineLocks), std::end(p.lineLocks), false);
    p.lockCount = 0;
}

static void ClampInto(SCREEN_POS* pos, const SCREEN_REGION& r) {
    pos->row = std::max(r.top, std::min(pos->row, r.bottom - 1));
    pos->column = std::max(r.left, std::min(pos->column, r.right - 1));
}

// A null region means the whole screen, and negative right or bottom edges mean the full extent.
// An empty region grows to one column or row, so clamping and wrapping always have a cell to land
// on.
static SCREEN_REGION BoundedRegion(const SCREEN_REGION* region, int rows, int columns) {
    SCREEN_REGION r = region ? *region : SCREEN_REGION{0, columns, rows, 0};
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right < 0 || r.right > columns) r.right = columns;
    if (r.bottom < 0 || r.bottom > rows) r.bottom = rows;
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    return r;
}

bool CTextScreen::NextUnlockedLine(SCREEN_POS* pos, const SCREEN_REGION* region, bool forward) {
    SCREEN_REGION r = BoundedRegion(region, m_rows, m_columns);
    ClampInto(pos, r);
    if (Page().lockCount == 0 || !IsLineLocked(pos->row)) return false;
    int start = pos->row;
    if (forward) {
        for (int row = start + 1; row < r.bottom; ++row)
            if (!IsLineLocked(row)) { pos->row = row; return true; }
    }
    int row = start;
    do {
        row = row - 1 < r.top ? r.bottom - 1 : row - 1;
        if (!IsLineLocked(row)) { pos->row = row; return true; }
    } while (row != start);
    return false;
}

// Leaves a free cell where it is and otherwise walks cell by cell, wrapping at the region's edges.
// The result tells whether the position differs from the one passed in, clamping included. If all
// cells are blocked the walk ends where it began.
bool CTextScreen::NextUnprotected(SCREEN_POS* pos, const SCREEN_REGION* region, bool forward) {
    SCREEN_REGION r = BoundedRegion(region, m_rows, m_columns);
    SCREEN_POS start = *pos;
    ClampInto(pos, r);
    NextUnlockedLine(pos, &r, forward);
    auto blocked = [&](const SCREEN_POS& p) {
        if (IsLineLocked(p.row)) return true;
        if (!Page().protectMode) return false;
        SCREEN_CELL* c = GetCellAt(p.row, p.column);
        return c && (c->attr & CA_PROTECT);
    };
    if (!blocked(*pos)) return pos->row != start.row || pos->column != start.column;
    SCREEN_POS origin = *pos;
    int guard = (r.bottom - r.top) * (r.right - r.left) + 1;
    do {
        if (forward) {
            if (++pos->column >= r.right) {
                pos->column = r.left;
                if (++pos->row >= r.bottom) pos->row = r.top;
            }
        } else {
            if (--pos->column < r.left) {
                pos->column = r.right - 1;
                if (--pos->row < r.top) pos->row = r.bottom - 1;
            }
        }
        if (!blocked(*pos)) break;
    } while ((pos->row != origin.row || pos->column != origin.column) && --guard > 0);
    return pos->row != start.row || pos->column != start.column;
}

// ---- scrolling ------------------------------------------------------------------------

void CTextScreen::SetOldestRow(uint64_t r) {
    CTextPage& p = Page();
    p.oldest = r;
    p.oldestEnd = r + uint64_t(p.ringSize);
}

void CTextScreen::SetHorzScroll(int h) {
    CTextPage& p = Page();
    p.horzPos = h;
    p.lastShownColumn = std::min(m_columns + h - hiddenColumns - 1, m_columns - 1);
}

// Moves the live window to absolute row a. With a ring of 100 rows, 24 shown and oldest 0, top 76
// just fits; top 77 needs row 100, so oldest becomes 1 and slot 0 is blanked for reuse. A longer
// jump blanks each slot at most once. The view returns to the live rows.
void CTextScreen::SetTopRow(uint64_t a) {
    CTextPage& p = Page();
    uint64_t oldTop = p.top;
    p.top = a;
    p.bottom = a + uint64_t(m_rows);
    if (p.ringSize == 0) return;
    if (p.bottom > uint64_t(p.ringSize) + p.oldest) {
        uint64_t n = p.bottom - uint64_t(p.ringSize) - p.oldest;
        SetOldestRow(p.bottom - uint64_t(p.ringSize));
        n = std::min<uint64_t>(n, uint64_t(p.ringSize));
        for (uint64_t abs = p.bottom - n; abs < p.bottom; ++abs) {
            SCREEN_ROW& r = p.ring[size_t(abs % uint64_t(p.ringSize))];
            BlankRow(r, 0, r.cellCount);
            r.lineSize = 0;
            r.blinkCount = 0;
        }
    }
    p.displayTop = p.top;
    // Locked lines are put back only for a step of exactly one row, so a caller that scrolls
    // further has to call once per row.
    if (a == oldTop || p.lockCount == 0 || a != oldTop + 1) return;
    // Locked lines keep their place: each exchanges with the row above it, bottom up.
    int last = DataRows() - 1;
    for (int line = last; line >= 0; --line) {
        if (!IsLineLocked(line)) continue;
        uint64_t abs = p.top + uint64_t(line);
        if (abs == 0 || abs - 1 < p.oldest) continue;
        SwapRows(abs, abs - 1);
    }
}

void CTextScreen::SwapRows(uint64_t a, uint64_t b) {
    CTextPage& p = Page();
    if (a < p.oldest || a >= p.oldestEnd || b < p.oldest || b >= p.oldestEnd || p.ringSize == 0) return;
    std::swap(p.ring[size_t(a % uint64_t(p.ringSize))], p.ring[size_t(b % uint64_t(p.ringSize))]);
}

// A positive n moves the text up, a negative one down.
void CTextScreen::ScrollRegion(const SCREEN_REGION& region, int n) {
    CTextPage& p = Page();
    if (n == 0 || p.ringSize == 0) return;
    int top = std::max(0, region.top), bottom = std::min(region.bottom, DataRows());
    int left = std::max(0, region.left), right = std::min(region.right, m_allocColumns);
    if (top >= bottom || left >= right) return;
    bool fullWidth = left == 0 && right >= m_allocColumns;
    bool wholeScreen = top == 0 && bottom == DataRows();
    OnCellWrite();
    // This way really advances the ring, so lines leaving at the top pass into history. It needs
    // the full allocated width and a region starting at row 0; with locked lines only a single
    // step qualifies. Other scrolls move rows within the window and add nothing to history.
    if (top == 0 && n > 0 && fullWidth && (p.lockCount == 0 || n == 1) &&
        (wholeScreen || p.lockCount > 0)) {
        int k = std::min(n, DataRows());
        for (int i = 0; i < k; ++i) SetTopRow(p.top + 1);
        // Lines below the region (the locked ones) are put back by SetTopRow.
    } else {
        // Move the content among the unlocked lines of the region.
        int lines[kMaxScreenRows];
        int count = 0;
        for (int row = top; row < bottom; ++row)
            if (!IsLineLocked(row)) lines[count++] = row;
        int k = std::min(std::abs(n), count);
        auto copyRow = [&](int dst, int src) {
            SCREEN_ROW* d = RowAt(dst);
            SCREEN_ROW* s = RowAt(src);
            if (!d || !s) return;
            if (fullWidth) {
                // Exchanging the records, rather than copying one over the other, keeps each slice
                // of the store owned by exactly one row.
                std::swap(*d, *s);
            } else {
                int r = std::min(right, std::min(d->cellCount, s->cellCount));
                if (r > left) std::memcpy(&d->cells[left], &s->cells[left], size_t(r - left) * sizeof(SCREEN_CELL));
                d->lineSize = s->lineSize;
                d->blinkCount = s->blinkCount;
            }
        };
        if (n > 0) {
            // Upward moves start at the top and downward moves at the bottom, so each source is
            // read before it becomes a target.
            for (int i = 0; i + k < count; ++i) copyRow(lines[i], lines[i + k]);
            for (int i = count - k; i < count; ++i)
                if (SCREEN_ROW* r = RowAt(lines[i])) { BlankRow(*r, left, right); if (fullWidth) r->lineSize = 0; }
        } else {
            for (int i = count - 1; i - k >= 0; --i) copyRow(lines[i], lines[i - k]);
            for (int i = 0; i < k; ++i)
                if (SCREEN_ROW* r = RowAt(lines[i])) { BlankRow(*r, left, right); if (fullWidth) r->lineSize = 0; }
        }
    }
    if (m_cellSink) {
        SCREEN_REGION rg{left, right, bottom, top};
        m_cellSink->Scrolled(0, n, &rg, 1, 0);
        // Only the lines opened by the scroll are sent cell by cell, since the sink has been told
        // of the shift: n = 2 with bottom 24 sends rows 22 and 23.
        int from = n > 0 ? std::max(top, bottom - n) : top;
        int to = n > 0 ? bottom : std::min(bottom, top - n);
        for (int row = from; row < to; ++row)
            if (SCREEN_ROW* r = RowAt(row))
                for (int c = left; c < std::min(right, r->cellCount); ++c) NotifyCell(row, c, r->cells[c]);
        NotifyEndUpdate();
    }
    RequestFullRedraw();
}

// The copy to history has to come before the fill, while the text is still there. The fill covers
// the allocated width, not just the shown columns, and includes the status row.
bool CTextScreen::ClearPage() {
    if (m_modes[TM_COPYCLEAR]) CopyScreenToHistory();
    SCREEN_POS from{0, 0, m_current}, to{m_rows - 1, m_allocColumns - 1, m_current};
    FillRegion(from, to, false, nullptr, nullptr, false);
    MoveCursorTo(SCREEN_POS{0, 0, m_current});
    return true;
}

void CTextScreen::CopyScreenToHistory() {
    CTextPage& p = Page();
    if (p.scrollback.historyRows == 0 || p.ringSize == 0) return;
    int data = DataRows();
    bool blank = true;
    for (int row = 0; row < data && blank; ++row)
        if (SCREEN_ROW* r = RowAt(row))
            for (int c = 0; c < std::min(r->cellCount, m_columns); ++c)
                if (r->cells[c].ch != ' ') { blank = false; break; }
    // An empty screen is not saved, so repeated clears do not push real text out of the history.
    if (blank) return;
    uint64_t oldTop = p.top;
    // Scrolling by the full data height turns the screen into history, and the loop copies it back
    // into the new rows: with 24 rows and top 100, rows 100 to 123 stay behind and 124 to 147
    // receive the copy.
    SetTopRow(p.top + uint64_t(data));
    for (int row = data - 1; row >= 0; --row) {
        SCREEN_ROW* d = RowAt(row);
        SCREEN_ROW* s = AbsRow(p, oldTop + uint64_t(row));
        if (!d || !s || d == s) continue;
        std::memcpy(d->cells, s->cells, size_t(std::min(d->cellCount, s->cellCount)) * sizeof(SCREEN_CELL));
        d->lineSize = s->lineSize;
        d->blinkCount = s->blinkCount;
    }
}

// The visible rows may lie anywhere in the ring, so their cells are saved first, the whole ring is
// blanked, and they are written back from row 0 with the numbering restarted.
void CTextScreen::ClearHistory() {
    CTextPage& p = Page();
    if (p.ringSize == 0) return;
    std::vector<SCREEN_CELL> saved;
    for (int row = 0; row < m_rows; ++row)
        if (SCREEN_ROW* r = AbsRow(p, p.top + uint64_t(row))) saved.insert(saved.end(), r->cells, r->cells + r->cellCount);
    SCREEN_ROW* status = m_statusRow;
    m_statusRow = nullptr;
    for (SCREEN_ROW& r : p.ring) BlankRow(r, 0, r.cellCount);
    SetOldestRow(0);
    SetTopRow(0);
    size_t off = 0;
    for (int row = 0; row < m_rows && off < saved.size(); ++row) {
        SCREEN_ROW& r = p.ring[size_t(row)];
        // The last line belongs to the status row, whose cells lie outside the ring and were not
        // blanked.
        if (status && row == m_rows - 1) break;
        std::memcpy(r.cells, &saved[off], size_t(r.cellCount) * sizeof(SCREEN_CELL));
        off += size_t(r.cellCount);
    }
    m_statusRow = status;
    SetHorzScroll(0);
    RequestFullRedraw();
}

// Turns the setting into a number of rows, rounded down to whole screens. For a setting of 10 with
// 80 columns and 24 rows: 40960 / 480 = 85, times 4 is 340, which holds 14 screens, so 336 rows.
// Wider rows give less history, and less than one screen gives none.
int CTextScreen::RowsForScrollback(int s) const {
    if (s <= 0 || m_allocColumns <= 0 || m_rows <= 0) return 0;
    s = std::min(s, kMaxScrollbackSetting);
    unsigned h = ((unsigned(s) * 4096u) / (unsigned(m_allocColumns) * 6u)) * 4u;
    if (h < unsigned(m_rows)) return 0;
    return m_rows * int(h / unsigned(m_rows));
}

void CTextScreen::SetScrollbackSize(int s) {
    CTextPage& p = Page();
    s = std::max(0, std::min(s, kMaxScrollbackSetting));
    p.scrollback.enabled = s != 0;
    if (s == p.scrollback.sizeSetting) return;
    // Going from 2 to 0 only records the setting; the ring and historyRows stay as they are.
    if (p.scrollback.sizeSetting == 2 && s == 0) {
        p.scrollback.sizeSetting = 0;
        return;
    }
    int history = RowsForScrollback(s);
    // A new history length needs a new ring. Only the rows from the live top on are carried over,
    // so the earlier history is lost. Without a ring just the numbers are stored, and AllocateRows
    // uses them later.
    if (!p.ring.empty() && history != p.scrollback.historyRows) {
        std::vector<SCREEN_CELL> saved;
        std::vector<SCREEN_ROW> savedRows;
        for (int row = 0; row < m_allocRows; ++row)
            if (SCREEN_ROW* r = &p.ring[size_t((p.top + uint64_t(row)) % uint64_t(p.ringSize))]) {
                saved.insert(saved.end(), r->cells, r->cells + r->cellCount);
                savedRows.push_back(*r);
            }
        AllocateRing(p, m_allocRows + history);
        for (size_t row = 0; row < savedRows.size(); ++row) {
            SCREEN_ROW& r = p.ring[row];
            std::memcpy(r.cells, &saved[row * size_t(r.cellCount)], size_t(r.cellCount) * sizeof(SCREEN_CELL));
            // The saved records still point into the replaced store, so only their line size may
            // be used.
            r.lineSize = savedRows[row].lineSize;
        }
        SetOldestRow(0);
        SetTopRow(0);
        SetHorzScroll(0);
    }
    p.scrollback.sizeSetting = s;
    p.scrollback.historyRows = history;
}

// ---- tabs ---------------------------------------------------------------------------------

int CTextScreen::NextTabStop(int col) const {
    col = std::min(col, m_columns - 1);
    for (int k = std::max(col + 1, 1); k < m_columns && k < kMaxScreenColumns; ++k)
        if (m_tabs[k]) return k;
    return 0;
}

// From column 0 it wraps to the last stop, which is 72 for 80 columns with the initial stops.
int CTextScreen::PreviousTabStop(int col) const {
    if (col <= 0) return LastTabStop();
    col = std::min(col, m_columns - 1);
    for (int k = col - 1; k > 0; --k)
        if (m_tabs[k]) return k;
    return 0;
}

int CTextScreen::LastTabStop() const {
    for (int k = std::min(m_columns, kMaxScreenColumns) - 1; k > 0; --k)
        if (m_tabs[k]) return k;
    return 0;
}

void CTextScreen::SetTabStop(int column, bool on) {
    if (column >= 0 && column < kMaxScreenColumns) m_tabs[column] = on;
}

void CTextScreen::ClearAllTabStops() { std::fill(std::begin(m_tabs), std::end(m_tabs), false); }

// ---- cursor and invalidation ------------------------------------------------------------

bool CTextScreen::MoveCursorTo(const SCREEN_POS& pos) {
    CTextPage& p = Page();
    // Field by field: whole-record copies here stall on store forwarding.
    const int row = std::max(0, std::min(pos.row, m_rows - 1));
    const int column = std::max(0, std::min(pos.column, m_allocColumns - 1));
    const bool moved = row != p.cursor.row || column != p.cursor.column;
    p.cursor.row = row;
    p.cursor.column = column;
    p.cursor.page = m_current;
    if (moved && m_cellSink) m_cellSink->CursorMoved(&p.cursor);
    if (moved && autoPan) PanToCursor(p.cursor);
    return moved;
}

// Pans in steps of ten. With width 80 and offset 0, column 85 gives offset 10 and column 95 gives
// 20; going back from offset 20, column 13 gives 10. The result stays between 0 and maxOffset.
int PanStepTo(int offset, int column, int width, int maxOffset) {
    if (column < offset) offset = column / 10 * 10;
    else if (width > 0 && column >= offset + width) offset += ((column - offset - width) / 10 + 1) * 10;
    return std::max(0, std::min(offset, maxOffset));
}

void CTextScreen::PanBy(int delta) {
    if (delta == 0) return;
    if (m_cellSink) m_cellSink->Scrolled(delta, 0, nullptr, 1, 0);
    SetPan(std::max(0, std::min(Page().panOffset + delta, m_allocColumns - m_columns)));
}

void CTextScreen::SetPan(int offset) {
    if (Page().panOffset == offset) return;
    Page().panOffset = offset;
    RequestFullRedraw();
}

void CTextScreen::PanToCursor(const SCREEN_POS& pos) {
    if (!autoPan) return;
    const int offset = Page().panOffset;
    const int to = PanStepTo(offset, pos.column, m_columns, m_allocColumns - m_columns);
    if (to != offset) PanBy(to - offset);
}

// Only counts that something changed; the range serves merely to leave out empty or off-screen
// areas.
void CTextScreen::InvalidateCells(int row, int from, int to) {
    if (from < to && row >= 0 && row < m_rows) ++m_changeCount;
}

// ---- link highlights ------------------------------------------------------------------

int CTextScreen::ClearHighlights() {
    int old = m_highlightSum;
    if (old == 0) return 0;
    for (int row = 0; row < m_rows; ++row)
        if (SCREEN_ROW* r = RowAt(row))
            for (int c = 0; c < std::min(r->cellCount, m_columns); ++c) r->cells[c].attr &= uint16_t(~(CA_LINK1 | CA_LINK2));
    m_highlightSum = 0;
    RequestFullRedraw();
    return old;
}

// Kind 0 removes all marks, 3 only redraws, and 1 or 2 mark the columns from to to, both included.
// Marks add up until they are cleared.
int CTextScreen::HighlightLinks(int kind, int row, int from, int to) {
    if (kind == 0) return ClearHighlights();
    if (kind == 3) {
        RequestFullRedraw();
        return 0;
    }
    if (kind != 1 && kind != 2) return 0;
    SCREEN_ROW* r = RowAt(row);
    if (!r) return m_highlightSum;
    from = std::max(0, from);
    to = std::min(to, r->cellCount - 1);
    const uint16_t bit = kind == 1 ? CA_LINK1 : CA_LINK2;
    for (int c = from; c <= to; ++c) {
        r->cells[c].attr |= bit;
        NotifyCell(row, c, r->cells[c]);
    }
    // The sum depends on place and length, so it changes as marks are added: row 2, columns 5 to 9
    // add 4 * 6 * 3 + 1 = 73. The final 1 makes a single marked cell count too, as 0 stands for no
    // marks.
    if (to >= from) m_highlightSum += (to - from) * (from + 1) * (row + 1) + 1;
    InvalidateCells(row, from, to + 1);
    return m_highlightSum;
}

// Answers the kind of mark on the cell, with kind 1 winning where both are set, or 0 for none.
int CTextScreen::HotlinkAt(int row, int column) {
    if (m_highlightSum == 0) return 0;
    const SCREEN_CELL* c = GetCellAt(row, column);
    if (!c) return 0;
    if (c->attr & CA_LINK1) return 1;
    return (c->attr & CA_LINK2) ? 2 : 0;
}

/*
 * Forwards screen change reports to an IViewRegistry, tagged with the target id, and returns the
 * target's answer. On the way, cells become packed words through CellWord and AttributeMask,
 * regions with exclusive ends become inclusive ones through Region, and two 16-bit values share
 * one word through Pair. No state is kept between calls.
 */
#include "display_sink.h"

#include <algorithm>

namespace {
// Two 16-bit values in one word, the first in the low half.
DWORD Pair(int low, int high) { return (DWORD(WORD(low))) | (DWORD(WORD(high)) << 16); }
}  // namespace

// The target is called without a null test, so it must exist for as long as reports come in; a
// null source is tolerated by Region and CellChanged.
CDisplaySinkAdapter::CDisplaySinkAdapter(CScreenTextSource* source, IViewRegistry* target, int targetId)
    : CDisplayCallback(source), m_target(target), m_targetId(targetId) {}

// attr 0x000E has underline, reverse and blink set and gives 0x08 | 0x10 = 0x18.
BYTE CDisplaySinkAdapter::AttributeMask(uint16_t attr) {
    BYTE mask = 0;
    if (attr & 0x0002) mask |= 0x08;  // underline
    if (attr & 0x0008) mask |= 0x10;  // reverse
    else if (attr & 0x0004) mask |= 0x02;  // blink shows only without reverse
    if (attr & 0x1000) mask |= 0x20;
    if (attr & 0x2000) mask |= 0x40;  // link highlight, kind 1
    if (attr & 0x4000) mask |= 0x80;  // link highlight, kind 2
    return mask;
}

// Character 0x41, set 1 and attr 0x0002 give 0x00080141; a missing cell gives 0.
DWORD CDisplaySinkAdapter::CellWord(const SCREEN_CELL* cell) {
    if (!cell) return 0;
    return DWORD(cell->ch) | (DWORD(cell->set) << 8) | (DWORD(AttributeMask(cell->attr)) << 16);
}

// Modes without a case here share code 0 with the missing row of LineSizeChanged.
DWORD CDisplaySinkAdapter::LineSizeCode(int lineSize) {
    switch (lineSize) {
    case 1: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
    }
}

// Turns exclusive right and bottom into last column and last row. right is first cut to the screen
// width: with 80 columns, right 132 and bottom 24 give lastColumn 79 and lastRow 23. bottom is not
// cut. No region means the whole screen.
CDisplaySinkAdapter::RegionWords CDisplaySinkAdapter::Region(const SCREEN_REGION* region) const {
    int columns = m_source ? m_source->GetColumns() : 0;
    if (region) return {region->left, std::min(region->right, columns) - 1, region->bottom - 1, region->top};
    int rows = m_source ? m_source->GetRows() : 0;
    return {0, columns - 1, rows - 1, 0};
}

int CDisplaySinkAdapter::ScreenSizeChanged(int columns, int rows, const SCREEN_CELL* blank, int extraRow, int w5,
                                           int w6) {
    return m_target->SetScreenSize(m_targetId, rows + (extraRow ? 1 : 0), columns, CellWord(blank), w5, w6);
}

// Columns go a before b, rows b before a: a at row 2, column 5 and b at row 10, column 20 give
// 0x00140005 and 0x0002000A.
int CDisplaySinkAdapter::AreaChanged(const SCREEN_POS* a, const SCREEN_POS* b, const SCREEN_CELL* cell, int w4,
                                     int w5) {
    return m_target->AreaChanged(m_targetId, Pair(a->column, b->column), Pair(b->row, a->row), CellWord(cell), w4, w5);
}

int CDisplaySinkAdapter::CellChanged(const SCREEN_POS* pos, const SCREEN_CELL* cell, const SCREEN_REGION* region,
                                     int flag, int foreground, int background) {
    DISPLAY_CELL_RECORD record = {};
    DWORD word = CellWord(cell);
    record.character = BYTE(word);
    record.charSet = BYTE(word >> 8);
    record.attributes = BYTE(word >> 16);
    int fg = -1, bg = -1;
    if (m_source && cell) m_source->GetCellColors(reinterpret_cast<const uint8_t*>(&cell->attr), &fg, &bg, pos->row);
    // A colour given by the caller wins over the looked-up one; -1 keeps the latter, which is
    // itself -1 without a source or cell.
    if (foreground != -1) fg = foreground;
    if (background != -1) bg = background;
    record.foreground = DWORD(fg);
    record.background = DWORD(bg);
    record.row = WORD(pos->row);
    record.column = WORD(pos->column);
    record.flag = DWORD(flag);
    // Here a region with left -1 also stands for the whole screen; the run and range reports test
    // only for null.
    RegionWords r = Region(region && region->left != -1 ? region : nullptr);
    record.regionLeft = WORD(r.left);
    record.regionLastColumn = WORD(r.lastColumn);
    record.regionLastRow = WORD(r.lastRow);
    record.regionTop = WORD(r.top);
    return m_target->PutCell(m_targetId, record);
}

int CDisplaySinkAdapter::EndUpdate() { return m_target->EndUpdate(m_targetId); }

int CDisplaySinkAdapter::CellRunChanged(const SCREEN_POS* pos, int count, const SCREEN_CELL* cell,
                                        const SCREEN_REGION* region, int w5, int w6) {
    RegionWords r = Region(region);
    return m_target->CellRunChanged(m_targetId, Pair(pos->row, pos->column), Pair(count, r.left),
                                    Pair(r.lastColumn, r.lastRow), WORD(r.top), CellWord(cell), w5, w6);
}

int CDisplaySinkAdapter::LineSizeChanged(int row, const SCREEN_ROW* rowRecord) {
    return m_target->SetLineSize(m_targetId, WORD(row), BYTE(LineSizeCode(rowRecord ? rowRecord->lineSize : 0)));
}

int CDisplaySinkAdapter::CursorMoved(const SCREEN_POS* pos) {
    return m_target->MoveCursor(m_targetId, pos->row, pos->column);
}

int CDisplaySinkAdapter::CaretChanged(int wanted, int block) { return m_target->SetCaret(m_targetId, wanted, block, 1); }

int CDisplaySinkAdapter::Bell(int kind) { return m_target->Bell(m_targetId, kind); }

int CDisplaySinkAdapter::RangeChanged(int w1, int w2, const SCREEN_CELL* cell, const SCREEN_REGION* region, int w5,
                                      int w6) {
    RegionWords r = Region(region);
    return m_target->RangeChanged(m_targetId, w1, w2, Pair(r.left, r.lastColumn), Pair(r.lastRow, r.top),
                                  CellWord(cell), w5, w6);
}

int CDisplaySinkAdapter::WordNotice(int w) { return m_target->WordNotice(m_targetId, w); }

int CDisplaySinkAdapter::SetButtonData(int a, int b, int c, const char* text1, const char* text2) {
    return m_target->SetButtonData(m_targetId, Pair(a, b), WORD(c), text1, text2);
}

int CDisplaySinkAdapter::ByteWordNotice(int b, int w) { return m_target->ByteWordNotice(m_targetId, BYTE(b), w); }

/*
 * Carries out cursor movement, scrolling, erasing and character output on a CTextScreen. An
 * operation typically reads the cursor and the scroll region, works out a target, lets the screen
 * change the cells and ends in MoveCursor, which clamps the position, steps over protected cells
 * and drops a pending wrap. Region ends are exclusive while the end positions of a fill are
 * inclusive, hence the many "- 1"; SCREEN_REGION is initialised in the order left, right, bottom,
 * top. The Wyse classes add line drawing through the screen's graphics flag, which makes the put
 * methods replace codes 0x30-0x3F by glyphs as cells are stored.
 */
#include "screen_ops.h"

#include <algorithm>
#include <cstdlib>

#include "charset.h"
#include "host_ext.h"
#include "text_engine.h"
#include "wyse_engine.h"

CScreenOps::CScreenOps(CTextEngine* engine, CTextScreen* screen) : m_engine(engine), m_screen(screen) {
    // The session's commands, unless an outside display target shows the screen.
    ITextHost* host = engine ? engine->Host() : nullptr;
    if (host && !engine->HasExternalDisplay()) m_hostExt.reset(host->CreateHostExtCommands(engine));
    // Also covers a host that answers nullptr, so m_hostExt is set in every case.
    if (!m_hostExt) m_hostExt.reset(new CHostExtCommands(engine));
}

CScreenOps::~CScreenOps() = default;

// Right and bottom take the full screen size first, because left and top are then clamped against
// them: with 80 columns a left edge of 100 becomes 79.
void CScreenOps::ResetRegion() {
    SCREEN_REGION& r = GetRegion();
    r.bottom = m_screen->DataRows();
    r.right = m_screen->Columns();
    r.left = std::min(std::max(r.left, 0), r.right - 1);
    r.top = std::min(std::max(r.top, 0), r.bottom - 1);
}

void CScreenOps::ResetRegionFull() {
    GetRegion() = SCREEN_REGION{0, m_screen->Columns(), m_screen->DataRows(), 0};
}

// Takes a half-open column range; one that is reversed or outside the allowed columns is ignored
// without any change. The limit comes from the geometry when there is one, but the stored right
// edge is also held to the columns really allocated. An unchanged range returns early, so it does
// not pan the view.
void CScreenOps::SetScrollRegion(int left, int right) {
    const TERM_GEOMETRY* g = m_screen->Geometry();
    int maxColumns = g ? g->allocColumns() : m_screen->AllocColumns();
    if (left < 0 || right < left || left > maxColumns || right > maxColumns) return;
    SCREEN_REGION& r = GetRegion();
    if (r.left == left && r.right == right) return;
    if (followPan) PanTo(left, right);
    r.left = left;
    r.right = std::min(right, m_screen->AllocColumns());
}

// The blank cell brings in the current attributes; the translator then fills in the character for
// the selected sets.
void CScreenOps::MakeCell(SCREEN_CELL* cell, uint8_t byte) {
    *cell = MakeScreenCell(' ', GetAttributes());
    CCharsetTranslator* t = m_engine->Translator();
    t->MakeCellChar(byte, cell, t->PrimarySet(), t->SecondarySet());
}

// Common end of most cursor operations. The row limit is Rows, not DataRows, so rows beyond the
// data area can be reached. forward gives the direction in which a free cell is sought, so a move
// to the left should pass false, or the cursor would be pushed back over the field it is leaving.
void CScreenOps::MoveCursor(SCREEN_POS pos, bool forward) {
    pos.row = std::max(0, std::min(pos.row, m_screen->Rows() - 1));
    pos.column = std::max(0, std::min(pos.column, m_screen->AllocColumns() - 1));
    const SCREEN_REGION& r = GetRegion();
    bool inRegion = pos.row >= r.top && pos.row < r.bottom && pos.column >= r.left && pos.column < r.right;
    if (m_screen->IsLineLocked(pos.row) || (IsProtectMode() && inRegion)) {
        m_screen->NextUnprotected(&pos, &r, forward);
        const int pan = m_screen->GetPanOffset(), shown = m_screen->Columns();
        // The free cell may lie outside the shown columns. PanTo may place the cursor itself, but
        // the final MoveCursorTo below still sets the exact column.
        if (pos.column < pan || pos.column >= pan + shown)
            PanTo(pos.column, std::min(m_screen->AllocColumns(), pos.column + shown));
    }
    // A pending wrap belongs to the old position, so it is dropped once the screen answers that
    // the cursor moved.
    if (m_screen->MoveCursorTo(pos)) pendingWrap = false;
}

// Brings columns left to right - 1 into view and the cursor into them. An empty range does
// nothing.
void CScreenOps::PanTo(int left, int right) {
    if (left >= right) return;
    const int p = m_screen->GetPanOffset(), w = m_screen->Columns() - 1;
    SCREEN_POS cursor = GetCursorPosition();
    // The range is already shown in full, so the view stays; just a cursor outside the range is
    // moved, to its left end. This part works even when followPan is off.
    if (left >= p && right - 1 <= p + w) {
        if (cursor.column < left || cursor.column >= right) {
            cursor.column = left;
            if (m_screen->MoveCursorTo(cursor)) pendingWrap = false;
        }
        return;
    }
    if (!followPan) return;
    // Picks the smaller shift of two: left edge to left edge, or just far enough for the right
    // end. With pan 0 and 80 columns, the range 90-100 gives delta 90 and toRight 21, so the view
    // moves by 21 and shows columns 21-100.
    int delta = left - p;
    const int toRight = right - w - p;
    if (right - left < w && std::abs(toRight) < std::abs(delta)) delta = toRight;
    m_screen->PanBy(delta);
    // The cursor goes to the nearer of left and the last shown column.
    const int last = m_screen->GetPanOffset() + w;
    int column = std::abs(cursor.column - left) <= std::abs(cursor.column - last) ? left : last;
    // The last shown column can lie past the range, so the result is held to right - 1.
    cursor.column = std::min(column, right - 1);
    m_screen->MoveCursorTo(cursor);
    pendingWrap = false;
}

// Goes to the left edge of the region, not to column 0. It calls the screen directly, so unlike
// MoveCursor it does not look for an unprotected cell. In the printer's controller mode the screen
// cursor stays where it is.
void CScreenOps::DoCarriageReturn() {
    if (m_engine->Printer() && m_engine->Printer()->IsControllerMode()) return;
    SCREEN_POS pos = GetCursorPosition();
    pos.column = GetRegion().left;
    m_screen->MoveCursorTo(pos);
    pendingWrap = false;
}

// Moves down one row and answers whether the region scrolled. The line end goes to text capture
// and the printer first; when the printer's AppendLineEnd answers false, the cursor does not move.
bool CScreenOps::IndexLine(bool noScroll) {
    if (ITextHost* h = m_engine->Host()) h->CaptureText("\r\n", 2);
    if (m_engine->Printer() && !m_engine->Printer()->AppendLineEnd()) return false;
    const SCREEN_REGION& r = GetRegion();
    // Locked rows at the bottom of the region are kept out of the scroll. With bottom 24 and row
    // 23 locked, e becomes 23 and row 22 is the one where a scroll starts.
    int e = r.bottom;
    while (e > r.top && m_screen->IsLineLocked(e - 1)) --e;
    SCREEN_POS pos = GetCursorPosition();
    bool scrolled = false;
    // Without scrolling, the row after the last free one is the top of the region.
    if (noScroll || !IsAutoscroll()) {
        pos.row = pos.row + 1 >= e ? r.top : pos.row + 1;
        if (pos.column >= r.right) pos.column = r.left;
    } else {
        // A wrap still waiting is cancelled, with the column set back by one, before the row
        // changes. Otherwise the next character would wrap a second time.
        if (pendingWrap) {
            pendingWrap = false;
            if (pos.column > 0) --pos.column;
        }
        if (pos.row + 1 == e) {
            // Scrolls the full allocated width, whatever left and right edges the region has.
            m_screen->ScrollRegion(SCREEN_REGION{0, m_screen->AllocColumns(), e, r.top}, 1);
            scrolled = true;
        } else if (pos.row + 1 < e) {
            ++pos.row;
        } else {
            // The cursor is below the scrolling rows, for instance on a locked one: it moves on to
            // the last data row at most and nothing scrolls.
            pos.row = std::min(pos.row + 1, m_screen->DataRows() - 1);
        }
    }
    MoveCursor(pos, true);
    return scrolled;
}

void CScreenOps::LineFeed() {
    IndexLine(false);
    if (m_engine->GetKeyboardSettings()[KS_ENTERMODE] == 1) DoCarriageReturn();
}

// With autoscroll the step goes through IndexLine, including capture, printer and scrolling.
// Without it the cursor wraps from the bottom of the region to its top.
void CScreenOps::NextLine() {
    if (IsAutoscroll()) {
        LineFeed();
        CarriageReturn();
        return;
    }
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS pos = GetCursorPosition();
    pos.row = pos.row + 1 >= r.bottom ? r.top : pos.row + 1;
    MoveCursor(pos, true);
    CarriageReturn();
}

void CScreenOps::PutChar(uint8_t byte) {
    SCREEN_CELL cell;
    MakeCell(&cell, byte);
    SCREEN_POS pos = GetCursorPosition();
    // PutCellAdvance changes pos, so the start is kept to know which cells to repaint.
    int row = pos.row;
    int from = pos.column;
    m_screen->PutCellAdvance(&pos, cell, false);
    m_screen->InvalidateCells(row, from, pos.column);
    // The cursor is parked on the last column before NextLine, which reads the cursor position
    // again: on an 80-column screen a character in column 79 advances to 80, goes back to 79 and
    // then starts the next line.
    if (pos.column >= m_screen->Columns()) {
        pos.column = m_screen->Columns() - 1;
        m_screen->MoveCursorTo(pos);
        NextLine();
    } else {
        MoveCursor(pos, true);
    }
}

// From the left edge it goes to the last column of the row above, and from the top row to the
// bottom row of the region, without scrolling.
void CScreenOps::CursorLeft() {
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS pos = GetCursorPosition();
    if (pos.column - 1 >= r.left) {
        --pos.column;
    } else {
        pos.column = r.right - 1;
        pos.row = pos.row <= r.top ? r.bottom - 1 : pos.row - 1;
    }
    const int pan = m_screen->GetPanOffset();
    // Pans by just enough to show the new column: with pan 0 and 80 columns, column 100 needs 100
    // - 79 = 21.
    if (followPan && (pos.column < pan || pos.column >= pan + m_screen->Columns()))
        m_screen->PanBy(pos.column < pan ? pos.column - pan : pos.column - (pan + m_screen->Columns() - 1));
    MoveCursor(pos, false);
}

// At the right edge autoscroll decides: with it the cursor starts a new line and may scroll,
// without it the cursor wraps inside the region.
void CScreenOps::CursorRight() {
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS pos = GetCursorPosition();
    if (pos.column + 1 < r.right) {
        ++pos.column;
    } else if (IsAutoscroll()) {
        CarriageReturn();
        LineFeed();
        return;
    } else {
        pos.column = r.left;
        pos.row = pos.row + 1 >= r.bottom ? r.top : pos.row + 1;
    }
    MoveCursor(pos, true);
}

// With wrap the cursor stays inside the region and goes from its top row to its bottom row.
// Without wrap a move up from the top row scrolls the region down instead.
void CScreenOps::CursorUp(bool wrap) {
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS pos = GetCursorPosition();
    if (wrap) {
        pos.row = pos.row - 1 >= r.top ? pos.row - 1 : r.bottom - 1;
        if (pos.column >= r.right) pos.column = r.left;
    } else {
        if (pendingWrap) {
            pendingWrap = false;
            if (pos.column > 0) --pos.column;
        }
        // Tests for the top row exactly, so a cursor above the region goes on up to row 0 without
        // scrolling. The scroll is limited to the region's own columns, unlike the one in
        // IndexLine.
        if (pos.row == r.top) {
            m_screen->ScrollRegion(r, -1);
        } else if (pos.row > 0) {
            --pos.row;
        }
    }
    MoveCursor(pos, false);
}

void CScreenOps::TabForward() {
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS pos = GetCursorPosition();
    int t = m_screen->NextTabStop(pos.column);
    t = std::max(r.left, std::min(t, r.right - 1));
    // A stop that is not to the right of the cursor means that this row has none left, so the move
    // continues in the next row. At the bottom of the region the rows scroll by one, even when
    // autoscroll is off.
    if (t <= pos.column) {
        if (++pos.row >= r.bottom) {
            m_screen->ScrollRegion(SCREEN_REGION{0, m_screen->AllocColumns(), r.bottom, r.top}, 1);
            pos.row = r.bottom - 1;
        }
    }
    pos.column = t;
    MoveCursor(pos, true);
}

void CScreenOps::TabBackward() {
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS pos = GetCursorPosition();
    int t = m_screen->PreviousTabStop(pos.column);
    t = std::max(r.left, std::min(t, r.right - 1));
    // No stop to the left: go one row up, or from the top row to the bottom row. Here nothing
    // scrolls, unlike in TabForward.
    if (t >= pos.column) pos.row = pos.row <= r.top ? r.bottom - 1 : pos.row - 1;
    pos.column = t;
    MoveCursor(pos, false);
}

void CScreenOps::DeleteLines(int n, bool fullWidth) {
    // A copy, since GetRegion gives a reference and the page's own region must not change. Its top
    // becomes the cursor row, so the rows above the cursor stay; a cursor below the region does
    // nothing.
    SCREEN_REGION r = GetRegion();
    r.top = GetCursorPosition().row;
    if (r.top >= r.bottom) return;
    if (fullWidth) {
        r.left = 0;
        r.right = m_screen->AllocColumns();
    }
    m_screen->ScrollRegion(r, n);
}

void CScreenOps::InsertChars(int n) {
    SCREEN_POS pos = GetCursorPosition();
    if (pendingWrap) {
        pendingWrap = false;
        if (pos.column > 0) --pos.column;
    }
    // Cells from the next protected one on must not shift, so the insertion ends there or at the
    // right edge of the region.
    int end = m_screen->NextProtectedColumn(pos.row, pos.column, GetRegion().right);
    m_screen->InsertCells(pos.row, pos.column, end, n);
}

void CScreenOps::DeleteChars(int n) {
    SCREEN_POS pos = GetCursorPosition();
    if (pendingWrap) {
        pendingWrap = false;
        if (pos.column > 0) --pos.column;
    }
    m_screen->DeleteCells(pos.row, pos.column, GetRegion().right, n);
}

// Works on every row of the region at the cursor's column, whether or not the cursor's own row
// belongs to it.
void CScreenOps::InsertColumn(int n) {
    const SCREEN_REGION& r = GetRegion();
    int col = GetCursorPosition().column;
    for (int row = r.top; row < r.bottom; ++row) m_screen->InsertCells(row, col, r.right, n);
}

void CScreenOps::DeleteColumn(int n) {
    const SCREEN_REGION& r = GetRegion();
    int col = GetCursorPosition().column;
    for (int row = r.top; row < r.bottom; ++row) m_screen->DeleteCells(row, col, r.right, n);
}

// With neither flag the whole screen is erased and the cursor goes home; toEndOfLine comes first
// when both flags are set.
void CScreenOps::Erase(bool toEndOfLine, bool unprotectedOnly, bool toEndOfRegion) {
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS from = GetCursorPosition();
    if (!toEndOfLine && !toEndOfRegion) {
        from = SCREEN_POS{0, r.left, m_screen->CurrentPage()};
        // A whole-screen erase also resets the current attributes, keeping just the CA_HOSTCOLOURS
        // bits.
        GetAttributes().attr &= CA_HOSTCOLOURS;
    }
    SCREEN_POS to = from;
    if (toEndOfLine) {
        to.column = r.right - 1;
    } else if (toEndOfRegion) {
        to = SCREEN_POS{r.bottom - 1, r.right - 1, from.page};
    } else {
        to = SCREEN_POS{m_screen->DataRows() - 1, m_screen->AllocColumns() - 1, from.page};
    }
    // Protected cells are spared only if the caller asks for it and protect mode is on.
    m_screen->FillRegion(from, to, unprotectedOnly && IsProtectMode(), toEndOfRegion ? &r : nullptr, nullptr, false);
    if (!toEndOfLine && !toEndOfRegion) CursorHome();
}

void CScreenOps::EraseArea(int startKind, int endKind, bool unprotectedOnly, uint8_t fillByte, bool useWPAttr,
                           bool clearProtection) {
    SCREEN_CELL fill = MakeScreenCell(' ', useWPAttr ? wpAttr : GetAttributes());
    // Cells filled with the write-protect attribute become protected themselves, whatever bits
    // wpAttr holds.
    if (useWPAttr) fill.attr |= CA_PROTECT;
    CCharsetTranslator* t = m_engine->Translator();
    t->MakeCellChar(fillByte, &fill, t->PrimarySet(), t->SecondarySet());
    EraseAreaCell(startKind, endKind, unprotectedOnly, fill, clearProtection);
}

// Start kind 0 is the region's first cell, 2 the left edge of the cursor row, 3 the top of the
// region in the cursor's column; other values start at the cursor. Start kind 3 does nothing while
// a line is locked. An unknown end kind leaves the screen unchanged.
void CScreenOps::EraseAreaCell(int startKind, int endKind, bool unprotectedOnly, const SCREEN_CELL& fill,
                               bool clearProtection) {
    const SCREEN_REGION& r = GetRegion();
    SCREEN_POS cur = GetCursorPosition();
    SCREEN_POS from = cur;
    if (startKind == 0) from = SCREEN_POS{r.top, r.left, cur.page};
    else if (startKind == 2) from.column = r.left;
    else if (startKind == 3) {
        if (m_screen->LockCount() > 0) return;
        from.row = r.top;
    }
    SCREEN_POS to = cur;
    SCREEN_REGION area = r;
    switch (endKind) {
    case 1:
        to = from;
        break;
    case 4:
        to = SCREEN_POS{r.bottom - 1, r.right - 1, cur.page};
        break;
    case 5:
        to = cur;
        m_screen->AdvanceToProtected(&to, &r);
        break;
    case 6: {
        // end is exclusive: with the cursor in column 10 and the next protected cell in column 15,
        // the fill runs up to column 14. If end is not past the start there is nothing to erase.
        int end = IsProtectMode() ? m_screen->NextProtectedColumn(cur.row, cur.column, r.right) : r.right;
        to = SCREEN_POS{cur.row, end - 1, cur.page};
        if (end <= from.column) return;
        break;
    }
    case 7:
        // Narrows the area to the cursor's column, so that the rows in between are filled in that
        // column alone. The start column is set again because the start kind may have moved it to
        // the region's left edge.
        area = SCREEN_REGION{cur.column, cur.column + 1, r.bottom, r.top};
        from.column = cur.column;
        to = SCREEN_POS{r.bottom - 1, cur.column, cur.page};
        break;
    default:
        return;
    }
    m_screen->FillRegion(from, to, unprotectedOnly && IsProtectMode(), &area, &fill, clearProtection);
}

// The cursor and the given cell are opposite corners in any order. Cursor (5,10) and cell (2,20)
// give rows 2-5 and columns 10-20, so the area gets bottom 6 and right 21. Locked lines block the
// whole operation.
void CScreenOps::FillRectangle(int row, int column, const SCREEN_CELL& fill, bool unprotectedOnly, bool clearProtection) {
    if (m_screen->LockCount() > 0) return;
    SCREEN_POS cur = GetCursorPosition();
    row = std::max(0, std::min(row, m_screen->DataRows() - 1));
    column = std::max(0, std::min(column, m_screen->Columns() - 1));
    int top = std::min(cur.row, row), bottom = std::max(cur.row, row);
    int left = std::min(cur.column, column), right = std::max(cur.column, column);
    SCREEN_REGION area{left, right + 1, bottom + 1, top};
    m_screen->FillRegion(SCREEN_POS{top, left, cur.page}, SCREEN_POS{bottom, right, cur.page},
                         unprotectedOnly && IsProtectMode(), &area, &fill, clearProtection);
}

// The flag belongs to the current page. Turning it on also moves a cursor that stands on a
// protected cell to the next free one; turning it off leaves the cursor alone.
void CScreenOps::SetProtectMode(bool on) {
    m_screen->Page().protectMode = on;
    if (on) {
        SCREEN_POS pos = GetCursorPosition();
        if (m_screen->NextUnprotected(&pos, &GetRegion(), true)) MoveCursor(pos, true);
    }
}

// Not symmetric: on locks just the cursor's row, off removes the locks of all rows.
void CScreenOps::SetLineLock(bool on) {
    if (on) m_screen->SetLineLock(GetCursorPosition().row, true);
    else m_screen->ClearLineLocks();
}

// Mode 0 returns to the last of modes 2 and 3. Mode 1 is not remembered: after 3, 1, 0 the mode is
// 3 again. Other values are ignored.
void CScreenOps::SetAttributeMode(int mode) {
    if (mode == 0) m_attrMode = lastNonCharMode;
    else if (mode == 1) m_attrMode = 1;
    else if (mode == 2 || mode == 3) m_attrMode = lastNonCharMode = mode;
}

void CScreenOps::SetFieldAttribute(int which, uint16_t word) {
    if (which == 1) m_screen->Page().statusAttr = word;
    else m_screen->Page().bodyAttr = word;
    // No cell has changed, so the new attribute word would not show without a repaint.
    m_screen->RequestFullRedraw();
}

void CScreenOps::SetMarginBellColumn() {
    int col = GetCursorPosition().column;
    // One bell column is kept for each screen width, with 82 dividing 80-column from 132-column
    // use.
    if (m_screen->Columns() < 82) m_screen->marginBell80 = col;
    else m_screen->marginBell132 = col;
}

void CScreenOps::SetCapsLock(bool on) {
    if (m_engine->HasExternalDisplay()) return;
    if (ITextHost* h = m_engine->Host()) h->SetCapsLock(on);
}

void CScreenOps::Bell(int kind) { m_engine->Beep(kind); }

// Writes text into the status row: the whole row for a negative index, otherwise one label field.
// Short text is padded with blanks and long text is cut. Without a status row nothing happens.
void CScreenOps::WriteLabelLine(const char* text, int length, int index) {
    SCREEN_ROW* row = m_screen->StatusRow();
    if (!row) return;
    bool wide = m_screen->Modes()[TM_WIDE] != 0;
    int start, width;
    if (index < 0) {
        start = 0;
        width = m_screen->Columns();
    } else {
        // One more column is left free after every four labels. Index 4 starts at 8 * 4 + 1 + 1 =
        // 34 on a wide screen and at 10 * 4 + 1 = 41 otherwise.
        width = wide ? 7 : 9;
        start = wide ? 8 * index + index / 4 + 1 : 10 * index + index / 4;
    }
    // Fields that lie beyond the row are cut at its end.
    width = std::max(0, std::min(width, row->cellCount - start));
    CCharsetTranslator* t = m_engine->Translator();
    for (int i = 0; i < width; ++i) {
        SCREEN_CELL cell = BlankCell();
        // Set 1 is given for both sets, so that labels do not depend on the sets the host has
        // selected.
        if (text && i < length) t->MakeCellChar(uint8_t(text[i]), &cell, 1, 1);
        else t->MakeCellChar(' ', &cell, 1, 1);
        row->cells[start + i] = cell;
        m_screen->NotifyCell(m_screen->Rows() - 1, start + i, cell);
    }
    m_screen->NotifyEndUpdate();
    m_screen->RequestFullRedraw();
}

// Both kinds of reset restore the modes, attributes and region; a hard one also erases the screen,
// unlocks the keyboard and sounds the bell.
void CScreenOps::Reset(bool hard) {
    CursorHome();
    m_screen->ClearLineLocks();
    if (hard) {
        Erase(false, false, false);
        m_engine->GetKeyboardSettings()[KS_LOCKED] = 0;
        Bell(255);
    }
    ResetRegionFull();
    if (m_engine->Printer()) m_engine->Printer()->SetControllerMode(false);
    m_engine->Translator()->ResetHook();
    pendingWrap = false;
    // Autoscroll is held both here and in the mode table, so the two are set together.
    m_autoscroll = true;
    m_screen->Modes()[TM_AUTOSCROLL] = 1;
    m_screen->Page().protectMode = false;
    GetAttributes().attr &= CA_HOSTCOLOURS;
    m_screen->SetWideMode(false);
    // Needed again because SetWideMode may have changed the column count that the region is taken
    // from.
    ResetRegionFull();
}

void CScreenOps::SaveRestoreState(CSavedScreenState* rec, bool save) {
    if (save) {
        rec->attr = GetAttributes();
        rec->region = GetRegion();
        rec->autoscroll = m_autoscroll;
        rec->protectMode = IsProtectMode();
    } else {
        GetAttributes() = rec->attr;
        // A right edge of 0 marks a record without a usable region, and the current one is then
        // kept.
        if (rec->region.right > 0) GetRegion() = rec->region;
        ResetRegion();
        m_autoscroll = rec->autoscroll;
        // Comes after the region, because SetProtectMode searches that region for a free cell and
        // may move the cursor.
        SetProtectMode(rec->protectMode);
    }
}

// ---- Wyse screen and operations -----------------------------------------------------------

void CWyseScreen::NextPage() { SelectPage(m_current + 1 >= m_pageCount ? 0 : m_current + 1); }
// Like NextPage the pages form a ring: page 0 is preceded by the last one.
void CWyseScreen::PreviousPage() { SelectPage(m_current == 0 ? m_pageCount - 1 : m_current - 1); }

// With graphics on, codes 0x30-0x3F are stored as line-drawing glyphs of set 6 and marked
// protected. Only a copy is changed, and its xlat keeps the received code, by which
// RetranslateScreen recognises such cells.
bool CWyseScreen::PutCell(const SCREEN_POS& pos, const SCREEN_CELL& cell, bool respectProtection) {
    if (graphics && cell.ch >= 0x30 && cell.ch <= 0x3F) {
        SCREEN_CELL mapped = cell;
        mapped.ch = WyseLineDrawingGlyph(cell.ch);
        mapped.set = 6;
        mapped.attr |= CA_PROTECT;
        return CTextScreen::PutCell(pos, mapped, respectProtection);
    }
    return CTextScreen::PutCell(pos, cell, respectProtection);
}

// The same mapping as in PutCell for a whole run. The input is const, so it is mapped in pieces of
// 64 on the stack; pos is handed on from piece to piece.
void CWyseScreen::PutCellRun(SCREEN_POS* pos, const SCREEN_CELL* cells, int n) {
    if (!graphics) return CTextScreen::PutCellRun(pos, cells, n);
    for (int done = 0; done < n;) {
        SCREEN_CELL mapped[64];
        int k = std::min(n - done, 64);
        for (int i = 0; i < k; ++i) {
            mapped[i] = cells[done + i];
            if (mapped[i].ch >= 0x30 && mapped[i].ch <= 0x3F) {
                mapped[i].ch = WyseLineDrawingGlyph(mapped[i].ch);
                mapped[i].set = 6;
                mapped[i].attr |= CA_PROTECT;
            }
        }
        CTextScreen::PutCellRun(pos, mapped, k);
        done += k;
    }
}

// In graphics mode the bytes must become cells first, since the mapping works on cells; they then
// go through this class's PutCellRun.
void CWyseScreen::PutTextRun(SCREEN_POS* pos, const uint8_t* bytes, int n, const SCREEN_CELL& base,
                             CCharsetTranslator* translator) {
    if (!graphics) return CTextScreen::PutTextRun(pos, bytes, n, base, translator);
    SCREEN_CELL cells[256];
    for (int done = 0; done < n;) {
        int k = std::min(n - done, 256);
        translator->MakeCellRun(bytes + done, k, base, cells);
        PutCellRun(pos, cells, k);
        done += k;
    }
}

// Rebuilds each character from its received code after a font bank change. The static_cast
// requires that the engine of a Wyse screen has a CWyseCharsetTranslator.
void CWyseScreen::RetranslateScreen() {
    auto* t = static_cast<CWyseCharsetTranslator*>(m_engine->Translator());
    for (int row = 0; row < m_rows; ++row)
        if (SCREEN_ROW* r = RowAt(row))
            for (int c = 0; c < r->cellCount; ++c) {
                SCREEN_CELL& cell = r->cells[c];
                // Cells made by the line-drawing map keep their glyph.
                if (cell.set == 6 && cell.xlat >= 0x30 && cell.xlat <= 0x3F && cell.ch != cell.xlat) continue;
                t->CellFromCode(&cell);
            }
    RequestFullRedraw();
}

CWyseScreenOps::CWyseScreenOps(CTextEngine* engine, CTextScreen* screen) : CScreenOps(engine, screen) {
    // Gives the screen its way back to these operations; a screen of another type is left as it
    // is.
    if (auto* ws = dynamic_cast<CWyseScreen*>(screen)) ws->ops = this;
    ResetRegionFull();
}

// Turns graphics on for one character and then restores the earlier state, which the host may
// already have set. Codes outside the range are ignored before the flag is touched.
void CWyseScreenOps::PutLineDrawingChar(uint8_t byte) {
    if (byte < 0x30 || byte > 0x3F) return;
    auto* ws = static_cast<CWyseScreen*>(m_screen);
    bool saved = ws->graphics;
    ws->graphics = true;
    PutChar(byte);
    ws->graphics = saved;
}

// Draws a frame between the cursor and the given cell, in any order of the corners, and puts the
// cursor back afterwards. Protected cells are overwritten, but a locked line prevents the whole
// box.
void CWyseScreenOps::DrawBox(int row, int column) {
    if (m_screen->LockCount() > 0) return;
    auto* ws = static_cast<CWyseScreen*>(m_screen);
    SCREEN_POS cur = GetCursorPosition();
    row = std::max(0, std::min(row, m_screen->DataRows() - 1));
    column = std::max(0, std::min(column, m_screen->Columns() - 1));
    int top = std::min(cur.row, row), bottom = std::max(cur.row, row);
    int left = std::min(cur.column, column), right = std::max(cur.column, column);
    // These are graphics codes, turned into glyphs by PutCell while the flag is on. A box one
    // column wide is all '6' and one row high is all ':'; the row test comes last, so a single
    // cell becomes ':'.
    char tl = '2', tr = '3', br = '5', bl = '1';
    if (left == right) tl = tr = br = bl = '6';
    if (top == bottom) tl = tr = br = bl = ':';
    bool saved = ws->graphics;
    ws->graphics = true;
    auto put = [&](int r, int c, char ch) {
        SCREEN_CELL cell{uint8_t(ch), 0, 1, 0, uint8_t(ch)};
        m_screen->PutCell(SCREEN_POS{r, c, cur.page}, cell, false);
    };
    // The sides leave out the corners, which are put afterwards with their own codes.
    for (int c = left + 1; c < right; ++c) {
        put(top, c, ':');
        put(bottom, c, ':');
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, '6');
        put(r, right, '6');
    }
    put(top, left, tl);
    put(top, right, tr);
    put(bottom, right, br);
    put(bottom, left, bl);
    ws->graphics = saved;
    m_screen->NotifyEndUpdate();
    m_screen->MoveCursorTo(cur);
    m_screen->RequestFullRedraw();
}

void CWyseScreenOps::SendAck() {
    // The cast gives null for an emulator of another type, and then nothing is sent.
    auto* emu = dynamic_cast<CWyseEmulator*>(m_engine->Emulator());
    if (emu && emu->GetOptions().ackMode) m_engine->SendBytes("\x06", 1);
}

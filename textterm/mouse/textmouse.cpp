/*
 * Turns points in a text view into screen cells and acts on them: marks text by dragging or by
 * word, hands out the marked text, and moves the terminal cursor to a clicked cell. The selection
 * methods get the selection object from the view and the cell from CellAt, and report failure when
 * either is missing. ExtendSelection with start set begins a drag and its timer, OnTimer repeats
 * the last point while the pointer is above or below the view, and EndSelection stops the timer.
 * The Wyse map supplies the key names and turns directions and key numbers into key records for
 * the emulator.
 */
#include "textmouse.h"
#include "textmouseres.h"

#include <allemview.h>

#include <algorithm>

#include "text_screen.h"
#include "text_selection.h"
#include "textview.h"
#include "wyse_engine.h"

CTextMouseActions::CTextMouseActions(CTextEngine* engine, const MouseNamedKey* table, int count)
    : CMouseActionMap(table, count), m_engine(engine)
{
}

// A view of another class gives null just as a missing one does, so callers need a single test.
CTextDispView* CTextMouseActions::TextView() const { return m_view ? DYNAMIC_DOWNCAST(CTextDispView, m_view) : nullptr; }

CTextSelection* CTextMouseActions::Selection() const
{
    CTextDispView* view = TextView();
    return view ? view->Selection() : nullptr;
}

// The cell is written only on success; callers test the result before they read it.
bool CTextMouseActions::CellAt(POINT* point, SCREEN_POS* cell) const
{
    CTextDispView* view = TextView();
    if (!view || !point)
        return false;
    *cell = view->PointToCell(CPoint(point->x, point->y));
    return true;
}

bool CTextMouseActions::GetWordAt(POINT* point, std::string* word)
{
    SCREEN_POS cell;
    CTextSelection* selection = Selection();
    // The order of the tests matters: cell holds nothing until CellAt has succeeded. A word found
    // but empty counts as failure.
    return selection && CellAt(point, &cell) && selection->WordAt(cell, word) && !word->empty();
}

HGLOBAL CTextMouseActions::GetSelectionDataAt(POINT* point)
{
    SCREEN_POS cell;
    CTextSelection* selection = Selection();
    if (!selection || !selection->HasSelection() || !CellAt(point, &cell) ||
        CTextSelection::Before(cell, selection->First()) || CTextSelection::Before(selection->Last(), cell))
        return nullptr;
    std::string text = selection->GetSelectedText(false);
    // The extra byte takes the terminating zero, so a selection of 5 characters needs 6 bytes. The
    // block is not freed here; it passes to the caller.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (char* p = memory ? static_cast<char*>(::GlobalLock(memory)) : nullptr) {
        memcpy(p, text.c_str(), text.size() + 1);
        ::GlobalUnlock(memory);
    }
    return memory;
}

BOOL CTextMouseActions::ExtendSelection(POINT* point, BOOL start)
{
    SCREEN_POS cell;
    CTextSelection* selection = Selection();
    CTextDispView* view = TextView();
    // Success of CellAt also proves that view and point are not null, which the code below relies
    // on.
    if (!selection || !CellAt(point, &cell))
        return FALSE;
    if (start) {
        selection->Clear(true);
        // A timer that is still running is kept, not set a second time.
        if (!m_selectionTimer && view->m_hWnd)
            m_selectionTimer = view->SetTimer(TIMER_SELECTION, SELECTION_TICK_MS, nullptr);
    }
    CRect client;
    view->GetClientRect(&client);
    // The timer brings no pointer position, so OnTimer works from this one.
    m_lastPoint = *point;
    // The bottom edge is exclusive: in a client area from 0 to 400, y = 399 does not scroll, y =
    // 400 scrolls down and y = -1 scrolls up.
    m_scrollDirection = point->y < client.top ? -1 : point->y >= client.bottom ? 1 : 0;
    // Within the first cell width of the left edge the drag takes the whole row.
    bool nearLeftEdge = point->x - view->CellToPoint(0, 0).x < view->CellSize().cx;
    m_hasSelection = selection->TrackCell(cell, nearLeftEdge);
    view->Invalidate(FALSE);
    return m_hasSelection;
}

BOOL CTextMouseActions::OnTimer(UINT_PTR id)
{
    // Other timer ids go to the cursor mover, and its answer is returned.
    if (id != TIMER_SELECTION)
        return m_mover.OnTimer(id);
    CTextDispView* view = TextView();
    if (view && m_tracking && m_scrollDirection) {
        view->ScrollVert(m_scrollDirection < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        // With the point unchanged, ExtendSelection finds the same direction again, so scrolling
        // goes on tick by tick until a new point, StopTracking or EndSelection changes it.
        POINT last = m_lastPoint;
        ExtendSelection(&last, FALSE);  // the selection follows the text
    }
    return TRUE;
}

BOOL CTextMouseActions::SelectWordAt(POINT* point)
{
    SCREEN_POS cell;
    CTextSelection* selection = Selection();
    m_hasSelection = selection && CellAt(point, &cell) && selection->SelectWordAt(cell);
    if (m_view)
        m_view->Invalidate(FALSE);
    return m_hasSelection;
}

void CTextMouseActions::EndSelection()
{
    // Killing the timer needs a live window, but the id is cleared regardless, or the next drag
    // would take the timer for a running one.
    if (m_selectionTimer && m_view && m_view->m_hWnd)
        m_view->KillTimer(TIMER_SELECTION);
    m_selectionTimer = 0;
    m_scrollDirection = 0;
    if (CTextSelection* selection = Selection())
        selection->Clear(true);
    m_hasSelection = FALSE;
    if (m_view && m_view->m_hWnd)
        m_view->Invalidate(FALSE);
}

BOOL CTextMouseActions::HasSelection()
{
    // Asks the selection object itself, not the m_hasSelection flag left by the last mouse action.
    CTextSelection* selection = Selection();
    return selection && selection->HasSelection();
}

BOOL CTextMouseActions::TypeBytes(const char* bytes, int length)
{
    CAllEmDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    if (!doc || !bytes || length < 1)
        return FALSE;
    doc->PasteText(bytes, length);
    return TRUE;
}

bool CTextMouseActions::GetCharAt(POINT* point, char* c)
{
    SCREEN_POS cell;
    CTextSelection* selection = Selection();
    // Reads one character from the cell. An empty string stands for a missing selection, a point
    // without a cell and a cell without text alike.
    std::string text = selection && CellAt(point, &cell) ? selection->RowText(cell, 1, false) : std::string();
    if (text.empty())
        return false;
    *c = text[0];
    return true;
}

std::string CTextMouseActions::GetMarkedText()
{
    CTextSelection* selection = Selection();
    return selection ? selection->GetSelectedText(false) : std::string();
}

bool CTextMouseActions::ClickedCellAt(POINT* point, int* row, int* column)
{
    SCREEN_POS cell;
    if (!CellAt(point, &cell))
        return false;
    *row = cell.row;
    *column = cell.column;
    return true;
}

int CTextMouseActions::ActionPopupMenu(MouseActionEntry*, POINT* point)
{
    return ShowPopupMenu(IDR_TEXT_POPUP_MENU, point);
}

// ---- moving the cursor ---------------------------------------------------------------

int CTextMouseActions::ActionMoveCursor(MouseActionEntry* entry, POINT* point)
{
    SCREEN_POS cell;
    if (!m_engine || !m_engine->Screen() || !CellAt(point, &cell) || cell.row < 0)
        return 0;  // no screen, or a click in the history
    // The move ends later, in MoveEnded, so the entry is copied for EndCursorMove instead of
    // keeping the pointer.
    m_eventCopy = *entry;
    m_clickedRow = std::max(0, cell.row);
    m_clickedColumn = std::max(0, cell.column);
    return m_mover.Start(m_view, cell.row, cell.column, m_mouseMoveSlow != FALSE);
}

void CTextMouseActions::GetCursor(int* row, int* column)
{
    // Needs an engine with a screen; ActionMoveCursor tests both before it starts the mover.
    SCREEN_POS cursor = m_engine->Screen()->Cursor();
    *row = cursor.row;
    *column = cursor.column;
}

void CTextMouseActions::MoveEnded(bool finished) { EndCursorMove(finished, m_eventCopy); }

// ---- Wyse ------------------------------------------------------------------------------

namespace {
// CR, RET and RETURN share number 65, which SendEndOfLineKey sends as well. The numbers of the
// four arrow names appear again in kWyseCursorKeys, so change both together.
const MouseNamedKey kWyseKeys[] = {
    {"F1", 1, 1},   {"F2", 1, 2},   {"F3", 1, 3},    {"F4", 1, 4},      {"F5", 1, 5},     {"F6", 1, 6},
    {"F7", 1, 7},   {"F8", 1, 8},   {"F9", 1, 9},    {"F10", 1, 10},    {"F11", 1, 11},   {"F12", 1, 12},
    {"F13", 1, 13}, {"F14", 1, 14}, {"F15", 1, 15},  {"CR", 1, 65},     {"RET", 1, 65},   {"RETURN", 1, 65},
    {"UP", 1, 69},  {"LEFT", 1, 71}, {"DOWN", 1, 70}, {"RIGHT", 1, 72}, {"TAB", 1, 56}};
const int kWyseCursorKeys[4] = {71, 72, 69, 70};  // left, right, up, down
}  // namespace

CWyseMouseActions::CWyseMouseActions(CTextEngine* engine)
    : CTextMouseActions(engine, kWyseKeys, int(sizeof kWyseKeys / sizeof kWyseKeys[0]))
{
}

void CWyseMouseActions::FixupEvent(int event)
{
    // The base goes first so that the entry it leaves is the one tested below.
    CTextMouseActions::FixupEvent(event);
    // The Wyse emulation offers neither a word as a key nor an Enter key.
    if (event >= 0 && event < MOUSE_EVENT_COUNT &&
        (Entry(event).action == MA_TYPE_WORD_AS_KEY || Entry(event).action == MA_TYPE_ENTER))
        Entry(event).action = MA_NONE;
}

void CWyseMouseActions::SendKeyNumber(int key)
{
    // The cast is unchecked: this map must be given a CWyseEngine.
    CWyseEmulator* wyse = m_engine ? static_cast<CWyseEngine*>(m_engine)->Wyse() : nullptr;
    if (!wyse)
        return;
    KEY_RECORD record;
    record.key = key;
    record.flags = 2;
    wyse->ProcessKeyRecord(record);
}

void CWyseMouseActions::SendCursorKeys(int direction, int count)
{
    // A direction outside 0 to 3 sends nothing, which also keeps the index inside the table.
    // Direction 3 with count 2 sends key 70 twice.
    for (int i = 0; i < count && direction >= 0 && direction < 4; ++i)
        SendKeyNumber(kWyseCursorKeys[direction]);
}

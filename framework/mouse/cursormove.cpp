/*
 * Moves a terminal cursor to a target cell from a window timer. Start records the target and picks
 * a phase; a tick in OnTimer reads the cursor from the owner and hands over to SlowStep or
 * FastStep, which send keys only when the position expected from the last keys has been seen.
 * Success and failure both end in Stop, which clears the timer and the phase before it tells the
 * owner.
 */
#include "cursormove.h"

CCursorMover::~CCursorMover()
{
    // Destruction kills the timer but does not call MoveEnded, so the owner is not called back
    // while it may itself be going away.
    if (m_timer && m_view && m_view->m_hWnd)
        m_view->KillTimer(TIMER_ID);
}

BOOL CCursorMover::Start(CWnd* view, int targetRow, int targetColumn, bool slow)
{
    m_view = view;
    m_targetRow = targetRow;
    m_targetColumn = targetColumn;
    m_owner->GetCursor(&m_row, &m_column);
    m_startTick = m_lastStepTick = ::GetTickCount();
    ClearExpectations();
    m_onTargetRow = m_targetRow == m_row;
    // A fast move that begins on the target row starts at 3 and skips the trip to column 0.
    m_phase = slow ? 0 : m_onTargetRow ? 3 : 1;
    if (!m_timer)
        m_timer = view && view->m_hWnd ? view->SetTimer(TIMER_ID, m_period, nullptr) : 0;
    if (!m_timer) {
        Stop(false);
        return FALSE;
    }
    return TRUE;
}

void CCursorMover::Stop(bool finished)
{
    if (m_timer && m_view && m_view->m_hWnd)
        m_view->KillTimer(TIMER_ID);
    m_timer = 0;
    m_phase = -1;
    // Comes last, so IsMoving is already false when the owner hears of the end.
    m_owner->MoveEnded(finished);
}

bool CCursorMover::ExpectationsMet() const
{
    // An expectation of -1 stands for none, so that axis passes.
    return (m_expectedColumn == -1 || m_expectedColumn == m_column) && (m_expectedRow == -1 || m_expectedRow == m_row);
}

BOOL CCursorMover::OnTimer(UINT_PTR id)
{
    if (id != TIMER_ID || !m_timer)
        return FALSE;
    DWORD now = ::GetTickCount();
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 it is 32.
    if (now - m_startTick >= GIVE_UP_MS) {
        Stop(false);
        return TRUE;
    }
    m_owner->GetCursor(&m_row, &m_column);
    if (m_row == m_targetRow && m_column == m_targetColumn)
        Stop(true);
    else if (m_phase != 0)
        FastStep(now);
    else
        SlowStep(now);
    return TRUE;
}

void CCursorMover::SlowStep(DWORD now)
{
    if (m_onTargetRow && m_row != m_targetRow) {
        m_owner->SendCursorKeys(LEFT, 1);  // a step wrapped to the next row
        Stop(false);
        return;
    }
    if (!ExpectationsMet()) {
        if (now - m_lastStepTick > SLOW_WAIT_MS)
            Stop(false);
        return;
    }
    m_lastStepTick = now;
    ClearExpectations();
    if (m_row == m_targetRow)
        m_onTargetRow = true;
    if (m_onTargetRow) {
        bool right = m_targetColumn >= m_column;
        m_owner->SendCursorKeys(right ? RIGHT : LEFT, 1);
        m_expectedColumn = m_column + (right ? 1 : -1);
    } else {
        bool down = m_row <= m_targetRow;
        m_owner->SendCursorKeys(down ? DOWN : UP, 1);
        m_expectedRow = m_row + (down ? 1 : -1);
    }
}

void CCursorMover::FastStep(DWORD now)
{
    if (m_onTargetRow && m_row != m_targetRow) {
        m_phase = 0;  // slow stepping from here
        m_onTargetRow = false;
        ClearExpectations();
        return;
    }
    if (!ExpectationsMet()) {
        if (now - m_lastStepTick > FAST_WAIT_MS)
            Stop(false);
        return;
    }
    m_lastStepTick = now;
    ClearExpectations();
    int d = 0;
    switch (m_phase) {
    case 1:
        if (m_column > 0)
            m_owner->SendCursorKeys(LEFT, m_column);
        m_expectedColumn = 0;
        m_phase = 2;
        break;
    case 2:
        // From row 10 to row 4, d is 6 and six UP keys go out in one run.
        d = m_row - m_targetRow;
        if (d)
            m_owner->SendCursorKeys(d > 0 ? UP : DOWN, d > 0 ? d : -d);
        m_expectedRow = m_targetRow;
        m_phase = 3;
        break;
    case 3:
        m_onTargetRow = true;
        d = m_column - m_targetColumn;
        if (d)
            m_owner->SendCursorKeys(d > 0 ? LEFT : RIGHT, d > 0 ? d : -d);
        m_expectedColumn = m_targetColumn;
        m_phase = 4;
        break;
    default:
        Stop(false);
        break;
    }
}

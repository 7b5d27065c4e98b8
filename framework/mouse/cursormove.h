// Moving the terminal cursor to a clicked cell with cursor keys, watching where
// the cursor goes after each run of keys: one key per tick in the slow way;
// the fast way goes to column 0, then to the row, then along it. A cursor
// that does not follow ends the move.
#pragma once

#include <afxwin.h>

class CCursorMover {
public:
    enum { TIMER_ID = 6, GIVE_UP_MS = 5001, SLOW_WAIT_MS = 600, FAST_WAIT_MS = 900 };
    enum { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };

    // What the personality gives the move: the cursor, the keys, the end.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void GetCursor(int* row, int* column) = 0;
        virtual void SendCursorKeys(int direction, int count) = 0;
        // Once per move; finished: the cursor reached the target.
        virtual void MoveEnded(bool finished) = 0;
    };

    CCursorMover(Owner* owner, UINT periodMs) : m_owner(owner), m_period(periodMs) {}
    ~CCursorMover();

    // Starts (or restarts) a move with the view's timer; FALSE when the timer
    // cannot be had (the move ends at once, not finished).
    BOOL Start(CWnd* view, int targetRow, int targetColumn, bool slow);
    // The view's WM_TIMER: TRUE when it was the move's timer.
    BOOL OnTimer(UINT_PTR id);
    void Stop(bool finished);
    bool IsMoving() const { return m_timer != 0; }
    int Phase() const { return m_phase; }  // -1 idle, 0 slow, 1 to 4 fast stages

private:
    void SlowStep(DWORD now);
    void FastStep(DWORD now);
    bool ExpectationsMet() const;
    void ClearExpectations() { m_expectedRow = m_expectedColumn = -1; }

    Owner* m_owner;
    UINT m_period;
    CWnd* m_view = nullptr;
    UINT_PTR m_timer = 0;
    int m_targetRow = 0, m_targetColumn = 0, m_row = 0, m_column = 0;
    int m_expectedRow = -1, m_expectedColumn = -1;
    DWORD m_startTick = 0, m_lastStepTick = 0;
    int m_phase = -1;
    bool m_onTargetRow = false;
};

/*
 * Lets a script hold back a session's host data and let it go again. Start sets the owner's locked
 * state and, for a positive number of seconds, a thread timer entered by id in a process-wide
 * table. Reset, the timer and DetachSession clear the state and kick the receive pump, while
 * destruction reports to the owner instead. TimerProc is given just an id, so the table leads it
 * back to the object, and an id that StopTimer has removed leads nowhere. The timer fires only
 * while the thread that called Start dispatches messages.
 */
#include "lockstep.h"
#include "automation.h"

#include <afxole.h>

namespace {

// Thread timers of all lock-step objects, by id; the lock guards the ids too.
struct LockTimers {
    CRITICAL_SECTION lock;
    CMapPtrToPtr map;
    LockTimers()
    {
        InitializeCriticalSection(&lock);
        map.InitHashTable(10);
    }
};
LockTimers& Timers()
{
    static LockTimers* timers = new LockTimers;   // lives to the end of the process
    return *timers;
}

}  // namespace

BEGIN_DISPATCH_MAP(CLockStep, CCmdTarget)
    DISP_FUNCTION(CLockStep, "Reset", Reset, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION(CLockStep, "Start", Start, VT_BOOL, VTS_VARIANT)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CLockStep, CCmdTarget)
    INTERFACE_PART(CLockStep, IID_IScriptOwnerLink, ScriptOwnerLink)
END_INTERFACE_MAP()

IMPLEMENT_SCRIPT_LINK_PART(CLockStep, m_link)

CLockStep::CLockStep(CDocAutomation* owner) : m_link(this), m_owner(owner)
{
    EnableAutomation();
    AfxOleLockApp();
}

CLockStep::~CLockStep()
{
    StopTimer();
    if (m_owner) {
        // The session delivers what the lock held back.
        m_owner->OnLockStepGone(this);
    }
    AfxOleUnlockApp();
}

BOOL CLockStep::Start(const VARIANT* timeout)
{
    if (!m_owner)
        AfxThrowOleDispatchException(91, "The session of this lock has closed");
    // A second Start replaces the time-out of the first.
    StopTimer();
    m_bLocked = TRUE;
    m_owner->SetLocked(TRUE);
    long seconds = 0;
    if (timeout) {
        // Any other VARIANT type leaves seconds at 0, which means a lock without time-out.
        switch (timeout->vt) {
        case VT_I2: seconds = timeout->iVal; break;
        case VT_I4: seconds = timeout->lVal; break;
        case VT_I2 | VT_BYREF: seconds = timeout->piVal ? *timeout->piVal : 0; break;
        case VT_I4 | VT_BYREF: seconds = timeout->plVal ? *timeout->plVal : 0; break;
        default: break;
        }
    }
    if (seconds <= 0)
        return TRUE;
    LockTimers& t = Timers();
    // Held until the id is both stored and in the table, so StopTimer on another thread sees both
    // or neither.
    EnterCriticalSection(&t.lock);
    m_timerId = SetTimer(nullptr, 0, UINT(seconds) * 1000u, &CLockStep::TimerProc);
    m_timerThread = GetCurrentThreadId();
    if (m_timerId)
        t.map.SetAt(reinterpret_cast<void*>(m_timerId), this);
    LeaveCriticalSection(&t.lock);
    return m_timerId != 0;
}

void CLockStep::Reset()
{
    if (!m_owner)
        AfxThrowOleDispatchException(91, "The session of this lock has closed");
    StopTimer();
    Unlock();
}

void CLockStep::Unlock()
{
    m_bLocked = FALSE;
    if (m_owner) {
        m_owner->SetLocked(FALSE);
        m_owner->KickReceive();
    }
}

void CLockStep::StopTimer()
{
    LockTimers& t = Timers();
    EnterCriticalSection(&t.lock);
    if (m_timerId) {
        t.map.RemoveKey(reinterpret_cast<void*>(m_timerId));
        // Only the thread that set a thread timer can kill it; elsewhere it
        // finds no object when it fires and kills itself.
        if (GetCurrentThreadId() == m_timerThread)
            KillTimer(nullptr, m_timerId);
        m_timerId = 0;
    }
    LeaveCriticalSection(&t.lock);
}

void CALLBACK CLockStep::TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // A thread timer repeats until killed; this one is to fire once.
    KillTimer(nullptr, id);
    CLockStep* lock = nullptr;
    LockTimers& t = Timers();
    EnterCriticalSection(&t.lock);
    void* found = nullptr;
    if (t.map.Lookup(reinterpret_cast<void*>(id), found)) {
        lock = static_cast<CLockStep*>(found);
        t.map.RemoveKey(reinterpret_cast<void*>(id));
        lock->m_timerId = 0;
    }
    LeaveCriticalSection(&t.lock);
    // Runs outside the critical section, because Unlock calls into the session.
    if (lock)
        lock->Unlock();
}

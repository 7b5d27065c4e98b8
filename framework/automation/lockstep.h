// The lock-step object: while a script holds it locked, the session's
// receive pump leaves host data in the receive queue.
#pragma once

#include "scriptlink.h"

class CDocAutomation;

class CLockStep : public CCmdTarget {
public:
    explicit CLockStep(CDocAutomation* owner);
    ~CLockStep() override;
    CLockStep(const CLockStep&) = delete;
    CLockStep& operator=(const CLockStep&) = delete;

    BOOL Start(const VARIANT* timeout);
    void Reset();
    BOOL IsLocked() const { return m_bLocked; }
    // The session went away: "Start" and "Reset" answer an error from now on.
    void DetachSession() { Unlock(); m_owner = nullptr; }

private:
    void StopTimer();
    void Unlock();
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);

    CScriptLinkHolder m_link;
    CDocAutomation* m_owner;
    volatile BOOL m_bLocked = FALSE;
    UINT_PTR m_timerId = 0;
    DWORD m_timerThread = 0;

    DECLARE_SCRIPT_LINK_PART()
    DECLARE_INTERFACE_MAP()
    DECLARE_DISPATCH_MAP()
};

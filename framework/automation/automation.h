// A session document's automation state: the wait and lock-step objects it
// hands to scripts, the export object that stands for it, and the hooks
// through which received data, typed keys, mouse buttons and connection
// events reach the waits.
#pragma once

#include "scriptlink.h"

class COrvaBaseDoc;
class CWaitBase;
class CLockStep;

// Event types an event wait counts: the session reports its connection
// (value 0) and disconnection (value 1 when the host ended it).
enum { WAITEVENT_CONNECTED = 1, WAITEVENT_DISCONNECTED = 2 };

// The waits a document keeps, by kind.
enum { WAITKIND_STRING = 0, WAITKIND_COLLECT = 1, WAITKIND_KEY = 2, WAITKIND_EVENT = 3, WAITKIND_COUNT = 4 };

class CDocAutomation {
public:
    explicit CDocAutomation(COrvaBaseDoc* document);
    ~CDocAutomation();
    CDocAutomation(const CDocAutomation&) = delete;
    CDocAutomation& operator=(const CDocAutomation&) = delete;

    // Received data (communication side's thread): through a waiting string
    // wait or collect object to the session; answers the bytes not yet
    // delivered, which the pump puts back.
    int Receive(void* data, int length);
    // TRUE while a lock-step lock holds host data back (no string, collect
    // or event wait waiting).
    BOOL IsConnectionLocked();
    // A pressed mouse button (1 left, 2 middle, 3 right); typed keys come from
    // the emulators (CAllEmDoc::KeystrokeToWait).
    void OnMouseButton(int button);
    // A session event for the event wait (WAITEVENT_*).
    void OnSessionEvent(int type, int value);
    // Scripting is aborted: every wait ends.
    void AbortWaits();
    // The session closes (after its connection is gone): waits and the lock
    // answer scripts with an error from now on, the export object is detached.
    void Shutdown();

    // The dispatch of a wait (made on first use) or of the lock-step
    // object, one reference for the caller; null after Shutdown.
    IDispatch* WaitDispatch(int kind);
    IDispatch* LockStepDispatch();
    CWaitBase* GetWait(int kind) const { return m_waits[kind]; }
    CScriptLinkHolder& Link() { return *m_link; }
    // Shows bytes as if received, in order with the blocks posted before.
    BOOL Echo(const BYTE* bytes, int length);

    // For the lock-step object.
    void SetLocked(BOOL locked) { InterlockedExchange(&m_locked, locked ? 1 : 0); }
    void KickReceive();
    void OnLockStepGone(CLockStep* lock);

private:
    static LRESULT CALLBACK EchoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    COrvaBaseDoc* m_doc;
    CWaitBase* m_waits[WAITKIND_COUNT] = {};   // one reference each
    CLockStep* m_lockStep = nullptr;           // no reference: the script's is the only one
    volatile LONG m_locked = 0;
    BOOL m_bClosed = FALSE;
    CScriptLinkHolder* m_link;
    HWND m_echoWindow = nullptr;
};

// Asks the session's receive pump to run again (data held back is delivered).
void AutomationKickReceive(COrvaBaseDoc* document);
// The object that stands for the session before scripts (one reference for
// the caller): calls through it fail once the session has closed.
IDispatch* GetSessionAutomation(COrvaBaseDoc* document);

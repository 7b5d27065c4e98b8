// The automation waits a script gets from its session: string wait,
// collect, key wait and event wait, over one base that holds the limits,
// the status, the script's stop event and a thread timer.
#pragma once

#include "automation.h"
#include "scriptlink.h"

#include <afxdisp.h>

class COrvaBaseDoc;

// A typed key as the emulators hand it to a key wait.
struct WAIT_KEYSTROKE {
    int character;
    int code;
    int flags;          // WAITKEY_* validity bits
    int reserved;
    int virtualKey;
};
enum { WAITKEY_CHAR = 1, WAITKEY_CODE = 2, WAITKEY_VK = 4 };
// A key record of a keyboard map.
struct WAIT_KEYRECORD {
    int value;
    int keyId;
    int reserved;
    int repeat;
};

// Wait states and status values.
enum { WAIT_IDLE = 0, WAIT_WAITING = 1, WAIT_ENDED = 2, WAIT_NOTHING = 4, WAIT_ABORTED = 8 };
enum { WAITSTATUS_TIMEOUT = -1, WAITSTATUS_MAXCOUNT = -2, WAITSTATUS_STOPPED = -15 };

struct IWaitObject : public IUnknown {
    virtual void STDMETHODCALLTYPE Reset() = 0;
    virtual void STDMETHODCALLTYPE OnChar(int byte, int* consume, int* matched) = 0;
    virtual int STDMETHODCALLTYPE AddMatch(const char* text, int length, int flags, int id) = 0;
    virtual void STDMETHODCALLTYPE Abort(int status) = 0;
    virtual int STDMETHODCALLTYPE Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int reserved) = 0;
    virtual int STDMETHODCALLTYPE GetStatus() = 0;
    virtual BOOL STDMETHODCALLTYPE IsWaiting() = 0;
    virtual void STDMETHODCALLTYPE OnMouseButton(int button) = 0;
    virtual void STDMETHODCALLTYPE OnKeystroke(const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record) = 0;
    virtual void STDMETHODCALLTYPE OnEvent(int type, int value) = 0;
};
ORVA_GUID(IID_IWaitObject, 0x0977A0A0, 0x5106, 0x11CF, 0x93, 0xDF, 0x00, 0x00, 0xC0, 0xEB, 0x41, 0x72);

// One string a wait looks for: where it has matched so far.
struct WaitMatch {
    int id = 0;
    int position = 0;
    int flags = 0;       // bit 0: exact case
    CString text;
};

class CWaitBase : public CCmdTarget {
public:
    CWaitBase();
    ~CWaitBase() override;
    CWaitBase(const CWaitBase&) = delete;
    CWaitBase& operator=(const CWaitBase&) = delete;

    virtual void Reset();
    virtual void OnChar(int byte, int* consume, int* matched);
    virtual int AddMatch(const char* text, int length, int flags, int id);
    virtual void Abort(int status);
    virtual int Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int reserved);
    virtual int GetStatus() { return m_status; }
    virtual BOOL IsWaiting() { return m_state == WAIT_WAITING; }
    virtual void OnMouseButton(int button);
    virtual void OnKeystroke(const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record);
    virtual void OnEvent(int type, int value);

    // While the data path delivers the bytes of a match, the end of the
    // wait is told to "Start" only after they were shown.
    void HoldSignal(BOOL hold);

    // The session went away: the object answers scripts with an error from now on.
    virtual void DetachSession();
    BOOL IsSessionClosed() const { return m_bSessionClosed; }

    // "Start": arms the wait and pumps messages until it ends; the status.
    long Start();
    void AbortMethod(long status) { Abort(int(status)); }
    void ResetMethod() { Reset(); }
    long GetStatusProp() { return m_status; }
    long GetTimeout() { return m_timeout / 1000; }
    void SetTimeout(long seconds);
    void SetTimeoutMS(long ms);
    long GetTimeoutMS() { return m_timeout; }
    long GetMaxCount() { return m_maxCount; }
    void SetMaxCount(long count);

protected:
    BOOL MatchChar(WaitMatch& match, int byte);
    void StopTimer();
    void StartTimer();
    void CheckLimits();
    void Complete();
    // Ends the wait with a state and status (under the lock).
    void End(int state, int status);
    // A configuration call after "Start" begins a new definition.
    void BeginConfigure();
    // Arms a wait with its limits: state 1, stop event, timer; 0.
    int ArmWith(HANDLE doneEvent, int maximumCount, int timeoutMs);
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void OnTimer(UINT_PTR id);

    CScriptLinkHolder m_link;
    BOOL m_bUsed = FALSE;
    int m_timeout = 0;
    int m_maxCount = 0;
    volatile int m_status = 0;
    volatile int m_state = WAIT_IDLE;
    DWORD m_startTime = 0;
    int m_count = 0;
    HANDLE m_doneEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
    UINT_PTR m_timerId = 0;
    DWORD m_timerThread = 0;
    BOOL m_bSessionClosed = FALSE;
    BOOL m_bHoldSignal = FALSE;
    BOOL m_bSignalPending = FALSE;
    // Guards the wait's state against the data path on the communication thread.
    CRITICAL_SECTION m_lock;

    BEGIN_INTERFACE_PART(WaitObject, IWaitObject)
        STDMETHOD_(void, Reset)();
        STDMETHOD_(void, OnChar)(int byte, int* consume, int* matched);
        STDMETHOD_(int, AddMatch)(const char* text, int length, int flags, int id);
        STDMETHOD_(void, Abort)(int status);
        STDMETHOD_(int, Arm)(HANDLE doneEvent, int maximumCount, int timeoutMs, int reserved);
        STDMETHOD_(int, GetStatus)();
        STDMETHOD_(BOOL, IsWaiting)();
        STDMETHOD_(void, OnMouseButton)(int button);
        STDMETHOD_(void, OnKeystroke)(const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record);
        STDMETHOD_(void, OnEvent)(int type, int value);
    END_INTERFACE_PART(WaitObject)
    DECLARE_SCRIPT_LINK_PART()
    DECLARE_INTERFACE_MAP()
};

class CStringWait : public CWaitBase {
public:
    explicit CStringWait(COrvaBaseDoc* document);
    ~CStringWait() override;
    void Reset() override;
    void OnChar(int byte, int* consume, int* matched) override;
    int AddMatch(const char* text, int length, int flags, int id) override;
    int Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int reserved) override;
    void DetachSession() override;

    long MatchString(LPCSTR text);
    long MatchStringExact(LPCSTR text);
    long MatchStringEx(LPCSTR text, long flags, short id);

private:
    CArray<WaitMatch*, WaitMatch*> m_matches;
    int m_lastId = 0;
    COrvaBaseDoc* m_doc;
    DECLARE_DISPATCH_MAP()
};

class CCollect : public CWaitBase {
public:
    // The most bytes one collection keeps: a full buffer ends the wait as
    // its maximum count would.
    enum { COLLECT_LIMIT = 1 << 20, COLLECT_GROWTH = 2048 };
    explicit CCollect(COrvaBaseDoc* document);
    ~CCollect() override;
    void Reset() override;
    void OnChar(int byte, int* consume, int* matched) override;
    int AddMatch(const char* text, int length, int flags, int id) override;
    int Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int reserved) override;
    void DetachSession() override;

    void SetTermString(LPCSTR text);
    void SetTermStringExact(LPCSTR text);
    BOOL GetConsume() { return m_bConsume; }
    void SetConsume(BOOL consume);
    BSTR GetCollectedString();
    long GetCollectedCharacters() { return long(m_length); }

private:
    void FreeBuffer();
    BOOL m_bConsume = FALSE;
    WaitMatch* m_terminator = nullptr;
    BYTE* m_buffer = nullptr;
    int m_capacity = 0;
    int m_length = 0;
    COrvaBaseDoc* m_doc;
    DECLARE_DISPATCH_MAP()
};

class CKeypressWait : public CWaitBase {
public:
    CKeypressWait();
    void Reset() override;
    int Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int reserved) override;
    void OnKeystroke(const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record) override;
    void OnMouseButton(int button) override;

    long GetKeyCode() { return m_keyCode; }
    void SetKeyCode(long code);
    long GetKeyType() { return m_keyType; }
    void SetKeyType(long type);
    void SetMaxKeyCount(long count);
    long GetKeyCount() { return m_count; }
    long GetValue() { return m_value; }

private:
    int m_keyCode = 0;
    int m_keyType = 7;
    int m_value = 0;
    DECLARE_DISPATCH_MAP()
};

class CEventWait : public CWaitBase {
public:
    explicit CEventWait(COrvaBaseDoc* document);
    void Reset() override;
    int Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int reserved) override;
    void OnEvent(int type, int value) override;
    void DetachSession() override;

    long GetEventType() { return m_eventType; }
    void SetEventType(long type);
    long GetEventCount() { return m_count; }
    long GetValue() { return m_value; }

private:
    int m_eventType = 0;
    int m_value = 0;
    COrvaBaseDoc* m_doc;
    DECLARE_DISPATCH_MAP()
};

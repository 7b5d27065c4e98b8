/*
 * Lets a script block until characters, keys, mouse buttons or events meet a condition, or until a
 * timeout, count limit, abort or script stop ends the wait. The script sets properties, then calls
 * Start, which arms the object with a new event and runs a message loop until that event or the
 * script's stop event fires. Meanwhile the input handlers, such as OnChar, test what arrives and
 * finish the wait through End and Complete. CWaitBase holds the state, limits and timer, and the
 * derived classes add their conditions. The handlers work under m_lock; the timer lock may be
 * taken inside it, never the reverse.
 */
#include "waits.h"
#include "automation.h"

#include <afxole.h>
#include <basedoc.h>

#include <cctype>

namespace {

// Thread timers of all waits, by id; the lock also guards every timer id.
struct TimerMap {
    CRITICAL_SECTION lock;
    // Key is the timer id cast to a pointer, value the CWaitBase that set it. The map holds no
    // reference on the object.
    CMapPtrToPtr map;
    TimerMap()
    {
        InitializeCriticalSection(&lock);
        // The table size can only be set while the map is empty, so it is done here.
        map.InitHashTable(10);
    }
};
TimerMap& Timers()
{
    static TimerMap* timers = new TimerMap;   // lives to the end of the process
    return *timers;
}

// Critical sections are recursive, so a method that holds a lock may call another that takes the
// same one, as Abort does through End.
struct Guard {
    CRITICAL_SECTION* cs;
    explicit Guard(CRITICAL_SECTION* c) : cs(c) { EnterCriticalSection(cs); }
    ~Guard() { LeaveCriticalSection(cs); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// A string to match: length 0 or less means the text's own length; null
// without text or memory.
WaitMatch* NewMatch(const char* text, int length, int flags, int id)
{
    if (!text || !*text)
        return nullptr;
    // The nothrow form turns lack of memory into a null result, which the AddMatch methods report
    // as -1.
    WaitMatch* match = new (std::nothrow) WaitMatch;
    if (match) {
        match->text = CString(text, length > 0 ? length : int(strlen(text)));
        match->flags = flags;
        match->id = id;
    }
    return match;
}

}  // namespace

// ---- CWaitBase --------------------------------------------------------------------------

BEGIN_INTERFACE_MAP(CWaitBase, CCmdTarget)
    INTERFACE_PART(CWaitBase, IID_IWaitObject, WaitObject)
    INTERFACE_PART(CWaitBase, IID_IScriptOwnerLink, ScriptOwnerLink)
END_INTERFACE_MAP()

IMPLEMENT_SCRIPT_LINK_PART(CWaitBase, m_link)
IMPLEMENT_PART_IUNKNOWN(CWaitBase, WaitObject)

#define WAIT_PART(result, name, params, args) \
    STDMETHODIMP_(result) CWaitBase::XWaitObject::name params { METHOD_PROLOGUE(CWaitBase, WaitObject) return pThis->name args; }
WAIT_PART(void, Reset, (), ())
WAIT_PART(void, OnChar, (int byte, int* consume, int* matched), (byte, consume, matched))
WAIT_PART(int, AddMatch, (const char* text, int length, int flags, int id), (text, length, flags, id))
WAIT_PART(void, Abort, (int status), (status))
WAIT_PART(int, Arm, (HANDLE done, int maximumCount, int timeoutMs, int reserved), (done, maximumCount, timeoutMs, reserved))
WAIT_PART(int, GetStatus, (), ())
WAIT_PART(BOOL, IsWaiting, (), ())
WAIT_PART(void, OnMouseButton, (int button), (button))
WAIT_PART(void, OnKeystroke, (const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record), (key, record))
WAIT_PART(void, OnEvent, (int type, int value), (type, value))
#undef WAIT_PART

CWaitBase::CWaitBase() : m_link(this)
{
    InitializeCriticalSection(&m_lock);
    EnableAutomation();
    // Keeps the server application from closing while a wait object exists; the destructor gives
    // the lock back.
    AfxOleLockApp();
}

CWaitBase::~CWaitBase()
{
    StopTimer();
    DeleteCriticalSection(&m_lock);
    AfxOleUnlockApp();
}

// Clears settings as well as results. The timer is stopped before m_lock is taken, and the derived
// versions call this one and then drop their own conditions or set them to defaults.
void CWaitBase::Reset()
{
    StopTimer();
    Guard g(&m_lock);
    m_bUsed = FALSE;
    m_timeout = m_maxCount = m_status = m_count = 0;
    m_state = WAIT_IDLE;
    m_doneEvent = m_stopEvent = nullptr;
}

void CWaitBase::OnChar(int, int*, int*) {}
int CWaitBase::AddMatch(const char*, int, int, int) { return 0; }
int CWaitBase::Arm(HANDLE, int, int, int) { return 0; }
void CWaitBase::OnMouseButton(int) {}
void CWaitBase::OnKeystroke(const WAIT_KEYSTROKE*, const WAIT_KEYRECORD*) {}
void CWaitBase::OnEvent(int, int) {}

// Only a running wait takes the new status; a finished one keeps its result. If a string with id 3
// matched just before the script stop was seen, the Abort call in Start leaves the status at 3.
void CWaitBase::Abort(int status)
{
    Guard g(&m_lock);
    if (m_state == WAIT_WAITING)
        End(WAIT_ABORTED, status);
    else
        StopTimer();
}

// The wait is ended before the closed flag is set, so a script blocked in Start gets released with
// status 0. A later Start throws instead of waiting for input from a closed session.
void CWaitBase::DetachSession()
{
    Abort(0);
    m_bSessionClosed = TRUE;
}

// State and status are written before Complete signals, because the thread that wakes reads the
// status at once. The handlers call this with m_lock held.
void CWaitBase::End(int state, int status)
{
    m_state = state;
    m_status = status;
    Complete();
}

void CWaitBase::Complete()
{
    StopTimer();
    // While the signal is held, completion is only noted, and HoldSignal sets the event once on
    // release, however many completions came in between.
    if (m_bHoldSignal)
        m_bSignalPending = TRUE;
    else if (m_doneEvent)
        SetEvent(m_doneEvent);
}

void CWaitBase::HoldSignal(BOOL hold)
{
    Guard g(&m_lock);
    m_bHoldSignal = hold;
    if (!hold && m_bSignalPending) {
        m_bSignalPending = FALSE;
        // The event may have been cleared in the meantime, as Start does when it leaves, so it is
        // tested again here.
        if (m_doneEvent)
            SetEvent(m_doneEvent);
    }
}

// The first setting changed after a run starts a new configuration: Reset wipes the old one and
// clears m_bUsed, so the settings that follow add up. Every setter must call this before it stores
// its value, or the value would be wiped too.
void CWaitBase::BeginConfigure()
{
    if (m_bUsed)
        Reset();
}

void CWaitBase::SetTimeout(long seconds)
{
    BeginConfigure();
    // Stored in milliseconds, so 30 seconds becomes 30000. Zero or less means no timeout.
    m_timeout = seconds > 0 ? int(seconds) * 1000 : 0;
}

void CWaitBase::SetTimeoutMS(long ms)
{
    BeginConfigure();
    m_timeout = ms > 0 ? int(ms) : 0;
}

void CWaitBase::SetMaxCount(long count)
{
    BeginConfigure();
    m_maxCount = count > 0 ? int(count) : 0;
}

// Shared last step of the derived Arm methods. Nonzero arguments override the configured limits
// and zero keeps them. Everything is set under m_lock, so a handler on another thread sees either
// an idle object or a completely armed one.
int CWaitBase::ArmWith(HANDLE doneEvent, int maximumCount, int timeoutMs)
{
    Guard g(&m_lock);
    m_stopEvent = GetScriptStopEvent(this);
    m_doneEvent = doneEvent;
    if (maximumCount)
        m_maxCount = maximumCount;
    if (timeoutMs)
        m_timeout = timeoutMs;
    m_count = 0;
    m_state = WAIT_WAITING;
    // Must run on the thread that will pump messages, since a timer without a window delivers its
    // calls through that thread's queue.
    StartTimer();
    return 0;
}

long CWaitBase::Start()
{
    if (m_bSessionClosed)
        AfxThrowOleDispatchException(91, "The session of this wait has closed");
    if (IsWaitInhibited(0))
        return 0;
    // A second Start without new settings also passes through Reset, so it runs with the settings
    // cleared. The flag is set afterwards because Reset clears it.
    if (m_bUsed)
        Reset();
    m_bUsed = TRUE;
    // Manual reset and initially unsignaled: if the wait ends before the loop below begins, the
    // event stays set and the loop returns at once.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!done)
        return WAITSTATUS_STOPPED;
    ExternalAddRef();   // the object outlives a release by the script during the wait
    if (Arm(done, 0, 0, 0) >= 0) {
        // The stop event is optional; with a null handle only the first entry is waited on.
        HANDLE handles[2] = {done, GetScriptStopEvent(this)};
        WaitWithMessageLoop(handles[1] ? 2 : 1, handles, FALSE, INFINITE);
        // The stop event is tested on its own because both handles may be signaled. Abort does
        // nothing to the status if the wait has already finished.
        if (handles[1] && WaitForSingleObject(handles[1], 0) == WAIT_OBJECT_0)
            Abort(WAITSTATUS_STOPPED);
    }
    {
        // Taking the handle away under the lock means that a handler finishing late finds null and
        // does not signal an event that is closed below.
        Guard g(&m_lock);
        m_doneEvent = nullptr;
    }
    // A timer that the data path ended is killed here, on the thread that set it.
    StopTimer();
    CloseHandle(done);
    // Read before ExternalRelease, which may drop the last reference and destroy the object.
    const long status = m_status;
    ExternalRelease();
    return status;
}

// Feeds one byte to a match and returns TRUE when the byte completes it. The position member is
// the number of target bytes matched so far; it stays below the length between calls and returns
// to 0 after a full match, so the next match starts afresh.
BOOL CWaitBase::MatchChar(WaitMatch& match, int byte)
{
    const int length = match.text.GetLength();
    if (length <= 0)
        return FALSE;
    auto same = [&](int at) {
        // The casts to BYTE keep characters above 127 from becoming negative, which toupper does
        // not accept. Flag bit 1 asks for an exact comparison; otherwise case is ignored.
        int want = BYTE(match.text[at]), got = BYTE(byte);
        return (match.flags & 1) ? want == got : toupper(want) == toupper(got);
    };
    if (match.position < length && same(match.position)) {
        if (++match.position == length) {
            match.position = 0;
            return TRUE;
        }
        return FALSE;
    }
    // After a partial match the target may begin inside what was seen
    // ("login:" in "llogin:"): keep the longest prefix of the target that
    // ends the bytes seen, which are the target's first position bytes.
    for (int k = match.position; k > 0; --k) {
        // Tries prefix lengths from long to short; the new byte must equal the prefix's last
        // character and the rest must equal the tail of what was seen. With target "aab", position
        // 2 and another "a", k = 2 fits: the new byte equals text[1], and text[0] equals text[1].
        // The position stays 2, so a following "b" completes "aaab". Starting at 0 instead would
        // miss it.
        bool ok = same(k - 1);
        for (int i = 0; ok && i < k - 1; ++i) {
            int want = BYTE(match.text[i]), seen = BYTE(match.text[match.position - k + 1 + i]);
            ok = (match.flags & 1) ? want == seen : toupper(want) == toupper(seen);
        }
        if (ok) {
            match.position = k;
            return FALSE;
        }
    }
    match.position = 0;
    return FALSE;
}

void CWaitBase::StartTimer()
{
    StopTimer();
    // Recorded before the timer is set, as CheckLimits measures the timeout from here, even if
    // SetTimer fails.
    m_startTime = GetTickCount();
    if (m_timeout <= 0)
        return;
    TimerMap& t = Timers();
    Guard g(&t.lock);
    // With a null window the system picks the id and returns it, or 0 on failure. In that case
    // nothing is mapped and the timeout is noticed only when input leads to CheckLimits.
    m_timerId = SetTimer(nullptr, 0, UINT(m_timeout), &CWaitBase::TimerProc);
    m_timerThread = GetCurrentThreadId();
    if (m_timerId)
        t.map.SetAt(reinterpret_cast<void*>(m_timerId), this);
}

void CWaitBase::StopTimer()
{
    // A thread timer is killed on the thread that set it (where the wait
    // started); a wait ended by the data path leaves it to the timer's
    // own call or to the end of "Start".
    TimerMap& t = Timers();
    Guard g(&t.lock);
    // KillTimer works only on the thread that owns the timer. On another thread the id and the map
    // entry stay as they are, so that the owner can still find them.
    if (!m_timerId || GetCurrentThreadId() != m_timerThread)
        return;
    t.map.RemoveKey(reinterpret_cast<void*>(m_timerId));
    KillTimer(nullptr, m_timerId);
    m_timerId = 0;
}

void CALLBACK CWaitBase::TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // A system timer repeats until it is killed, and one call is enough here.
    KillTimer(nullptr, id);
    CWaitBase* wait = nullptr;
    {
        TimerMap& t = Timers();
        Guard g(&t.lock);
        void* found = nullptr;
        // A timer message already queued can arrive after KillTimer. Its id is then no longer in
        // the map and the call is dropped.
        if (!t.map.Lookup(reinterpret_cast<void*>(id), found))
            return;
        wait = static_cast<CWaitBase*>(found);
        t.map.RemoveKey(reinterpret_cast<void*>(id));
        wait->m_timerId = 0;
    }
    // Called after the timer lock is released. OnTimer takes m_lock, while other paths take the
    // timer lock with m_lock held, so nesting them here could deadlock.
    wait->OnTimer(id);
}

void CWaitBase::OnTimer(UINT_PTR)
{
    Guard g(&m_lock);
    // The wait may have ended on the data path while its timer was left running; its result must
    // not become a timeout.
    if (m_state == WAIT_WAITING)
        End(WAIT_ENDED, WAITSTATUS_TIMEOUT);
}

// Called by the handlers, with m_lock held, after input that did not meet the condition. The order
// sets priority: a script stop beats the count limit, which beats the timeout. Limits of 0 are
// off.
void CWaitBase::CheckLimits()
{
    if (m_stopEvent && WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0)
        End(WAIT_ABORTED, WAITSTATUS_STOPPED);
    else if (m_maxCount && m_count >= m_maxCount)
        End(WAIT_ENDED, WAITSTATUS_MAXCOUNT);
    else if (m_timeout && GetTickCount() - m_startTime >= DWORD(m_timeout))
        End(WAIT_ENDED, WAITSTATUS_TIMEOUT);
}

// ---- CStringWait --------------------------------------------------------------------------

BEGIN_DISPATCH_MAP(CStringWait, CWaitBase)
    DISP_PROPERTY_EX(CStringWait, "Status", GetStatusProp, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CStringWait, "Timeout", GetTimeout, SetTimeout, VT_I4)
    DISP_PROPERTY_EX(CStringWait, "MaxCharacterCount", GetMaxCount, SetMaxCount, VT_I4)
    DISP_PROPERTY_EX(CStringWait, "TimeoutMS", GetNotSupported, SetTimeoutMS, VT_I4)
    DISP_FUNCTION(CStringWait, "MatchString", MatchString, VT_I4, VTS_BSTR)
    DISP_FUNCTION(CStringWait, "MatchStringExact", MatchStringExact, VT_I4, VTS_BSTR)
    DISP_FUNCTION(CStringWait, "MatchStringEx", MatchStringEx, VT_I4, VTS_BSTR VTS_I4 VTS_I2)
    DISP_FUNCTION(CStringWait, "Abort", AbortMethod, VT_EMPTY, VTS_I4)
    DISP_FUNCTION(CStringWait, "Reset", ResetMethod, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION(CStringWait, "Start", Start, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

CStringWait::CStringWait(COrvaBaseDoc* document) : m_doc(document) {}

CStringWait::~CStringWait()
{
    // Ends a running wait first, so that OnChar finds it no longer waiting before the matches are
    // freed.
    Abort(WAITSTATUS_TIMEOUT);
    for (int i = 0; i < m_matches.GetSize(); ++i)
        delete m_matches[i];
}

void CStringWait::DetachSession()
{
    CWaitBase::DetachSession();
    // Cleared after the wait has ended, so a later Arm does not pass a closed document to
    // AutomationKickReceive.
    m_doc = nullptr;
}

void CStringWait::Reset()
{
    CWaitBase::Reset();
    Guard g(&m_lock);
    for (int i = 0; i < m_matches.GetSize(); ++i)
        delete m_matches[i];
    m_matches.RemoveAll();
    m_lastId = 0;
}

// Returns the id that Start will report if this string matches, 0 for null or empty text and -1
// without memory. An id of 0 or less selects the one after the highest used: after 5, the next is
// 6. Explicit ids are not checked for duplicates, so several strings can share a result.
int CStringWait::AddMatch(const char* text, int length, int flags, int id)
{
    if (!text || !*text)
        return 0;
    if (id <= 0)
        id = m_lastId + 1;
    WaitMatch* match = NewMatch(text, length, flags, id);
    if (!match)
        return -1;
    if (id > m_lastId)
        m_lastId = id;
    Guard g(&m_lock);
    if (m_matches.GetSize() == 0)
        m_matches.SetSize(0, 64);
    m_matches.Add(match);
    return id;
}

long CStringWait::MatchString(LPCSTR text)
{
    BeginConfigure();
    return text && *text ? AddMatch(text, int(strlen(text)), 0, 0) : 0;
}

long CStringWait::MatchStringExact(LPCSTR text)
{
    BeginConfigure();
    return text && *text ? AddMatch(text, int(strlen(text)), 1, 0) : 0;
}

long CStringWait::MatchStringEx(LPCSTR text, long flags, short id)
{
    BeginConfigure();
    // Length 0 makes NewMatch measure the text. A negative id becomes 0, which asks AddMatch for
    // the next free number.
    return text && *text ? AddMatch(text, 0, int(flags), id < 0 ? 0 : id) : 0;
}

int CStringWait::Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int)
{
    if (m_state != WAIT_IDLE || m_matches.GetSize() == 0) {
        // The event is signaled even on refusal, so a caller waiting on it is not left hanging.
        SetEvent(doneEvent);
        return -1;
    }
    for (int i = 0; i < m_matches.GetSize(); ++i)
        m_matches[i]->position = 0;
    ArmWith(doneEvent, maximumCount, timeoutMs);
    // Comes after ArmWith because OnChar ignores bytes until the state is WAIT_WAITING; by now
    // m_lock is released again.
    if (m_doc)
        AutomationKickReceive(m_doc);
    return 0;
}

void CStringWait::OnChar(int byte, int* consume, int* matched)
{
    *consume = *matched = 0;
    Guard g(&m_lock);
    if (m_state != WAIT_WAITING)
        return;
    ++m_count;
    if (m_matches.GetSize() == 0) {
        End(WAIT_NOTHING, WAITSTATUS_STOPPED);
        return;
    }
    // Strings are tried in the order they were added and the first to complete wins. Matches come
    // before the limits: with a maximum of 6 characters and "login:" arriving, the sixth byte
    // returns the string's id, not WAITSTATUS_MAXCOUNT.
    for (int i = 0; i < m_matches.GetSize(); ++i)
        if (MatchChar(*m_matches[i], byte)) {
            *matched = 1;
            End(WAIT_ENDED, m_matches[i]->id);
            return;
        }
    CheckLimits();
}

// ---- CCollect -----------------------------------------------------------------------------

BEGIN_DISPATCH_MAP(CCollect, CWaitBase)
    DISP_PROPERTY_EX(CCollect, "TermString", GetNotSupported, SetTermString, VT_BSTR)
    DISP_PROPERTY_EX(CCollect, "TermStringExact", GetNotSupported, SetTermStringExact, VT_BSTR)
    DISP_PROPERTY_EX(CCollect, "Timeout", GetTimeout, SetTimeout, VT_I4)
    DISP_PROPERTY_EX(CCollect, "MaxCharacterCount", GetMaxCount, SetMaxCount, VT_I4)
    DISP_PROPERTY_EX(CCollect, "Status", GetStatusProp, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CCollect, "Consume", GetConsume, SetConsume, VT_BOOL)
    DISP_PROPERTY_EX(CCollect, "CollectedString", GetCollectedString, SetNotSupported, VT_BSTR)
    DISP_PROPERTY_EX(CCollect, "CollectedCharacters", GetCollectedCharacters, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CCollect, "TimeoutMS", GetNotSupported, SetTimeoutMS, VT_I4)
    DISP_FUNCTION(CCollect, "Reset", ResetMethod, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION(CCollect, "Abort", AbortMethod, VT_EMPTY, VTS_I4)
    DISP_FUNCTION(CCollect, "Start", Start, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

CCollect::CCollect(COrvaBaseDoc* document) : m_doc(document) {}

CCollect::~CCollect()
{
    Abort(WAITSTATUS_TIMEOUT);
    FreeBuffer();
    delete m_terminator;
}

void CCollect::DetachSession()
{
    CWaitBase::DetachSession();
    m_doc = nullptr;
}

void CCollect::FreeBuffer()
{
    // Freeing null is harmless, and with capacity 0 the next byte makes OnChar allocate again.
    free(m_buffer);
    m_buffer = nullptr;
    m_capacity = m_length = 0;
}

void CCollect::Reset()
{
    CWaitBase::Reset();
    Guard g(&m_lock);
    m_bConsume = FALSE;
    delete m_terminator;
    m_terminator = nullptr;
    FreeBuffer();
}

// There is one terminator, so a new one replaces the old and the result is always 1 on success.
// Null or empty text leaves the present terminator in place. The new match is built before the old
// is deleted, so a failed allocation loses nothing.
int CCollect::AddMatch(const char* text, int length, int flags, int)
{
    if (!text || !*text)
        return 0;
    WaitMatch* match = NewMatch(text, length, flags, 1);
    if (!match)
        return -1;
    Guard g(&m_lock);
    delete m_terminator;
    m_terminator = match;
    return 1;
}

void CCollect::SetTermString(LPCSTR text)
{
    BeginConfigure();
    AddMatch(text, 0, 0, 1);
}

void CCollect::SetTermStringExact(LPCSTR text)
{
    BeginConfigure();
    AddMatch(text, 0, 1, 1);
}

void CCollect::SetConsume(BOOL consume)
{
    BeginConfigure();
    m_bConsume = consume ? 1 : 0;
}

// The caller owns the returned string. Bytes are converted from the OEM code page by explicit
// length, so zero bytes in the data do not cut the text short. The terminator is part of the
// result, since OnChar stores each byte before testing it.
BSTR CCollect::GetCollectedString()
{
    Guard g(&m_lock);
    if (m_length <= 0)
        return SysAllocString(L"");
    // The first call only measures; the second fills a string of exactly that length.
    int wide = MultiByteToWideChar(CP_OEMCP, MB_PRECOMPOSED, reinterpret_cast<LPCSTR>(m_buffer), m_length, nullptr, 0);
    BSTR text = SysAllocStringLen(nullptr, UINT(wide));
    if (text)
        MultiByteToWideChar(CP_OEMCP, MB_PRECOMPOSED, reinterpret_cast<LPCSTR>(m_buffer), m_length, text, wide);
    return text;
}

int CCollect::Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int)
{
    if (m_state == WAIT_IDLE) {
        if (maximumCount)
            m_maxCount = maximumCount;
        if (timeoutMs)
            m_timeout = timeoutMs;
        // At least one way to finish is required. Without terminator, count or timeout the wait
        // ends at once as WAIT_NOTHING.
        if (m_terminator || m_maxCount || m_timeout) {
            if (m_terminator)
                m_terminator->position = 0;
            FreeBuffer();
            // Zeros, because the overrides were already stored above, where the test needed them.
            ArmWith(doneEvent, 0, 0);
            if (m_doc)
                AutomationKickReceive(m_doc);
            return 0;
        }
        m_state = WAIT_NOTHING;
        m_status = WAITSTATUS_STOPPED;
    }
    m_doneEvent = doneEvent;
    Complete();
    return -1;
}

void CCollect::OnChar(int byte, int* consume, int* matched)
{
    *consume = *matched = 0;
    Guard g(&m_lock);
    if (m_state != WAIT_WAITING)
        return;
    if (m_length >= m_capacity) {
        // At the limit the wait ends before this byte is stored, and consume stays 0 for it.
        if (m_capacity >= COLLECT_LIMIT) {
            End(WAIT_ENDED, WAITSTATUS_MAXCOUNT);
            return;
        }
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // valid; what was collected so far can still be read.
        BYTE* grown = static_cast<BYTE*>(realloc(m_buffer, size_t(m_capacity + COLLECT_GROWTH)));
        if (!grown) {
            End(WAIT_ENDED, WAITSTATUS_STOPPED);
            return;
        }
        m_buffer = grown;
        m_capacity += COLLECT_GROWTH;
    }
    m_buffer[m_length++] = BYTE(byte);
    ++m_count;
    *consume = m_bConsume;
    if (m_terminator && MatchChar(*m_terminator, byte)) {
        *matched = 1;
        End(WAIT_ENDED, 1);
    } else {
        CheckLimits();
    }
}

// ---- CKeypressWait -----------------------------------------------------------------------

BEGIN_DISPATCH_MAP(CKeypressWait, CWaitBase)
    DISP_PROPERTY_EX(CKeypressWait, "Timeout", GetTimeout, SetTimeout, VT_I4)
    DISP_PROPERTY_EX(CKeypressWait, "Status", GetStatusProp, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CKeypressWait, "TimeoutMS", GetNotSupported, SetTimeoutMS, VT_I4)
    DISP_PROPERTY_EX(CKeypressWait, "KeyCode", GetKeyCode, SetKeyCode, VT_I4)
    DISP_PROPERTY_EX(CKeypressWait, "KeyType", GetKeyType, SetKeyType, VT_I4)
    DISP_PROPERTY_EX(CKeypressWait, "MaxKeyCount", GetNotSupported, SetMaxKeyCount, VT_I4)
    DISP_PROPERTY_EX(CKeypressWait, "KeyCount", GetKeyCount, SetNotSupported, VT_I4)
    DISP_FUNCTION(CKeypressWait, "Start", Start, VT_I4, VTS_NONE)
    DISP_FUNCTION(CKeypressWait, "Abort", AbortMethod, VT_EMPTY, VTS_I4)
    DISP_FUNCTION(CKeypressWait, "Reset", ResetMethod, VT_EMPTY, VTS_NONE)
    DISP_PROPERTY_EX(CKeypressWait, "Value", GetValue, SetNotSupported, VT_I4)
END_DISPATCH_MAP()

CKeypressWait::CKeypressWait() = default;

void CKeypressWait::Reset()
{
    // Type 7, the default, waits for a number of key records. Types 1 and 2 compare a character,
    // with and without case, 3 a virtual key, 4 a key code, 5 the record's key id, and 6 takes a
    // mouse button.
    m_keyType = 7;
    m_keyCode = m_value = 0;
    CWaitBase::Reset();
}

void CKeypressWait::SetKeyCode(long code)
{
    BeginConfigure();
    m_keyCode = int(code);
}

void CKeypressWait::SetKeyType(long type)
{
    BeginConfigure();
    m_keyType = int(type);
}

void CKeypressWait::SetMaxKeyCount(long count)
{
    BeginConfigure();
    m_maxCount = int(count);
}

int CKeypressWait::Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int)
{
    if (m_state != WAIT_IDLE || m_keyType <= 0) {
        SetEvent(doneEvent);
        return -1;
    }
    // Only the value is cleared; key type and code are the condition and must survive arming.
    m_value = 0;
    return ArmWith(doneEvent, maximumCount, timeoutMs);
}

void CKeypressWait::OnKeystroke(const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record)
{
    Guard g(&m_lock);
    if (m_state != WAIT_WAITING)
        return;
    bool match = false;
    int candidate = 0;
    if (key) {
        // The flags say which fields of the keystroke are filled in, so a field is compared only
        // if its flag is set. Types 5 to 7 are decided elsewhere.
        switch (m_keyType) {
        case 1:
            match = (key->flags & WAITKEY_CHAR) && key->character == m_keyCode;
            candidate = key->character;
            break;
        case 2:
            match = (key->flags & WAITKEY_CHAR) && toupper(BYTE(key->character)) == toupper(BYTE(m_keyCode));
            candidate = key->character;
            break;
        case 3:
            match = (key->flags & WAITKEY_VK) && key->virtualKey == m_keyCode;
            candidate = key->virtualKey;
            break;
        case 4:
            match = (key->flags & WAITKEY_CODE) && key->code == m_keyCode;
            candidate = key->code;
            break;
        default:
            break;
        }
        if (match)
            ++m_count;
    }
    // The record is used only if the keystroke did not match, and an empty record is ignored.
    if (!match && record && (record->value || record->keyId)) {
        const int id = record->keyId;
        // These ids do not add to the count, but they can still satisfy type 5. A repeat of 0
        // counts as one key.
        if (id != 'H' && id != 'J' && id != 'K' && id != 'L' && id != 'M')
            m_count += record->repeat ? record->repeat : 1;
        candidate = record->value;
        // Stored even without a match, so after a timeout Value shows the last record seen.
        m_value = record->value;
        // For type 7 with a maximum of 3, a record with repeat 2 gives 2 and the next single one
        // gives 3, which ends with status 1. For other types, reaching the maximum goes to
        // CheckLimits and gives WAITSTATUS_MAXCOUNT.
        match = (m_keyType == 5 && m_keyCode == record->keyId) || (m_keyType == 7 && m_count >= m_maxCount);
    }
    if (match) {
        m_value = candidate;
        End(WAIT_ENDED, 1);
    } else {
        CheckLimits();
    }
}

void CKeypressWait::OnMouseButton(int button)
{
    Guard g(&m_lock);
    if (m_state != WAIT_WAITING)
        return;
    if (m_keyType == 6) {
        m_value = button;
        End(WAIT_ENDED, 1);
    } else {
        // A button does not change the count, but it is a chance to notice a stop or an expired
        // timeout.
        CheckLimits();
    }
}

// ---- CEventWait -----------------------------------------------------------------------------

BEGIN_DISPATCH_MAP(CEventWait, CWaitBase)
    DISP_PROPERTY_EX(CEventWait, "Status", GetStatusProp, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CEventWait, "MaxEventCount", GetMaxCount, SetMaxCount, VT_I4)
    DISP_PROPERTY_EX(CEventWait, "EventCount", GetEventCount, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CEventWait, "EventType", GetEventType, SetEventType, VT_I4)
    DISP_PROPERTY_EX(CEventWait, "Value", GetValue, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CEventWait, "Timeout", GetTimeout, SetTimeout, VT_I4)
    DISP_PROPERTY_EX(CEventWait, "TimeoutMS", GetTimeoutMS, SetTimeoutMS, VT_I4)
    DISP_FUNCTION(CEventWait, "Reset", ResetMethod, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION(CEventWait, "Abort", AbortMethod, VT_EMPTY, VTS_I4)
    DISP_FUNCTION(CEventWait, "Start", Start, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

CEventWait::CEventWait(COrvaBaseDoc* document) : m_doc(document) {}

void CEventWait::DetachSession()
{
    CWaitBase::DetachSession();
    m_doc = nullptr;
}

void CEventWait::Reset()
{
    m_eventType = m_value = 0;
    CWaitBase::Reset();
}

void CEventWait::SetEventType(long type)
{
    BeginConfigure();
    // Zero or less is stored as 0, which Arm refuses, so a type must be chosen before Start.
    m_eventType = type > 0 ? int(type) : 0;
}

int CEventWait::Arm(HANDLE doneEvent, int maximumCount, int timeoutMs, int)
{
    if (m_state != WAIT_IDLE || m_eventType <= 0) {
        SetEvent(doneEvent);
        return -1;
    }
    m_value = 0;
    ArmWith(doneEvent, maximumCount, timeoutMs);
    // Without a configured count the first event of the chosen type is enough.
    if (!m_maxCount)
        m_maxCount = 1;
    if (m_doc)
        AutomationKickReceive(m_doc);
    return 0;
}

void CEventWait::OnEvent(int type, int value)
{
    Guard g(&m_lock);
    if (m_state != WAIT_WAITING)
        return;
    if (type == m_eventType) {
        // With a count of 3, the first two events only raise the count and go on to CheckLimits;
        // the third stores its value and ends the wait with status 1. Events of other types are
        // not counted.
        if (++m_count >= m_maxCount) {
            m_value = value;
            End(WAIT_ENDED, 1);
            return;
        }
    }
    CheckLimits();
}

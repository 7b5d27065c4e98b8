/*
 * Wraps the Win32 synchronisation objects behind CSyncObject's Lock and Unlock, with CSingleLock
 * as the scoped holder. Events, mutexes and semaphores store a kernel handle that the base class
 * waits on and closes; CCriticalSection leaves that handle null and uses its own section. Failed
 * creation throws from the constructor.
 */
#include "afx/sync.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

namespace {
HANDLE Checked(HANDLE h)
{
    if (!h)
        AfxThrowResourceException();
    return h;
}
} // namespace

CSyncObject::CSyncObject(LPCSTR pstrName) : m_hObject(nullptr) { (void)pstrName; }

CSyncObject::~CSyncObject()
{
    // Null for a critical section, and for an object whose constructor threw before it had a
    // handle.
    if (m_hObject)
        ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout)
{
    // An abandoned mutex is still ours once the wait returns.
    DWORD r = ::WaitForSingleObject(m_hObject, dwTimeout);
    // A timeout and a failed wait both come back as FALSE.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

BOOL CSyncObject::Unlock(LONG, LONG*) { return TRUE; }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { ::InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock()
{
    ::EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD dwTimeout)
{
    if (dwTimeout == INFINITE)
        return Lock();
    // Critical sections have no timed wait: poll until the time is up.
    DWORD start = ::GetTickCount();
    for (;;) {
        // Tried before the clock is checked, so a timeout of 0 still makes one attempt.
        if (::TryEnterCriticalSection(&m_sect))
            return TRUE;
        // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is
        // 0x20, or 32 ms.
        if (::GetTickCount() - start >= dwTimeout)
            return FALSE;
        ::Sleep(1);
    }
}

BOOL CCriticalSection::Unlock()
{
    ::LeaveCriticalSection(&m_sect);
    return TRUE;
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName)
{
    // The Win32 call takes manual reset before the initial state, the reverse of this
    // constructor's order. bInitiallyOwn here means created signalled.
    m_hObject = Checked(::CreateEventA(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName));
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
BOOL CEvent::Unlock() { return TRUE; }

CMutex::CMutex(BOOL bInitiallyOwn, LPCSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) : CSyncObject(lpszName)
{
    m_hObject = Checked(::CreateMutexA(lpsaAttribute, bInitiallyOwn, lpszName));
}

// Fails unless the calling thread owns the mutex.
BOOL CMutex::Unlock() { return ::ReleaseMutex(m_hObject); }

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCSTR pstrName, LPSECURITY_ATTRIBUTES lpsaAttributes)
    : CSyncObject(pstrName)
{
    if (lMaxCount <= 0 || lInitialCount < 0 || lInitialCount > lMaxCount)
        AfxThrowInvalidArgException();
    m_hObject = Checked(::CreateSemaphoreA(lpsaAttributes, lInitialCount, lMaxCount, pstrName));
}

BOOL CSemaphore::Unlock() { return Unlock(1, nullptr); }

// Fails and leaves the count alone if lCount would take it past the maximum.
BOOL CSemaphore::Unlock(LONG lCount, LONG* lprevCount) { return ::ReleaseSemaphore(m_hObject, lCount, lprevCount); }

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject), m_bAcquired(FALSE)
{
    if (!pObject)
        AfxThrowInvalidArgException();
    if (bInitialLock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeOut)
{
    // Locking again while held does not reach the object, so one Unlock is enough.
    if (!m_bAcquired)
        m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG lCount, LONG* lPrevCount)
{
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(lCount, lPrevCount);
    return !m_bAcquired;
}

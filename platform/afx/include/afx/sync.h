// Synchronisation objects (Windows): critical section, event, mutex and
// semaphore, and CSingleLock, which releases what it holds when it goes away.
#pragma once

#include "afxdefs.h"
#include "object.h"
#include "except.h"

#ifndef _WIN32
#  error "afx/sync.h is for the Windows build"
#endif

// Puts Windows synchronisation objects behind one Lock/Unlock interface, so that code can work
// with them through a CSyncObject pointer. The base carries the HANDLE and a Lock with a timeout,
// and each derived class supplies its own Unlock. CCriticalSection also embeds a CRITICAL_SECTION
// and overrides the timed Lock. CSingleLock works on one such object through a pointer and keeps a
// flag for its own hold.
class AFX_API CSyncObject : public CObject {
    DECLARE_DYNAMIC(CSyncObject)
public:
    explicit CSyncObject(LPCSTR pstrName);
    ~CSyncObject() override;

    operator HANDLE() const { return m_hObject; }

    // TRUE once the object is held (or signalled); FALSE on timeout.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG lCount, LONG* lpPrevCount = nullptr);

    HANDLE m_hObject;

private:
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
};

class AFX_API CCriticalSection : public CSyncObject {
    DECLARE_DYNAMIC(CCriticalSection)
public:
    CCriticalSection();
    ~CCriticalSection() override;

    operator CRITICAL_SECTION*() { return &m_sect; }
    // Lock() on a CCriticalSection picks this overload; through a CSyncObject pointer the same
    // call becomes the virtual Lock(INFINITE).
    BOOL Lock();
    BOOL Lock(DWORD dwTimeout) override;
    // Declaring one Unlock here hides the base's counted overload, hence the using line that
    // follows.
    BOOL Unlock() override;
    using CSyncObject::Unlock;

    // Embedded, so the pointer given out by the conversion above is good only while this object
    // lives.
    CRITICAL_SECTION m_sect;
};

// Throw CResourceException* when the system object cannot be made.
class AFX_API CEvent : public CSyncObject {
    DECLARE_DYNAMIC(CEvent)
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);

    BOOL SetEvent();
    BOOL PulseEvent();
    BOOL ResetEvent();
    BOOL Unlock() override;  // nothing to release
    using CSyncObject::Unlock;
};

class AFX_API CMutex : public CSyncObject {
    DECLARE_DYNAMIC(CMutex)
public:
    explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL Unlock() override;
    using CSyncObject::Unlock;
};

class AFX_API CSemaphore : public CSyncObject {
    DECLARE_DYNAMIC(CSemaphore)
public:
    explicit CSemaphore(LONG lInitialCount = 1, LONG lMaxCount = 1, LPCSTR pstrName = nullptr,
                        LPSECURITY_ATTRIBUTES lpsaAttributes = nullptr);
    BOOL Unlock() override;
    BOOL Unlock(LONG lCount, LONG* lprevCount = nullptr) override;
};

class AFX_API CSingleLock {
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    ~CSingleLock();

    // Holding already: TRUE without waiting again.
    BOOL Lock(DWORD dwTimeOut = INFINITE);
    BOOL Unlock();
    BOOL Unlock(LONG lCount, LONG* lPrevCount = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }

private:
    // Must outlive this lock, because a hold still open at destruction is released through it.
    CSyncObject* m_pObject;
    // Tells of this lock's own hold, not whether another thread has the object.
    BOOL m_bAcquired;

    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
};

// Data blocks, key notation, options, waits, automation helpers and the
// document count.
#include "cvu_internal.h"
#include "notation.h"

// ---- Data blocks -----------------------------------------------------------------

namespace {
// The library's word of a live block; cleared when the block is freed.
const DWORD kLiveBlock = 0xC0DA7A01;
}

// Gives a zero-filled block from the process heap, or null when memory runs out. The stamp is what
// FreeCommDataBlock looks for, so a block made in another way is not released there.
CommDataBlock* AllocCommDataBlock()
{
    auto* p = (CommDataBlock*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CommDataBlock));
    if (p)
        p->reserved = kLiveBlock;
    return p;
}

void FreeCommDataBlock(CommDataBlock* pBlock)
{
    // The size is compared before the stamp is read, so a shorter heap block is turned down
    // without reading beyond its end.
    if (!pBlock || HeapSize(GetProcessHeap(), 0, pBlock) != sizeof(CommDataBlock) || pBlock->reserved != kLiveBlock)
        return;
    pBlock->reserved = 0;
    HeapFree(GetProcessHeap(), 0, pBlock);
}

// ---- Key notation ---------------------------------------------------------------------

int TranslateNotationToBytes(LPCSTR lpszText, BYTE* pBuffer, int nBufferSize, int* pPosition, int* pLength,
                             int, int nReserved, BOOL bTranslate)
{
    // The length is zeroed here too, so a caller sees the same outcome as when the engine itself
    // turns its arguments down.
    if (nReserved != 0) {
        if (pLength)
            *pLength = 0;
        return NOTATION_BAD_ARGS;
    }
    // The engine's result goes out as a plain number, so the NOTATION_ codes have to keep the same
    // values as notation::Result.
    return notation::Translate(lpszText, pBuffer, nBufferSize, pPosition, pLength, bTranslate != FALSE);
}

// ---- Options -------------------------------------------------------------------------------

COptionsStore::COptionsStore(LPCSTR lpszStoreName) : m_strKey("Software\\Orvanel\\")
{
    m_strKey += lpszStoreName && *lpszStoreName ? lpszStoreName : "Options";
}

namespace {
// A null or empty section puts the values directly under the store's root key.
CString SectionKey(const CString& root, LPCSTR section)
{
    return section && *section ? root + "\\" + section : root;
}
}  // namespace

// The default comes back for a missing key, a missing value, a value that is not a REG_DWORD and
// one too long for four bytes. Negative numbers survive the trip: WriteInt stores -1 as 0xFFFFFFFF
// and the cast here turns it back.
int COptionsStore::GetInt(LPCSTR lpszSection, LPCSTR lpszValue, int nDefault) const
{
    DWORD value = 0, cb = sizeof value, type = 0;
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(m_strKey, lpszSection), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return nDefault;
    LONG rc = RegQueryValueExA(hKey, lpszValue, nullptr, &type, (BYTE*)&value, &cb);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS && type == REG_DWORD ? (int)value : nDefault;
}

CString COptionsStore::GetString(LPCSTR lpszSection, LPCSTR lpszValue, LPCSTR lpszDefault) const
{
    char buf[1024] = {0};
    // One byte of the zeroed buffer is held back because registry strings need not be stored with
    // a terminator. A value longer than 1023 bytes makes the query fail, so the caller gets the
    // default and not a cut text.
    DWORD cb = sizeof buf - 1, type = 0;
    HKEY hKey;
    CString result = lpszDefault ? lpszDefault : "";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(m_strKey, lpszSection), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return result;
    if (RegQueryValueExA(hKey, lpszValue, nullptr, &type, (BYTE*)buf, &cb) == ERROR_SUCCESS && type == REG_SZ)
        result = CString(buf, (int)strnlen(buf, cb));
    RegCloseKey(hKey);
    return result;
}

BOOL COptionsStore::WriteInt(LPCSTR lpszSection, LPCSTR lpszValue, int nValue)
{
    HKEY hKey;
    // Opens the key or creates it along with its missing parents, so the first write to a store
    // needs no preparation.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(m_strKey, lpszSection), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &hKey, nullptr) != ERROR_SUCCESS)
        return FALSE;
    DWORD value = (DWORD)nValue;
    LONG rc = RegSetValueExA(hKey, lpszValue, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

BOOL COptionsStore::WriteString(LPCSTR lpszSection, LPCSTR lpszValue, LPCSTR lpszText)
{
    HKEY hKey;
    // Null text is refused before the key is created, so a failed call of that kind leaves no
    // empty key behind. The size written below counts the terminator, as REG_SZ expects.
    if (!lpszText || RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(m_strKey, lpszSection), 0, nullptr, 0, KEY_WRITE,
                                     nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return FALSE;
    LONG rc = RegSetValueExA(hKey, lpszValue, 0, REG_SZ, (const BYTE*)lpszText, (DWORD)strlen(lpszText) + 1);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

// ---- Waits ----------------------------------------------------------------------------------

namespace {
// Dispatches what is queued; the handles are checked every 10 ms or so, as
// the queue may never run dry while another thread keeps posting.
// WAIT_TIMEOUT once the queue is empty, the wait's result when the handles
// were signalled (an auto-reset object is taken then), CVU_WAIT_QUIT when
// WM_QUIT came (posted again).
DWORD PumpMessages(DWORD nCount, const HANDLE* pHandles, BOOL bWaitAll)
{
    MSG msg;
    DWORD checked = GetTickCount();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            return CVU_WAIT_QUIT;
        }
        // MFC sees the message first, so accelerators and dialog keys keep working during a wait.
        // A true answer means it was consumed and must not be dispatched again.
        CWinThread* pThread = AfxGetThread();
        if (!pThread || !pThread->PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // The age is an unsigned difference, which stays right when the tick count wraps to zero.
        if (nCount && GetTickCount() - checked >= 10) {
            DWORD r = WaitForMultipleObjects(nCount, pHandles, bWaitAll, 0);
            if (r != WAIT_TIMEOUT)
                return r;
            checked = GetTickCount();
        }
    }
    return WAIT_TIMEOUT;
}
}  // namespace

// Waits for the handles while the calling thread keeps handling its messages. Each round polls the
// handles, works out the time left, sleeps until a handle, input or the time limit wakes it, then
// lets PumpMessages empty the queue. With nCount 0 it is a delay that keeps the windows alive.
DWORD WaitWithMessageLoop(DWORD nCount, const HANDLE* pHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    // Input takes one slot of its own in MsgWaitForMultipleObjects, so the handles may fill at
    // most MAXIMUM_WAIT_OBJECTS - 1.
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles))
        return WAIT_FAILED;
    const DWORD start = GetTickCount();
    for (;;) {
        // The handles are polled before the clock is read, so a signal wins over an expired time,
        // and a timeout of 0 is a plain test that pumps no messages.
        if (nCount) {
            DWORD r = WaitForMultipleObjects(nCount, pHandles, bWaitAll, 0);
            if (r != WAIT_TIMEOUT)
                return r;
        }
        DWORD left = INFINITE;
        if (dwMilliseconds != INFINITE) {
            // Unsigned subtraction copes with the tick count wrapping: a start of 0xFFFFFFF0 and a
            // current count of 0x10 give 32 ms.
            const DWORD spent = GetTickCount() - start;
            if (spent >= dwMilliseconds)
                return WAIT_TIMEOUT;
            left = dwMilliseconds - spent;
        }
        // Wait-all cannot be combined with input, so it checks the handles
        // again after every message or at least every 50 ms.
        DWORD r = MsgWaitForMultipleObjects(bWaitAll ? 0 : nCount, pHandles, FALSE,
                                            bWaitAll && left > 50 ? 50 : left, QS_ALLINPUT);
        if (r == WAIT_FAILED)
            return WAIT_FAILED;
        // With two handles, results 0 and 1 name a handle and 2 means input, which falls through
        // to the pump. In wait-all mode no handles were passed, so the result says nothing about
        // them.
        if (!bWaitAll && r < WAIT_OBJECT_0 + nCount)
            return r;
        if (!bWaitAll && r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + nCount)
            return r;
        // WAIT_TIMEOUT here means the queue is empty and no handle was seen signalled, not that
        // the caller's time is up; the next round decides that.
        DWORD pumped = PumpMessages(nCount, pHandles, bWaitAll);
        if (pumped != WAIT_TIMEOUT)
            return pumped;
    }
}

namespace {
HANDLE ScriptStopEvent()
{
    // Manual-reset and created unsignalled on first use: once set, it releases every waiter until
    // SetScriptStop(FALSE) resets it. Callers share this one handle and must not close it.
    static HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return h;
}
volatile LONG g_waitInhibited = 0;
volatile LONG g_documents = 0;
CRuntimeClass* volatile g_pHostAppClass = nullptr;
}  // namespace

HANDLE GetScriptStopEvent(void*) { return ScriptStopEvent(); }
void SetScriptStop(BOOL bStop)
{
    if (bStop)
        SetEvent(ScriptStopEvent());
    else
        ResetEvent(ScriptStopEvent());
}
BOOL IsWaitInhibited(int) { return g_waitInhibited != 0; }
void SetWaitInhibited(BOOL bInhibit) { InterlockedExchange(&g_waitInhibited, bInhibit ? 1 : 0); }

void NotifyDocumentCreated() { InterlockedIncrement(&g_documents); }
void NotifyDocumentDestroyed()
{
    // A destroy with no matching create would take the count from 0 to -1; adding one puts it back
    // at 0.
    if (InterlockedDecrement(&g_documents) < 0)
        InterlockedIncrement(&g_documents);
}
int GetDocumentCount() { return (int)g_documents; }

void SetHostAppClass(CRuntimeClass* pClass) { g_pHostAppClass = pClass; }
CRuntimeClass* GetHostAppClass() { return g_pHostAppClass; }
BOOL IsHostApp(CWinApp* pApp)
{
    // The class is read once, so the null test and IsKindOf work on the same pointer even if
    // another thread sets a new one.
    CRuntimeClass* pClass = g_pHostAppClass;
    return pApp && pClass && pApp->IsKindOf(pClass);
}

// ---- Automation --------------------------------------------------------------------------

void ThrowAutomationError(int nNumber)
{
    LPCSTR text;
    switch (nNumber) {
    case 5: text = "Invalid procedure call or argument"; break;
    case 7: text = "Out of memory"; break;
    case 91: text = "Object variable not set"; break;
    case 380: text = "Invalid property value"; break;
    case 383: text = "Property is read-only"; break;
    case 423: text = "Property or method not found"; break;
    case 438: text = "Object doesn't support this property or method"; break;
    default: text = "Automation error"; break;
    }
    // An unlisted number still goes out, cut to 16 bits, with the general text. The MFC call
    // throws, so control does not return to the caller.
    AfxThrowOleDispatchException((WORD)nNumber, text);
}

namespace {
// A dispatch object that has no members of its own and forwards each IDispatch call to its owner,
// on which it holds a counted reference. The owner can be replaced or cleared at any time; without
// one, calls answer CO_E_OBJNOTCONNECTED.
class CExportDispatch final : public IExportDispatch, public IDispatch {
public:
    // IUnknown (shared by both tables)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is answered from the IExportDispatch side whichever table was asked, because
        // COM compares IUnknown pointers to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IExportDispatch)
            *ppv = static_cast<IExportDispatch*>(this);
        else if (riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&m_refs);
        // The count is held at 1 while Detach calls into the owner. If the owner takes and drops a
        // reference meanwhile, it goes 1, 2, 1 and does not reach 0 a second time, which would
        // delete the object twice.
        if (n == 0) {
            // Last script reference gone: the owner forgets this object.
            m_refs = 1;
            Detach();
            m_refs = 0;
            delete this;
        }
        return (ULONG)n;
    }

    HRESULT STDMETHODCALLTYPE SetOwner(IDispatch* pOwner) override
    {
        // The new owner is referenced before the old one is released, so setting the same owner
        // again cannot drop its last reference.
        if (pOwner)
            pOwner->AddRef();
        IDispatch* pOld;
        {
            cvu::AutoLock lock;
            pOld = m_pOwner;
            m_pOwner = pOwner;
        }
        // Released outside the lock, because a last Release runs the owner's own cleanup code.
        if (pOld)
            pOld->Release();
        return S_OK;
    }

    // IDispatch, forwarded to the owner
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override
    {
        // Owner hands out a reference of its own, so the owner outlives the forwarded call even if
        // SetOwner replaces it meanwhile. The other three methods follow the same pattern.
        IDispatch* p = Owner();
        HRESULT hr = p ? p->GetTypeInfoCount(pctinfo) : CO_E_OBJNOTCONNECTED;
        if (p)
            p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** pp) override
    {
        IDispatch* p = Owner();
        HRESULT hr = p ? p->GetTypeInfo(i, lcid, pp) : CO_E_OBJNOTCONNECTED;
        if (p)
            p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override
    {
        IDispatch* p = Owner();
        HRESULT hr = p ? p->GetIDsOfNames(riid, names, n, lcid, ids) : CO_E_OBJNOTCONNECTED;
        if (p)
            p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* argErr) override
    {
        IDispatch* p = Owner();
        HRESULT hr = p ? p->Invoke(id, riid, lcid, flags, params, result, excep, argErr) : CO_E_OBJNOTCONNECTED;
        if (p)
            p->Release();
        return hr;
    }

private:
    ~CExportDispatch() = default;
    // The reference is added under the lock that SetOwner swaps under, so the owner cannot be
    // released between the read and the AddRef. The caller releases a non-null result.
    IDispatch* Owner()
    {
        cvu::AutoLock lock;
        if (m_pOwner)
            m_pOwner->AddRef();
        return m_pOwner;
    }
    // Makes the owner drop its link to this object, if it has such a link. The local reference
    // keeps the owner alive through SetLink, and the stored one is given up last.
    void Detach()
    {
        IDispatch* pOwner = Owner();
        if (!pOwner)
            return;
        IScriptOwnerLink* pLink = nullptr;
        if (SUCCEEDED(pOwner->QueryInterface(IID_IScriptOwnerLink, (void**)&pLink)) && pLink) {
            pLink->SetLink(nullptr);
            pLink->Release();
        }
        pOwner->Release();
        SetOwner(nullptr);
    }
    LONG m_refs = 1;
    IDispatch* m_pOwner = nullptr;
};
}  // namespace

// The caller owns the first reference, since m_refs starts at 1; null means memory ran out.
IExportDispatch* CreateExportDispatch()
{
    return new (std::nothrow) CExportDispatch;
}

IDispatch* GetCmdTargetDispatch(CCmdTarget* pTarget)
{
    // TRUE asks MFC to add a reference, so the caller must release the result.
    return pTarget ? pTarget->GetIDispatch(TRUE) : nullptr;
}

// The result carries the reference that QueryInterface added. Null covers both a null argument and
// an object without IDispatch.
IDispatch* QueryDispatch(IUnknown* pUnknown)
{
    IDispatch* p = nullptr;
    if (!pUnknown || FAILED(pUnknown->QueryInterface(IID_IDispatch, (void**)&p)))
        return nullptr;
    return p;
}

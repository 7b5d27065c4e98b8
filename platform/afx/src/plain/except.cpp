/*
 * Records which exceptions live on the heap and which ones a handler currently holds, so that a
 * caught exception is deleted once and a static or stack one is left alone. The class operator new
 * and delete keep the set of heap addresses, and Delete consults it. Each thread stacks its
 * AfxCaughtException objects; their destructors call Delete, which first clears the exception from
 * that stack. The rest supplies message texts, throw helpers and ReportError, which shows the
 * text.
 */
#include "afx/string.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)

CException::~CException() = default;

namespace {
// Function-local statics are built on first use, so an exception thrown during static
// initialisation still finds the lock and the set ready.
std::mutex& HeapLock()
{
    static std::mutex m;
    return m;
}
std::unordered_set<const void*>& HeapExceptions()
{
    static std::unordered_set<const void*> s;
    return s;
}
} // namespace

void* CException::operator new(size_t nSize)
{
    void* p = ::operator new(nSize);
    // insert can itself throw. The block must be freed here, because a new-expression does not
    // call operator delete when operator new fails.
    try {
        std::lock_guard<std::mutex> lock(HeapLock());
        HeapExceptions().insert(p);
    } catch (...) {
        ::operator delete(p);
        throw;
    }
    return p;
}

void CException::operator delete(void* p)
{
    {
        // The address leaves the set before the memory is freed. In the other order another thread
        // could be given the same address and have its fresh entry erased.
        std::lock_guard<std::mutex> lock(HeapLock());
        HeapExceptions().erase(p);
    }
    ::operator delete(p);
}

void CException::Delete()
{
    // Must come first: a handler that still held this pointer would call Delete on it again when
    // its scope ends.
    AfxCaughtException::Forget(this);
    if (!m_bAutoDelete)
        return;
    // The lock is dropped before "delete this", since operator delete takes the same non-recursive
    // mutex.
    bool onHeap;
    {
        std::lock_guard<std::mutex> lock(HeapLock());
        // The cast to void yields the start of the complete object, which is the address operator
        // new recorded even if CException is not at its front.
        onHeap = HeapExceptions().count(dynamic_cast<const void*>(this)) != 0;
    }
    if (onHeap)
        delete this;
}

namespace {
thread_local AfxCaughtException* t_pCaughtTop = nullptr;  // innermost CATCH handler
}

AfxCaughtException::AfxCaughtException(CException* e) : m_e(e), m_pPrev(t_pCaughtTop) { t_pCaughtTop = this; }

// Handlers must end in reverse order of creation. The entry is popped and its pointer cleared
// before Delete runs.
AfxCaughtException::~AfxCaughtException()
{
    t_pCaughtTop = m_pPrev;
    if (CException* e = m_e) {
        m_e = nullptr;
        e->Delete();
    }
}

void AfxCaughtException::Forget(CException* e)
{
    // The whole stack is walked because nested handlers may hold the same exception after a
    // rethrow.
    for (AfxCaughtException* p = t_pCaughtTop; p; p = p->m_pPrev)
        if (p->m_e == e)
            p->m_e = nullptr;
}

// Truncates to fit and still terminates: with nMaxError 4, "Out of memory." becomes "Out" and the
// result is TRUE. Empty text gives FALSE.
BOOL CException::CopyMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError)
{
    if (!lpszError || nMaxError == 0)
        return FALSE;
    std::snprintf(lpszError, nMaxError, "%s", text ? text : "");
    return text && *text;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CopyMessage("", lpszError, nMaxError);
    return FALSE;
}

#define AFX_FIXED_MESSAGE_(class_name, text) \
    BOOL class_name::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const \
    { \
        if (pnHelpContext) \
            *pnHelpContext = 0; \
        return CopyMessage(text, lpszError, nMaxError); \
    }

AFX_FIXED_MESSAGE_(CMemoryException, "Out of memory.")
AFX_FIXED_MESSAGE_(CInvalidArgException, "An invalid argument was encountered.")
AFX_FIXED_MESSAGE_(CNotSupportedException, "The request is not supported.")
AFX_FIXED_MESSAGE_(CResourceException, "A required resource was unavailable.")

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }

// Takes the first text available: the exception's own, then on Windows the nMessageID string, then
// a general sentence.
int CException::ReportError(UINT nType, UINT nMessageID)
{
    char buf[1024];
    CString text;
    if (GetErrorMessage(buf, sizeof buf))
        text = buf;
#ifdef _WIN32
    else if (nMessageID)
        text.LoadString(nMessageID);
    if (text.IsEmpty())
        text = "An unknown error has occurred.";
    // MB_OK is zero, so passing it alone also selects the default with the exclamation icon.
    return ::MessageBoxA(::GetActiveWindow(), text, nullptr, nType ? nType : MB_OK | MB_ICONEXCLAMATION);
#else
    (void)nType;
    (void)nMessageID;
    if (text.IsEmpty())
        text = "An unknown error has occurred.";
    std::fprintf(stderr, "%s\n", static_cast<LPCSTR>(text));
    return 1;
#endif
}

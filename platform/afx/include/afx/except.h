// Exceptions of the class library. They are thrown as heap pointers
// (throw pEx; ... catch (CFileException* e) { ...; e->Delete(); }), or through
// the TRY/CATCH macros below, which delete the caught exception at the end of
// its handler unless the handler rethrows it with THROW_LAST().
#pragma once

#include "afxdefs.h"
#include "object.h"

class AFX_API CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    ~CException() override;

    // Frees an exception made with new; one on the stack, or made with
    // bAutoDelete FALSE, is left alone.
    void Delete();

    // Exceptions made with new are remembered, so Delete knows them.
    static void* operator new(size_t nSize);
    static void operator delete(void* p);

    // Writes the message, always NUL terminated; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    // Shows the message to the user (message box on Windows, stderr natively);
    // nMessageID is a string id used when the exception has no message of its own.
    virtual int ReportError(UINT nType = 0, UINT nMessageID = 0);

    BOOL m_bAutoDelete;

protected:
    // Copies text into the caller's buffer as GetErrorMessage promises.
    static BOOL CopyMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError);
};

class AFX_API CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() : CException(TRUE) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class AFX_API CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CInvalidArgException() : CException(TRUE) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class AFX_API CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() : CException(TRUE) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class AFX_API CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException() : CException(TRUE) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

[[noreturn]] AFX_API void AfxThrowMemoryException();
[[noreturn]] AFX_API void AfxThrowInvalidArgException();
[[noreturn]] AFX_API void AfxThrowNotSupportedException();
[[noreturn]] AFX_API void AfxThrowResourceException();

// Deletes a caught exception when its handler ends, unless the handler
// rethrows it or has deleted it itself.
class AFX_API AfxCaughtException {
public:
    explicit AfxCaughtException(CException* e);
    ~AfxCaughtException();
    void Rethrowing() { m_e = nullptr; }
    // Tells the handlers of this thread that e is no longer theirs to delete.
    static void Forget(CException* e);
    AfxCaughtException(const AfxCaughtException&) = delete;
    AfxCaughtException& operator=(const AfxCaughtException&) = delete;
private:
    CException* m_e;
    AfxCaughtException* m_pPrev;
};

#define TRY try {
#define CATCH(class_name, e) } catch (class_name* e) { AfxCaughtException _afx_caught(e); (void)_afx_caught;
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
// THROW may pass on the exception a handler caught: that handler then keeps it.
template <class T> [[noreturn]] inline void AfxThrowPointer_(T* e)
{
    AfxCaughtException::Forget(e);
    throw e;
}
#define THROW(e) AfxThrowPointer_(e)
#define THROW_LAST() do { _afx_caught.Rethrowing(); throw; } while (0)
#define DELETE_EXCEPTION(e) do { if (e) (e)->Delete(); } while (0)

// The Windows-only parts of CString: string resources and BSTR conversion.
#include "afx/string.h"

#include <oleauto.h>

// Loads string resources into CString, formats with them and converts to BSTR. The pointer below
// lets the program choose the module for each string ID; while it is null, or returns null,
// LoadString reads from the exe. The ID versions of Format, AppendFormat and AfxFormatString all
// go through LoadString.
AFX_FIND_STRING_RESOURCE_HANDLE AfxFindStringResourceHandle = nullptr;

BOOL CString::LoadString(UINT nID)
{
    HINSTANCE hInst = AfxFindStringResourceHandle ? AfxFindStringResourceHandle(nID) : nullptr;
    if (!hInst)
        hInst = ::GetModuleHandleA(nullptr);
    // LoadStringA truncates silently: grow until the text fits (a string
    // resource holds at most 65535 characters).
    for (int size = 256;; size *= 2) {
        CString text;
        int n = ::LoadStringA(hInst, nID, text.GetBuffer(size), size + 1);
        if (n <= 0)
            return FALSE;
        // A result that fills the buffer may be cut off, so only a shorter one is accepted. A text
        // of 300 characters first returns 256, and the second pass with 512 returns 300. On
        // failure the string keeps its old value, since text is a local.
        if (n < size || size >= 65536) {
            text.ReleaseBuffer(n);
            *this = std::move(text);
            return TRUE;
        }
    }
}

void CString::Format(UINT nFormatID, ...)
{
    CString format;
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(UINT nFormatID, ...)
{
    CString format;
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    AppendFormatV(format, args);
    va_end(args);
}

namespace {
int WideLength(const CString& s)
{
    // MultiByteToWideChar treats a length of 0 as an error, hence the check. With an explicit
    // length the count leaves out the terminator.
    return s.IsEmpty() ? 0 : ::MultiByteToWideChar(CP_ACP, 0, s, s.GetLength(), nullptr, 0);
}
} // namespace

BSTR CString::AllocSysString() const
{
    int n = WideLength(*this);
    // SysAllocStringLen adds room for the terminator and sets it. An empty string yields an empty
    // BSTR, not null; the caller frees the result.
    BSTR b = ::SysAllocStringLen(nullptr, UINT(n));
    if (!b)
        AfxThrowMemoryException();
    if (n)
        ::MultiByteToWideChar(CP_ACP, 0, m_pchData, GetLength(), b, n);
    return b;
}

BSTR CString::SetSysString(BSTR* pbstr) const
{
    if (!pbstr)
        AfxThrowInvalidArgException();
    int n = WideLength(*this);
    // Frees the old string, so *pbstr must be null or a valid BSTR on entry.
    if (!::SysReAllocStringLen(pbstr, nullptr, UINT(n)))
        AfxThrowMemoryException();
    if (n)
        ::MultiByteToWideChar(CP_ACP, 0, m_pchData, GetLength(), *pbstr, n);
    return *pbstr;
}

namespace {
// Replaces %1 .. %n by the given texts; any other '%' stays as it is.
void FormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString)
{
    // Collected apart from rString, so the arguments may point into the string being replaced.
    CString out;
    for (LPCSTR p = lpszFormat; *p; ++p) {
        // "%2" gives index 1. For "%%" or a '%' at the end the index is negative, and the sign is
        // copied as it is. Only one digit is read, so "%10" is %1 followed by "0".
        int i = p[0] == '%' ? p[1] - '1' : -1;
        if (i >= 0 && i < nString) {
            if (rglpsz[i])
                out += rglpsz[i];
            ++p;
        } else {
            out += *p;
        }
    }
    rString = std::move(out);
}
} // namespace

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1)
{
    CString format;
    format.LoadString(nIDS);
    FormatStrings(rString, format, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2)
{
    CString format;
    format.LoadString(nIDS);
    LPCSTR args[2] = { lpsz1, lpsz2 };
    FormatStrings(rString, format, args, 2);
}

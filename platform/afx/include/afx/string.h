// CString: a byte string (ANSI / MBCS), reference counted with copy on write.
// Copies share one buffer through an atomic count, so a copy may be handed to
// another thread. Every index argument is clamped to the string: an index
// outside it never reads or writes outside the buffer.
#pragma once

#include "afxdefs.h"
#include "except.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <type_traits>

// Lets the compiler check Format's arguments: a CString passed to "%s"
// without its (LPCSTR) cast would print garbage.
#if defined(__MINGW32__) && __USE_MINGW_ANSI_STDIO
#  define AFX_PRINTF_LIKE_(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__MINGW32__)
#  define AFX_PRINTF_LIKE_(fmt, args) __attribute__((format(ms_printf, fmt, args)))
#elif defined(__GNUC__)
#  define AFX_PRINTF_LIKE_(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#  define AFX_PRINTF_LIKE_(fmt, args)
#endif

struct CStringData {
    std::atomic<long> nRefs;  // -1: locked (or the shared empty string), never shared
    int nDataLength;
    int nAllocLength;
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

class AFX_API CString {
public:
    CString();
    CString(const CString& src);
    CString(CString&& src) noexcept;
    CString(LPCSTR lpsz);                  // null gives an empty string
    CString(LPCSTR lpch, int nLength);     // nLength bytes, embedded NULs kept
    CString(const unsigned char* lpsz);
    CString(char ch, int nRepeat = 1);
    ~CString();

    CString& operator=(const CString& src);
    CString& operator=(CString&& src) noexcept;
    CString& operator=(LPCSTR lpsz);
    CString& operator=(const unsigned char* lpsz);
    CString& operator=(char ch);

    CString& operator+=(const CString& str);
    CString& operator+=(LPCSTR lpsz);
    CString& operator+=(char ch);

    operator LPCSTR() const { return m_pchData; }
    LPCSTR GetString() const { return m_pchData; }
    int GetLength() const { return GetData()->nDataLength; }
    int GetAllocLength() const { return GetData()->nAllocLength; }
    BOOL IsEmpty() const { return GetLength() == 0; }
    void Empty();

    // Out of range: GetAt gives '\0' and SetAt does nothing.
    char GetAt(int nIndex) const;
    // Any integer type, so a pointer-sized index is no ambiguity on 64 bits.
    template <class I, class = typename std::enable_if<std::is_integral<I>::value>::type>
    char operator[](I nIndex) const
    {
        if constexpr (std::is_signed<I>::value) {
            if (nIndex < 0)
                return '\0';
        }
        return static_cast<unsigned long long>(nIndex) < static_cast<unsigned long long>(GetLength())
                   ? m_pchData[static_cast<size_t>(nIndex)] : '\0';
    }
    void SetAt(int nIndex, char ch);

    void AFX_CDECL Format(LPCSTR lpszFormat, ...) AFX_PRINTF_LIKE_(2, 3);
    void FormatV(LPCSTR lpszFormat, va_list argList) AFX_PRINTF_LIKE_(2, 0);
    void AFX_CDECL AppendFormat(LPCSTR lpszFormat, ...) AFX_PRINTF_LIKE_(2, 3);
    void AppendFormatV(LPCSTR lpszFormat, va_list argList) AFX_PRINTF_LIKE_(2, 0);

    // -1 when not found or when nStart lies past the end.
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR lpszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR lpszCharSet) const;

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR lpszCharSet) const;
    CString SpanExcluding(LPCSTR lpszCharSet) const;

    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR lpszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR lpszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR lpszTargets);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Each returns the number of replacements or removals.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
    int Remove(char chRemove);
    // Each returns the new length; the index is clamped to [0, GetLength()].
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);

    int Compare(LPCSTR lpsz) const;
    int CompareNoCase(LPCSTR lpsz) const;  // ASCII letters fold
    int Collate(LPCSTR lpsz) const;
    int CollateNoCase(LPCSTR lpsz) const;

    // A writable buffer of at least nMinBufLength characters plus the NUL.
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBuffer() { return GetBuffer(0); }
    LPSTR GetBufferSetLength(int nNewLength);
    // -1: the length is up to the first NUL (within the buffer).
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    void FreeExtra();
    // While locked, copies get their own buffer, so the pointer stays private.
    LPSTR LockBuffer();
    void UnlockBuffer();

#ifdef _WIN32
    // From the resource chain (AfxFindStringResourceHandle), else the program.
    BOOL LoadString(UINT nID);
    void AFX_CDECL Format(UINT nFormatID, ...);
    void AFX_CDECL AppendFormat(UINT nFormatID, ...);
    BSTR AllocSysString() const;
    BSTR SetSysString(BSTR* pbstr) const;
#endif

private:
    LPSTR m_pchData;

    CStringData* GetData() const { return reinterpret_cast<CStringData*>(m_pchData) - 1; }
    void Init();
    void AllocBuffer(int nLen);
    void Release();
    void CopyBeforeWrite();
    void AllocBeforeWrite(int nLen);
    void AssignCopy(int nSrcLen, LPCSTR lpszSrcData);
    void ConcatInPlace(int nSrcLen, LPCSTR lpszSrcData);
    void SetLength(int nLen);
    BOOL OwnsPointer(LPCSTR p) const;
};

AFX_API CString operator+(const CString& s1, const CString& s2);
AFX_API CString operator+(const CString& s, LPCSTR lpsz);
AFX_API CString operator+(LPCSTR lpsz, const CString& s);
AFX_API CString operator+(const CString& s, char ch);
AFX_API CString operator+(char ch, const CString& s);

inline bool operator==(const CString& a, const CString& b) { return a.GetLength() == b.GetLength() && a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

#ifdef _WIN32
// Set by the window core: the module whose string table holds nID (null: none).
typedef HINSTANCE (*AFX_FIND_STRING_RESOURCE_HANDLE)(UINT nID);
extern AFX_API AFX_FIND_STRING_RESOURCE_HANDLE AfxFindStringResourceHandle;

// The string nIDS with %1 (and %2) replaced by the given texts.
AFX_API void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
AFX_API void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
#endif

// Records that hold a CString rely on it being one pointer wide.
static_assert(sizeof(CString) == sizeof(char*), "CString must stay one pointer wide");

/*
 * Implements a reference-counted, copy-on-write string whose characters sit behind a header
 * holding count, length and capacity. Assignment normally shares the buffer, and a modifier gets a
 * private one first through CopyBeforeWrite, AllocBeforeWrite or GetBuffer, or builds a new string
 * and moves it in. Empty strings can share one static block that is recognised by its address and
 * must never be written. A negative count marks a locked buffer, which is copied rather than
 * shared.
 */
#include "afx/string.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// The empty string every CString starts as; never written, never freed.
struct NilString {
    CStringData hdr;
    char nul[sizeof(long)];
};
// Its count is negative like that of a locked buffer, so code that tests for a lock has to rule
// out this block by address first.
NilString g_nil = { { { -1 }, 0, 0 }, { 0 } };

inline LPSTR NilData() { return g_nil.hdr.data(); }

// Returns a block with one reference and a terminator at nLen; the characters before it are
// uninitialised. The size test keeps header, text and terminator together within INT_MAX.
CStringData* NewData(int nLen, int nAlloc)
{
    if (nLen < 0 || nAlloc < nLen || size_t(nAlloc) > size_t(INT_MAX) - sizeof(CStringData) - 1)
        AfxThrowMemoryException();
    void* mem = std::malloc(sizeof(CStringData) + size_t(nAlloc) + 1);
    if (!mem)
        AfxThrowMemoryException();
    CStringData* d = new (mem) CStringData;
    d->nRefs.store(1, std::memory_order_relaxed);
    d->nDataLength = nLen;
    d->nAllocLength = nAlloc;
    d->data()[nLen] = '\0';
    return d;
}

void FreeData(CStringData* d)
{
    // The header was made by placement new in malloc memory, so it is destroyed explicitly and
    // then freed.
    d->~CStringData();
    std::free(d);
}

// Null counts as length zero. Oversized text throws, since the cast to int would otherwise give a
// wrong length.
inline int SafeLen(LPCSTR p)
{
    if (!p)
        return 0;
    size_t n = std::strlen(p);
    if (n > size_t(INT_MAX) - 64)
        AfxThrowMemoryException();
    return int(n);
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// These tests cover ASCII only and ignore the locale; bytes above 127 are neither spaces nor
// letters here.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

CString Join(LPCSTR a, int na, LPCSTR b, int nb)
{
    // Written as a subtraction so that the check itself cannot overflow.
    if (na > INT_MAX - nb)
        AfxThrowMemoryException();
    CString r;
    if (na + nb > 0) {
        LPSTR p = r.GetBufferSetLength(na + nb);
        // A null pointer is allowed with a zero length, because the copy is then skipped.
        if (na)
            std::memcpy(p, a, size_t(na));
        if (nb)
            std::memcpy(p + na, b, size_t(nb));
    }
    return r;
}

template <class Pred> int LeadingCount(const CString& s, Pred match)
{
    int n = 0, len = s.GetLength();
    LPCSTR p = s;
    while (n < len && match(p[n]))
        ++n;
    return n;
}

template <class Pred> int TrailingCount(const CString& s, Pred match)
{
    int len = s.GetLength(), i = len;
    LPCSTR p = s;
    while (i > 0 && match(p[i - 1]))
        --i;
    return len - i;
}

// strchr also finds the set's own terminator, so without the '\0' test an embedded null would
// match every set. A null set matches nothing.
struct InSet {
    LPCSTR set;
    bool operator()(char c) const { return c != '\0' && set && std::strchr(set, c) != nullptr; }
};

} // namespace

// --- storage ------------------------------------------------------------------

void CString::Init() { m_pchData = NilData(); }

// Overwrites m_pchData without releasing it, so call it only on a new or just released string. The
// length is already nLen, but the characters still have to be filled in.
void CString::AllocBuffer(int nLen)
{
    if (nLen <= 0)
        Init();
    else
        m_pchData = NewData(nLen, nLen)->data();
}

void CString::Release()
{
    if (m_pchData != NilData()) {
        CStringData* d = GetData();
        // A locked buffer has a single owner and is freed outright; otherwise the owner that takes
        // the count from 1 to 0 frees it.
        if (d->nRefs.load(std::memory_order_acquire) < 0 || d->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreeData(d);
    }
    Init();
}

// Gives this string its own copy if others share the buffer. The shared empty block stays in
// place, so callers may write only within the current length.
void CString::CopyBeforeWrite()
{
    CStringData* d = GetData();
    if (m_pchData != NilData() && d->nRefs.load(std::memory_order_acquire) > 1) {
        CStringData* nd = NewData(d->nDataLength, d->nDataLength);
        std::memcpy(nd->data(), m_pchData, size_t(d->nDataLength) + 1);
        Release();
        m_pchData = nd->data();
    }
}

// Makes room for nLen characters but may throw the old text away. A reused buffer keeps its old
// length, which is why AssignCopy calls SetLength afterwards.
void CString::AllocBeforeWrite(int nLen)
{
    CStringData* d = GetData();
    if (m_pchData == NilData() || d->nRefs.load(std::memory_order_acquire) > 1 || nLen > d->nAllocLength) {
        Release();
        AllocBuffer(nLen);
    }
}

// Does not check capacity: nLen must lie between 0 and nAllocLength.
void CString::SetLength(int nLen)
{
    if (m_pchData != NilData()) {
        GetData()->nDataLength = nLen;
        m_pchData[nLen] = '\0';
    }
}

BOOL CString::OwnsPointer(LPCSTR p) const
{
    // The upper bound is inclusive because a pointer to the terminator of a full buffer also
    // belongs to this string.
    return m_pchData != NilData() && p >= m_pchData && p <= m_pchData + GetData()->nAllocLength;
}

void CString::AssignCopy(int nSrcLen, LPCSTR lpszSrcData)
{
    if (nSrcLen <= 0 || !lpszSrcData) {
        Empty();
        return;
    }
    // The source is part of this string, as when assigning its own tail. AllocBeforeWrite could
    // free that text before it is copied, so it goes through a temporary.
    if (OwnsPointer(lpszSrcData)) {
        CString tmp(lpszSrcData, nSrcLen);
        *this = std::move(tmp);
        return;
    }
    AllocBeforeWrite(nSrcLen);
    std::memcpy(m_pchData, lpszSrcData, size_t(nSrcLen));
    SetLength(nSrcLen);
}

void CString::ConcatInPlace(int nSrcLen, LPCSTR lpszSrcData)
{
    if (nSrcLen <= 0 || !lpszSrcData)
        return;
    CStringData* d = GetData();
    int len = d->nDataLength;
    // Holding the total to half of INT_MAX also keeps len + len / 2 below from overflowing.
    if (nSrcLen > INT_MAX / 2 - len)
        AfxThrowMemoryException();
    int need = len + nSrcLen;
    if (m_pchData == NilData() || d->nRefs.load(std::memory_order_acquire) > 1 || need > d->nAllocLength) {
        // Grow geometrically so repeated appends stay linear.
        int cap = len > 0 ? (std::max)(need, len + len / 2) : need;
        // Appending 3 characters to a full buffer of 10 needs 13 but reserves 15. A first append
        // to an empty string reserves just what it needs.
        CStringData* nd = NewData(need, cap);
        // Both copies are made before Release, since the source may lie in the old buffer, as in s
        // += s.
        std::memcpy(nd->data(), m_pchData, size_t(len));
        std::memcpy(nd->data() + len, lpszSrcData, size_t(nSrcLen));
        Release();
        m_pchData = nd->data();
    } else {
        // The source may lie in this same buffer, hence memmove.
        std::memmove(m_pchData + len, lpszSrcData, size_t(nSrcLen));
        SetLength(need);
    }
}

// --- construction and assignment -------------------------------------------------

CString::CString() { Init(); }

CString::CString(const CString& src)
{
    // Assignment reads and releases the current buffer, so the pointer must be valid beforehand.
    Init();
    *this = src;
}

CString::CString(CString&& src) noexcept : m_pchData(src.m_pchData) { src.Init(); }

CString::CString(LPCSTR lpsz)
{
    Init();
#ifdef _WIN32
    // A pointer value that fits in 16 bits is taken as a string resource ID, as made by
    // MAKEINTRESOURCE, not as text.
    if (lpsz && IS_INTRESOURCE(lpsz)) {
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(lpsz)));
        return;
    }
#endif
    AssignCopy(SafeLen(lpsz), lpsz);
}

// Copies exactly nLength bytes, embedded nulls included, so the source must hold that many.
CString::CString(LPCSTR lpch, int nLength)
{
    Init();
    if (lpch && nLength > 0) {
        AllocBuffer(nLength);
        std::memcpy(m_pchData, lpch, size_t(nLength));
    }
}

CString::CString(const unsigned char* lpsz) : CString(reinterpret_cast<LPCSTR>(lpsz)) {}

CString::CString(char ch, int nRepeat)
{
    Init();
    if (nRepeat > 0) {
        AllocBuffer(nRepeat);
        std::memset(m_pchData, ch, size_t(nRepeat));
    }
}

CString::~CString() { Release(); }

CString& CString::operator=(const CString& src)
{
    // Covers self-assignment and two strings that already share a buffer.
    if (m_pchData == src.m_pchData)
        return *this;
    CStringData* sd = src.GetData();
    // When this string is locked the characters are copied in, which keeps its buffer as long as
    // they fit.
    bool mineLocked = m_pchData != NilData() && GetData()->nRefs.load() < 0;
    if (src.m_pchData == NilData()) {
        Empty();
    } else if (mineLocked || sd->nRefs.load(std::memory_order_acquire) < 0) {
        // A locked buffer is never shared: copy the characters.
        AssignCopy(sd->nDataLength, src.m_pchData);
    } else {
        // Relaxed order is enough here: src already holds a reference, so the buffer cannot
        // disappear meanwhile.
        sd->nRefs.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_pchData = src.m_pchData;
    }
    return *this;
}

// Takes over the buffer without touching its count, so a lock on it moves along.
CString& CString::operator=(CString&& src) noexcept
{
    if (this != &src) {
        Release();
        m_pchData = src.m_pchData;
        src.Init();
    }
    return *this;
}

CString& CString::operator=(LPCSTR lpsz)
{
    AssignCopy(SafeLen(lpsz), lpsz);
    return *this;
}

CString& CString::operator=(const unsigned char* lpsz) { return *this = reinterpret_cast<LPCSTR>(lpsz); }

CString& CString::operator=(char ch)
{
    AssignCopy(1, &ch);
    return *this;
}

CString& CString::operator+=(const CString& str)
{
    ConcatInPlace(str.GetLength(), str.m_pchData);
    return *this;
}

CString& CString::operator+=(LPCSTR lpsz)
{
    ConcatInPlace(SafeLen(lpsz), lpsz);
    return *this;
}

CString& CString::operator+=(char ch)
{
    ConcatInPlace(1, &ch);
    return *this;
}

// These operators copy a CString operand by its stored length, embedded nulls included, while a
// plain pointer is read up to its first null.
CString operator+(const CString& s1, const CString& s2) { return Join(s1, s1.GetLength(), s2, s2.GetLength()); }
CString operator+(const CString& s, LPCSTR lpsz) { return Join(s, s.GetLength(), lpsz, SafeLen(lpsz)); }
CString operator+(LPCSTR lpsz, const CString& s) { return Join(lpsz, SafeLen(lpsz), s, s.GetLength()); }
CString operator+(const CString& s, char ch) { return Join(s, s.GetLength(), &ch, 1); }
CString operator+(char ch, const CString& s) { return Join(&ch, 1, s, s.GetLength()); }

void CString::Empty()
{
    if (m_pchData == NilData())
        return;
    if (GetData()->nRefs.load() < 0)
        SetLength(0);  // locked: keep the caller's buffer
    else
        Release();
}

// --- element access ------------------------------------------------------------

char CString::GetAt(int nIndex) const
{
    // An index outside the text yields '\0', which looks the same as an embedded null.
    return (nIndex >= 0 && nIndex < GetLength()) ? m_pchData[nIndex] : '\0';
}

// An index outside the text is ignored; the string cannot be extended this way.
void CString::SetAt(int nIndex, char ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        return;
    CopyBeforeWrite();
    m_pchData[nIndex] = ch;
}

// --- formatting -------------------------------------------------------------------

void CString::FormatV(LPCSTR lpszFormat, va_list argList)
{
    CString out;
    if (lpszFormat) {
        va_list sizing;
        // Measuring uses up a va_list, so it works on a copy and argList stays fresh for the real
        // pass.
        va_copy(sizing, argList);
        int n = std::vsnprintf(nullptr, 0, lpszFormat, sizing);
        va_end(sizing);
        // A formatting error gives a negative n and leaves the result empty, just like empty
        // output.
        if (n > 0) {
            // Written into a new string: the arguments may point into this one.
            std::vsnprintf(out.GetBufferSetLength(n), size_t(n) + 1, lpszFormat, argList);
        }
    }
    *this = std::move(out);
}

void CString::Format(LPCSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(LPCSTR lpszFormat, va_list argList)
{
    // Formatting into a separate string lets the arguments point at this string's own text.
    CString more;
    more.FormatV(lpszFormat, argList);
    *this += more;
}

void CString::AppendFormat(LPCSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    AppendFormatV(lpszFormat, args);
    va_end(args);
}

// --- searching ----------------------------------------------------------------------

int CString::Find(char ch, int nStart) const
{
    int len = GetLength();
    if (nStart < 0)
        nStart = 0;
    if (nStart >= len)
        return -1;
    const void* p = std::memchr(m_pchData + nStart, ch, size_t(len - nStart));
    return p ? int(static_cast<LPCSTR>(p) - m_pchData) : -1;
}

int CString::Find(LPCSTR lpszSub, int nStart) const
{
    int len = GetLength();
    // A start equal to the length is allowed, so an empty lpszSub is found there: on "abc" with
    // nStart 3 the result is 3. The single-character Find returns -1 for that start.
    if (!lpszSub || nStart > len)
        return -1;
    if (nStart < 0)
        nStart = 0;
    size_t pos = std::string_view(m_pchData, size_t(len)).find(lpszSub, size_t(nStart));
    return pos == std::string_view::npos ? -1 : int(pos);
}

int CString::ReverseFind(char ch) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_pchData[i] == ch)
            return i;
    return -1;
}

int CString::FindOneOf(LPCSTR lpszCharSet) const
{
    InSet in{ lpszCharSet };
    for (int i = 0, len = GetLength(); i < len; ++i)
        if (in(m_pchData[i]))
            return i;
    return -1;
}

// --- extraction ----------------------------------------------------------------------

CString CString::Mid(int nFirst, int nCount) const
{
    int len = GetLength();
    // The start is clamped first, then the count to what remains: "hello".Mid(3, 10) gets the
    // count 2 and returns "lo".
    nFirst = Clamp(nFirst, 0, len);
    nCount = Clamp(nCount, 0, len - nFirst);
    // The whole string is returned as a copy of this object, which can share the buffer.
    if (nFirst == 0 && nCount == len)
        return *this;
    return CString(m_pchData + nFirst, nCount);
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, INT_MAX); }
CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    int len = GetLength();
    // Clamping before the subtraction keeps the start from going negative: "hello".Right(9)
    // becomes Mid(0, 5).
    nCount = Clamp(nCount, 0, len);
    return Mid(len - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR lpszCharSet) const { return Left(LeadingCount(*this, InSet{ lpszCharSet })); }

// A null set excludes nothing, so the whole string comes back; SpanIncluding returns an empty one
// for it.
CString CString::SpanExcluding(LPCSTR lpszCharSet) const
{
    InSet in{ lpszCharSet };
    return Left(LeadingCount(*this, [&](char c) { return !in(c); }));
}

// --- trimming -------------------------------------------------------------------------

CString& CString::TrimLeft()
{
    // With nothing to trim the count is 0, and Delete returns before it would unshare the buffer.
    Delete(0, LeadingCount(*this, IsSpace));
    return *this;
}

CString& CString::TrimLeft(char chTarget)
{
    Delete(0, LeadingCount(*this, [=](char c) { return c == chTarget; }));
    return *this;
}

CString& CString::TrimLeft(LPCSTR lpszTargets)
{
    Delete(0, LeadingCount(*this, InSet{ lpszTargets }));
    return *this;
}

CString& CString::TrimRight()
{
    int n = TrailingCount(*this, IsSpace);
    // For "ab" followed by two spaces n is 2, so this is Delete(2, 2), which only shortens the
    // string.
    Delete(GetLength() - n, n);
    return *this;
}

CString& CString::TrimRight(char chTarget)
{
    int n = TrailingCount(*this, [=](char c) { return c == chTarget; });
    Delete(GetLength() - n, n);
    return *this;
}

CString& CString::TrimRight(LPCSTR lpszTargets)
{
    int n = TrailingCount(*this, InSet{ lpszTargets });
    Delete(GetLength() - n, n);
    return *this;
}

// Trimming the right end first leaves fewer characters to move when the left end is cut.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCSTR lpszTargets) { return TrimRight(lpszTargets).TrimLeft(lpszTargets); }

// --- case and order ----------------------------------------------------------------------

CString& CString::MakeUpper()
{
    // Must precede the loop, or strings sharing the buffer would change too. An empty string has
    // length 0, so the shared block is not written.
    CopyBeforeWrite();
    for (int i = 0, len = GetLength(); i < len; ++i)
        m_pchData[i] = AsciiUpper(m_pchData[i]);
    return *this;
}

CString& CString::MakeLower()
{
    CopyBeforeWrite();
    for (int i = 0, len = GetLength(); i < len; ++i)
        m_pchData[i] = AsciiLower(m_pchData[i]);
    return *this;
}

CString& CString::MakeReverse()
{
    CopyBeforeWrite();
    std::reverse(m_pchData, m_pchData + GetLength());
    return *this;
}

// --- editing ---------------------------------------------------------------------------

int CString::Replace(char chOld, char chNew)
{
    int len = GetLength();
    int count = int(std::count(m_pchData, m_pchData + len, chOld));
    // The buffer is unshared only if a character really changes; the number of matches is returned
    // even when both characters are equal.
    if (count && chOld != chNew) {
        CopyBeforeWrite();
        std::replace(m_pchData, m_pchData + len, chOld, chNew);
    }
    return count;
}

int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew)
{
    // An empty search text would match without advancing and the loop below would not end.
    if (!lpszOld || !*lpszOld)
        return 0;
    std::string_view src(m_pchData, size_t(GetLength()));
    std::string_view from(lpszOld);
    std::string_view to(lpszNew ? lpszNew : "");
    // The result is built separately because both arguments may point into this string.
    CString out;
    int count = 0;
    size_t pos = 0;
    // The search resumes behind each match and does not rescan inserted text: replacing "aa" by
    // "b" in "aaa" finds one match, keeps the last "a" and gives "ba".
    for (size_t hit; (hit = src.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.ConcatInPlace(int(hit - pos), src.data() + pos);
        out.ConcatInPlace(int(to.size()), to.data());
        ++count;
    }
    if (count) {
        out.ConcatInPlace(int(src.size() - pos), src.data() + pos);
        *this = std::move(out);
    }
    return count;
}

int CString::Remove(char chRemove)
{
    int len = GetLength();
    int count = int(std::count(m_pchData, m_pchData + len, chRemove));
    if (count) {
        CopyBeforeWrite();
        // std::remove only closes the gaps; SetLength then cuts the leftover tail. Removing 'a'
        // from "banana" leaves "bnn" with length 3.
        std::remove(m_pchData, m_pchData + len, chRemove);
        SetLength(len - count);
    }
    return count;
}

// Goes through the text version, which stops at a null, so inserting '\0' adds nothing.
int CString::Insert(int nIndex, char ch) { return Insert(nIndex, CString(ch, 1)); }

int CString::Insert(int nIndex, LPCSTR psz)
{
    int len = GetLength();
    int n = SafeLen(psz);
    if (n == 0)
        return len;
    if (n > INT_MAX / 2 - len)
        AfxThrowMemoryException();
    // A negative index inserts at the front and one past the end appends.
    nIndex = Clamp(nIndex, 0, len);
    CString out;
    LPSTR p = out.GetBufferSetLength(len + n);
    // Head, new text and tail are copied in turn: inserting "cd" at 2 in "abef" writes "ab", "cd",
    // "ef".
    std::memcpy(p, m_pchData, size_t(nIndex));
    std::memcpy(p + nIndex, psz, size_t(n));
    std::memcpy(p + nIndex + n, m_pchData + nIndex, size_t(len - nIndex));
    *this = std::move(out);
    return len + n;
}

int CString::Delete(int nIndex, int nCount)
{
    int len = GetLength();
    if (nIndex < 0)
        nIndex = 0;
    if (nCount <= 0 || nIndex >= len)
        return len;
    // Limits the count to the remaining text, so a huge nCount simply deletes to the end and the
    // sums below cannot overflow.
    nCount = (std::min)(nCount, len - nIndex);
    CopyBeforeWrite();
    std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount, size_t(len - nIndex - nCount));
    SetLength(len - nCount);
    return len - nCount;
}

// --- comparison -------------------------------------------------------------------------

int CString::Compare(LPCSTR lpsz) const { return std::strcmp(m_pchData, lpsz ? lpsz : ""); }

int CString::CompareNoCase(LPCSTR lpsz) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pchData);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(lpsz ? lpsz : "");
    for (;; ++a, ++b) {
        // Letters are compared in lower case and bytes as unsigned values, so '_' (95) sorts
        // before 'B' (taken as 'b', 98), and bytes above 127 sort after ASCII.
        int ca = static_cast<unsigned char>(AsciiLower(char(*a)));
        int cb = static_cast<unsigned char>(AsciiLower(char(*b)));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int CString::Collate(LPCSTR lpsz) const { return std::strcoll(m_pchData, lpsz ? lpsz : ""); }

int CString::CollateNoCase(LPCSTR lpsz) const
{
    // Works on copies, so lowering the case leaves this string alone. Only ASCII letters are
    // folded before the locale's order applies.
    CString a(*this), b(lpsz);
    return a.MakeLower().Collate(b.MakeLower());
}

// --- buffer access ------------------------------------------------------------------------

LPSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        nMinBufLength = 0;
    CStringData* d = GetData();
    // Unlike CopyBeforeWrite this also replaces the shared empty block, so the pointer returned is
    // always writable. Text and length are kept; a caller that changes the length must then call
    // ReleaseBuffer.
    if (m_pchData == NilData() || d->nRefs.load(std::memory_order_acquire) > 1 || nMinBufLength > d->nAllocLength) {
        int len = d->nDataLength;
        CStringData* nd = NewData(len, (std::max)(len, nMinBufLength));
        std::memcpy(nd->data(), m_pchData, size_t(len) + 1);
        Release();
        m_pchData = nd->data();
    }
    return m_pchData;
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = 0;
    LPSTR p = GetBuffer(nNewLength);
    // Takes effect even for an empty string, because GetBuffer has just given it a real buffer.
    // Characters beyond the old text are undefined until the caller writes them.
    SetLength(nNewLength);
    return p;
}

void CString::ReleaseBuffer(int nNewLength)
{
    CopyBeforeWrite();
    if (m_pchData == NilData())
        return;
    // Read after CopyBeforeWrite, which may have switched to a smaller buffer.
    int cap = GetData()->nAllocLength;
    if (nNewLength < 0) {
        // The search stops at the capacity, so a buffer filled without a null gets its full
        // capacity as length. After writing "abc" and a null into a larger buffer the length
        // becomes 3.
        const void* nul = std::memchr(m_pchData, '\0', size_t(cap));
        nNewLength = nul ? int(static_cast<LPCSTR>(nul) - m_pchData) : cap;
    }
    SetLength(Clamp(nNewLength, 0, cap));
}

void CString::FreeExtra()
{
    CStringData* d = GetData();
    // Shared and locked buffers are left alone, since others may rely on them where they are.
    if (m_pchData == NilData() || d->nRefs.load() != 1 || d->nDataLength == d->nAllocLength)
        return;
    CString tmp(m_pchData, d->nDataLength);
    *this = std::move(tmp);
}

LPSTR CString::LockBuffer()
{
    // GetBuffer(0) guarantees a private buffer that is not the shared empty block; only such a
    // buffer may have its count overwritten.
    LPSTR p = GetBuffer(0);
    GetData()->nRefs.store(-1, std::memory_order_release);
    return p;
}

void CString::UnlockBuffer()
{
    if (m_pchData != NilData() && GetData()->nRefs.load() < 0)
        GetData()->nRefs.store(1, std::memory_order_release);
}

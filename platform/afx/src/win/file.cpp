/*
 * Wraps Windows file handles, adds a read-ahead buffer with text translation on top, and walks
 * directories. CFile calls Windows directly and turns failures into CFileException, either thrown
 * or, from Open, filled in for the caller. CStdioFile keeps unread bytes between m_nBufPos and
 * m_nBufLen, so the Windows file pointer may stand ahead of the reader; its position, seek and
 * write methods correct for that. Writes are not held back in the object. CFileFind reads one
 * entry ahead, so FindFile must be followed by FindNextFile before its getters return anything.
 */
#include "afx/file.h"

#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

// --- CFileException ---------------------------------------------------------------

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
}

// Folds many Windows codes into the few causes that callers branch on. The exact code is not lost,
// as ThrowOsError passes it along in m_lOsError.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_ACCESS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return badSeek;
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    // Thrown as a pointer to a heap object, so handlers catch CFileException* and dispose of it.
    throw new CFileException(cause, lOsError, lpszFileName);
}

// Each pattern takes exactly one %s, the file name. For accessDenied and C:\a.txt the text is
// "Access to C:\a.txt was denied."
BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    LPCSTR pattern;
    switch (m_cause) {
    case none: pattern = "No error occurred while accessing %s."; break;
    case fileNotFound: pattern = "%s was not found."; break;
    case badPath: pattern = "%s contains an invalid path."; break;
    case tooManyOpenFiles: pattern = "%s could not be opened because there are too many open files."; break;
    case accessDenied: pattern = "Access to %s was denied."; break;
    case invalidFile: pattern = "An invalid file handle was used with %s."; break;
    case removeCurrentDir: pattern = "%s could not be removed because it is the current directory."; break;
    case directoryFull: pattern = "%s could not be created because the directory is full."; break;
    case badSeek: pattern = "Seeking failed on %s."; break;
    case hardIO: pattern = "A hardware I/O error was reported while accessing %s."; break;
    case sharingViolation: pattern = "A sharing violation occurred while accessing %s."; break;
    case lockViolation: pattern = "A locking violation occurred while accessing %s."; break;
    case diskFull: pattern = "The disk is full while accessing %s."; break;
    case endOfFile: pattern = "An attempt was made to access %s past its end."; break;
    default: pattern = "An unexpected error occurred while accessing %s."; break;
    }
    CString text;
    text.Format(pattern, m_strFileName.IsEmpty() ? "an unnamed file" : static_cast<LPCSTR>(m_strFileName));
    CopyMessage(text, lpszError, nMaxError);
    return TRUE;
}

// --- CFile -------------------------------------------------------------------------

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {
// Tries a fixed buffer first. When that is too small, the result is the needed size including the
// terminator: 300 means a second call with room for 300 that returns 299. If either call fails,
// the name is returned as it was given.
CString FullPath(LPCSTR lpszFileName)
{
    char small[MAX_PATH];
    DWORD n = ::GetFullPathNameA(lpszFileName, MAX_PATH, small, nullptr);
    if (n == 0)
        return CString(lpszFileName);
    if (n < MAX_PATH)
        return CString(small);
    CString big;
    DWORD m = ::GetFullPathNameA(lpszFileName, n, big.GetBuffer(int(n)), nullptr);
    // A result of n or more means the path grew between the two calls; the buffer is then treated
    // as empty and the given name is used.
    big.ReleaseBuffer(m < n ? int(m) : 0);
    return big.IsEmpty() ? CString(lpszFileName) : big;
}

// The index just past the last path separator (or drive colon).
int NameStart(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            return i + 1;
    return 0;
}

CString TitleOf(const CString& name)
{
    int dot = name.ReverseFind('.');
    // Only a dot after the first character starts an extension: "a.tar.gz" becomes "a.tar", while
    // ".profile" stays whole.
    return dot > 0 ? name.Left(dot) : name;
}
} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Takes over the handle: the destructor will close it. No name is known, so GetStatus on this
// object fails until SetFilePath supplies one.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(TRUE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
    OpenOrThrow(lpszFileName, nOpenFlags);
}

void CFile::OpenOrThrow(LPCSTR lpszFileName, UINT nOpenFlags)
{
    // This local object only carries the details out of Open; what gets thrown is a new one on the
    // heap.
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // Uses Abort rather than Close because Close can throw, which a destructor must not do.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

// Reports failure by returning FALSE and filling pError if there is one. A file that was already
// open is closed first, so it is gone even when the new open fails.
BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_hFile != hFileNull)
        Abort();
    auto fail = [&](int cause, LONG err, LPCSTR name) {
        if (pError) {
            pError->m_cause = cause;
            pError->m_lOsError = err;
            pError->m_strFileName = name;
        }
        return FALSE;
    };
    if (!lpszFileName || !*lpszFileName)
        return fail(CFileException::badPath, ERROR_INVALID_NAME, "");

    DWORD access;
    // The low two bits form a number, not separate flags, so the fourth combination matches no
    // mode and is refused.
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(CFileException::genericException, ERROR_INVALID_PARAMETER, lpszFileName);
    }
    DWORD share;
    // The flags say what others are denied, while Windows wants what they are allowed: denying
    // writes leaves FILE_SHARE_READ.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // shareCompat, shareExclusive
    }
    // Without modeCreate the file has to exist. With it an existing file is emptied, unless
    // modeNoTruncate asks to keep the contents.
    DWORD creation = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        creation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, (nOpenFlags & modeNoInherit) == 0 };
    CString path = FullPath(lpszFileName);
    HANDLE h = ::CreateFileA(path, access, share, &sa, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read at once, since later calls may overwrite the thread's last error.
        LONG err = LONG(::GetLastError());
        return fail(CFileException::OsErrorToException(err), err, path);
    }
    // The members change only after success, so a failed open leaves the object closed.
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    m_strFileName = path;
    return TRUE;
}

// Returning fewer bytes than asked is normal, and 0 means the end. A pipe whose writer has gone is
// treated as an end too, not as an error.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    DWORD got = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &got, nullptr)) {
        DWORD err = ::GetLastError();
        if (err != ERROR_BROKEN_PIPE && err != ERROR_HANDLE_EOF)
            CFileException::ThrowOsError(LONG(err), m_strFileName);
    }
    return UINT(got);
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    DWORD put = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &put, nullptr))
        CFileException::ThrowOsError(LONG(::GetLastError()), m_strFileName);
    // Windows can report success for a partial write; this is raised as a full disk, with -1
    // because there is no system code to pass on.
    if (put != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

// Returns the new position from the start of the file, whichever origin was used.
ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (nFrom > end)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    LARGE_INTEGER dist, pos;
    dist.QuadPart = lOff;
    if (!::SetFilePointerEx(m_hFile, dist, &pos, nFrom))  // begin/current/end match FILE_BEGIN/...
        CFileException::ThrowOsError(LONG(::GetLastError()), m_strFileName);
    return ULONGLONG(pos.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        CFileException::ThrowOsError(LONG(::GetLastError()), m_strFileName);
    return ULONGLONG(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(LONG(::GetLastError()), m_strFileName);
    return ULONGLONG(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the file pointer, so the pointer is moved first and stays at
    // the new end afterwards. The qualified call keeps to the unbuffered version.
    CFile::Seek(LONGLONG(dwNewLen), begin);
    if (!::SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(LONG(::GetLastError()), m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile != hFileNull && !::FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(LONG(::GetLastError()), m_strFileName);
}

void CFile::Close()
{
    BOOL ok = TRUE;
    LONG err = NO_ERROR;
    if (m_hFile != hFileNull) {
        ok = ::CloseHandle(m_hFile);
        if (!ok)
            err = LONG(::GetLastError());
    }
    // The object is marked closed before any throw, so a failed close is not tried again by the
    // destructor. The name is saved first because the exception still needs it.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (!ok)
        CFileException::ThrowOsError(err, name);
}

// The quiet counterpart of Close: it ignores the result of CloseHandle and does not throw for it,
// which suits destructors and error paths.
void CFile::Abort()
{
    if (m_hFile != hFileNull)
        ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFilePath() const { return m_strFileName; }
// For C:\a\b.txt the name starts at index 5, giving "b.txt", and GetFileTitle cuts that down to
// "b".
CString CFile::GetFileName() const { return m_strFileName.Mid(NameStart(m_strFileName)); }
CString CFile::GetFileTitle() const { return TitleOf(GetFileName()); }
// Changes only the remembered name; nothing on disk is renamed.
void CFile::SetFilePath(LPCSTR lpszNewName) { m_strFileName = FullPath(lpszNewName ? lpszNewName : ""); }

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus)
{
    // Cleared first, so a caller who ignores FALSE sees zeros rather than stale values.
    std::memset(&rStatus, 0, sizeof rStatus);
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    CString path = FullPath(lpszFileName);
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return FALSE;
    rStatus.m_ctime = data.ftCreationTime;
    rStatus.m_atime = data.ftLastAccessTime;
    rStatus.m_mtime = data.ftLastWriteTime;
    // Joins two 32-bit halves: high 1 and low 5 give 4294967301.
    rStatus.m_size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Keeps the low six attribute bits, which fit the BYTE.
    rStatus.m_attribute = BYTE(data.dwFileAttributes & 0x3F);
    // A longer path is cut to MAX_PATH - 1 characters and still terminated.
    lstrcpynA(rStatus.m_szFullName, path, MAX_PATH);
    return TRUE;
}

// Looks the file up by its stored name and then, if it is open, replaces the size with the one the
// handle reports.
BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    if (!GetStatus(m_strFileName, rStatus))
        return FALSE;
    if (m_hFile != hFileNull) {
        LARGE_INTEGER size;
        if (::GetFileSizeEx(m_hFile, &size))  // the open handle may have unflushed growth
            rStatus.m_size = ULONGLONG(size.QuadPart);
    }
    return TRUE;
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    // MoveFileA fails when the new name already exists, so an existing file is not overwritten.
    if (!::MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(LONG(::GetLastError()), lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName)
{
    if (!::DeleteFileA(lpszFileName))
        CFileException::ThrowOsError(LONG(::GetLastError()), lpszFileName);
}

// --- CStdioFile ---------------------------------------------------------------------

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) { OpenOrThrow(lpszFileName, nOpenFlags); }

// Nothing needs flushing, since the buffer holds only bytes that were read; the base destructor
// closes the handle.
CStdioFile::~CStdioFile() = default;

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Buffered bytes belong to the previous file and must not be served from the new one.
    DropReadBuffer();
    // Text is the default, and typeBinary wins if both are given. The two flags are then removed
    // before the base class sees them.
    m_bText = (nOpenFlags & typeBinary) == 0;
    return CFile::Open(lpszFileName, nOpenFlags & ~UINT(typeText | typeBinary), pError);
}

// Equal counters mean an empty buffer. Bytes not yet read are forgotten, but the file pointer
// stays where it is, so callers that care about position correct it first.
void CStdioFile::DropReadBuffer() { m_nBufPos = m_nBufLen = 0; }

// Call only when the buffer is used up, as it overwrites whatever is there. At the end of the file
// it leaves the buffer empty and returns FALSE.
BOOL CStdioFile::FillBuffer()
{
    m_nBufPos = 0;
    m_nBufLen = CFile::Read(m_buf, kBufSize);
    return m_nBufLen > 0;
}

int CStdioFile::GetByte()
{
    if (m_nBufPos == m_nBufLen && !FillBuffer())
        return -1;
    // The cast keeps byte 0xFF as 255, apart from the -1 that marks the end.
    return static_cast<unsigned char>(m_buf[m_nBufPos++]);
}

// In text mode a '\r' followed by '\n' is returned as one '\n', and a lone '\r' passes through.
// When the '\r' was the last buffered byte, the next block is fetched to look at what follows, so
// a pair split across blocks is still joined.
int CStdioFile::GetChar()
{
    int c = GetByte();
    if (c == '\r' && m_bText) {
        if (m_nBufPos < m_nBufLen || FillBuffer()) {
            if (m_buf[m_nBufPos] == '\n') {
                ++m_nBufPos;
                return '\n';
            }
        }
    }
    return c;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    char* out = static_cast<char*>(lpBuf);
    UINT done = 0;
    // The count applies after translation: asking for 2 characters of "a\r\nb" returns "a\n" and
    // uses up 3 bytes of the file.
    if (m_bText) {
        for (int c; done < nCount && (c = GetChar()) >= 0;)
            out[done++] = char(c);
        return done;
    }
    // Buffered bytes go first to keep the order. With 10 buffered and 100 wanted, 10 are copied
    // and 90 come straight from the file, after which the buffer is empty and the position still
    // right.
    UINT buffered = m_nBufLen - m_nBufPos;
    if (buffered) {
        done = buffered < nCount ? buffered : nCount;
        std::memcpy(out, m_buf + m_nBufPos, done);
        m_nBufPos += done;
    }
    if (done < nCount)
        done += CFile::Read(out + done, nCount - done);
    return done;
}

// Reads a line of any length, joining blocks until a newline turns up, and drops the newline. A
// blank line gives TRUE with an empty string; FALSE means there was nothing left to read.
BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    bool any = false;
    for (;;) {
        if (m_nBufPos == m_nBufLen && !FillBuffer())
            break;
        any = true;
        const char* start = m_buf + m_nBufPos;
        UINT avail = m_nBufLen - m_nBufPos;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
        UINT take = nl ? UINT(nl - start) : avail;
        line.append(start, take);
        m_nBufPos += take + (nl ? 1 : 0);
        if (nl) {
            // Tested on the joined line, so a '\r' that ended the previous block is found too. A
            // last line without a newline keeps its '\r'.
            if (m_bText && !line.empty() && line.back() == '\r')
                line.pop_back();
            break;
        }
    }
    rString = CString(line.data(), int(line.size()));
    return any;
}

// Unlike the CString version this keeps the '\n' and stops at nMax - 1 characters. With nMax 4,
// "hello\n" comes back as "hel" and then "lo\n". Null means that nothing was stored, which is also
// the result for nMax 1.
LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        AfxThrowInvalidArgException();
    UINT n = 0;
    while (n + 1 < nMax) {
        int c = GetChar();
        if (c < 0)
            break;
        lpsz[n++] = char(c);
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    return n ? lpsz : nullptr;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    if (m_nBufPos != m_nBufLen) {
        // Write where the reader stands, not where the read-ahead ended.
        CFile::Seek(LONGLONG(GetPosition()), begin);
    }
    // Must follow the seek above, because GetPosition works from the counters cleared here.
    DropReadBuffer();
    if (!m_bText) {
        CFile::Write(lpBuf, nCount);
        return;
    }
    const char* in = static_cast<const char*>(lpBuf);
    char out[2 * 1024];
    UINT n = 0;
    for (UINT i = 0; i < nCount; ++i) {
        // Each '\n' gains a '\r' in text mode, so callers pass bare newlines.
        if (in[i] == '\n')
            out[n++] = '\r';
        out[n++] = in[i];
        // One step adds up to two bytes. Writing out at 2047 means a step starts with at most 2046
        // in the array, so it ends at 2048 at most and fits.
        if (n >= sizeof out - 1) {
            CFile::Write(out, n);
            n = 0;
        }
    }
    CFile::Write(out, n);
}

void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    Write(lpsz, UINT(std::strlen(lpsz)));
}

// Gives the reader's position: with the file pointer at 100 and 90 bytes unread, the result is 10.
ULONGLONG CStdioFile::GetPosition() const { return CFile::GetPosition() - (m_nBufLen - m_nBufPos); }

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // A relative move counts from the reader, not from the file pointer. With the pointer at 100
    // and 90 bytes unread, a move of 5 becomes -85 and lands on 15, which is 10 + 5.
    if (nFrom == current)
        lOff -= LONGLONG(m_nBufLen - m_nBufPos);
    DropReadBuffer();
    return CFile::Seek(lOff, nFrom);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    DropReadBuffer();
    CFile::SetLength(dwNewLen);
}

void CStdioFile::Flush() { CFile::Flush(); }

void CStdioFile::Close()
{
    // Done first because CFile::Close may throw, and old bytes must not remain readable after
    // that.
    DropReadBuffer();
    CFile::Close();
}

void CStdioFile::Abort()
{
    DropReadBuffer();
    CFile::Abort();
}

// --- CFileFind ------------------------------------------------------------------------

CFileFind::CFileFind() : m_hContext(nullptr), m_bHaveFound(FALSE), m_bHaveNext(FALSE)
{
    std::memset(&m_found, 0, sizeof m_found);
    std::memset(&m_next, 0, sizeof m_next);
}

CFileFind::~CFileFind() { Close(); }

// Returns the object to its initial state, so it may be called repeatedly and FindFile can start
// over with it.
void CFileFind::Close()
{
    if (m_hContext && m_hContext != INVALID_HANDLE_VALUE)
        ::FindClose(m_hContext);
    m_hContext = nullptr;
    m_bHaveFound = m_bHaveNext = FALSE;
    m_strRoot.Empty();
}

// Fetches the first match into m_next only. The getters report on m_found, which stays unset until
// FindNextFile is called. A null or empty name searches for everything.
BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD dwUnused)
{
    (void)dwUnused;
    Close();
    if (!pstrName || !*pstrName)
        pstrName = "*.*";
    HANDLE h = ::FindFirstFileA(pstrName, &m_next);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hContext = h;
    m_bHaveNext = TRUE;
    CString full = FullPath(pstrName);
    // Search results carry bare names, so the folder is kept for GetFilePath: C:\logs\*.txt leaves
    // "C:\logs\", separator included.
    m_strRoot = full.Left(NameStart(full));
    return TRUE;
}

// Makes the entry read ahead the current one and returns whether another follows. FALSE may
// therefore come with a valid last entry: with a single match FindFile gives TRUE, then this gives
// FALSE and the getters describe that match. Loops must use the entry before testing the result.
BOOL CFileFind::FindNextFile()
{
    if (!m_hContext || !m_bHaveNext)
        return FALSE;
    m_found = m_next;
    m_bHaveFound = TRUE;
    m_bHaveNext = ::FindNextFileA(m_hContext, &m_next);
    return m_bHaveNext;
}

ULONGLONG CFileFind::GetLength() const
{
    return m_bHaveFound ? (ULONGLONG(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

CString CFileFind::GetFileName() const { return m_bHaveFound ? CString(m_found.cFileName) : CString(); }
CString CFileFind::GetFilePath() const { return m_bHaveFound ? m_strRoot + m_found.cFileName : CString(); }
CString CFileFind::GetFileTitle() const { return TitleOf(GetFileName()); }

CString CFileFind::GetRoot() const
{
    // Without its separator, except for a drive's root ("C:\").
    int n = m_strRoot.GetLength();
    // The length test comes first because the last check looks at the second character from the
    // end.
    if (n > 1 && (m_strRoot[n - 1] == '\\' || m_strRoot[n - 1] == '/') && m_strRoot[n - 2] != ':')
        return m_strRoot.Left(n - 1);
    return m_strRoot;
}

// This and the two getters after it leave the caller's value untouched when they return FALSE.
BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const
{
    if (!m_bHaveFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const
{
    if (!m_bHaveFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const
{
    if (!m_bHaveFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    // One shared bit is enough; a mask of several attributes does not require all of them.
    return m_bHaveFound && (m_found.dwFileAttributes & dwMask) != 0;
}

BOOL CFileFind::IsDots() const
{
    if (!m_bHaveFound || !IsDirectory())
        return FALSE;
    const char* n = m_found.cFileName;
    // The terminator is part of the test, so ".git" and "..x" count as ordinary folders.
    return (n[0] == '.' && n[1] == '\0') || (n[0] == '.' && n[1] == '.' && n[2] == '\0');
}

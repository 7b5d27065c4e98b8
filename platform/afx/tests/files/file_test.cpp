/*
 * Exercises CFile, CFileException, CStdioFile and CFileFind on real files in a temporary folder.
 * WriteBytes lays down exact bytes, the class being tested reads or changes them, and ReadBytes
 * fetches the raw result, so newline translation can be told apart from what is stored on disk.
 * Tests that need files declare their TempFolder first: it is then destroyed last, after the file
 * objects have closed their handles, and can delete what they left. Failures are checked both ways
 * the library reports them, through an error object and through a thrown exception.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A fresh folder under the temporary directory, removed with what it holds.
class TempFolder {
public:
    TempFolder()
    {
        char base[MAX_PATH];
        ::GetTempPathA(MAX_PATH, base);
        // GetTempPath ends its result with a backslash, so none is added here. The process id and
        // tick count tell the folders of different runs apart.
        m_path.Format("%safx_files_%lu_%lu", base, ::GetCurrentProcessId(), ::GetTickCount());
        ::CreateDirectoryA(m_path, nullptr);
    }
    ~TempFolder()
    {
        CFileFind find;
        // FindNextFile moves to an entry and returns whether another follows, so the last entry
        // arrives together with FALSE and must still be handled in the body.
        for (BOOL more = find.FindFile(m_path + "\\*"); more;) {
            more = find.FindNextFile();
            if (find.IsDots())
                continue;
            // RemoveDirectory takes empty folders only, so a test must not leave files inside a
            // subfolder.
            if (find.IsDirectory())
                ::RemoveDirectoryA(find.GetFilePath());
            else
                ::DeleteFileA(find.GetFilePath());
        }
        // The open search holds the folder in use, so it is closed before the folder is removed.
        find.Close();
        ::RemoveDirectoryA(m_path);
    }
    CString operator/(LPCSTR name) const { return m_path + "\\" + name; }
    const CString& Path() const { return m_path; }

private:
    CString m_path;
};

// CFile translates nothing, so CR and LF reach the disk as given. The file is closed on return and
// can be opened again at once.
void WriteBytes(const CString& path, const std::string& bytes)
{
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    f.Write(bytes.data(), UINT(bytes.size()));
}

// Sizes the string by the file's length and expects one Read to fill it; a short read is reported
// as a test failure.
std::string ReadBytes(const CString& path)
{
    CFile f(path, CFile::modeRead);
    std::string s(size_t(f.GetLength()), '\0');
    EXPECT_EQ(f.Read(&s[0], UINT(s.size())), s.size());
    return s;
}

} // namespace

TEST(FileExceptionTest, MissingFileReportsFileNotFoundNamingTheFile)
{
    TempFolder dir;
    CString missing = dir / "no such file.txt";

    // Open with an error object: no throw, the cause and the name are filled.
    CFile f;
    CFileException e;
    ASSERT_FALSE(f.Open(missing, CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(e.m_strFileName, missing);
    char msg[512];
    ASSERT_TRUE(e.GetErrorMessage(msg, sizeof msg));
    EXPECT_NE(std::string(msg).find(std::string(missing)), std::string::npos) << msg;
    EXPECT_NE(std::string(msg).find("not found"), std::string::npos) << msg;

    // The throwing constructor delivers the same as a heap exception.
    CFileException* thrown = nullptr;
    try {
        CFile again(missing, CFile::modeRead | CFile::shareDenyNone);
    } catch (CFileException* ex) {
        // Only the pointer is kept: the exception lives on the heap, stays valid after the
        // handler, and is released by Delete once it has been checked.
        thrown = ex;
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->m_cause, CFileException::fileNotFound);
    EXPECT_STREQ(thrown->m_strFileName, missing);
    thrown->Delete();

    // A missing folder is a bad path; removing a missing file throws too.
    EXPECT_FALSE(f.Open(dir / "nowhere\\x.txt", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    bool removeThrew = false;
    // These macros delete the caught exception at END_CATCH, so this handler has no Delete, unlike
    // a plain catch.
    TRY {
        CFile::Remove(missing);
    }
    CATCH(CFileException, ex) {
        removeThrew = ex->m_cause == CFileException::fileNotFound;
    }
    END_CATCH
    EXPECT_TRUE(removeThrew);
}

TEST(FileExceptionTest, OsErrorsMapToCauses)
{
    struct Case { LONG os; int cause; };
    const Case cases[] = {
        { ERROR_SUCCESS, CFileException::none },
        { ERROR_FILE_NOT_FOUND, CFileException::fileNotFound },
        { ERROR_PATH_NOT_FOUND, CFileException::badPath },
        { ERROR_ACCESS_DENIED, CFileException::accessDenied },
        { ERROR_SHARING_VIOLATION, CFileException::sharingViolation },
        { ERROR_LOCK_VIOLATION, CFileException::lockViolation },
        { ERROR_DISK_FULL, CFileException::diskFull },
        { ERROR_HANDLE_EOF, CFileException::endOfFile },
        { ERROR_INVALID_HANDLE, CFileException::invalidFile },
        { ERROR_NOT_ENOUGH_MEMORY, CFileException::genericException },
    };
    // The last case has no cause of its own and falls to genericException; the system code is
    // printed when a case fails.
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.os), c.cause) << c.os;
    // Built without a file name, so the message puts "an unnamed file" in its place.
    CFileException unnamed(CFileException::diskFull);
    char msg[128];
    unnamed.GetErrorMessage(msg, sizeof msg);
    EXPECT_STREQ(msg, "The disk is full while accessing an unnamed file.");
}

TEST(FileTest, ReadWriteSeekLengthRoundTrip)
{
    TempFolder dir;
    CString path = dir / "data.bin";
    std::string payload;
    // The pattern runs through all 256 byte values before it repeats, so misplaced data shows.
    // Byte 105 is 735 mod 256 = 223, which differs from the 'X' written there later.
    for (int i = 0; i < 10000; ++i)
        payload += char(i * 7);

    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_STREQ(f.GetFileName(), "data.bin");
    EXPECT_STREQ(f.GetFileTitle(), "data");
    EXPECT_STREQ(f.GetFilePath(), path);
    f.Write(payload.data(), UINT(payload.size()));
    EXPECT_EQ(f.GetLength(), payload.size());
    EXPECT_EQ(f.GetPosition(), payload.size());

    f.SeekToBegin();
    char head[4];
    EXPECT_EQ(f.Read(head, 4), 4u);
    EXPECT_EQ(std::string(head, 4), payload.substr(0, 4));
    // Seek returns the new position from the start of the file: 10000 - 10 = 9990. Ten bytes
    // remain, which is what the next read gets.
    EXPECT_EQ(f.Seek(-10, CFile::end), payload.size() - 10);
    char tail[32];
    EXPECT_EQ(f.Read(tail, sizeof tail), 10u);  // short read at the end, no error
    EXPECT_EQ(f.Read(tail, sizeof tail), 0u);
    EXPECT_EQ(f.Seek(100, CFile::begin), 100u);
    EXPECT_EQ(f.Seek(5, CFile::current), 105u);
    // The position is 100 + 5 = 105, so the two letters replace bytes 105 and 106. SetLength then
    // cuts the file from 10000 bytes to 200.
    f.Write("XY", 2);
    f.SetLength(200);
    EXPECT_EQ(f.GetLength(), 200u);
    EXPECT_EQ(f.SeekToEnd(), 200u);

    // A second open is refused while this one holds the file exclusively.
    CFile other;
    CFileException e;
    EXPECT_FALSE(other.Open(path, CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    // Closed before ReadBytes opens the same path, which the exclusive sharing would refuse.
    f.Close();
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);

    std::string expect = payload.substr(0, 200);
    expect[105] = 'X';
    expect[106] = 'Y';
    EXPECT_EQ(ReadBytes(path), expect);

    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(path, st));
    EXPECT_EQ(st.m_size, 200u);
    // A missing file gives FALSE here, not an exception.
    EXPECT_FALSE(CFile::GetStatus(dir / "missing", st));

    // modeNoTruncate keeps the data; a plain modeCreate empties the file.
    {
        CFile keep(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(keep.GetLength(), 200u);
    }
    {
        CFile fresh(path, CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(fresh.GetLength(), 0u);
    }

    CString renamed = dir / "renamed.bin";
    CFile::Rename(path, renamed);
    EXPECT_FALSE(CFile::GetStatus(path, st));
    CFile::Remove(renamed);
    EXPECT_FALSE(CFile::GetStatus(renamed, st));
}

TEST(FileTest, ClosedFileThrowsInsteadOfCrashing)
{
    // Has not been opened, so it holds no file handle.
    CFile f;
    char buf[4];
    bool threw = false;
    try {
        f.Read(buf, sizeof buf);
    } catch (CFileException* e) {
        threw = e->m_cause == CFileException::invalidFile;
        // The handler owns the exception and must delete it.
        e->Delete();
    }
    EXPECT_TRUE(threw);
}

TEST(StdioFileTest, TextModeReadsCrLfLfAndLastLineWithoutNewline)
{
    TempFolder dir;
    CString path = dir / "lines.txt";
    // A long line crosses the read buffer, and one CR LF pair is split by it.
    std::string longLine(4064, 'L');  // puts the CR at byte 4095, the LF at 4096
    // The lines before the long one take 7 + 7 + 7 + 2 + 8 = 31 bytes, and 31 + 4064 = 4095.
    // Changing any of them moves the CR LF pair away from the buffer's edge.
    WriteBytes(path, "first\r\nsecond\nthird\r\n\r\nlone\rcr\n" + longLine + "\r\n" + "last");

    CStdioFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::typeText));
    // The empty string is a real line and is read with TRUE; a CR without LF doesn't end a line
    // and stays in the text.
    const std::string expected[] = { "first", "second", "third", "", "lone\rcr", longLine, "last" };
    CString line;
    for (const std::string& want : expected) {
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(std::string(line), want);
    }
    // The end of the file is told by FALSE, which sets it apart from an empty line.
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
    f.Close();

    // The buffer form keeps the newline, as LF, and stops at the buffer's size.
    ASSERT_TRUE(f.Open(path, CFile::modeRead));
    char buf[8];
    ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "first\n");
    // A size of 4 holds three characters and the terminator. The rest of the line is not lost: the
    // next call continues with "ond".
    ASSERT_NE(f.ReadString(buf, 4), nullptr);
    EXPECT_STREQ(buf, "sec");
    ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "ond\n");
    // "first" with CR LF takes 7 bytes and "second" with LF another 7. The dropped CR counts, as
    // this is a position in the file.
    EXPECT_EQ(f.GetPosition(), 14u);  // the bytes consumed, not the read-ahead
    f.Close();

    // Read in text mode turns each CR LF into LF, the split pair too.
    ASSERT_TRUE(f.Open(path, CFile::modeRead));
    std::string all(8192, '\0');
    // Read returns the count after translation: the file's 4101 bytes hold four CR LF pairs, which
    // leaves 4097 characters.
    all.resize(f.Read(&all[0], UINT(all.size())));
    EXPECT_EQ(all, "first\nsecond\nthird\n\nlone\rcr\n" + longLine + "\nlast");
    f.Close();

    // Binary mode leaves the CR in place.
    ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::typeBinary));
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "first\r");
}

TEST(StdioFileTest, TextModeWritesCrLf)
{
    TempFolder dir;
    CString path = dir / "out.txt";
    {
        // The inner block closes the file, so all that was written is on disk before ReadBytes
        // looks.
        CStdioFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("one\ntwo\n");
        f.WriteString("three");
    }
    // WriteString adds no newline of its own, so "three" ends the file bare.
    EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\nthree");
    {
        CStdioFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString("one\ntwo\n");
    }
    EXPECT_EQ(ReadBytes(path), "one\ntwo\n");

    // Writing after a read continues where the reader stands.
    WriteBytes(path, "aaaa\nbbbb\n");
    {
        // After "aaaa" and its LF the reader stands at byte 5, whatever more has been buffered, so
        // "XX" must replace bytes 5 and 6.
        CStdioFile f(path, CFile::modeReadWrite | CFile::typeBinary);
        CString line;
        ASSERT_TRUE(f.ReadString(line));
        f.WriteString("XX");
    }
    EXPECT_EQ(ReadBytes(path), "aaaa\nXXbb\n");
}

TEST(FileFindTest, ListsATemporaryFolder)
{
    TempFolder dir;
    WriteBytes(dir / "a.txt", "12345");
    WriteBytes(dir / "b.log", "");
    ASSERT_TRUE(::CreateDirectoryA(dir / "sub", nullptr));

    CFileFind find;
    // Sets, because the order in which entries are listed depends on the file system.
    std::set<std::string> files, dirs;
    int dots = 0;
    BOOL more = find.FindFile(dir / "*.*");
    ASSERT_TRUE(more);
    while (more) {
        // FALSE marks the last entry, not the end of the list, so the body still has to handle it.
        more = find.FindNextFile();
        if (find.IsDots()) {
            ++dots;
            continue;
        }
        // Checks that folder and name together give the full path, for files and subfolders alike.
        EXPECT_STREQ(find.GetFilePath(), dir / std::string(find.GetFileName()).c_str());
        EXPECT_STREQ(find.GetRoot(), dir.Path());
        if (find.IsDirectory()) {
            dirs.insert(std::string(find.GetFileName()));
        } else {
            files.insert(std::string(find.GetFileName()));
            if (find.GetFileName() == "a.txt") {
                EXPECT_EQ(find.GetLength(), 5u);
                EXPECT_STREQ(find.GetFileTitle(), "a");
            }
        }
    }
    EXPECT_EQ(files, (std::set<std::string>{ "a.txt", "b.log" }));
    EXPECT_EQ(dirs, (std::set<std::string>{ "sub" }));
    // The entries "." and "..".
    EXPECT_EQ(dots, 2);

    // A pattern picks the matching files only; no match gives FALSE at once.
    ASSERT_TRUE(find.FindFile(dir / "*.txt"));
    // The single match is also the last, so the call returns FALSE although the name is there to
    // read.
    EXPECT_FALSE(find.FindNextFile());
    EXPECT_STREQ(find.GetFileName(), "a.txt");
    EXPECT_FALSE(find.FindFile(dir / "*.none"));
    EXPECT_FALSE(find.FindNextFile());
    // After a failed search nothing is left of the earlier match.
    EXPECT_TRUE(find.GetFileName().IsEmpty());
}

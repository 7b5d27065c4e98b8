/*
 * Answers a host's extension commands by querying Win32 or calling the session, then sending a
 * framed reply through the engine. Command picks a handler from the command character and decodes
 * its parameters; handlers that answer pass a code and data to SendReply, while the mouse, palette
 * and macro ones only call the session. Handlers test IsEnabled themselves, so a direct call obeys
 * the switch too. Directory listing keeps state between commands: FirstDirEntry opens a search
 * that NextDirEntry continues. EnvAll likewise keeps an index, and OnSetLastError stores what
 * LastTransferStatus later reports.
 */
#include "hostpc.h"

#include <direct.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text_engine.h"

namespace {
std::string Upper(std::string s)
{
    // The cast matters: toupper is undefined for negative values, which a plain char above 0x7F
    // can hold.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The width is a minimum with zero padding, not a limit: 5 with width 8 gives "00000005", while a
// ten digit value keeps its ten digits.
std::string Digits(unsigned long value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lu", width, value);
    return text;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Drives count from 1 for A, as in _getdrive. A drive whose directory can't be read gives an empty
// string, which MakeDir tests for.
std::string CurrentDirectory(int drive)
{
    char dir[MAX_PATH + 1] = {};
    return _getdcwd(drive, dir, MAX_PATH) ? std::string(dir) : std::string();
}

int CurrentDrive() { return _getdrive(); }
}  // namespace

CHostExtCommandsImpl::CHostExtCommandsImpl(CTextEngine* engine, IHostPCSession* session)
    : CHostExtCommands(engine), m_session(session)
{
    // Members already hold their initial values here, so a session that reports a result during
    // Attach doesn't have it overwritten afterwards.
    if (m_session)
        m_session->Attach(this);
}

CHostExtCommandsImpl::~CHostExtCommandsImpl()
{
    // An open find handle would outlive the object without this. The session goes with its owner,
    // so the pointer it got in Attach can't be left dangling in it.
    CloseSearch();
    delete m_session;
}

// A true result also proves that m_session isn't null, which is why the handlers use it without
// another test once they are past this check.
bool CHostExtCommandsImpl::IsEnabled() { return m_session && m_session->AreHostCommandsEnabled(); }

void CHostExtCommandsImpl::Command(char code, const std::string& p)
{
    if (!IsEnabled())
        return;
    // A parameter that wasn't sent reads as 0. Parameters are digit characters, and masking yields
    // their value: '1' is 0x31, so & 1 gives 1, and '9' & 15 gives 9.
    auto byte = [&](size_t i) { return i < p.size() ? static_cast<unsigned char>(p[i]) : 0; };
    switch (code) {
    case '0': MakeDir(p); break;
    case '1': DriveList(); break;
    case '2': LastTransferStatus(); break;
    // Two flag characters come before the pattern: "01*.txt" asks for the short form with hidden
    // files. With two characters or fewer the pattern is empty, which is answered with "6".
    case '3': FirstDirEntry(p.size() > 2 ? p.substr(2) : std::string(), byte(0) & 1, byte(1) & 1); break;
    case '4': NextDirEntry(); break;
    // '2' is 0x32 and its low two bits are 2, which restarts the listing; '0' gives 0 and
    // continues it.
    case '5': EnvAll((byte(0) & 3) == 2); break;
    case '6': EnvName(p); break;
    case '7': DriveStatus(p); break;
    case '8': ButtonPalette(p.size() > 1 ? p.substr(1) : std::string(), byte(0) & 2); break;
    // For parameters "392110" this passes op 3, modifiers 9, action 2 and flags 1, 1, 0.
    case '9': LocactTerm(byte(0) & 7, byte(1) & 15, byte(2) & 15, byte(3) & 1, byte(4) & 1, byte(5) & 1); break;
    case 'A': RunVBABuffer(p); break;
    case 'B': RunVBAMacro(p); break;
    default: break;
    }
}

// The value stays until the next call replaces it. Storing 0 makes LastTransferStatus ask the
// session again.
int CHostExtCommandsImpl::OnSetLastError(int result)
{
    m_lastTransfer = result;
    return result;
}

// Judges the text alone, component by component, without touching the file system. An empty path
// is accepted, so callers handle that case themselves.
bool CHostExtCommandsImpl::IsSafePath(const std::string& path)
{
    // "\\server\share", "//server", "\\?\" and "\\.\" namespaces.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return false;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    // The drive prefix is skipped because the cut at ':' below would otherwise reduce "C:CON" to
    // "C" and miss the device name.
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    // A path ending in a separator gives one last empty component, which matches no device. Since
    // end stops at the size, start then becomes size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        // A device name with any extension, stream or trailing blanks still names the device.
        std::string name = Upper(path.substr(start, end - start));
        // Cutting comes before trimming, so "nul .txt" becomes "NUL " and then "NUL". In the other
        // order the blank would hide the name.
        name = name.substr(0, name.find_first_of(".:"));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        for (const char* d : kDevices)
            if (name == d)
                return false;
        // The name must have exactly four characters, so COM1 and LPT9 are refused but COM10 is
        // not.
        if (name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
            name[3] >= '0' && name[3] <= '9')
            return false;
        start = end + 1;
    }
    return true;
}

// The second characters fall in separate ranges, so a receiver can tell the pairs apart: '@' to
// '_' for control bytes, ' ' to '?' for 0x80-0x9F, and '~' for itself. None of them is the '`'
// that SendReply uses for '|'.
std::string CHostExtCommandsImpl::EscapeEnv(const std::string& entry)
{
    std::string out;
    for (unsigned char c : entry) {
        if (c < 32) {
            out += '~';
            // Byte 0x01 becomes "~A", since 1 + 64 is 65.
            out += char(c + 64);
        } else if (c == '~') {
            out += "~~";
        } else if (c >= 0x80 && c <= 0x9F) {
            out += '~';
            // Byte 0x85 becomes "~%", since 133 - 96 is 37.
            out += char(c - 96);
        } else {
            out += char(c);
        }
    }
    return out;
}

void CHostExtCommandsImpl::SendReply(const char* code, const std::string& data)
{
    std::string frame = "\x1eo@";
    frame += code;
    frame += ' ';
    // One byte is kept for the closing '|'. With a four character code the frame starts with 8
    // bytes, which leaves 256 - 8 - 1 = 247 for the data.
    const size_t room = REPLY_MAX - frame.size() - 1;
    std::string body;
    for (size_t i = 0; i < data.size(); ++i) {
        // A '~' pair of the environment escape stays whole.
        std::string piece = data[i] == '|' ? std::string("~`") : std::string(1, data[i]);
        if (data[i] == '~' && i + 1 < data.size())
            piece += data[++i];
        // Stopping at the first piece that doesn't fit, instead of trying shorter later ones,
        // keeps the sent data a true beginning of the whole. With 246 bytes used, a pair is
        // dropped and the frame ends at 255 bytes.
        if (body.size() + piece.size() > room)
            break;
        body += piece;
    }
    frame += body;
    frame += '|';
    if (m_engine)
        m_engine->SendBytes(frame.data(), int(frame.size()));
}

// Looks at the first character alone, so "C", "c:" and "C:\dir" ask about the same drive. An empty
// path means the current drive. Status 0 has space figures, 1 is a drive whose space can't be
// read, such as one without a disk, and 2 is no such drive.
void CHostExtCommandsImpl::DriveStatus(const std::string& path)
{
    if (!IsEnabled())
        return;
    int drive = path.empty() ? CurrentDrive() : std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
    std::string data;
    // Characters that aren't letters fall outside the range: '\' gives 92 - 65 + 1 = 28. An empty
    // path gets here when the current directory has no drive letter, and is then answered with
    // '?'.
    if (drive < 1 || drive > 26) {
        data = "2 ";
        data += path.empty() ? '?' : path[0];
        SendReply("RSDS", data);
        return;
    }
    char letter = char('A' + drive - 1);
    char root[4] = {letter, ':', '\\', 0};
    UINT type = ::GetDriveTypeA(root);
    int status = 1;
    unsigned long freeBytes = 0;
    DWORD spc = 0, bps = 0, freeClusters = 0, clusters = 0;
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) {
        status = 2;
    } else if (::GetDiskFreeSpaceA(root, &spc, &bps, &freeClusters, &clusters) && clusters) {
        status = 0;
        // The field is 32 bits: a larger free space is told as its largest value.
        unsigned long long bytes = (unsigned long long)spc * bps * freeClusters;
        // The cap is 4294967295, so the field can be ten digits long although it is padded to
        // eight.
        freeBytes = (unsigned long)std::min<unsigned long long>(bytes, 0xFFFFFFFFull);
    }
    data = std::to_string(status) + " " + letter;
    // A readable drive C with 1048576 bytes free answers "0 C;0;01048576;" and its current
    // directory; for other states the reply ends after the letter.
    if (status == 0)
        data += ";0;" + Digits(freeBytes, 8) + ";" + CurrentDirectory(drive);
    SendReply("RSDS", data);
}

void CHostExtCommandsImpl::DriveList()
{
    if (!IsEnabled())
        return;
    std::string data;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char root[4] = {letter, ':', '\\', 0};
        UINT type = ::GetDriveTypeA(root);
        // Types 2 to 6 run from removable to RAM disk. The two values below them mean an unknown
        // type and a missing root, and are left out.
        if (type >= 2 && type <= 6) {
            if (!data.empty())
                data += ';';
            data += letter;
        }
    }
    SendReply("RSDA", data);
}

// Builds the full path first, because the reply repeats it whatever the outcome. With C:\work
// current, "sub" becomes C:\work\sub, while "D:sub" starts from the current directory of D.
void CHostExtCommandsImpl::MakeDir(const std::string& path)
{
    if (!IsEnabled())
        return;
    int drive = CurrentDrive();
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
        rest = path.substr(2);
    }
    std::string full;
    if (!rest.empty() && IsSeparator(rest[0])) {
        full = path;
    } else {
        full = drive >= 1 && drive <= 26 ? CurrentDirectory(drive) : std::string();
        // When the named drive has no readable directory its prefix is kept, so the failure is
        // reported for that drive and not for the current one.
        if (full.empty() && path.size() >= 2 && path[1] == ':')
            full = path.substr(0, 2);
        if (!full.empty() && !IsSeparator(full.back()))
            full += '\\';
        full += rest;
    }
    if (full.size() > 507)
        full.resize(507);
    int status = 9;
    // The text as sent and the built path are both tested, since the cut above can shorten a last
    // component such as CONSOLE into a device name.
    if (!IsSafePath(path) || !IsSafePath(full)) {
        status = 9;
    } else if (::CreateDirectoryA(full.c_str(), nullptr)) {
        status = 0;
    } else {
        // The error is read before any other call can replace it. Errors not matched below keep
        // status 9.
        DWORD e = ::GetLastError();
        if (e == ERROR_PATH_NOT_FOUND) {
            char root[4] = {char('A' + drive - 1), ':', '\\', 0};
            // The range test comes first, so a letter computed from a bad drive number never
            // reaches GetDriveTypeA. An existing drive means a parent directory is missing, 8;
            // otherwise the drive itself is, 7.
            status = drive >= 1 && drive <= 26 && ::GetDriveTypeA(root) > DRIVE_NO_ROOT_DIR ? 8 : 7;
        } else if (e == ERROR_ACCESS_DENIED || e == ERROR_ALREADY_EXISTS) {
            // Access denied is ambiguous, so the path is probed: present gives 1, absent gives 6.
            status = _access(full.c_str(), 0) != 0 ? 6 : 1;
        }
    }
    SendReply("RMDS", std::to_string(status) + ";" + full);
}

void CHostExtCommandsImpl::CloseSearch()
{
    if (m_search != INVALID_HANDLE_VALUE)
        ::FindClose(m_search);
    // Resetting the handle makes a second close harmless and lets NextDirEntry see that no search
    // is open.
    m_search = INVALID_HANDLE_VALUE;
}

// Skips hidden entries unless the search asked for them. It needs an open search, and after false
// the contents of found aren't to be used.
bool CHostExtCommandsImpl::NextVisible(WIN32_FIND_DATAA* found)
{
    while (::FindNextFileA(m_search, found))
        if (m_searchHidden || !(found->dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            return true;
    return false;
}

// Takes Win32 error numbers and returns the host's own: 18, no more files, becomes "2", and 2,
// file not found, becomes "8". Other failures become "9". The answers "5" and "6" are sent
// directly by the callers.
std::string CHostExtCommandsImpl::FormatDirEntry(const WIN32_FIND_DATAA* found, int status)
{
    if (status == 18)
        return "2";
    if (status == 2)
        return "8";
    if (status != 0 || !found)
        return "9";
    std::string out = (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "1;" : "0;";
    if (m_long) {
        FILETIME local;
        SYSTEMTIME t = {};
        ::FileTimeToLocalFileTime(&found->ftLastWriteTime, &local);
        ::FileTimeToSystemTime(&local, &t);
        char when[32];
        std::snprintf(when, sizeof when, "%02u-%02u-%02u;%02u:%02u;", t.wMonth, t.wDay, t.wYear % 100, t.wHour,
                      t.wMinute);
        out += when;
        out += (found->dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? "R;" : "-;";
        out += (found->dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) ? "H;" : "-;";
        out += Digits(found->nFileSizeLow, 8) + ";";
    }
    // Find data holds the bare name, so the pattern's directory is put back: "C:\dir\*.txt" gives
    // "C:\dir\a.txt".
    if (!m_prefix.empty())
        out += m_prefix + "\\";
    out += found->cFileName;
    return out;
}

void CHostExtCommandsImpl::FirstDirEntry(const std::string& pattern, bool longForm, bool hidden)
{
    if (!IsEnabled())
        return;
    // Form and reply code are stored before anything can fail, so a later NextDirEntry answers
    // with the code of this request even if it found nothing.
    m_long = longForm;
    m_searchCode = longForm ? "RWDX" : "RWDS";
    // The previous search ends here even when the new pattern turns out empty or refused.
    CloseSearch();
    if (pattern.empty()) {
        SendReply(m_searchCode.c_str(), "6");
        return;
    }
    size_t cut = pattern.find_last_of("\\/");
    if (cut != std::string::npos)
        m_prefix = pattern.substr(0, cut);
    else if ((cut = pattern.find(':')) != std::string::npos)
        m_prefix = pattern.substr(0, cut + 1);
    else
        m_prefix.clear();
    m_searchHidden = hidden;
    WIN32_FIND_DATAA found = {};
    int status = 0;
    if (!IsSafePath(pattern)) {
        status = 9;
    } else {
        m_search = ::FindFirstFileA(pattern.c_str(), &found);
        if (m_search == INVALID_HANDLE_VALUE) {
            DWORD e = ::GetLastError();
            status = e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? 2 : 9;
        } else if (!hidden && (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !NextVisible(&found)) {
            // Files matched but all were hidden. The host gets the end of the list, "2", and not
            // the "8" of a pattern without matches.
            status = 18;
        }
    }
    if (status != 0)
        CloseSearch();
    SendReply(m_searchCode.c_str(), FormatDirEntry(&found, status));
}

void CHostExtCommandsImpl::NextDirEntry()
{
    if (!IsEnabled())
        return;
    if (m_search == INVALID_HANDLE_VALUE) {
        // Before any first request the code is still empty, and the short form's code is used.
        SendReply(m_searchCode.empty() ? "RWDS" : m_searchCode.c_str(), "5");
        return;
    }
    WIN32_FIND_DATAA found = {};
    int status = NextVisible(&found) ? 0 : 18;
    // Closing at the end makes a further request answer "5" instead of repeating the end of the
    // list.
    if (status != 0)
        CloseSearch();
    SendReply(m_searchCode.c_str(), FormatDirEntry(&found, status));
}

void CHostExtCommandsImpl::LastTransferStatus()
{
    if (!IsEnabled())
        return;
    // A stored result wins over asking the session. Whatever the source, a value outside 1 to 4 is
    // sent as 2, so 0 from both gives "2".
    int result = m_lastTransfer ? m_lastTransfer : m_session->QueryLastTransferError();
    if (result < 1 || result > 4)
        result = 2;
    SendReply("LFTS", std::to_string(result));
}

namespace {
// The process environment without the hidden per-drive entries ("=C:=...").
std::vector<std::string> Environment()
{
    std::vector<std::string> entries;
    char* block = ::GetEnvironmentStringsA();
    // The block is a run of terminated strings closed by an empty one. Entries are copied out
    // before the block is freed.
    for (const char* p = block; p && *p; p += std::strlen(p) + 1)
        if (*p != '=')
            entries.push_back(p);
    if (block)
        ::FreeEnvironmentStringsA(block);
    return entries;
}
}  // namespace

void CHostExtCommandsImpl::EnvAll(bool restart)
{
    if (!IsEnabled())
        return;
    if (restart)
        m_envIndex = 0;
    // The environment is read anew for each command, so adding or removing a variable between two
    // commands can change which entry the index points at.
    std::vector<std::string> entries = Environment();
    // The index moves on only when an entry is sent. Past the end the answer stays "1" until a
    // restart.
    if (m_envIndex >= 0 && size_t(m_envIndex) < entries.size())
        SendReply("DSYM", "0;" + EscapeEnv(entries[size_t(m_envIndex++)]));
    else
        SendReply("DSYM", "1");
}

void CHostExtCommandsImpl::EnvName(const std::string& name)
{
    if (!IsEnabled())
        return;
    std::string wanted = Upper(name);
    if (wanted.empty()) {
        SendReply("DSYM", "3");
        return;
    }
    // Requiring '=' right after the name keeps PATH from matching PATHEXT. Case is ignored, and
    // the reply carries the name as the environment spells it.
    for (const std::string& entry : Environment())
        if (entry.size() > wanted.size() && entry[wanted.size()] == '=' && Upper(entry.substr(0, wanted.size())) == wanted) {
            SendReply("DSYM", "0;" + EscapeEnv(entry));
            return;
        }
    // A name that is not set: the end-of-list answer, never another variable.
    SendReply("DSYM", "1");
}

void CHostExtCommandsImpl::LocactTerm(int op, int modifiers, int action, int b3, int b4, int b5)
{
    if (IsEnabled())
        m_session->SetEventAction(op, modifiers, action, b3 != 0, b4 != 0, b5 != 0);
}

void CHostExtCommandsImpl::ButtonPalette(const std::string& name, int mode)
{
    if (!IsEnabled())
        return;
    if (mode == 0)
        m_session->UnloadButtons();
    else if (mode == 2)
        m_session->LoadButtons(name.c_str());
    else if (mode == 1)
        m_session->LoadButtons("");
}

void CHostExtCommandsImpl::RunVBAMacro(const std::string& text)
{
    if (!IsEnabled())
        return;
    // "  Login user1 fast" runs Login with "user1 fast": leading blanks go, and the first blank
    // after the name splits it from the arguments. Text of blanks alone runs nothing.
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    std::string rest = text.substr(start);
    size_t space = rest.find(' ');
    if (space == std::string::npos)
        m_session->RunMacro(rest, std::string());
    else
        m_session->RunMacro(rest.substr(0, space), rest.substr(space + 1));
}

void CHostExtCommandsImpl::RunVBABuffer(const std::string& text)
{
    // Unlike RunVBAMacro, the text goes on whole, with its blanks.
    if (IsEnabled())
        m_session->RunMacroBuffer(text);
}

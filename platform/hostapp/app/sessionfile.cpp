/*
 * Keeps an INI file as a list of lines, so that single values can change while comments, blanks
 * and order survive. Load checks the text and tags each line with its section, Get and Set search
 * those tags without regard to case, and Save writes the lines back. WriteSessionCopy uses Set and
 * Save to turn command-line options into a temporary session file. HostPathFromArgument stands
 * apart and only converts file names.
 */
#include "app/sessionfile.h"

#include <windows.h>

#include <cctype>
#include <cstdio>

namespace {
const size_t kMaxSessionFile = 1 << 20;

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

std::string SessionFile::Lower(const std::string& s)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which a char
    // above 0x7F can be.
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// m_lines is emptied first and again on a bad line, so a failed load leaves no half-read file
// behind.
bool SessionFile::Load(const std::string& path, std::string& error)
{
    m_lines.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "session file " + path + " cannot be opened";
        return false;
    }
    std::string text;
    char buf[4096];
    size_t n;
    // Reading stops at the first block that passes the limit, so a huge file costs at most one
    // buffer beyond 1 MB.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxSessionFile)
        text.append(buf, n);
    std::fclose(f);
    if (text.size() > kMaxSessionFile) {
        error = "session file " + path + " is larger than 1 MB";
        return false;
    }
    std::string section;
    bool anySection = false;
    size_t lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line{raw, section, "", ""};
        std::string t = Trim(raw);
        bool ok = true;
        // Control characters other than tab make the line invalid, even inside a comment.
        for (char c : raw)
            ok = ok && (static_cast<unsigned char>(c) >= 0x20 || c == '\t');
        if (ok && !t.empty() && t[0] != ';' && t[0] != '#') {
            if (t[0] == '[') {
                ok = t.size() > 2 && t.back() == ']';
                section = line.section = Trim(t.substr(1, t.size() - 2));
                anySection = anySection || ok;
            } else {
                // The first = splits the line: "Host = a=b" gives the key "Host" and the value
                // "a=b".
                size_t eq = t.find('=');
                // An empty key is refused, and so is a key that comes before the first section
                // header.
                ok = eq != std::string::npos && eq > 0 && anySection;
                if (ok) {
                    line.key = Trim(t.substr(0, eq));
                    line.value = Trim(t.substr(eq + 1));
                }
            }
        }
        if (!ok) {
            error = "session file " + path + " line " + std::to_string(lineNo) + " is not [section] or KEY=VALUE";
            m_lines.clear();
            return false;
        }
        m_lines.push_back(line);
    }
    if (!anySection) {
        error = "session file " + path + " has no [section]";
        return false;
    }
    return true;
}

// The first match wins when a key is repeated. A key with an empty value looks the same as an
// absent one.
std::string SessionFile::Get(const std::string& section, const std::string& key) const
{
    std::string s = Lower(section), k = Lower(key);
    for (const Line& l : m_lines)
        if (!l.key.empty() && Lower(l.section) == s && Lower(l.key) == k)
            return l.value;
    return std::string();
}

// Changes the first match, the same one Get reads; otherwise adds the key, and the section too if
// it is new.
void SessionFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    std::string s = Lower(section), k = Lower(key);
    size_t lastOfSection = std::string::npos;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line& l = m_lines[i];
        if (Lower(l.section) != s)
            continue;
        // New keys go after the section's last key (or its header).
        if (!l.key.empty() || Trim(l.text).compare(0, 1, "[") == 0)
            lastOfSection = i;
        if (!l.key.empty() && Lower(l.key) == k) {
            l.value = value;
            // The file's spelling of the key is kept, but spaces around = are dropped.
            l.text = l.key + "=" + value;
            return;
        }
    }
    Line added{key + "=" + value, section, key, value};
    if (lastOfSection == std::string::npos) {
        m_lines.push_back(Line{"[" + section + "]", section, "", ""});
        m_lines.push_back(added);
    } else {
        // For "[A]", "x=1", blank, "[B]", a new key of A goes in at index 2, before the blank
        // line.
        m_lines.insert(m_lines.begin() + static_cast<long>(lastOfSection) + 1, added);
    }
}

bool SessionFile::Save(const std::string& path, std::string& error) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    bool ok = true;
    // Every line ends in CRLF here, even if the file was read with bare LF endings.
    for (const Line& l : m_lines)
        ok = ok && std::fprintf(f, "%s\r\n", l.text.c_str()) >= 0;
    // Closing flushes the buffer and can fail on a full disk, so its result counts. It stands
    // first so that the file is closed after a write error too.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

bool WriteSessionCopy(const HostOptions& o, SessionFile& file, std::string& tempPath, std::string& error)
{
    // The settings go in before the connection, so --connect overrides a --set of the same key.
    // The changes stay in file even when the save fails.
    for (const HostSetting& s : o.settings)
        file.Set(s.section, s.key, s.value);
    if (!o.connect.empty()) {
        // The inventory's names of the methods and their sections.
        const char* method = o.connect == "telnet" ? "Telnet" : o.connect == "tcp" ? "TCP" : "Loopback";
        file.Set(SESSION_SECTION, "Communication Method", method);
        if (o.connect != "loopback") {
            file.Set(method, "Host", o.host);
            file.Set(method, "Port", std::to_string(o.port));
        }
    }
    char dir[MAX_PATH] = {}, name[MAX_PATH] = {};
    // With 0 as its number, GetTempFileNameA also creates the empty file, which is why a failed
    // save deletes it. After success the file is the caller's to remove.
    if (!::GetTempPathA(MAX_PATH, dir) || !::GetTempFileNameA(dir, "ovh", 0, name)) {
        error = "no temporary file for the session's settings";
        return false;
    }
    tempPath = name;
    if (file.Save(tempPath, error))
        return true;
    ::DeleteFileA(name);
    tempPath.clear();
    return false;
}

std::string HostPathFromArgument(const std::string& arg)
{
    if (arg.empty())
        return std::string();
    if (arg[0] == '/') {
        // Wine's kernel32 converts Unix names; elsewhere a leading slash is a
        // path from the current drive's root.
        typedef WCHAR* (CDECL * DosNameFn)(const char*);
        // Looked up once. Where the function does not exist the pointer is null and the name goes
        // on to GetFullPathNameA.
        static DosNameFn dosName = reinterpret_cast<DosNameFn>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_name")));
        if (dosName) {
            WCHAR* w = dosName(arg.c_str());
            if (!w)
                return std::string();
            char out[MAX_PATH * 2];
            // The length -1 includes the terminator. A buffer that is too small gives 0 and so an
            // empty result.
            int n = ::WideCharToMultiByte(CP_ACP, 0, w, -1, out, sizeof out, nullptr, nullptr);
            ::HeapFree(::GetProcessHeap(), 0, w);
            return n > 0 ? std::string(out) : std::string();
        }
    }
    char full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(arg.c_str(), sizeof full, full, nullptr);
    // For a short buffer GetFullPathNameA returns the size it needs, so n must also be below the
    // buffer's size.
    return n > 0 && n < sizeof full ? std::string(full) : std::string();
}

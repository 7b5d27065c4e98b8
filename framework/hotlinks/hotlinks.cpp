/*
 * Finds web and mail links in screen text and keeps their positions for later lookup by row and
 * column. Rescan splits a copy of the text into rows, scans each row once per link type, lets
 * Merge drop mail links that touch a web link, and has Mark highlight and store the openable rest.
 * Hit and KindAt then read that table until the next Rescan replaces it. First and last columns
 * are both inclusive.
 */
#include "hotlinks.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {
// The word delimiters, then white space.
const char kDelimiters[] = ",;'\"<>() \t\n\v\f\r";

bool HasScheme(const std::string& url, const char* scheme)
{
    size_t n = std::strlen(scheme);
    if (url.size() <= n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

// One argument, never a piece of a command line: no control bytes, blanks or quotes.
bool IsPlainArgument(const std::string& text)
{
    if (text.empty())
        return false;
    // Read as unsigned, bytes from 0x80 up pass; as negative chars they would be refused as
    // control bytes.
    for (unsigned char c : text)
        if (c < 0x21 || c == 0x7F || c == '"' || c == '\'')
            return false;
    return true;
}
}  // namespace

// strchr also finds the terminator, so '\0' has to be excluded by hand.
bool CHotlinkScanner::IsDelimiter(char c) { return c != '\0' && std::strchr(kDelimiters, c) != nullptr; }

int CHotlinkScanner::Scan(char* line)
{
    const char* marker = m_mode == MODE_WEB ? "://" : "@";
    m_count = 0;
    if (!line)
        return 0;
    int p = 0;
    do {
        const char* found = std::strstr(line + p, marker);
        if (!found)
            break;
        int q = int(found - line);
        if (q == p || IsDelimiter(line[q - 1]) || IsDelimiter(line[q + 1])) {
            // Moves one place at a time, so the same marker is found again until p has passed it.
            ++p;
            continue;
        }
        int s = q - 1;
        while (s > p && !IsDelimiter(line[s]))
            --s;
        // A delimiter at the position itself (a line starting with a parenthesis) is left out too.
        int start = s > p || IsDelimiter(line[s]) ? s + 1 : p;
        int e = q + 1;
        while (line[e] && !IsDelimiter(line[e]))
            ++e;
        if (line[e - 1] == '.')
            --e;
        HotlinkToken& t = m_tokens[m_count];
        t.start = start;
        t.end = e - 1;
        t.text.assign(line + start, size_t(e - start));
        if (line[e]) {
            line[e] = '\0';
            p = e + 1;
        } else {
            p = e;
        }
        bool keep = true;
        if (m_mode == MODE_MAIL) {
            size_t at = t.text.find('@');
            keep = t.text.find('@', at + 1) == std::string::npos && t.text.find('.') != std::string::npos;
        }
        // A rejected token leaves m_count alone, so the next one overwrites its slot.
        if (keep)
            ++m_count;
    } while (line[p] && m_count < MAX_TOKENS);
    return m_count;
}

void CHotlinkScanner::Merge(const CHotlinkScanner& web)
{
    for (int i = 0; i < m_count; ++i)
        for (int w = 0; w < web.m_count; ++w) {
            const HotlinkToken& link = web.m_tokens[w];
            HotlinkToken& mail = m_tokens[i];
            bool inside = (link.start <= mail.start && mail.start <= link.end) ||
                          (link.start <= mail.end && mail.end <= link.end);
            // Zero positions mark the token as dropped without shifting the others; Mark skips any
            // token whose end is 0.
            if (inside)
                mail.start = mail.end = 0;
        }
}

bool IsOpenableWebLink(const std::string& url)
{
    if (!IsPlainArgument(url))
        return false;
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (HasScheme(url, scheme))
            return true;
    return false;
}

bool IsOpenableMailLink(const std::string& address)
{
    // The scanner's form: one at sign with a name before it and a host after it.
    size_t at = address.find('@');
    return IsPlainArgument(address) && at != std::string::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string::npos && address.find(':') == std::string::npos;
}

int CHotspotTable::Mark(int row, const CHotlinkScanner& scanner, int kind, const Highlighter& highlight)
{
    int answer = 0;
    for (int i = 0; i < scanner.Count(); ++i) {
        const HotlinkToken& t = scanner.Token(i);
        if (t.end == 0)
            continue;
        // A link that would never be opened is not offered; the table never overflows.
        bool openable = kind == HOTLINK_WEB ? IsOpenableWebLink(t.text) : IsOpenableMailLink(t.text);
        if (!openable || m_count >= MAX_ENTRIES)
            continue;
        // Only the last answer is returned, not a sum, so a highlighter that answers with a
        // running count must restart it for each Mark call to give Rescan true totals.
        answer = highlight ? highlight(kind, row, t.start, t.end) : 0;
        HotspotEntry& e = m_entries[m_count++];
        e.row = row;
        e.first = t.start;
        e.last = t.end;
        e.kind = kind;
        e.text = t.text;
    }
    return answer;
}

bool CHotspotTable::Rescan(const char* text, int length, bool urls, bool mail, bool quiet,
                           const Highlighter& highlight)
{
    const int initial = highlight ? highlight(0, 0, 0, 0) : 0;
    int total = 0;
    m_count = 0;
    if (text && length > 0) {
        // A copy with a terminator after the last line: the scan writes into it.
        std::vector<char> buffer(text, text + length);
        buffer.push_back('\0');
        char* begin = buffer.data();
        char* end = begin + length;
        int row = 0;
        for (char* line = begin; line < end; ++row) {
            char* cr = static_cast<char*>(std::memchr(line, '\r', size_t(end - line)));
            char* lineEnd = cr ? cr : end;
            *lineEnd = '\0';
            CHotlinkScanner web(CHotlinkScanner::MODE_WEB), mailer(CHotlinkScanner::MODE_MAIL);
            // The mail scan reads the whole line, not only the part before the first web link.
            std::vector<char> copy(line, lineEnd + 1);
            if (urls)
                web.Scan(line);
            if (mail)
                mailer.Scan(copy.data());
            if (web.Count() && mailer.Count())
                mailer.Merge(web);
            total += Mark(row, web, HOTLINK_WEB, highlight);
            total += Mark(row, mailer, HOTLINK_MAIL, highlight);
            line = lineEnd + 2;  // past the CR and its LF
        }
    }
    // Compares the highlighter's answer to kind 0 with the sum from this scan. Going from 0 to 2
    // redraws only when not quiet, from 2 to 1 redraws in both modes, and 2 to 2 only when not
    // quiet. Without a highlighter both values are 0, so the answer is false even if links were
    // stored.
    bool redraw = quiet ? (initial != total && initial != 0) : (initial != total || total != 0);
    if (redraw && highlight)
        highlight(3, 0, 0, 0);
    return redraw;
}

std::vector<HotspotEntry> CHotspotTable::Hit(int row, int column, int kind) const
{
    std::vector<HotspotEntry> hits;
    if (kind == HOTLINK_NONE)
        return hits;
    // Rescan appends entries row by row, so the search can stop at the first later row.
    for (int i = 0; i < m_count && m_entries[i].row <= row; ++i) {
        const HotspotEntry& e = m_entries[i];
        if (e.row == row && e.kind == kind && e.first <= column && column <= e.last)
            hits.push_back(e);
    }
    return hits;
}

int CHotspotTable::KindAt(int row, int column) const
{
    for (int i = 0; i < m_count && m_entries[i].row <= row; ++i) {
        const HotspotEntry& e = m_entries[i];
        // Within a row web entries are stored before mail entries, so web wins where both cover
        // the column.
        if (e.row == row && e.first <= column && column <= e.last)
            return e.kind;
    }
    return HOTLINK_NONE;
}

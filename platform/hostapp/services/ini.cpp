/*
 * Holds INI text as an ordered list of sections, each with its lines, so that it can be edited and
 * written back with comments and blank lines in place. Parse builds the list, starting with an
 * unnamed section for lines above the first header, and Serialize turns it back into text. Lines
 * without a key keep their raw text, while key lines are rebuilt from key and value. Names are
 * compared without regard to ASCII case, and the first match wins. Set refuses names and values
 * that could not be read back the same way.
 */
#include "ini.h"

namespace ini {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Quotes a value that reading would otherwise change (outer blanks or quotes).
std::string Quote(const std::string& v)
{
    if (v.empty())
        return v;
    bool blanks = v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t';
    // Reading strips one matching pair of quotes, so a value that has its own pair needs another
    // around it: 'x' is written as "'x'" and comes back as 'x'.
    bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return blanks || quoted ? "\"" + v + "\"" : v;
}

// The length is given explicitly so that the NUL character is part of the search set; without it
// the set would end after the line feed.
bool HasBreak(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

void Document::Parse(const std::string& text)
{
    sections_.clear();
    sections_.push_back(Section{});
    size_t pos = 0;
    // Skips a leading UTF-8 byte order mark, which would otherwise become part of the first line
    // and hide a header there.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(pos, end - pos);
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::string line = Trim(raw);
        if (line.size() >= 2 && line.front() == '[') {
            // Text after the closing bracket is dropped. A line with no closing bracket falls
            // through and is handled like any other line.
            size_t close = line.find(']');
            if (close != std::string::npos) {
                sections_.push_back(Section{Trim(line.substr(1, close - 1)), {}});
                continue;
            }
        }
        Line l;
        size_t eq = line.find('=');
        if (!line.empty() && line[0] != ';' && line[0] != '#' && eq != std::string::npos && eq > 0) {
            l.key = Trim(line.substr(0, eq));
            l.value = Trim(line.substr(eq + 1));
            // A value in matching quotes is read without them.
            if (l.value.size() >= 2 && (l.value.front() == '"' || l.value.front() == '\'') &&
                l.value.back() == l.value.front())
                l.value = l.value.substr(1, l.value.size() - 2);
        }
        // Comments, blank lines and text without an equals sign keep their original spacing here.
        // A key line does not: a = 1 is later written as a=1.
        if (l.key.empty())
            l.raw = raw;
        sections_.back().lines.push_back(l);
    }
}

std::string Document::Serialize() const
{
    std::string out;
    for (const auto& s : sections_) {
        if (s.name.empty() && s.lines.empty())
            continue;
        if (!s.name.empty()) {
            // Only sections created by Set get a separating blank line, and only if the text
            // before does not already end in one, so sections read from a file keep their spacing.
            if (s.added && !out.empty() && !(out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0))
                out += "\r\n";
            out += "[" + s.name + "]\r\n";
        }
        for (const auto& l : s.lines)
            out += l.key.empty() ? l.raw + "\r\n" : l.key + "=" + Quote(l.value) + "\r\n";
    }
    return out;
}

Document::Section* Document::FindSection(const std::string& name)
{
    for (auto& s : sections_)
        if (!s.name.empty() && EqualNoCase(s.name, name))
            return &s;
    return nullptr;
}

const Document::Section* Document::FindSection(const std::string& name) const
{
    // The cast is sound because the other overload only searches and changes nothing.
    return const_cast<Document*>(this)->FindSection(name);
}

bool Document::HasSection(const std::string& section) const { return FindSection(section) != nullptr; }

const std::string* Document::Get(const std::string& section, const std::string& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const auto& l : s->lines)
        if (!l.key.empty() && EqualNoCase(l.key, key))
            return &l.value;
    return nullptr;
}

// The checks mirror Parse: a bracket would end the header early, a line break would split it, and
// outer blanks would be trimmed away.
bool Document::ValidSection(const std::string& s)
{
    return !s.empty() && !HasBreak(s) && s.find(']') == std::string::npos && Trim(s) == s;
}

bool Document::ValidKey(const std::string& s)
{
    return !s.empty() && !HasBreak(s) && s.find('=') == std::string::npos && Trim(s) == s && s[0] != '[' &&
           s[0] != ';' && s[0] != '#';
}

bool Document::ValidValue(const std::string& s) { return !HasBreak(s); }

bool Document::Set(const std::string& section, const std::string& key, const std::string& value)
{
    if (!ValidSection(section) || !ValidKey(key) || !ValidValue(value))
        return false;
    // The pointer must be taken again after an insertion, since push_back may move the sections.
    Section* s = FindSection(section);
    if (!s) {
        if (sections_.empty())
            sections_.push_back(Section{});
        sections_.push_back(Section{section, {}, true});
        s = &sections_.back();
    }
    for (auto& l : s->lines)
        if (!l.key.empty() && EqualNoCase(l.key, key)) {
            l.value = value;
            return true;
        }
    // New keys go after the section's last key, before trailing blank lines.
    size_t at = s->lines.size();
    // With the lines a=1, blank, blank, the index goes from 3 down to 1 and the new key lands
    // right after a=1. A trailing comment stops the walk, so the key goes below it.
    while (at > 0 && s->lines[at - 1].key.empty() && Trim(s->lines[at - 1].raw).empty())
        --at;
    s->lines.insert(s->lines.begin() + at, Line{key, value, ""});
    return true;
}

bool Document::RemoveKey(const std::string& section, const std::string& key)
{
    Section* s = FindSection(section);
    if (!s)
        return false;
    for (size_t i = 0; i < s->lines.size(); ++i)
        if (!s->lines[i].key.empty() && EqualNoCase(s->lines[i].key, key)) {
            s->lines.erase(s->lines.begin() + i);
            return true;
        }
    return false;
}

bool Document::RemoveSection(const std::string& section)
{
    for (size_t i = 0; i < sections_.size(); ++i)
        if (!sections_[i].name.empty() && EqualNoCase(sections_[i].name, section)) {
            sections_.erase(sections_.begin() + i);
            return true;
        }
    return false;
}

// The section and its header stay, but comments and blank lines go along with the keys.
bool Document::ClearSection(const std::string& section)
{
    Section* s = FindSection(section);
    if (!s)
        return false;
    s->lines.clear();
    return true;
}

std::vector<std::string> Document::Sections() const
{
    std::vector<std::string> out;
    for (const auto& s : sections_) {
        if (s.name.empty())
            continue;
        bool dup = false;
        for (const auto& o : out)
            dup |= EqualNoCase(o, s.name);
        if (!dup)
            out.push_back(s.name);
    }
    return out;
}

// Repeated keys are listed once, in the spelling of the first, which is also the one Get returns.
// An unknown section gives an empty list.
std::vector<std::string> Document::Keys(const std::string& section) const
{
    std::vector<std::string> out;
    const Section* s = FindSection(section);
    if (!s)
        return out;
    for (const auto& l : s->lines) {
        if (l.key.empty())
            continue;
        bool dup = false;
        for (const auto& o : out)
            dup |= EqualNoCase(o, l.key);
        if (!dup)
            out.push_back(l.key);
    }
    return out;
}

}  // namespace ini

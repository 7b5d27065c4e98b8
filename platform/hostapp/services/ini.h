// INI text: sections of "key=value" lines. Plain C++, no Windows.
//
// Reading keeps every line; lookups of sections and keys ignore letter case
// (ASCII), the first of duplicate sections or keys wins, as Windows' own
// profile functions do. Writing keeps the comments and the order of what it
// read and appends new keys at the end of their section.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ini {

class Document {
public:
    // Parses text; lines may end in LF or CR LF; a UTF-8 byte-order mark is skipped.
    void Parse(const std::string& text);
    std::string Serialize() const;   // CR LF line ends

    bool HasSection(const std::string& section) const;
    // nullptr when missing.
    const std::string* Get(const std::string& section, const std::string& key) const;
    // False (nothing changed) for a name or value that INI text cannot hold:
    // a section or key that is empty, has a line break, '[' at its start or
    // ']' (sections), '=' (keys) or leading/trailing blanks; a value with a line break.
    bool Set(const std::string& section, const std::string& key, const std::string& value);
    bool RemoveKey(const std::string& section, const std::string& key);
    bool RemoveSection(const std::string& section);
    // Empties a section (keeps its header); false when missing.
    bool ClearSection(const std::string& section);
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const std::string& section) const;

    static bool ValidSection(const std::string& s);
    static bool ValidKey(const std::string& s);
    static bool ValidValue(const std::string& s);

private:
    struct Line {
        std::string key;    // empty for comments and other lines
        std::string value;
        std::string raw;    // the line as read, for lines without a key
    };
    struct Section {
        std::string name;   // "" for the lines before the first header
        std::vector<Line> lines;
        bool added = false; // made by Set, not read
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::vector<Section> sections_;
};

bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace ini

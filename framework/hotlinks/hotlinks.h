// Web and mail addresses on a session's screen: the scanner that finds them
// in a line of screen text, and the table of links found on a screen that the
// view's pointer and click handling read. Plain C++, built in every tree.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Kinds of link (the highlight command of the view takes the same values).
enum { HOTLINK_NONE = 0, HOTLINK_WEB = 1, HOTLINK_MAIL = 2 };

struct HotlinkToken {
    int start = 0;  // byte offsets in the line, end inclusive
    int end = 0;
    std::string text;
};

// Finds the tokens around one marker in a line: "://" (web addresses) or
// "@" (mail addresses).
class CHotlinkScanner {
public:
    enum { MODE_MAIL = 0, MODE_WEB = 1, MAX_TOKENS = 32 };
    explicit CHotlinkScanner(int mode) : m_mode(mode) {}

    // Scans the zero-terminated line in place: a terminator is written after
    // every token found, so a later scan of the same buffer stops there.
    int Scan(char* line);
    // On the mail scanner: forgets the mail tokens that lie in a web token.
    void Merge(const CHotlinkScanner& webLinks);

    int Count() const { return m_count; }
    const HotlinkToken& Token(int i) const { return m_tokens[i]; }
    static bool IsDelimiter(char c);  // white space or a word delimiter

private:
    int m_count = 0;
    HotlinkToken m_tokens[MAX_TOKENS];
    int m_mode;
};

// Only these are ever opened: http, https and ftp addresses and mail
// recipients, with no byte that could end or split one argument.
bool IsOpenableWebLink(const std::string& url);
bool IsOpenableMailLink(const std::string& address);

struct HotspotEntry {
    int row = 0;          // line of the screen text, 0 first
    int first = 0;        // byte offsets in that line
    int last = 0;
    int kind = HOTLINK_NONE;
    std::string text;
};

// The links of the last rescan, in screen order (by row, web before mail).
class CHotspotTable {
public:
    enum { MAX_ENTRIES = 64 };
    // The personality's highlight command: (kind, row, first, last) → highlight sum;
    // kind 0 removes every highlight, 3 redraws.
    typedef std::function<int(int kind, int row, int first, int last)> Highlighter;

    // Rescans length bytes of screen text (rows ending in CR LF); the table
    // is rebuilt from empty. Answers whether the view must be redrawn.
    bool Rescan(const char* text, int length, bool urls, bool mail, bool quiet, const Highlighter& highlight);
    // The texts of the links of kind on row that cover column, in table order.
    std::vector<HotspotEntry> Hit(int row, int column, int kind) const;
    // The link under a cell, HOTLINK_NONE when none.
    int KindAt(int row, int column) const;

    int Count() const { return m_count; }
    const HotspotEntry& Entry(int i) const { return m_entries[i]; }
    void Clear() { m_count = 0; }

private:
    int Mark(int row, const CHotlinkScanner& scanner, int kind, const Highlighter& highlight);
    int m_count = 0;
    HotspotEntry m_entries[MAX_ENTRIES];
};

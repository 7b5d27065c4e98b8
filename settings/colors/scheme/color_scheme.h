// Colour schemes of the Wyse personality: named colour tables kept in one INI
// file ("cvwysclr.ini"). Section "Schemes" lists the names ("NumSchemes",
// "Scheme0" ...); each scheme has a section of its own name with the flags,
// the 36 attribute colours as two comma-separated lists and the four custom
// pairs. Plain C++: the file is reached through CSchemeFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings_store.h"
#include "text_colors.h"

namespace colorscheme {

enum { ATTRIBUTES = 36, CUSTOM = 4, MAX_SCHEMES = 1000 };

// The colours of a scheme's list: decimal numbers split at "," and line feeds,
// empty fields skipped, a non-number read as 0, at most `most` of them.
std::vector<uint32_t> SplitColorList(const std::string& text, size_t most);

// A colour list of a scheme section: decimal numbers split at "," and line
// feeds (empty fields skipped, a non-number reads 0), given to attributes 0, 1,
// 2 ... in order; attributes without a number get their defaults, which for
// 32 to 35 follow attribute 0's colours (the foregrounds are read first).
void ParseColorList(CTextColors& colors, bool backgrounds, const std::string& text);
std::string FormatColorList(const CTextColors& colors, bool backgrounds);

// Before a scheme is written and after it is read: with synchronise on, each
// normal attribute's colours, exchanged, go to its reverse partner.
void SyncNormalIntoReverse(CTextColors& colors);

// One scheme section, the store's section already selected; either direction.
void ExchangeScheme(ISettingsStore* store, CTextColors& colors);

// A name that can be a scheme: not empty, no blanks at its ends, no line
// break or ']', not starting with '[' and not the index section "Schemes".
bool ValidName(const std::string& name);
bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace colorscheme

// The scheme file as the list sees it: a store opened on it in one direction.
class CSchemeFile {
public:
    virtual ~CSchemeFile() = default;
    // Null when there is no store. The store stays open until Close; asked
    // again in the same direction it answers the open one.
    virtual ISettingsStore* Open(bool write) = 0;
    // Ends the open store (a writing store writes the file).
    virtual void Close() = 0;
    // Empties the current section of the store open for writing.
    virtual void ClearSection() = 0;
    virtual void Delete() = 0;
};

template <class Colors>
struct CColorSchemeEntryOf {
    std::string name;
    Colors colors;
};

// The list of schemes in the file's order over a personality's colour table,
// each scheme's section read and written by Exchange.
template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
class CColorSchemeListOf {
public:
    using Entry = CColorSchemeEntryOf<Colors>;
    // Reads the file's list and every named scheme; file null: an empty list.
    explicit CColorSchemeListOf(std::unique_ptr<CSchemeFile> file);
    ~CColorSchemeListOf();

    // Exact (byte-wise) match; null when absent.
    Entry* FindScheme(const std::string& name);
    // First scheme whose name equals name without regard to ASCII case.
    Entry* FindSchemeNoCase(const std::string& name);
    // Removes the scheme; answers the name of the scheme that followed it,
    // else the first scheme's, else "".
    std::string RemoveScheme(const std::string& name);
    // Before the first entry whose name compares greater (case-sensitive); an
    // entry of exactly that name stops it (false, nothing inserted).
    bool InsertSorted(const std::string& name, const Colors& colors);
    // Writes the index; answers the count written, 0 without a store.
    int WriteIndex();
    // Writes the index and every scheme; with no schemes the file is deleted
    // and the answer false, as it is (file untouched) when it cannot be written.
    bool SaveAll();
    // Empties the section of a removed scheme; false without a store.
    bool ClearSchemeSection(const std::string& name);

    const std::vector<Entry>& Entries() const { return m_entries; }
    bool HasFile() const { return m_file != nullptr; }

private:
    std::unique_ptr<CSchemeFile> m_file;
    std::vector<Entry> m_entries;
};

using CColorSchemeEntry = CColorSchemeEntryOf<CTextColors>;
using CColorSchemeList = CColorSchemeListOf<CTextColors, colorscheme::ExchangeScheme>;
extern template class CColorSchemeListOf<CTextColors, colorscheme::ExchangeScheme>;

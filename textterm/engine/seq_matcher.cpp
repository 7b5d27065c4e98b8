/*
 * Matches the bytes of an escape sequence against a table sorted by unsigned byte value and closed
 * by an ESC_END entry. Reset opens the matcher, AddChar extends the text and looks it up again,
 * and an exact match either runs the handler or starts collecting parameters for it. CollectParam
 * then takes the following bytes and runs the handler once the counts or the terminator are met.
 */
#include "seq_matcher.h"

#include <cstdint>

CSequenceMatcher::CSequenceMatcher(CStreamParserState* context, const CEscCommandEntry* table)
    : m_context(context), m_table(table) {
    if (!table) return;
    unsigned i = 0;
    for (unsigned b = 0; b < 256; ++b) {
        while (table[i].kind != ESC_END && !table[i].sequence.empty() && uint8_t(table[i].sequence[0]) < b) ++i;
        m_first[b] = i;
    }
}

int CSequenceMatcher::Reset() {
    m_open = true;
    m_entry = nullptr;
    m_text.clear();
    m_resume = 0;
    return 1;
}

int CSequenceMatcher::Start(const char* text) {
    Reset();
    m_text = text;
    return Lookup();
}

int CSequenceMatcher::AddChar(unsigned char byte) {
    m_text.push_back(char(byte));
    return Lookup();
}

// strncmp over n bytes, by unsigned value, NUL-safe.
static int CompareBytes(const std::string& entry, const std::string& text, size_t n) {
    size_t m = entry.size() < n ? entry.size() : n;
    for (size_t i = 0; i < m; ++i) {
        int d = int(uint8_t(entry[i])) - int(uint8_t(text[i]));
        if (d != 0) return d;
    }
    // An entry that ends early sorts below the text: "A" against "AB" gives -1 and the scan moves
    // on.
    return entry.size() < n ? -1 : 0;
}

int CSequenceMatcher::Lookup() {
    if (!m_table || m_text.empty()) return 0;
    size_t n = m_text.size();
    unsigned i = n == 1 ? m_first[uint8_t(m_text[0])] : m_resume;
    int c = 1;
    for (; m_table[i].kind != ESC_END; ++i) {
        c = CompareBytes(m_table[i].sequence, m_text, n);
        if (c >= 0) break;
    }
    const CEscCommandEntry& e = m_table[i];
    if (e.kind != ESC_END && c == 0 && e.sequence.size() == n) {
        // Closed before the handler runs, so a handler that reopens the matcher is not undone
        // here.
        m_open = false;
        m_entry = &e;
        Dispatch(true);
        return 1;
    }
    if (e.kind != ESC_END && c == 0) {
        // Longer text cannot match before this entry, so the next scan starts near it. Entry 0
        // gives 255, which is above i and becomes 0; entry 300 gives 43, which only lengthens the
        // scan.
        m_resume = (i - 1) & 0xFF;
        if (m_resume > i) m_resume = 0;
        return 0;
    }
    m_open = false;
    m_entry = nullptr;
    return 0;
}

void CSequenceMatcher::Dispatch(bool clearParams) {
    if (!m_entry) return;
    if (m_entry->kind != ESC_RUN) {
        BeginParams(clearParams);
    } else if (m_entry->handler) {
        m_entry->handler(m_context);
    }
}

void CSequenceMatcher::BeginParams(bool clearParams) {
    m_collecting = true;
    if (clearParams) m_params.clear();
    m_variableOpen = m_entry->variableMax != 0;
    m_variableLeft = m_entry->variableMax > 1 ? m_entry->variableMax : 99;
    m_terminator = m_entry->terminator & 0xFF;
    m_fixedLeft = m_entry->fixedCount;
}

void CSequenceMatcher::CollectParam(unsigned char byte) {
    if (m_fixedLeft > 0) {
        m_params.push_back(char(byte));
        --m_fixedLeft;
    } else if (m_variableOpen) {
        // The terminator ends the variable part and is not stored.
        if (byte == m_terminator) {
            m_variableOpen = false;
        } else {
            m_params.push_back(char(byte));
            if (--m_variableLeft < 1) m_variableOpen = false;
        }
    }
    if (m_fixedLeft > 0 || m_variableOpen) return;
    const CEscCommandEntry* entry = m_entry;
    // A handler that needs more bytes can raise the count with AddFixed and return 0; those
    // already collected stay in m_params.
    int r = (entry && entry->handler) ? entry->handler(m_context) : 1;
    // A zero result keeps collecting, unless the handler started a new collection.
    if (r != 0) m_collecting = false;
}

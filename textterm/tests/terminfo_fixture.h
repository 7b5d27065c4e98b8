// The capability strings of the system's Wyse terminfo entries (terminfo_caps.inc,
// written by gen_terminfo_caps.py).
#pragma once
#include <cstddef>
#include <string>

namespace {
struct TerminfoCap {
    const char* name;
    int p1, p2;
    const char* bytes;
    int length;
};
struct TerminfoEntry {
    const char* term;
    int lines, cols, hasStatus;
    const TerminfoCap* caps;
    size_t count;
};
#include "terminfo_caps.inc"

inline const TerminfoEntry* FindTerminfoEntry(const std::string& term) {
    for (const TerminfoEntry& e : kTerminfoEntries)
        if (term == e.term) return &e;
    return nullptr;
}
// The bytes of a capability without parameters; empty when the entry has none.
inline std::string TerminfoString(const TerminfoEntry& e, const char* name) {
    for (size_t i = 0; i < e.count; ++i)
        if (std::string(e.caps[i].name) == name && e.caps[i].p1 == 0 && e.caps[i].p2 == 0)
            return std::string(e.caps[i].bytes, size_t(e.caps[i].length));
    return std::string();
}
}  // namespace

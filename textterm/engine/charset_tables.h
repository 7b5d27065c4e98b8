// Tables of the national and graphic character sets, by set number, through the base
// character set (BCS): codes 32-127 and 160-255 are the Latin-1 characters, the
// other characters of the sets are numbered from 256 on.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int {
    CHARSET_COUNT = 30,        // set numbers 0-29
    CHARSET_CODES = 96,        // codes 32-127 of a set
    CHARSET_BCS_FIRST = 32,
    CHARSET_BCS_LAST = 425,
    CHARSET_BCS_CODES = CHARSET_BCS_LAST - CHARSET_BCS_FIRST + 1,
};

// One entry of a table: two little-endian 16-bit values.
struct CHARSET_ENTRY {
    int16_t key;
    int16_t value;
};
static_assert(sizeof(CHARSET_ENTRY) == 4, "table entry is two 16-bit values");
constexpr size_t kToBcsBytes = CHARSET_CODES * sizeof(CHARSET_ENTRY);
constexpr size_t kBcsToBytes = CHARSET_BCS_CODES * sizeof(CHARSET_ENTRY);
static_assert(kToBcsBytes == 384 && kBcsToBytes == 1576, "table sizes");

struct CharsetResource {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Named binary tables: "<set>tobcs" (code -> BCS) and "bcsto<set>" (BCS -> code).
class ICharsetResources {
public:
    virtual ~ICharsetResources() = default;
    // Looked up without regard to case; an empty resource when there is none.
    virtual CharsetResource Find(const char* name) const = 0;
};

// The tables built into the engine.
const ICharsetResources& BuiltinCharsetResources();

// Stem of the set's table names; nullptr for a set without a name (0, 8, out of range).
const char* CharsetName(int set);

// Entry i of a table, or false when i lies outside it.
bool ReadCharsetEntry(const CharsetResource& r, int i, CHARSET_ENTRY* e);

// The PC's OEM code page (437) and its ANSI code page (1252), converted in place; a
// character the other page lacks becomes '?'.
void OemToAnsiBuffer(uint8_t* bytes, size_t length);
void AnsiToOemBuffer(uint8_t* bytes, size_t length);

/*
 * Turns host bytes into screen cells, each a set number and a code, and maps cells between
 * character sets. CCharsetTranslator goes by way of BCS: a cell's code is looked up in its own
 * set's table, and the result in the tables of the selected primary and secondary sets. SelectSets
 * must therefore have chosen the target sets before MapChar and CellToChar are used.
 * CWyseCharsetTranslator does without these tables: it keeps the raw byte in the cell and derives
 * what is shown from the set loaded in the bank in use.
 */
#include "charset.h"

#include <cstdio>

namespace {
// One row for each set a bank can hold. Codes 32 to 127 keep their value in printableSet; the
// others move by controlOffset into controlSet. In row 1, code 1 becomes 81 of set 28.
struct WyseSet { int controlSet, controlOffset, printableSet; };
const WyseSet kWyseSets[8] = {{27, 32, 1}, {28, 80, 6}, {27, 32, 1}, {27, 32, 1},
                              {28, 48, 1}, {27, 32, 1}, {27, 32, 1}, {27, 32, 1}};
const uint8_t kLineDrawing[16] = {'B', 0x40, 'Z', '?', 'C', 'Y', '3', '[',
                                  'E', '4', 'D', '2', 'M', 'A', ':', '2'};
}  // namespace

// Only the low four bits count after the subtraction, so the index stays in the table: 0x32 and
// 0x42 both give entry 2, 'Z'.
uint8_t WyseLineDrawingGlyph(uint8_t code) { return kLineDrawing[(code - 0x30) & 15]; }

CCharsetTranslator::CCharsetTranslator(const ICharsetResources* resources) {
    const ICharsetResources& res = resources ? *resources : BuiltinCharsetResources();
    char name[32];
    for (int set = 0; set < CHARSET_COUNT; ++set) {
        const char* stem = CharsetName(set);
        if (!stem) continue;
        // A table of the wrong size is taken as missing: every index stays inside it.
        std::snprintf(name, sizeof name, "%s%s", stem, "tobcs");
        CharsetResource to = res.Find(name);
        // Without a good table to BCS, the table back is not taken either, so a set that has
        // m_bcsTo also has m_toBcs.
        if (!to.data || to.size != kToBcsBytes) continue;
        m_toBcs[set] = to;
        std::snprintf(name, sizeof name, "%s%s", "bcsto", stem);
        CharsetResource from = res.Find(name);
        if (from.data && from.size == kBcsToBytes) m_bcsTo[set] = from;
    }
}

bool CCharsetTranslator::HasTables(int set) const {
    return set >= 0 && set < CHARSET_COUNT && m_bcsTo[set].data;
}

// Set 8 is refused before anything changes. Any other set without tables also gives -1, but it is
// already stored by then, with a null table. Set 0 means no set and needs no table.
int CCharsetTranslator::SelectSets(int primary, int secondary) {
    if (primary == 8 || secondary == 8) return -1;
    m_primary = primary;
    m_secondary = secondary;
    m_primaryTable = HasTables(primary) ? &m_bcsTo[primary] : nullptr;
    m_secondaryTable = HasTables(secondary) ? &m_bcsTo[secondary] : nullptr;
    if ((primary && !m_primaryTable) || (secondary && !m_secondaryTable)) return -1;
    return 0;
}

bool CCharsetTranslator::SetHostSets(int mode, int setA, int setB) {
    if (setA < 0 || setA >= CHARSET_COUNT || setB < 0 || setB >= CHARSET_COUNT) return false;
    m_mode = mode;
    m_setA = setA;
    m_setB = setB;
    InitSetBlock();
    return true;
}

// In mode 1 every slot holds setA and both indexes point at slot 0. In the other modes setA plays
// no part: set 1 is primary through slot 0 and setB secondary through slot 2.
void CCharsetTranslator::InitSetBlock() {
    if (m_mode == 1) {
        for (int& g : m_g) g = m_setA;
        m_primaryIndex = m_secondaryIndex = 0;
    } else {
        m_g[0] = m_g[1] = m_g[4] = m_g[5] = 1;
        m_g[2] = m_g[3] = m_setB;
        m_primaryIndex = 0;
        m_secondaryIndex = 2;
    }
    // The buffer tables were built for the former sets and have to be built anew.
    m_toHost.reset();
    m_fromHost.reset();
}

// The high bit picks the set and is then dropped: 0x41 is code 0x41 of the primary set, 0xC1 the
// same code of the secondary.
void CCharsetTranslator::MakeCellChar(uint8_t byte, SCREEN_CELL* cell, int primarySet, int secondarySet) {
    if (byte & 0x80) {
        cell->set = uint8_t(secondarySet);
        cell->ch = uint8_t(byte - 128);
    } else {
        cell->set = uint8_t(primarySet);
        cell->ch = byte;
    }
}

void CCharsetTranslator::MakeCellRun(const uint8_t* bytes, int n, const SCREEN_CELL& tmpl, SCREEN_CELL* out) {
    for (int i = 0; i < n; ++i) {
        out[i] = tmpl;
        MakeCellChar(bytes[i], &out[i], m_primary, m_secondary);
    }
}

// Reverses MakeCellChar for the selected sets. The primary is tried first, a secondary of 0
// matches nothing, and a cell of another set gives a blank.
uint8_t CCharsetTranslator::CellToChar(const SCREEN_CELL& cell) {
    if (cell.set == m_primary) return cell.ch;
    if (m_secondary && cell.set == m_secondary) return uint8_t(cell.ch + 128);
    return ' ';
}

// The set's code of a BCS code (<= 0: a stand-in's code, negated); false for a table
// error: no table, a code outside it or an entry of another code.
bool CCharsetTranslator::LookUpCode(const CharsetResource* table, int bcs, int* code) const {
    CHARSET_ENTRY e;
    if (!table || bcs < CHARSET_BCS_FIRST || bcs > CHARSET_BCS_LAST) return false;
    // Each entry carries its own code as key, so a shifted or damaged table is noticed here.
    if (!ReadCharsetEntry(*table, bcs - CHARSET_BCS_FIRST, &e) || e.key != bcs) return false;
    if (e.value > 127 || e.value < -127) return false;
    *code = e.value;
    return true;
}

// Returns 0 for an exact match, 1 for a substitute and -1 for a table error, in which case out is
// a plain copy of in.
int CCharsetTranslator::MapChar(const SCREEN_CELL& in, SCREEN_CELL* out) {
    *out = in;
    const int s = in.set;
    if (s == m_primary || (m_secondary && s == m_secondary)) return 0;
    // As a signed value, a code from 128 up turns negative and takes the branch for codes below
    // 32.
    const int c = int8_t(in.ch);
    if (s == 8 || c < 32) {
        out->set = uint8_t(m_secondary ? m_secondary : m_primary);
        return 0;
    }
    int bcs = c;
    // The code of a set without a table is taken as the BCS code itself. Here c is 32 to 127, so
    // the index runs from 0 to 95.
    if (s < CHARSET_COUNT && m_toBcs[s].data) {
        CHARSET_ENTRY e;
        if (!ReadCharsetEntry(m_toBcs[s], c - 32, &e) || e.key != c) return -1;
        bcs = e.value;
    }
    int m = 0, m2 = 0;
    if (!LookUpCode(m_primaryTable, bcs, &m)) return -1;
    if (m > 0) {
        out->set = uint8_t(m_primary);
        out->ch = uint8_t(m);
        return 0;
    }
    if (m_secondary) {
        if (!LookUpCode(m_secondaryTable, bcs, &m2)) return -1;
        if (m2 > 0) {
            out->set = uint8_t(m_secondary);
            out->ch = uint8_t(m2);
            return 0;
        }
        // This one character leaves both selected sets, so CellToChar gives a blank for it unless
        // set 5 is the primary.
        if (m_secondary == 4 && s == 17 && c == '|') {
            out->set = 5;
            out->ch = 'v';
            return 0;
        }
    }
    // With no exact match in either set, the primary's substitute is used: an entry of -43 gives
    // code 43. The secondary's substitute is not considered.
    out->set = uint8_t(m_primary);
    out->ch = uint8_t(-m);
    return 1;
}

int CCharsetTranslator::TranslateString(const char* src, int length, int setLow, int setHigh, char* out) {
    // An error here ends the call before anything is written to out.
    int r = ResetSets();
    if (r < 0) return r;
    return TranslateCells(src, length, setLow, setHigh, out);
}

// Control codes (C0 and C1) are no characters of a set and pass unchanged.
int CCharsetTranslator::TranslateCells(const char* src, int length, int setLow, int setHigh, char* out) {
    int r = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = uint8_t(src[i]);
        if ((b & 0x7F) < 32) {
            out[i] = char(b);
            continue;
        }
        SCREEN_CELL c = BlankCell(), m;
        MakeCellChar(b, &c, setLow, setHigh);
        r = MapChar(c, &m);
        // After a table error the character's own cell is used, which gives a blank if its set is
        // not selected.
        out[i] = char(CellToChar(r < 0 ? c : m));
    }
    return r;
}

// The selected sets, put back when the text or buffer translation is done, so that
// copying or a transfer leaves received characters as they were.
struct CCharsetTranslator::SavedSets {
    CCharsetTranslator* t;
    int primary, secondary;
    explicit SavedSets(CCharsetTranslator* x) : t(x), primary(x->m_primary), secondary(x->m_secondary) {}
    ~SavedSets() { t->SelectSets(primary, secondary); }
};

char CCharsetTranslator::CellToText(const SCREEN_CELL& cell) {
    if (cell.set == 31) return ' ';
    SavedSets saved(this);
    SCREEN_CELL m;
    // The text side uses sets 1 and 4. CellToChar runs while they are still selected, because the
    // saved sets come back only after the return value is worked out.
    if (SelectSets(1, 4) < 0 || MapChar(cell, &m) < 0) m = cell;
    return char(CellToChar(m));
}

// Sends all 256 byte values through the translation once, so that table[b] is the result for byte
// b. The OEM step belongs to the text side: it comes first on the way to the host and last on the
// way back.
bool CCharsetTranslator::BuildBufferTable(bool toHost, uint8_t* table) {
    SavedSets saved(this);
    char in[256];
    for (int i = 0; i < 256; ++i) in[i] = char(i);
    if (toHost) {
        if (m_oem) OemToAnsiBuffer(reinterpret_cast<uint8_t*>(in), sizeof in);
        return TranslateString(in, 256, 1, 4, reinterpret_cast<char*>(table)) >= 0;
    }
    if (SelectSets(1, 4) < 0) return false;
    // TranslateString would call ResetSets, and sets 1 and 4 must stay selected here.
    TranslateCells(in, 256, PrimaryEntrySet(), SecondaryEntrySet(), reinterpret_cast<char*>(table));
    if (m_oem) AnsiToOemBuffer(table, 256);
    return true;
}

int CCharsetTranslator::TranslateBuffer(uint8_t* bytes, int length, bool toHost, bool oem) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    // Both cached tables include the OEM step, so a change of the flag drops both.
    if (oem != m_oem) {
        m_oem = oem;
        m_toHost.reset();
        m_fromHost.reset();
    }
    std::unique_ptr<uint8_t[]>& table = toHost ? m_toHost : m_fromHost;
    if (!table) {
        // Built aside and moved in only on success: after a failure the bytes are untouched and
        // the next call tries again.
        std::unique_ptr<uint8_t[]> built(new uint8_t[256]);
        if (!BuildBufferTable(toHost, built.get())) return -1;
        table = std::move(built);
    }
    for (int i = 0; i < length; ++i) bytes[i] = table[bytes[i]];
    return 0;
}

// Works out set and code from selector and xlat alone. With set 0 in the bank, byte 0x12 is 18,
// entry 2 of kLineDrawing, and becomes 'Z' of set 6, while byte 5 becomes 37 of set 27. Code 0 is
// a blank, except in set 1, where it becomes 80 of set 28.
void CWyseCharsetTranslator::CellFromCode(SCREEN_CELL* cell) const {
    int bank = cell->selector ? m_secondaryBank : m_primaryBank;
    int s = m_banks[bank];
    const WyseSet& e = kWyseSets[s & 7];
    // Bytes from 0x80 up turn negative and so end in the last branch; the sum is cut back to a
    // byte.
    int code = int8_t(cell->xlat);
    if (code == 0 && s != 1) {
        cell->ch = ' ';
        cell->set = 1;
    } else if (code >= 32) {
        cell->ch = uint8_t(code);
        cell->set = uint8_t(e.printableSet);
    } else if (s == 0 && code >= 16) {
        cell->ch = kLineDrawing[code - 16];
        cell->set = 6;
    } else {
        cell->ch = uint8_t(code + e.controlOffset);
        cell->set = uint8_t(e.controlSet);
    }
}

int CWyseCharsetTranslator::PrintableSetOf(int selector) const {
    return kWyseSets[m_banks[selector ? m_secondaryBank : m_primaryBank] & 7].printableSet;
}

// Selector and raw byte stay in the cell, so CellFromCode can work it out again after a bank has
// been loaded with another set.
void CWyseCharsetTranslator::MakeCellChar(uint8_t byte, SCREEN_CELL* cell, int, int) {
    cell->selector = uint8_t(m_active);
    cell->xlat = byte;
    CellFromCode(cell);
}

void CWyseCharsetTranslator::MakeCellRun(const uint8_t* bytes, int n, const SCREEN_CELL& tmpl, SCREEN_CELL* out) {
    SCREEN_CELL base = tmpl;
    base.selector = uint8_t(m_active);
    base.set = uint8_t(PrintableSetOf(m_active));
    for (int i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        SCREEN_CELL& c = out[i];
        c = base;
        c.ch = b;
        c.xlat = b;
        // Bytes 32 to 127 keep their code and share one set, already in base, which is what
        // CellFromCode would give them. Only the rest need the call.
        if (b < 32 || b >= 128) CellFromCode(&c);
    }
}

// No set is mapped: the cell keeps its set, code and raw byte and only takes on the active
// selector.
int CWyseCharsetTranslator::MapChar(const SCREEN_CELL& in, SCREEN_CELL* out) {
    *out = in;
    out->selector = uint8_t(m_active);
    return 0;
}

int CWyseCharsetTranslator::TranslateString(const char* src, int length, int, int, char* out) {
    for (int i = 0; i < length; ++i) out[i] = src[i];
    return 0;
}

// True only if the choice really changed; a bad argument and a bank already chosen both give
// false.
bool CWyseCharsetTranslator::DefineBank(int which, int bank) {
    if (bank < 0 || bank > 3 || (which != 0 && which != 1)) return false;
    int& b = which ? m_secondaryBank : m_primaryBank;
    if (b == bank) return false;
    b = bank;
    return true;
}

// The result tells whether characters in use are affected: with banks 0 and 1 chosen, loading bank
// 2 stores the set but returns false.
bool CWyseCharsetTranslator::LoadBank(int bank, int set) {
    if (bank < 0 || bank > 3 || set < 0 || set >= 8 || m_banks[bank] == set) return false;
    m_banks[bank] = set;
    return bank == m_primaryBank || bank == m_secondaryBank;
}

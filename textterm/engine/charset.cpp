#include "charset.h"

namespace {
struct WyseSet { int controlSet, controlOffset, printableSet; };
const WyseSet kWyseSets[8] = {{27, 32, 1}, {28, 80, 6}, {27, 32, 1}, {27, 32, 1},
                              {28, 48, 1}, {27, 32, 1}, {27, 32, 1}, {27, 32, 1}};
const uint8_t kLineDrawing[16] = {'B', 0x40, 'Z', '?', 'C', 'Y', '3', '[',
                                  'E', '4', 'D', '2', 'M', 'A', ':', '2'};
}  // namespace

uint8_t WyseLineDrawingGlyph(uint8_t code) { return kLineDrawing[(code - 0x30) & 15]; }

int CCharsetTranslator::SelectSets(int primary, int secondary) {
    if (primary == 8 || secondary == 8) return -1;
    m_primary = primary;
    m_secondary = secondary;
    return 0;
}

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

uint8_t CCharsetTranslator::CellToChar(const SCREEN_CELL& cell) {
    if (cell.set == m_primary) return cell.ch;
    if (cell.set == m_secondary) return uint8_t(cell.ch + 128);
    return ' ';
}

// No national tables are built in: codes of every set translate as base codes.
int CCharsetTranslator::MapChar(const SCREEN_CELL& in, SCREEN_CELL* out) {
    *out = in;
    if (in.set == m_primary || (m_secondary && in.set == m_secondary)) return 0;
    out->set = uint8_t(m_secondary ? m_secondary : m_primary);
    return 0;
}

int CCharsetTranslator::TranslateString(const char* src, int length, int setLow, int setHigh, char* out) {
    int r = ResetSets();
    if (r < 0) return r;
    for (int i = 0; i < length; ++i) {
        SCREEN_CELL c = BlankCell(), m;
        MakeCellChar(uint8_t(src[i]), &c, setLow, setHigh);
        r = MapChar(c, &m);
        out[i] = char(CellToChar(m));
    }
    return r;
}

void CWyseCharsetTranslator::CellFromCode(SCREEN_CELL* cell) const {
    int bank = cell->selector ? m_secondaryBank : m_primaryBank;
    int s = m_banks[bank];
    const WyseSet& e = kWyseSets[s & 7];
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
        if (b < 32 || b >= 128) CellFromCode(&c);
    }
}

int CWyseCharsetTranslator::MapChar(const SCREEN_CELL& in, SCREEN_CELL* out) {
    *out = in;
    out->selector = uint8_t(m_active);
    return 0;
}

int CWyseCharsetTranslator::TranslateString(const char* src, int length, int, int, char* out) {
    for (int i = 0; i < length; ++i) out[i] = src[i];
    return 0;
}

bool CWyseCharsetTranslator::DefineBank(int which, int bank) {
    if (bank < 0 || bank > 3 || (which != 0 && which != 1)) return false;
    int& b = which ? m_secondaryBank : m_primaryBank;
    if (b == bank) return false;
    b = bank;
    return true;
}

bool CWyseCharsetTranslator::LoadBank(int bank, int set) {
    if (bank < 0 || bank > 3 || set < 0 || set >= 8 || m_banks[bank] == set) return false;
    m_banks[bank] = set;
    return bank == m_primaryBank || bank == m_secondaryBank;
}

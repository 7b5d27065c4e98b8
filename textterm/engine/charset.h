// Character-set translation: which code and set a received byte gets on screen.
#pragma once
#include <cstdint>
#include "screen_types.h"

class CCharsetTranslator {
public:
    virtual ~CCharsetTranslator() = default;
    virtual int ResetSets() { return SelectSets(m_mode == 1 ? m_setA : 1, m_mode == 1 ? 0 : m_setB); }
    virtual int SelectSets(int primary, int secondary);
    virtual int MapChar(const SCREEN_CELL& in, SCREEN_CELL* out);
    virtual int TranslateString(const char* src, int length, int setLow, int setHigh, char* out);
    virtual void MakeCellChar(uint8_t byte, SCREEN_CELL* cell, int primarySet, int secondarySet);
    virtual uint8_t CellToChar(const SCREEN_CELL& cell);
    virtual void UpdateTables() {}
    // Cells for a run of received bytes, each built from the template.
    virtual void MakeCellRun(const uint8_t* bytes, int n, const SCREEN_CELL& tmpl, SCREEN_CELL* out);
    // True when a byte 32-127 makes the cell base with character and translator byte
    // the byte itself; base gets the set and selector of such cells.
    virtual bool PlainCell(SCREEN_CELL* base) { (void)base; return false; }
    void ResetHook() {}
    int PrimarySet() const { return m_primary; }
    int SecondarySet() const { return m_secondary; }

protected:
    int m_mode = 1;
    int m_setA = 1;
    int m_setB = 3;
    int m_secondary = 0;
    int m_primary = 0;
};

// Four font banks and a primary and a secondary set; every cell keeps the received
// code so that the screen can be translated again when a bank changes.
class CWyseCharsetTranslator : public CCharsetTranslator {
public:
    int ResetSets() override { return 0; }
    int SelectSets(int, int) override { return 0; }
    int MapChar(const SCREEN_CELL& in, SCREEN_CELL* out) override;
    int TranslateString(const char* src, int length, int setLow, int setHigh, char* out) override;
    void MakeCellChar(uint8_t byte, SCREEN_CELL* cell, int primarySet, int secondarySet) override;
    uint8_t CellToChar(const SCREEN_CELL& cell) override { return cell.xlat; }
    void MakeCellRun(const uint8_t* bytes, int n, const SCREEN_CELL& tmpl, SCREEN_CELL* out) override;
    bool PlainCell(SCREEN_CELL* base) override {
        base->selector = uint8_t(m_active);
        base->set = uint8_t(PrintableSetOf(m_active));
        return true;
    }

    void CellFromCode(SCREEN_CELL* cell) const;
    void SetActiveSelection(int which) { m_active = which ? 1 : 0; }
    int ActiveSelection() const { return m_active; }
    bool DefineBank(int which, int bank);
    bool LoadBank(int bank, int set);
    int Bank(int which) const { return which ? m_secondaryBank : m_primaryBank; }
    int BankSet(int bank) const { return m_banks[bank & 3]; }
    // Printable set of the current selection (the fast path of printable runs).
    int PrintableSetOf(int selector) const;

private:
    int m_active = 0;
    int m_primaryBank = 0;
    int m_secondaryBank = 1;
    int m_banks[4] = {0, 1, 0, 1};
};

// Line-drawing glyph (set 6) for the graphics codes 0x30-0x3F.
uint8_t WyseLineDrawingGlyph(uint8_t code);

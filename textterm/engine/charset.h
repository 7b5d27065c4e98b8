// Character-set translation: which code and set a received byte gets on screen.
#pragma once
#include <cstdint>
#include <memory>
#include "charset_tables.h"
#include "screen_types.h"

// National and graphic sets through the base character set; tables come from
// ICharsetResources (the engine's own when none is given).
class CCharsetTranslator {
public:
    explicit CCharsetTranslator(const ICharsetResources* resources = nullptr);
    virtual ~CCharsetTranslator() = default;
    CCharsetTranslator(const CCharsetTranslator&) = delete;
    CCharsetTranslator& operator=(const CCharsetTranslator&) = delete;
    virtual int ResetSets() { return SelectSets(m_mode == 1 ? m_setA : 1, m_mode == 1 ? 0 : m_setB); }
    virtual int SelectSets(int primary, int secondary);
    virtual int MapChar(const SCREEN_CELL& in, SCREEN_CELL* out);
    virtual int TranslateString(const char* src, int length, int setLow, int setHigh, char* out);
    virtual void MakeCellChar(uint8_t byte, SCREEN_CELL* cell, int primarySet, int secondarySet);
    virtual uint8_t CellToChar(const SCREEN_CELL& cell);
    // Settings changed: the set block again and new buffer tables.
    virtual void UpdateTables() { InitSetBlock(); }
    // Cells for a run of received bytes, each built from the template.
    virtual void MakeCellRun(const uint8_t* bytes, int n, const SCREEN_CELL& tmpl, SCREEN_CELL* out);
    // True when a byte 32-127 makes the cell base with character and translator byte
    // the byte itself; base gets the set and selector of such cells.
    virtual bool PlainCell(SCREEN_CELL* base) { (void)base; return false; }
    void ResetHook() {}
    int PrimarySet() const { return m_primary; }
    int SecondarySet() const { return m_secondary; }

    // Host's sets: mode 1 uses set A for every G set, otherwise ASCII and set B.
    // Refused (false) for a set number outside the set table.
    bool SetHostSets(int mode, int setA, int setB);
    void InitSetBlock();
    int GSet(int g) const { return m_g[g & 7]; }
    int PrimaryEntrySet() const { return m_g[m_primaryIndex & 7]; }
    int SecondaryEntrySet() const { return m_g[m_secondaryIndex & 7]; }
    // The character of a cell in copied text (ANSI).
    char CellToText(const SCREEN_CELL& cell);
    // Bytes of a transfer translated in place, to the host (from the PC's ANSI or,
    // with oem, OEM code page) or from it; 0, or -1 when the tables cannot be built
    // (the bytes are then left as they are).
    int TranslateBuffer(uint8_t* bytes, int length, bool toHost, bool oem);

protected:
    // TranslateString without selecting the host's sets first.
    virtual int TranslateCells(const char* src, int length, int setLow, int setHigh, char* out);
    bool HasTables(int set) const;

    int m_mode = 1;
    int m_setA = 1;
    int m_setB = 3;
    int m_secondary = 0;
    int m_primary = 0;

private:
    struct SavedSets;
    bool LookUpCode(const CharsetResource* table, int bcs, int* code) const;
    bool BuildBufferTable(bool toHost, uint8_t* table);

    CharsetResource m_bcsTo[CHARSET_COUNT];
    CharsetResource m_toBcs[CHARSET_COUNT];
    const CharsetResource* m_primaryTable = nullptr;
    const CharsetResource* m_secondaryTable = nullptr;
    int m_g[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int m_primaryIndex = 0;
    int m_secondaryIndex = 0;
    bool m_oem = false;
    std::unique_ptr<uint8_t[]> m_toHost;
    std::unique_ptr<uint8_t[]> m_fromHost;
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
    int TranslateCells(const char* src, int length, int setLow, int setHigh, char* out) override {
        return TranslateString(src, length, setLow, setHigh, out);
    }

    int m_active = 0;
    int m_primaryBank = 0;
    int m_secondaryBank = 1;
    int m_banks[4] = {0, 1, 0, 1};
};

// Line-drawing glyph (set 6) for the graphics codes 0x30-0x3F.
uint8_t WyseLineDrawingGlyph(uint8_t code);

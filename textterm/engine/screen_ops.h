// Cursor, line, erase, insert/delete, tab, box and state operations through which
// the stream and the command handlers change the screen.
#pragma once
#include <memory>
#include <vector>
#include "screen_types.h"
#include "text_screen.h"

class CTextEngine;
class CHostExtCommands;

// Until a save fills it, a record carries -1 for each region edge, which is no usable region, and
// the attribute of a blank cell: no bits, set 1.
struct CSavedScreenState {
    SCREEN_REGION region{-1, -1, -1, -1};
    bool autoscroll = true;
    bool protectMode = false;
    CELL_ATTR attr{0, 1, 0, 0};
};

class CScreenOps {
public:
    CScreenOps(CTextEngine* engine, CTextScreen* screen);
    // Defined out of line because m_hostExt points to a class that is only declared here; deleting
    // it needs the full type.
    virtual ~CScreenOps();

    virtual void NextLine();
    virtual void LineFeed();
    virtual void CarriageReturn() { DoCarriageReturn(); }
    virtual void MakeCell(SCREEN_CELL* cell, uint8_t byte);
    virtual void PutChar(uint8_t byte);
    virtual void PutLineDrawingChar(uint8_t byte) { (void)byte; }
    virtual void Erase(bool toEndOfLine, bool unprotectedOnly, bool toEndOfRegion);
    virtual void DrawBox(int row, int column) { (void)row; (void)column; }
    virtual void ClearScreen() { Erase(false, false, false); }
    virtual void SetScrollRegion(int left, int right);
    virtual void MoveCursor(SCREEN_POS pos, bool forward);
    virtual void Reset(bool hard);
    virtual void ResetRegionFull();
    virtual void WriteLabelLine(const char* text, int length, int index);
    virtual void SendAck() {}
    // Ask this instead of reading m_autoscroll: CWyseScreenOps answers false in protect mode
    // although the flag stays set.
    virtual bool IsAutoscroll() { return m_autoscroll; }
    void SaveRestoreState(CSavedScreenState* record, bool save);

    // This and GetRegion return references, so an assignment through them changes the screen's own
    // attribute or region at once.
    CELL_ATTR& GetAttributes() { return m_screen->Attributes(); }
    SCREEN_REGION& GetRegion() { return m_screen->Region(); }
    SCREEN_POS GetCursorPosition() const { return m_screen->Cursor(); }
    bool IsProtectMode() const { return m_screen->Page().protectMode; }
    void ResetRegion();
    // With follow pan, pans so that columns [left, right) show and keeps the
    // cursor on the shown part of them.
    void PanTo(int left, int right);
    void GotoCell(int row, int column, bool forward) { MoveCursor(SCREEN_POS{row, column, m_screen->CurrentPage()}, forward); }
    // Home is the top left cell of the region, which need not be row 0, column 0.
    void CursorHome() { GotoCell(GetRegion().top, GetRegion().left, true); }
    void CursorLeft();
    void CursorRight();
    void CursorUp(bool wrap);
    bool IndexLine(bool noScroll);
    void DoCarriageReturn();
    void TabForward();
    void TabBackward();
    // Insertion is deletion with a negative count: InsertLines(2, w) runs DeleteLines(-2, w), so
    // DeleteLines has to keep handling both signs.
    void InsertLines(int n, bool fullWidth) { DeleteLines(-n, fullWidth); }
    void DeleteLines(int n, bool fullWidth);
    void InsertChars(int n);
    void DeleteChars(int n);
    void InsertColumn(int n);
    void DeleteColumn(int n);
    void EraseArea(int startKind, int endKind, bool unprotectedOnly, uint8_t fill, bool useWPAttr, bool clearProtection);
    void EraseAreaCell(int startKind, int endKind, bool unprotectedOnly, const SCREEN_CELL& fill, bool clearProtection);
    void FillRectangle(int row, int column, const SCREEN_CELL& fill, bool unprotectedOnly, bool clearProtection);
    // Takes columns before rows, while DrawBox takes the row first and gets an absolute cell. From
    // row 3, column 10, DrawBoxRelative(5, 2) calls DrawBox(5, 15).
    void DrawBoxRelative(int columns, int rows) {
        SCREEN_POS c = GetCursorPosition();
        DrawBox(c.row + rows, c.column + columns);
    }
    void SetProtectMode(bool on);
    void SetLineLock(bool on);
    void SetAttributeMode(int mode);
    int AttributeMode() const { return m_attrMode; }
    // Null in every mode but 1, so a caller must test the result before using it.
    CELL_ATTR* GetCharAttributes() { return m_attrMode == 1 ? &GetAttributes() : nullptr; }
    void SetFieldAttribute(int which, uint16_t word);
    void SetLineSize(int row, int mode) { m_screen->SetLineSize(row, mode); }
    void SetMarginBellColumn();
    void SetCapsLock(bool on);
    // An override of WriteLabelLine must accept null text with length 0, since that is how a label
    // is cleared.
    void ClearLabelField(int index) { WriteLabelLine(nullptr, 0, index); }
    void Bell(int kind);

    CTextScreen* Screen() const { return m_screen; }
    CTextEngine* Engine() const { return m_engine; }
    CHostExtCommands* HostExt() const { return m_hostExt.get(); }
    // Set when a printed piece reaches the right margin and consumed by WritePrintable, which then
    // wraps or holds the cursor at the margin.
    bool pendingWrap = false;
    bool followPan = true;
    // 0x0011 is CA_DIM with CA_PROTECT. WritePrintable takes this whole record, set included, when
    // the current attribute has the protect bit.
    CELL_ATTR wpAttr{0x0011, 1, 0, 0};
    int lastNonCharMode = 3;

protected:
    CTextEngine* m_engine;
    CTextScreen* m_screen;
    std::unique_ptr<CHostExtCommands> m_hostExt;
    bool m_autoscroll = true;
    int m_attrMode = 1;

public:
    void SetAutoscroll(bool on) { m_autoscroll = on; }
};

// The Wyse screen: pages cycle, and the graphics flag maps 0x30-0x3F to line drawing.
class CWyseScreen : public CTextScreen {
public:
    explicit CWyseScreen(CTextEngine* engine) : CTextScreen(engine) { m_modes[TM_SCROLLBACK_SIZE] = 64; }
    void NextPage() override;
    void PreviousPage() override;
    bool PutCell(const SCREEN_POS& pos, const SCREEN_CELL& cell, bool respectProtection) override;
    void PutCellRun(SCREEN_POS* pos, const SCREEN_CELL* cells, int n) override;
    void PutTextRun(SCREEN_POS* pos, const uint8_t* bytes, int n, const SCREEN_CELL& base,
                    CCharsetTranslator* translator) override;
    void RetranslateScreen();
    bool graphics = false;
    CScreenOps* ops = nullptr;
};

class CWyseScreenOps : public CScreenOps {
public:
    CWyseScreenOps(CTextEngine* engine, CTextScreen* screen);
    void PutLineDrawingChar(uint8_t byte) override;
    void DrawBox(int row, int column) override;
    void SendAck() override;
    // While protect mode is on, text that wraps on the region's last row continues at the region's
    // top left instead of scrolling.
    bool IsAutoscroll() override { return !IsProtectMode() && m_autoscroll; }
};

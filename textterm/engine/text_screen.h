// The screen of a text session: pages of cells in rings of rows (page 0 keeps the
// scroll-back history), cursors, current attributes, tab stops, line locks, an
// optional status row and the terminal modes.
#pragma once
#include <cstdint>
#include <vector>
#include "screen_types.h"
#include "text_colors.h"

class CTextEngine;
class CDisplayCallback;
class ISettingsStore;
class CCharsetTranslator;
class CTextSelection;

struct CScrollback {
    int sizeSetting = 2;  // 2 = no setting applied yet
    int historyRows = 0;
    bool enabled = true;
};

// The cell size of the screen font (section "Dec"): fitted to the window
// within the minimums, or the preferred size; sizeAdjustable 0 keeps the
// Fonts page from changing them.
struct CTextFontSizes {
    int fitToWindow = 1;
    int cellWidth = 8, cellHeight = 16;
    int minWidth = 5, minHeight = 6;
    int sizeAdjustable = 1;
    enum { MIN_WIDTH = 3, MAX_WIDTH = 15, MIN_HEIGHT = 4, MAX_HEIGHT = 37 };
};

// The cell size fitted to a client area: at most 2.4 (3.5 from 91 columns)
// times as high as wide, at least 1.6 times, and never below the minimums.
void CalcCellSize(int width, int height, int rows, int columns, int minWidth, int minHeight, int* cellWidth,
                  int* cellHeight);

// The offset of a window of width columns that shows column, moved from offset
// as a cursor pan moves it: left to the column rounded down to 10, right in
// steps of 10; within 0 .. maxOffset.
int PanStepTo(int offset, int column, int width, int maxOffset);

struct CTextPage {
    int number = 0;
    int rowWidth = 0;
    std::vector<SCREEN_ROW> ring;
    std::vector<SCREEN_CELL> store;  // cells of every ring row
    uint64_t oldest = 0;             // absolute numbers only grow (64 bits: never wrap)
    uint64_t oldestEnd = 0;
    int ringSize = 0;
    uint64_t top = 0;
    uint64_t bottom = 0;
    uint64_t displayTop = 0;
    int panOffset = 0;
    int horzPos = 0;
    int lastShownColumn = 0;
    bool scrollBarsAllowed = false;
    bool lineLocks[kMaxScreenRows] = {};
    int lockCount = 0;
    uint16_t bodyAttr = 0;
    uint16_t statusAttr = 0;
    SCREEN_POS cursor{0, 0, 0};
    CScrollback scrollback;
    bool protectMode = false;
    CTextSelection* selection = nullptr;  // the view's selection of this page, not owned
    int HistoryRows() const { return int(top - oldest); }
};

class CTextScreen {
public:
    explicit CTextScreen(CTextEngine* engine);
    virtual ~CTextScreen();

    // Overridable operations.
    virtual void FillRegion(const SCREEN_POS& from, const SCREEN_POS& to, bool unprotectedOnly,
                            const SCREEN_REGION* region, const SCREEN_CELL* fill, bool clearProtection);
    virtual void NextPage();
    virtual void PreviousPage();
    virtual bool NextUnprotected(SCREEN_POS* pos, const SCREEN_REGION* region, bool forward);
    virtual bool NextUnlockedLine(SCREEN_POS* pos, const SCREEN_REGION* region, bool forward);
    virtual bool PutCell(const SCREEN_POS& pos, const SCREEN_CELL& cell, bool respectProtection);
    // Writes a run of cells from pos on one row (protection not respected), advancing pos.
    virtual void PutCellRun(SCREEN_POS* pos, const SCREEN_CELL* cells, int n);
    // Translates and writes received bytes from pos on one row (protection not
    // respected), advancing pos; base is the cell of a byte 32-127 (CCharsetTranslator::PlainCell).
    virtual void PutTextRun(SCREEN_POS* pos, const uint8_t* bytes, int n, const SCREEN_CELL& base,
                            CCharsetTranslator* translator);

    // Geometry, pages, modes.
    void SetGeometry(const TERM_GEOMETRY* g);
    const TERM_GEOMETRY* Geometry() const { return m_geometry; }
    int SetSize(int rows, int columns);
    void AllocatePage(int n, bool allocateRows);
    void AllocateRows();
    void ApplyTerminalModes();
    void SetWideMode(bool wide);
    void SelectPage(int n);
    void SerializeModes(ISettingsStore* store);

    // Rows and cells (rows relative to the current page's top).
    SCREEN_ROW* RowAt(int row);
    SCREEN_ROW* AbsRow(CTextPage& p, uint64_t abs);
    SCREEN_CELL* GetCellAt(int row, int column);
    bool PutCellAdvance(SCREEN_POS* pos, const SCREEN_CELL& cell, bool respectProtection);
    void InsertCells(int row, int column, int end, int n);
    void DeleteCells(int row, int column, int end, int n);
    bool ClipToUnprotected(int row, int column, int* end);
    int NextProtectedColumn(int row, int column, int end);
    void AdvanceToProtected(SCREEN_POS* pos, const SCREEN_REGION* region);
    void SetLineSize(int row, int mode);

    // Line locks.
    void SetLineLock(int row, bool on);
    void ClearLineLocks();
    bool IsLineLocked(int row) const;
    int LockCount() const { return Page().lockCount; }

    // Scrolling and clearing.
    void SetTopRow(uint64_t top);
    void SetOldestRow(uint64_t r);
    void SetHorzScroll(int h);
    void SwapRows(uint64_t a, uint64_t b);
    void ScrollRegion(const SCREEN_REGION& region, int n);
    bool ClearPage();
    void CopyScreenToHistory();
    void ClearHistory();
    void SetScrollbackSize(int setting);
    int RowsForScrollback(int setting) const;

    // Tab stops.
    int NextTabStop(int column) const;
    int PreviousTabStop(int column) const;
    int LastTabStop() const;
    void SetTabStop(int column, bool on);
    void ClearAllTabStops();
    bool TabStop(int column) const { return column >= 0 && column < kMaxScreenColumns && m_tabs[column]; }

    // Link highlights: kind 0 clears them, 1 and 2 mark a run of a row, 3 redraws.
    int HighlightLinks(int kind, int row, int from, int to);
    int ClearHighlights();
    // 0 when the cell shows no link, else its kind.
    int HotlinkAt(int row, int column);
    void ToggleWideMode() { SetWideMode(!m_modes[TM_WIDE]); }

    // Cursor.
    bool MoveCursorTo(const SCREEN_POS& pos);

    // Panning: the first allocated column shown while fewer columns are shown
    // than allocated. PanBy moves it within 0 .. allocated - shown columns.
    int GetPanOffset() const { return Page().panOffset; }
    void PanBy(int delta);
    void SetPan(int offset);
    // With auto pan, a cursor left of the shown columns pans to its column
    // rounded down to 10, one at or right of them pans right in steps of 10.
    void PanToCursor(const SCREEN_POS& pos);
    SCREEN_POS Cursor() const { return Page().cursor; }

    // Invalidation (painting belongs to the view).
    void InvalidateCells(int row, int from, int to);
    void RequestFullRedraw() { m_fullRedraw = true; ++m_changeCount; }
    bool TakeFullRedraw() { bool f = m_fullRedraw; m_fullRedraw = false; return f; }
    unsigned ChangeCount() const { return m_changeCount; }

    void OnCellWrite();
    void NotifyCell(int row, int column, const SCREEN_CELL& cell);
    void NotifyEndUpdate();

    // The colours of a cell on an absolute row of the current page: the page's body
    // attributes (its status attributes on the status row) join the cell's own.
    void GetCellColors(const CELL_ATTR& attributes, uint64_t absRow, bool blinkOff, bool outside, uint32_t* fg,
                       uint32_t* bg);

    // Accessors.
    CTextPage& Page() { return *m_pages[m_current]; }
    const CTextPage& Page() const { return *m_pages[m_current]; }
    CTextPage* PageAt(int n) { return n >= 0 && n < kMaxPages ? m_pages[n] : nullptr; }
    int CurrentPage() const { return m_current; }
    int PageCount() const { return m_pageCount; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int AllocColumns() const { return m_allocColumns; }
    int AllocRows() const { return m_allocRows; }
    bool HasStatusRow() const { return m_statusRow != nullptr; }
    SCREEN_ROW* StatusRow() { return m_statusRow; }
    int DataRows() const { return HasStatusRow() ? m_rows - 1 : m_rows; }
    TERMINAL_MODES& Modes() { return m_modes; }
    CTextColors& Colors() { return m_colors; }
    CELL_ATTR& Attributes() { return m_attr; }
    CTextEngine* Engine() const { return m_engine; }
    SCREEN_REGION& Region() { return m_region; }
    bool insertMode = false;
    bool revealOnOutput = false;
    int autoSizeWindow = 0;   // the session frame is resized to fit the text
    bool autoPan = false;     // cursor moves pan the columns (PanToCursor)
    // Rows and columns the view's window has no room for (set by its layout).
    int hiddenRows = 0, hiddenColumns = 0;
    CTextFontSizes fontSizes;
    int marginBell80 = 72;
    int marginBell132 = 124;

protected:
    CDisplayCallback* Callback() const;
    // The callback when it forwards cell reports to a target; the plain one ignores them.
    CDisplayCallback* CellSink() const { return m_cellSink; }
    void FreePage(int n);
    void AllocateRing(CTextPage& p, int rows);
    void BlankRow(SCREEN_ROW& r, int from, int to);
    void ShiftCells(int row, int column, int end, int n, bool insert);
    void ReportSize();

    CTextEngine* m_engine;
    CDisplayCallback* m_cellSink = nullptr;
    CTextPage* m_pages[kMaxPages] = {};
    int m_pageCount = 1;
    int m_current = 0;
    SCREEN_ROW* m_statusRow = nullptr;
    std::vector<SCREEN_CELL> m_statusCells;
    SCREEN_ROW m_statusRowRecord{};
    int m_columns = 80, m_rows = 24;
    int m_allocColumns = 0, m_allocRows = 0;
    SCREEN_REGION m_region{-1, -1, -1, -1};
    const TERM_GEOMETRY* m_geometry = nullptr;
    TERMINAL_MODES m_modes;
    CTextColors m_colors;
    CELL_ATTR m_attr{0, 1, 0, 0};
    bool m_tabs[kMaxScreenColumns] = {};
    bool m_fullRedraw = false;
    int m_highlightSum = 0;
    unsigned m_changeCount = 0;
};

// Largest "ScrollBackSize" taken from a session file (about 21,000 rows at 132 columns).
constexpr int kMaxScrollbackSetting = 1024;

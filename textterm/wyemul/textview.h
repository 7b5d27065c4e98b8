// The text terminal's session view and frame: the view paints the engine's
// screen cells with the screen faces and the attribute colours, keeps the caret
// at the cursor, shows the scroll-back history and the page's selection, and
// carries the copy and select commands.
#pragma once

#include <allemview.h>
#include <orvaframe.h>
#include <statbar.h>

#include <memory>
#include <string>
#include <vector>

#include "screen_types.h"

// Members the module's tests call in it.
#ifdef WYEMUL_BUILD
#define WYEMUL_API __declspec(dllexport)
#else
#define WYEMUL_API __declspec(dllimport)
#endif

class CTextDispDoc;

// "WM_MOVEWINDOW"(dx, dy): the session frame loses dx at the right and dy at the bottom.
UINT OrvaMsgMoveWindow();
// "WM_WGCLIENTCOMMAND"(code), sent by an outside client of the view: 1 or 2 clear
// the screen, 3 prints it, 4 sends a break, 5 resets the terminal.
UINT OrvaMsgClientCommand();
class CTextScreen;
class CTextSelection;
struct SCREEN_ROW;

// Edit and view commands of a text session.
enum {
    ID_TEXT_COPY = 57634,
    ID_TEXT_COPY_TABLE = 13787,
    ID_TEXT_CLEAR_SCREEN = 32761,
    ID_TEXT_CLEAR_HISTORY = 32762,
    ID_TEXT_SELECT_SCREEN = 32780,
    ID_TEXT_SELECT_ALL = 57642,
    ID_TEXT_POPUP_KEYBOARD = 3785,
    ID_TEXT_POPUP_SIZE = 32902,
    ID_TEXT_COPY_TO_HISTORY = 32760,
    ID_TEXT_WIDE_MODE = 32905,
    ID_TEXT_HARD_RESET = 3511,
    ID_TEXT_SOFT_RESET = 3510,
    ID_TEXT_COPY_TO_FILE = 32802,   // the document's command; enabled here on a selection
};

// The TrueType face of a cell's character-set number; null for the sets drawn
// with the face of set 1.
WYEMUL_API const char* ScreenFaceOfSet(int set);

// The cell size fitted to a client area: at most 2.4 (3.5 from 91 columns) times
// as high as wide, at least 1.6 times, and never below the minimums.
WYEMUL_API CSize CalcCellSizeForWindow(int width, int height, int rows, int columns, int minWidth, int minHeight);

class CTextDispView : public CAllEmView {
    DECLARE_DYNAMIC(CTextDispView)
public:
    CTextDispView();
    ~CTextDispView() override;
    void OnDraw(CDC* dc) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;
    void OnInitialUpdate() override;
    HGLOBAL GetSelectedText(int& length) override;
    HGLOBAL GetScreenText(int& length) override;
    void MouseWheelScroll(UINT code, UINT lines) override;
    // Hotlinks: highlighted cells of the screen, the kind of the one under the pointer.
    int HighlightLinkCmd(LINKCMD_TYPE command, int row, int first, int last) override;
    LINKCMD_TYPE OnInternetLink(int& row, int& column) override;
    // Glyph bitmaps of a set's screen face for an outside client (WGFontRequest in request).
    LRESULT OnWGGetFont(UINT, LONG request) override;
    // The print job: the session's printer prints on the printer's context.
    void DoEmulPrint(EMPRINT_TYPE kind, CDC* printer) override;
    // Print Direct starts no job when the host's text was printed already.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    CTextDispDoc* GetTextDoc() const;

    // The size of one cell and the client point of a cell of the shown rows
    // (rows count from the top of the view, columns are the page's).
    CSize CellSize() const { return m_cell; }
    WYEMUL_API CPoint CellToPoint(int row, int column) const;
    // The cell under a client point: rows from the page's top row (history negative).
    WYEMUL_API SCREEN_POS PointToCell(CPoint point) const;
    // Rows and columns the window has no room for at the cell size in force,
    // and the page's column shown at the text's left edge.
    int HiddenRows() const { return m_hiddenRows; }
    int HiddenColumns() const { return m_hiddenColumns; }
    WYEMUL_API int FirstShownColumn() const;
    // Lays the text out again for the window as it is and redraws it.
    void Relayout();

    // The page's selection (made on first use); null without a screen.
    WYEMUL_API CTextSelection* Selection();
    WYEMUL_API bool CopyToClipboard(bool table);
    WYEMUL_API void SelectScreen(bool withHistory);
    // Rows of history shown above the live screen.
    WYEMUL_API int HistoryShown();
    // A scroll-bar code (SB_LINEUP ...) on the vertical bar; 18 and 19 scroll by count lines.
    // The bar's range is the history and the hidden rows.
    WYEMUL_API void ScrollVert(int code, int count);
    // A scroll-bar code on the horizontal bar, whose range is the hidden columns.
    WYEMUL_API void ScrollHorz(int code, int count);
    // Back to the live screen; host data flows again.
    WYEMUL_API void RevealLive();
    // Blinking cells show their text in phase 0 and only their background in
    // phase 1; the timer runs while such cells are shown.
    enum { TIMER_BLINK = 7, BLINK_MS = 1000 };
    bool BlinkPhase() const { return m_blinkPhase; }

protected:
    struct FaceFont {
        int set;
        uint16_t attr;
        CSize size;
        HFONT font;
        bool fixed;   // every glyph advances by the cell width
    };
    HFONT CellFont(int set, uint16_t attr, CSize size, bool* fixed);
    void ClearFonts();
    void Layout();
    void UpdateScrollBar();
    void UpdateCaret();
    CTextScreen* Screen() const;
    // The row shown at a view row (history included; the status row stays at the bottom).
    // The row shown at a row of the view, and its absolute number.
    SCREEN_ROW* ShownRow(int viewRow, uint64_t* abs);
    void PaintRow(HDC hdc, int viewRow);
    // Vertical bar positions: 0 the oldest history row at the top, history
    // rows the live top row, up to history + hidden rows.
    int HistoryRange();
    int VertPos();
    void SetVertPos(int position);
    void SetHorzPos(int position);
    // Page rows shown (the status row included) and data rows among them.
    int ShownRows() const;
    int ShownDataRows() const;
    // The absolute row shown at the top of the view.
    uint64_t FirstShownRow() const;
    // With auto pan, the hidden columns scroll to bring the cursor into view.
    void PanToCursor();
    void UpdateBlinkTimer(bool blinkShown);
    void PaintBorderShading(HDC hdc, CTextScreen* screen);

    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnMoveWindowMsg(WPARAM dx, LPARAM dy);
    afx_msg LRESULT OnClientCommand(WPARAM code, LPARAM);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnCopy() { CopyToClipboard(false); }
    afx_msg void OnCopyTable() { CopyToClipboard(true); }
    afx_msg void OnSelectScreen() { SelectScreen(false); }
    afx_msg void OnSelectAll() { SelectScreen(true); }
    afx_msg void OnClearScreen();
    afx_msg void OnClearHistory();
    afx_msg void OnCopyToHistory();
    afx_msg void OnWideMode();
    afx_msg void OnHardReset();
    afx_msg void OnSoftReset();
    void ResetEngine(bool hard);
    afx_msg void OnUpdateNeedsSelection(CCmdUI* ui);
    afx_msg void OnUpdateNeedsActive(CCmdUI* ui);
    afx_msg void OnUpdateNeedsHistory(CCmdUI* ui);
    afx_msg void OnPopupKeyboard();
    afx_msg void OnUpdatePopupKeyboard(CCmdUI* ui);
    afx_msg void OnPopupSize();
    afx_msg void OnUpdatePopupSize(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

    CSize m_cell{8, 16};
    CPoint m_origin{0, 0};
    CSize m_laidOutFor{0, 0};
    CSize m_laidOutGrid{0, 0};   // the screen's columns and rows, and the
    int m_laidOutHorz = 0;       // horizontal position, at the last layout
    int m_hiddenRows = 0, m_hiddenColumns = 0;
    int m_rowsDown = 0;   // live rows scrolled past at the top while rows are hidden
    std::vector<FaceFont> m_fonts;
    std::unique_ptr<CTextSelection> m_selection;
    CTextScreen* m_selectionScreen = nullptr;
    bool m_dragging = false;
    bool m_caret = false;
    bool m_blinkPhase = false;
    UINT_PTR m_blinkTimer = 0;
    std::vector<bool> m_blinkRows;   // view rows holding blinking cells at the last paint
};

// The session frame; its status group lives while the frame has the
// session's events.
class CTextDispFrameWnd : public COrvaBaseFrame {
    DECLARE_DYNAMIC(CTextDispFrameWnd)
public:
    ~CTextDispFrameWnd() override;
    void AddEvents(IEventManager* events) override;
    void RemoveEvents() override;
    // The personality's status group (not yet created).
    virtual CTextStatBarChild* AllocStatBarChild() { return new CTextStatBarChild; }
    CTextStatBarChild* GetStatBarChild() const { return m_statBar; }

protected:
    // A minimized session hides its popup keyboard; restored as the active one it shows it.
    afx_msg void OnSize(UINT type, int cx, int cy);
    // With auto size the text is laid out again once the user's sizing ends.
    afx_msg LRESULT OnExitSizeMove(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CTextStatBarChild* m_statBar = nullptr;
};

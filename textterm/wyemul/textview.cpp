/*
 * Paints a text session's screen cells into a GDI window and turns scrolling, mouse and menu input
 * into changes of that screen, its selection or its engine. The view reaches its data through the
 * document's engine on demand, so painting, scrolling and selecting start by fetching the current
 * screen. Layout derives the cell size, the origin and the hidden row and column counts from the
 * client area; CellToPoint and PointToCell depend on those values, so it has to run before
 * anything is mapped. The vertical position is split between the page's displayTop, for history,
 * and m_rowsDown, for live rows that do not fit. Whatever moves the text lays out first, then
 * refreshes scroll bars and caret. The frame class adds the status bar and keeps the popup
 * keyboard in step with the window.
 */
#include "textview.h"

#include <textprint.h>

#include <algorithm>
#include <cstring>

#include "charset.h"
#include "text_screen.h"
#include "text_selection.h"
#include "textdoc.h"

#include <modstart.h>
#include <glyphbits.h>
#include <popupkbd.h>

IMPLEMENT_DYNAMIC(CTextDispView, CAllEmView)
IMPLEMENT_DYNAMIC(CTextDispFrameWnd, COrvaBaseFrame)

ORVA_REGISTERED(OrvaMsgMoveWindow, "WM_MOVEWINDOW")
static UINT s_msgMoveWindow = OrvaMsgMoveWindow();
// The message map stores the address of a UINT variable for a registered message, so the number is
// kept in a static instead of being fetched by a call in the map.
ORVA_REGISTERED(OrvaMsgClientCommand, "WM_WGCLIENTCOMMAND")
static UINT s_msgClientCommand = OrvaMsgClientCommand();

// Copy to File has its enabling handled here but no command entry in this map. A command added
// here needs its update entry too if it depends on a selection, an active engine or history.
BEGIN_MESSAGE_MAP(CTextDispView, CAllEmView)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_TIMER()
    ON_REGISTERED_MESSAGE(s_msgMoveWindow, OnMoveWindowMsg)
    ON_REGISTERED_MESSAGE(s_msgClientCommand, OnClientCommand)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_COMMAND(ID_TEXT_COPY, OnCopy)
    ON_UPDATE_COMMAND_UI(ID_TEXT_COPY, OnUpdateNeedsSelection)
    ON_COMMAND(ID_TEXT_COPY_TABLE, OnCopyTable)
    ON_UPDATE_COMMAND_UI(ID_TEXT_COPY_TABLE, OnUpdateNeedsSelection)
    ON_COMMAND(ID_TEXT_SELECT_SCREEN, OnSelectScreen)
    ON_UPDATE_COMMAND_UI(ID_TEXT_SELECT_SCREEN, OnUpdateNeedsActive)
    ON_COMMAND(ID_TEXT_SELECT_ALL, OnSelectAll)
    ON_UPDATE_COMMAND_UI(ID_TEXT_SELECT_ALL, OnUpdateNeedsHistory)
    ON_COMMAND(ID_TEXT_CLEAR_SCREEN, OnClearScreen)
    ON_UPDATE_COMMAND_UI(ID_TEXT_CLEAR_SCREEN, OnUpdateNeedsActive)
    ON_COMMAND(ID_TEXT_CLEAR_HISTORY, OnClearHistory)
    ON_UPDATE_COMMAND_UI(ID_TEXT_CLEAR_HISTORY, OnUpdateNeedsHistory)
    ON_COMMAND(ID_TEXT_COPY_TO_HISTORY, OnCopyToHistory)
    ON_UPDATE_COMMAND_UI(ID_TEXT_COPY_TO_HISTORY, OnUpdateNeedsActive)
    ON_COMMAND(ID_TEXT_WIDE_MODE, OnWideMode)
    ON_UPDATE_COMMAND_UI(ID_TEXT_WIDE_MODE, OnUpdateNeedsActive)
    ON_COMMAND(ID_TEXT_HARD_RESET, OnHardReset)
    ON_UPDATE_COMMAND_UI(ID_TEXT_HARD_RESET, OnUpdateNeedsActive)
    ON_COMMAND(ID_TEXT_SOFT_RESET, OnSoftReset)
    ON_UPDATE_COMMAND_UI(ID_TEXT_SOFT_RESET, OnUpdateNeedsActive)
    ON_UPDATE_COMMAND_UI(ID_TEXT_COPY_TO_FILE, OnUpdateNeedsSelection)
    ON_COMMAND(ID_TEXT_POPUP_KEYBOARD, OnPopupKeyboard)
    ON_UPDATE_COMMAND_UI(ID_TEXT_POPUP_KEYBOARD, OnUpdatePopupKeyboard)
    ON_COMMAND(ID_TEXT_POPUP_SIZE, OnPopupSize)
    ON_UPDATE_COMMAND_UI(ID_TEXT_POPUP_SIZE, OnUpdatePopupSize)
END_MESSAGE_MAP()

namespace {

// TrueType faces by character-set number; sets without one draw with set 1's.
const char* const kFaces[30] = {
    nullptr, "OvfASCII", "OvfDecSpecGraph", "OvfDecSuppGraph", "OvfIsoLatin", "OvfDecTech", "OvfPCAscii",
    "OvfIsoLatin2", nullptr, "OvfWProc", "OvfDGLn", "OvfDGMos", "OvfDGInt", "OvfKata", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "OvfCRM", "OvfPC0",
    "OvfSymbol"};

// The last character code + 1 of each set's glyphs.
const short kLastCodes[30] = {256, 127, 127, 127, 129, 127, 127, 127, 256, 127, 57,  127, 127, 96,  128,
                              128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 127, 113, 179};

// With the font bits and CA_HOSTCOLOURS these decide where PaintRow splits a row into runs.
// CA_BLANK is left out on purpose of the mask: blank cells become spaces inside a run and do not
// break it.
const uint16_t kColourBits = CA_DIM | CA_UNDERLINE | CA_BLINK | CA_REVERSE | CA_PROTECT | CA_CONCEAL | CA_SELECTED | CA_LINK1 | CA_LINK2;
// CellFont masks with these, so styles that differ in colour attributes alone share one cached
// font.
const uint16_t kFontBits = CA_BOLD | CA_UNDERLINE;
}  // namespace

// Null for set 0, for numbers outside the table and for empty entries: set 9 has a face, set 8 has
// none. CellFont then falls back to set 1, and PaintRow translates the characters.
const char* ScreenFaceOfSet(int set) { return set > 0 && set < 30 ? kFaces[set] : nullptr; }

// Null when the document is not a text document, when it has no engine yet, or when the engine's
// printer is of another class or absent.
static CWinTextPrinter* PrinterOf(CDocument* document)
{
    CTextDispDoc* doc = DYNAMIC_DOWNCAST(CTextDispDoc, document);
    CTextEngine* engine = doc ? doc->GetEngine() : nullptr;
    return engine ? dynamic_cast<CWinTextPrinter*>(engine->Printer()) : nullptr;
}

void CTextDispView::DoEmulPrint(EMPRINT_TYPE kind, CDC* printer)
{
    if (CWinTextPrinter* text = PrinterOf(GetDocument()))
        text->Print(int(kind), printer);
}

// Returning FALSE makes MFC drop the print job before it starts, so a direct print with no text
// waiting produces no empty page. Other jobs take the base class's path.
BOOL CTextDispView::OnPreparePrinting(CPrintInfo* info)
{
    CWinTextPrinter* text = PrinterOf(GetDocument());
    if (info->m_bDirect && text && !text->HasDirectText())
        return FALSE;
    return CAllEmView::OnPreparePrinting(info);
}

CSize CalcCellSizeForWindow(int width, int height, int rows, int columns, int minWidth, int minHeight)
{
    int w = 0, h = 0;
    CalcCellSize(width, height, rows, columns, minWidth, minHeight, &w, &h);
    return CSize(w, h);
}

// ---- Frame ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTextDispFrameWnd, COrvaBaseFrame)
    ON_WM_SIZE()
    ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
END_MESSAGE_MAP()

CTextDispFrameWnd::~CTextDispFrameWnd() { delete m_statBar; }

// The popup keyboard follows the session's window: hidden with a minimized frame, shown again on
// restore or maximize.
void CTextDispFrameWnd::OnSize(UINT type, int cx, int cy)
{
    COrvaBaseFrame::OnSize(type, cx, cy);
    auto* doc = DYNAMIC_DOWNCAST(CTextDispDoc, GetActiveDocument());
    CPopupKeyboard* popup = doc ? doc->GetPopupKeyboard() : nullptr;
    if (!popup)
        return;
    if (type == SIZE_MINIMIZED) {
        popup->Hide();
    } else if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) {
        // Restoring a frame that is not the active MDI child must not bring up its keyboard over
        // another session's.
        CMDIFrameWnd* main = GetMDIFrame();
        if (main && main->MDIGetActive() == this)
            popup->Show();
    }
}

// Layout does not fit the frame to the text while the mouse is captured, which is the case during
// a border drag. This is where the postponed fit is made up for.
LRESULT CTextDispFrameWnd::OnExitSizeMove(WPARAM, LPARAM)
{
    auto* doc = DYNAMIC_DOWNCAST(CTextDispDoc, GetActiveDocument());
    CTextEngine* engine = doc ? doc->GetEngine() : nullptr;
    CTextScreen* screen = engine ? engine->Screen() : nullptr;
    if (screen && screen->autoSizeWindow)
        if (auto* view = DYNAMIC_DOWNCAST(CTextDispView, GetActiveView()))
            view->Relayout();
    return 1;
}

void CTextDispFrameWnd::AddEvents(IEventManager* events)
{
    COrvaBaseFrame::AddEvents(events);
    // Repeated calls keep the existing bar; without an event manager none is made.
    if (m_statBar || !events)
        return;
    CDocument* doc = GetActiveDocument();
    // The session supplies the language of the bar; without a session document the language is 0.
    CBaseDocInfo* session = doc && doc->IsKindOf(RUNTIME_CLASS(COrvaBaseDoc)) ? static_cast<CBaseDocInfo*>(doc) : nullptr;
    m_statBar = AllocStatBarChild();
    // Without the host's status bar the session has no panes.
    if (m_statBar && !(m_statBar->Create(g_moduleDescriptor.moduleKey, session ? session->GetSessionLangID() : 0, this,
                                         events) &&
                       m_statBar->InitPanes())) {
        // InitPanes runs only after a successful Create. If either fails the pointer goes back to
        // null, so the frame works without a bar and a later AddEvents can try again.
        delete m_statBar;
        m_statBar = nullptr;
    }
}

// The bar was created with the event manager, so it is deleted before the base class removes its
// events. The null pointer keeps the destructor from deleting it twice and lets AddEvents make a
// new one.
void CTextDispFrameWnd::RemoveEvents()
{
    delete m_statBar;
    m_statBar = nullptr;
    COrvaBaseFrame::RemoveEvents();
}

// ---- View: colours, fonts, layout ------------------------------------------------------------

CTextDispView::CTextDispView() {}

// Pages hold a plain pointer to this view's selection, set in Selection(). It has to be taken back
// before the selection is freed, or a later cell write on the page would reach a dead object.
// Pages that point to a different selection are left alone.
CTextDispView::~CTextDispView()
{
    if (m_selectionScreen && m_selection)
        for (int n = 0; n < kMaxPages; ++n)
            if (CTextPage* p = m_selectionScreen->PageAt(n); p && p->selection == m_selection.get())
                p->selection = nullptr;
    ClearFonts();
}

CTextDispDoc* CTextDispView::GetTextDoc() const { return DYNAMIC_DOWNCAST(CTextDispDoc, m_pDocument); }

// Null until the document has an engine with a screen, so callers test it. It is looked up on each
// use and not stored, so the view follows the engine the document has at that moment.
CTextScreen* CTextDispView::Screen() const
{
    CTextDispDoc* doc = GetTextDoc();
    CTextEngine* engine = doc ? doc->GetEngine() : nullptr;
    return engine ? engine->Screen() : nullptr;
}

// Handles given out by CellFont end here, so none may still be selected into a device context.
// PaintRow puts the old font back after each run for this reason.
void CTextDispView::ClearFonts()
{
    for (FaceFont& f : m_fonts)
        ::DeleteObject(f.font);
    m_fonts.clear();
}

// Finds or makes the font for a set, style and glyph size. The handle stays owned by m_fonts and
// is good until ClearFonts; null means GDI could not create it. The size is that of the glyph, not
// always of the cell: a double-width row in 8 by 16 cells asks for 16 by 16.
HFONT CTextDispView::CellFont(int set, uint16_t attr, CSize size, bool* fixed)
{
    *fixed = false;
    const char* face = ScreenFaceOfSet(set);
    if (!face) {
        // The set number is replaced before the cache is searched, so sets without a face, such as
        // 0 and 8, share set 1's entries.
        set = 1;
        face = kFaces[1];
    }
    attr &= kFontBits;
    for (const FaceFont& f : m_fonts)
        if (f.set == set && f.attr == attr && f.size == size) {
            *fixed = f.fixed;
            return f.font;
        }
    // A positive height asks GDI for a cell of that height, leading included, so a glyph fills its
    // row from top to bottom.
    HFONT font = ::CreateFontA(size.cy, size.cx, 0, 0, (attr & CA_BOLD) ? FW_BOLD : FW_NORMAL, FALSE,
                               (attr & CA_UNDERLINE) ? TRUE : FALSE, FALSE, SYMBOL_CHARSET, OUT_TT_ONLY_PRECIS,
                               CLIP_DEFAULT_PRECIS, 0, 0, face);
    if (!font)
        return nullptr;
    // A face whose glyphs all advance by the cell width is drawn without an
    // advance table (the table takes a slow path for these fonts).
    bool exact = false;
    // A wide and a narrow letter are measured; if both advance by exactly the cell width the face
    // counts as fixed. Without a device context the answer stays false, and the advance table then
    // keeps the columns aligned.
    if (HDC dc = ::CreateCompatibleDC(nullptr)) {
        HGDIOBJ old = ::SelectObject(dc, font);
        INT widths[2] = {};
        exact = ::GetCharWidth32A(dc, 'M', 'M', &widths[0]) && ::GetCharWidth32A(dc, 'i', 'i', &widths[1]) &&
                widths[0] == size.cx && widths[1] == size.cx;
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    // A font that could not be created was not stored, so the next paint tries again.
    m_fonts.insert(m_fonts.begin(), FaceFont{set, attr, size, font, exact});
    *fixed = exact;
    return font;
}

// Works out the cell size, hidden rows and columns, and origin, then records what they were
// computed for so that OnDraw can tell when they are stale. With no screen or an empty client area
// it returns early and the previous values stay.
void CTextDispView::Layout()
{
    CTextScreen* screen = Screen();
    CRect client;
    GetClientRect(&client);
    if (!screen || client.IsRectEmpty())
        return;
    const int rows = screen->Rows(), columns = screen->Columns();
    // The cell follows the window within the minimums, or keeps the preferred size.
    const CTextFontSizes& sizes = screen->fontSizes;
    // A preferred size below the minimum is raised to it side by side: preferred 6 by 10 with a
    // minimum of 8 by 12 gives 8 by 12.
    const CSize cell = sizes.fitToWindow
                           ? CalcCellSizeForWindow(client.Width(), client.Height(), rows, columns, sizes.minWidth,
                                                   sizes.minHeight)
                           : CSize(std::max(sizes.cellWidth, sizes.minWidth), std::max(sizes.cellHeight, sizes.minHeight));
    // Cached fonts were made for the old cell, so a new cell size discards them.
    if (cell != m_cell) {
        m_cell = cell;
        ClearFonts();
    }
    // The text stands in the middle of a larger window; a smaller one hides
    // the rows and columns that do not fit, shown by scrolling.
    const int spareX = int(client.Width() - columns * m_cell.cx), spareY = int(client.Height() - rows * m_cell.cy);
    // Rounded up, so a column that is partly cut off counts as hidden. 80 columns of 10 pixels in
    // a client 765 wide lack 35 pixels: (35 + 9) / 10 gives 4 hidden columns. At least one column
    // stays.
    const int hiddenColumns = spareX < 0 ? std::min(columns - 1, int((-spareX + m_cell.cx - 1) / m_cell.cx)) : 0;
    // The same rounding, but capped by the data rows: the status row is not scrolled away and at
    // least one data row remains.
    const int hiddenRows =
        spareY < 0 ? std::min(screen->DataRows() - 1, int((-spareY + m_cell.cy - 1) / m_cell.cy)) : 0;
    // Compared before the members are overwritten, because the scroll bars are refreshed at the
    // end only on a change.
    const bool hiddenChanged = hiddenColumns != m_hiddenColumns || hiddenRows != m_hiddenRows;
    m_hiddenColumns = screen->hiddenColumns = hiddenColumns;
    m_hiddenRows = screen->hiddenRows = hiddenRows;
    // A window that has grown hides fewer rows, so an old scroll distance may now be too large.
    m_rowsDown = std::min(m_rowsDown, hiddenRows);
    CTextPage& page = screen->Page();
    screen->SetHorzScroll(std::clamp(page.horzPos, 0, hiddenColumns));
    m_origin.x = std::max(0, spareX / 2);
    m_origin.y = std::max(0, spareY / 2);
    // At the end of a bar the last row or column ends at the window's edge.
    if (hiddenColumns && page.horzPos == hiddenColumns)
        m_origin.x = int(client.Width() - (columns - hiddenColumns) * m_cell.cx);
    // Example: 24 rows of 16 in a client 350 high hide 3 rows. The 21 shown rows take 336 pixels,
    // so at the end of the bar the origin becomes 14 and the last row ends at 350.
    if (hiddenRows && m_rowsDown == hiddenRows)
        m_origin.y = int(client.Height() - (rows - hiddenRows) * m_cell.cy);
    // OnDraw compares these three values with the current state and lays out again if one differs.
    // They are taken after the scroll position was clamped.
    m_laidOutFor = client.Size();
    m_laidOutGrid = CSize(columns, rows);
    m_laidOutHorz = page.horzPos;
    // With auto size the frame shrinks to the text, unless maximized or while
    // the mouse is captured (a drag, or the user sizing the frame: the fit
    // follows when the sizing ends).
    CFrameWnd* frame = GetParentFrame();
    if (screen->autoSizeWindow && frame && !frame->IsZoomed() && !frame->IsIconic() && !::GetCapture()) {
        // A spare of up to 3 pixels is ignored, since 3 / 2 is 1; from 4 on the frame gives up the
        // whole spare. A negative spare gives 0, so this path never enlarges the frame. The resize
        // is posted because Layout also runs inside OnSize and OnDraw, where resizing at once
        // would re-enter it.
        const int dx = spareX / 2 > 1 ? spareX : 0;
        const int dy = spareY / 2 > 1 ? spareY : 0;
        if (dx || dy)
            PostMessage(OrvaMsgMoveWindow(), WPARAM(dx), LPARAM(dy));
    }
    // Setting the bars can show or hide them, which changes the client area and brings Layout back
    // through OnSize. Doing it only after a change lets that settle.
    if (hiddenChanged)
        UpdateScrollBar();
}

// The zero size cannot match a real client area, so if Layout returns early here the next OnDraw
// lays out again.
void CTextDispView::Relayout()
{
    m_laidOutFor = CSize(0, 0);
    Layout();
    Invalidate(FALSE);
    UpdateCaret();
}

// Takes the spare pixels posted by Layout off the frame's outer size. The window rectangle comes
// in screen coordinates while MoveWindow wants the parent's for a child, hence the conversion;
// without it the frame would jump. The size is kept at 1 or more.
LRESULT CTextDispView::OnMoveWindowMsg(WPARAM dx, LPARAM dy)
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return 0;
    CRect r;
    frame->GetWindowRect(&r);
    if (CWnd* parent = frame->GetParent())
        parent->ScreenToClient(&r);
    frame->MoveWindow(r.left, r.top, std::max(1, r.Width() - int(dx)), std::max(1, r.Height() - int(dy)), TRUE);
    return 0;
}

// The page's column at the left edge of the text: the page's own pan offset plus the window's
// horizontal scroll.
int CTextDispView::FirstShownColumn() const
{
    CTextScreen* screen = Screen();
    return screen ? screen->Page().panOffset + screen->Page().horzPos : 0;
}

// Counts the status row, unlike ShownDataRows. With 25 rows, 24 of them data, and 3 hidden, this
// gives 22 and ShownDataRows 21.
int CTextDispView::ShownRows() const
{
    CTextScreen* screen = Screen();
    return screen ? screen->Rows() - m_hiddenRows : 0;
}

int CTextDispView::ShownDataRows() const
{
    CTextScreen* screen = Screen();
    return screen ? screen->DataRows() - m_hiddenRows : 0;
}

// The absolute number of the top row in view. While history is shown that is displayTop and
// m_rowsDown plays no part; otherwise it is the live top plus the rows scrolled down. The screen
// is not tested, so callers must have one.
uint64_t CTextDispView::FirstShownRow() const
{
    const CTextPage& p = Screen()->Page();
    return p.displayTop < p.top ? p.displayTop : p.top + uint64_t(m_rowsDown);
}

// The row counts from the top of the view, the column from the start of the page. With origin 4,
// first shown column 10 and cells 8 wide, column 12 lies at x = 4 + 2 * 8 = 20.
CPoint CTextDispView::CellToPoint(int row, int column) const
{
    return CPoint(m_origin.x + (column - FirstShownColumn()) * m_cell.cx, m_origin.y + row * m_cell.cy);
}

// Floor division: points left of or above the text belong to the cells there.
static int CellIndex(int offset, int size)
{
    // With size 8, offset -1 gives -1 where plain division would give 0, and -9 gives -2. A size
    // of 0, as before the first layout, is raised to 1 to avoid dividing by it.
    size = std::max(1, size);
    return offset >= 0 ? offset / size : -((-offset + size - 1) / size);
}

// The nearest cell to a point, clamped so that a drag outside the text still yields a valid cell.
// The row counts from the live screen's top, so rows in the history are negative.
SCREEN_POS CTextDispView::PointToCell(CPoint point) const
{
    CTextScreen* screen = Screen();
    if (!screen)
        return SCREEN_POS{0, 0, 0};
    const CTextPage& p = screen->Page();
    // Limited both by the columns the screen has allocated and by those the pan offset reaches.
    const int lastColumn = std::min(screen->AllocColumns(), p.panOffset + screen->Columns()) - 1;
    const int column = std::clamp(FirstShownColumn() + CellIndex(point.x - m_origin.x, m_cell.cx), 0, lastColumn);
    int row = std::clamp(CellIndex(point.y - m_origin.y, m_cell.cy), 0, std::max(0, ShownRows() - 1));
    // Example: with 5 history rows in view, view row 2 becomes 2 - 5 = -3; with 3 live rows
    // scrolled off instead, it becomes 5. The absolute numbers are unsigned, so they are made
    // signed before subtracting.
    if (row < ShownDataRows())
        row += int(int64_t(FirstShownRow()) - int64_t(p.top));
    else
        row = screen->DataRows();   // the status row
    return SCREEN_POS{row, column, screen->CurrentPage()};
}

// ---- Painting ------------------------------------------------------------------------------

SCREEN_ROW* CTextDispView::ShownRow(int viewRow, uint64_t* abs)
{
    // A view row past the data rows is the status row, which is the page's last absolute row. The
    // others count on from FirstShownRow, through history or live rows alike. The absolute number
    // goes back to the caller, which needs it for the colours.
    CTextScreen* screen = Screen();
    CTextPage& p = screen->Page();
    *abs = viewRow >= ShownDataRows() ? p.bottom - 1 : FirstShownRow() + uint64_t(viewRow);
    return screen->AbsRow(p, *abs);
}

// The screen does the work; a redraw command also invalidates the view. The window test covers a
// call made while no window exists.
int CTextDispView::HighlightLinkCmd(LINKCMD_TYPE command, int row, int first, int last)
{
    CTextScreen* screen = Screen();
    int answer = screen ? screen->HighlightLinks(command, row, first, last) : 0;
    if (command == LINKCMD_REDRAW && m_hWnd)
        Invalidate(FALSE);
    return answer;
}

// Uses the mouse position at the time of the call, not that of a message. The row and column are
// written once the mouse is over a row that is not history, whatever kind of link is then found;
// before that they are left as they were.
LINKCMD_TYPE CTextDispView::OnInternetLink(int& row, int& column)
{
    CTextScreen* screen = Screen();
    CPoint point;
    if (!screen || !::GetCursorPos(&point))
        return LINKCMD_NONE;
    ScreenToClient(&point);
    SCREEN_POS cell = PointToCell(point);
    if (cell.row < 0)
        return LINKCMD_NONE;  // the links are those of the live screen
    row = cell.row;
    column = cell.column;
    return LINKCMD_TYPE(screen->HotlinkAt(cell.row, cell.column));
}

// A hotlink is drawn underlined; the colour table can switch underline and dim off.
static uint16_t ShownStyle(const SCREEN_CELL& cell, const CTextColors& colors)
{
    uint16_t attr = cell.attr;
    if (attr & (CA_LINK1 | CA_LINK2))
        attr |= CA_UNDERLINE;
    // Tested after the links got their underline, so switching underline off removes it from links
    // as well.
    if (!colors.enableUnderline)
        attr &= uint16_t(~CA_UNDERLINE);
    if (!colors.enableDim)
        attr &= uint16_t(~CA_DIM);
    // Attributes that do not affect drawing are dropped, so they cannot split a run.
    return attr & (kColourBits | kFontBits | CA_HOSTCOLOURS);
}

// The host colour numbers of a cell, where its attributes use them.
static uint8_t HostColorsOf(const SCREEN_CELL& cell)
{
    // Cells without host colours all give 0, so whatever else their xlat holds cannot split a run.
    return (cell.attr & CA_HOSTCOLOURS) ? cell.xlat : 0;
}

// Draws one view row as a series of runs. OnDraw is the expected caller: there must be a screen,
// and m_blinkRows must already have an entry for the row.
void CTextDispView::PaintRow(HDC hdc, int viewRow)
{
    CTextScreen* screen = Screen();
    CTextEngine* engine = GetTextDoc()->GetEngine();
    CCharsetTranslator* translator = engine->Translator();
    const bool outside = engine->HasExternalDisplay();
    uint64_t abs = 0;
    SCREEN_ROW* row = ShownRow(viewRow, &abs);
    // The pan offset's columns; those scrolled out of the window are clipped.
    const int columns = std::min(screen->AllocColumns(), screen->Page().panOffset + screen->Columns());
    const SCREEN_CELL blank = BlankCell();
    // A row that does not exist, or one with fewer cells than the screen has columns, is filled up
    // with blank cells, so its area is painted too.
    auto cellAt = [&](int c) -> const SCREEN_CELL& {
        return row && row->cells && c < row->cellCount ? row->cells[c] : blank;
    };
    // Double-width rows hold each character in two cells and draw it over both;
    // double-height rows draw the upper or lower half of a glyph twice as tall.
    const int lineSize = row ? row->lineSize : 0;
    // On a double-width row the step of 2 reads cells 0, 2, 4 and so on; with cells 8 wide the
    // glyph is then 16 wide.
    const int step = IsDoubleWidth(lineSize) ? 2 : 1;
    // Line sizes from 2 up are double height, and of those 3 and 5 show the lower half. The font
    // is made two cells high and the clip box of one cell cuts out the wanted half.
    const bool tall = lineSize >= 2, lowerHalf = lineSize == 3 || lineSize == 5;
    const CSize glyph(m_cell.cx * step, m_cell.cy * (tall ? 2 : 1));
    // One advance per column is enough for the longest possible run.
    std::vector<INT> advances(size_t(columns), glyph.cx);
    int c = screen->Page().panOffset;
    while (c < columns) {
        // Runs of cells with the same colours, face and font style go out as one call.
        const SCREEN_CELL& first = cellAt(c);
        const uint16_t style = ShownStyle(first, screen->Colors());
        const int set = first.set;
        const uint8_t hostColors = HostColorsOf(first);
        std::string run;
        const int start = c;
        for (; c < columns; c += step) {
            const SCREEN_CELL& cell = cellAt(c);
            // The run takes its set and colours from its first cell, so a cell may join it only if
            // these agree.
            if (ShownStyle(cell, screen->Colors()) != style || cell.set != set || HostColorsOf(cell) != hostColors)
                break;
            uint8_t ch = ' ';
            if (!(cell.attr & CA_BLANK)) {
                // Cells of a set with its own face hold the face's code; the others
                // are drawn as the base character set shows them.
                ch = ScreenFaceOfSet(set) ? cell.ch : translator ? translator->CellToChar(cell) : cell.ch;
                // Codes below 0x20 have no glyph to show and are drawn as spaces.
                if (ch < 0x20)
                    ch = ' ';
            }
            run += char(ch);
        }
        uint32_t fg = 0, bg = 0;
        screen->GetCellColors(CELL_ATTR{style, first.set, first.selector, hostColors}, abs, m_blinkPhase, outside, &fg,
                              &bg);
        // Remembered for OnTimer, which invalidates just these rows, and for OnDraw, which runs
        // the timer only if there are some.
        if (style & CA_BLINK)
            m_blinkRows[size_t(viewRow)] = true;
        ::SetTextColor(hdc, fg);
        ::SetBkColor(hdc, bg);
        bool fixed = false;
        HFONT font = CellFont(set, style, glyph, &fixed);
        HGDIOBJ old = font ? ::SelectObject(hdc, font) : nullptr;
        CPoint at = CellToPoint(viewRow, start);
        // With an odd number of columns a double-width step can pass the end: for 81 columns c
        // reaches 82, and the minimum keeps the box inside. The box is fixed before the text
        // moves: for a lower half in cells 16 high the glyph starts 16 pixels higher, and its top
        // half falls outside the box.
        RECT box = {at.x, at.y, at.x + (std::min(c, columns) - start) * m_cell.cx, at.y + m_cell.cy};
        if (lowerHalf)
            at.y -= m_cell.cy;
        // The opaque box covers the whole run; blanks at its end need no glyphs
        // (unless underlined, where the line is drawn with them).
        size_t drawn = run.size();
        if (!(style & CA_UNDERLINE))
            while (drawn > 0 && run[drawn - 1] == ' ')
                --drawn;
        ::ExtTextOutA(hdc, at.x, at.y, ETO_OPAQUE | ETO_CLIPPED, &box, run.data(), UINT(drawn),
                      fixed ? nullptr : advances.data());
        if (old)
            ::SelectObject(hdc, old);
    }
}

// Fills the margins, brings a stale layout up to date and paints the shown rows. It covers the
// whole client area, which is why OnEraseBkgnd has nothing to erase.
void CTextDispView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    HDC hdc = dc->GetSafeHdc();
    CTextScreen* screen = Screen();
    if (!screen) {
        ::FillRect(hdc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        return;
    }
    // The margins around the text take the normal pair's background.
    const CTextColors::Pair& normal = screen->Colors().pairs[0];
    // Reverse video swaps the roles of the pair, so the margin takes the foreground colour to
    // match the text area.
    HBRUSH margin = ::CreateSolidBrush(screen->Modes()[TM_REVERSEVIDEO] ? normal.fg : normal.bg);
    ::FillRect(hdc, &client, margin);
    ::DeleteObject(margin);
    // The engine can change the grid or the scroll position without any WM_SIZE, so the layout is
    // checked here as well as in OnSize.
    if (client.Size() != m_laidOutFor || CSize(screen->Columns(), screen->Rows()) != m_laidOutGrid ||
        screen->Page().horzPos != m_laidOutHorz)
        Layout();
    if (screen->Modes()[TM_BORDERSHADING] && !screen->autoSizeWindow)
        PaintBorderShading(hdc, screen);
    int oldMode = ::SetBkMode(hdc, OPAQUE);
    // The marks are rebuilt from nothing on each paint, so the loop goes through all shown rows
    // even if a small part is invalid; GDI clips the output. Skipping rows would lose their marks
    // and stop their blinking.
    m_blinkRows.assign(size_t(screen->Rows()), false);
    for (int r = 0; r < ShownRows(); ++r)
        PaintRow(hdc, r);
    ::SetBkMode(hdc, oldMode);
    UpdateBlinkTimer(std::find(m_blinkRows.begin(), m_blinkRows.end(), true) != m_blinkRows.end());
}

// A band of the button face around the text with a two-pixel sunken frame.
void CTextDispView::PaintBorderShading(HDC hdc, CTextScreen* screen)
{
    // The rectangle covers the visible cells, without hidden rows and columns. The band is filled
    // across it too, so this must run before the rows are painted over it.
    const CPoint at = CellToPoint(0, FirstShownColumn());
    const CRect text(at, CSize((screen->Columns() - m_hiddenColumns) * m_cell.cx, ShownRows() * m_cell.cy));
    CRect band = text;
    band.InflateRect(5, 5);
    ::FillRect(hdc, &band, ::GetSysColorBrush(COLOR_BTNFACE));
    // Left and top edges, then right and bottom: outer line, then inner.
    auto edge = [&](int inset, int colourTopLeft, int colourBottomRight) {
        CRect r = text;
        r.InflateRect(inset, inset);
        HPEN topLeft = ::CreatePen(PS_SOLID, 1, ::GetSysColor(colourTopLeft));
        HPEN bottomRight = ::CreatePen(PS_SOLID, 1, ::GetSysColor(colourBottomRight));
        // The old pen is selected again at the end because a pen still selected into a device
        // context must not be deleted.
        HGDIOBJ old = ::SelectObject(hdc, topLeft);
        ::MoveToEx(hdc, r.left, r.bottom - 1, nullptr);
        ::LineTo(hdc, r.left, r.top);
        ::LineTo(hdc, r.right, r.top);
        ::SelectObject(hdc, bottomRight);
        ::MoveToEx(hdc, r.right - 1, r.top + 1, nullptr);
        ::LineTo(hdc, r.right - 1, r.bottom - 1);
        ::LineTo(hdc, r.left, r.bottom - 1);
        ::SelectObject(hdc, old);
        ::DeleteObject(topLeft);
        ::DeleteObject(bottomRight);
    };
    // The first argument is the distance from the text: the line pair at 2 pixels is the outer
    // one, that at 1 pixel the inner one.
    edge(2, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    edge(1, COLOR_WINDOWFRAME, COLOR_BTNFACE);
}

// ---- Glyphs for an outside client --------------------------------------------------------

LRESULT CTextDispView::OnWGGetFont(UINT, LONG request)
{
    auto* r = reinterpret_cast<WGFontRequest*>(INT_PTR(request));
    // The result is 1 for a refused request and 0 for a filled one. The set number indexes
    // kLastCodes, so it has to be below 30.
    if (!r || r->charset >= std::size(kLastCodes))
        return 1;
    // The client's sizes are bounded by what a glyph cell can be.
    const int width = r->cellWidth, height = r->cellHeight;
    if (width < 1 || width > 64 || height < 1 || height > 128)
        return 1;
    // A nonzero value drops the cached fonts first, so the glyphs come from a newly created font.
    if (r->value)
        ClearFonts();
    bool fixed = false;
    HFONT font = CellFont(r->charset, 0, CSize(width, height), &fixed);
    if (!font)
        return 1;
    // The glyph count is the table's entry less 32: for set 1, 127 - 32 = 95 glyphs, codes 32 to
    // 126.
    r->limitCode = 32;
    return FontGlyphBits(font, kLastCodes[r->charset] - 32, r) ? 0 : 1;
}

// ---- Blink ---------------------------------------------------------------------------------

void CTextDispView::UpdateBlinkTimer(bool blinkShown)
{
    // Called after every full paint, so it does nothing while the timer already matches what is
    // shown. If SetTimer fails the member stays 0 and the next paint tries again.
    if (blinkShown == (m_blinkTimer != 0) || !m_hWnd)
        return;
    if (blinkShown)
        m_blinkTimer = SetTimer(TIMER_BLINK, BLINK_MS, nullptr);
    else {
        KillTimer(TIMER_BLINK);
        m_blinkTimer = 0;
    }
    // Blinking starts from the same phase each time, and the phase is not left switched over when
    // the timer stops.
    m_blinkPhase = false;
}

void CTextDispView::OnTimer(UINT_PTR id)
{
    if (id != TIMER_BLINK) {
        CAllEmView::OnTimer(id);
        return;
    }
    // KillTimer does not remove a WM_TIMER already in the queue, so a late one is ignored here.
    if (!m_blinkTimer)
        return;
    m_blinkPhase = !m_blinkPhase;
    // Only the rows with blinking cells are painted again.
    CRect client;
    GetClientRect(&client);
    for (size_t r = 0; r < m_blinkRows.size(); ++r)
        if (m_blinkRows[r]) {
            // Only the y of the point is used; column 0 may lie outside the window, and the strip
            // spans the full client width.
            const CPoint at = CellToPoint(int(r), 0);
            CRect row(client.left, at.y, client.right, at.y + m_cell.cy);
            InvalidateRect(&row, FALSE);
        }
}

BOOL CTextDispView::OnEraseBkgnd(CDC*) { return TRUE; }  // OnDraw covers the whole client area

// The caret comes last because its size and place depend on the cell and origin that Layout has
// just set.
void CTextDispView::OnSize(UINT type, int cx, int cy)
{
    CAllEmView::OnSize(type, cx, cy);
    Layout();
    UpdateCaret();
}

// Panning comes first, since it can change the scroll position that the bars and the caret then
// show. An update may arrive before the window exists.
void CTextDispView::OnUpdate(CView*, LPARAM, CObject*)
{
    if (!m_hWnd)
        return;
    PanToCursor();
    UpdateScrollBar();
    Invalidate(FALSE);
    UpdateCaret();
}

// Layout refreshes the bars only when the hidden counts change; the explicit call covers a first
// layout where everything fits.
void CTextDispView::OnInitialUpdate()
{
    CAllEmView::OnInitialUpdate();
    Layout();
    UpdateScrollBar();
}

// ---- Caret ---------------------------------------------------------------------------------

void CTextDispView::OnSetFocus(CWnd* old)
{
    // COrvaBaseView is named directly, so an override in CAllEmView would not run. The same holds
    // in OnKillFocus.
    COrvaBaseView::OnSetFocus(old);
    Layout();
    UpdateCaret();
}

void CTextDispView::OnKillFocus(CWnd* next)
{
    COrvaBaseView::OnKillFocus(next);
    // Windows has one caret per message queue, so it is given up with the focus, and only if this
    // view made it.
    if (m_caret) {
        ::DestroyCaret();
        m_caret = false;
    }
}

// Destroys the caret and makes it anew on each call, because its size follows the cell and the
// cursor style. Without the focus nothing is done, as the caret then belongs to another window.
void CTextDispView::UpdateCaret()
{
    CTextScreen* screen = Screen();
    if (!m_hWnd || ::GetFocus() != m_hWnd || !screen)
        return;
    const CTextPage& p = screen->Page();
    const SCREEN_POS cursor = screen->Cursor();
    // A cursor past the data rows stands on the status row, the last one shown. Otherwise its live
    // row is shifted by the scrolling: with 3 rows scrolled off, row 10 is view row 7; with 5
    // history rows in view it is 15 and may lie outside.
    const int viewRow = cursor.row >= screen->DataRows()
                            ? ShownRows() - 1
                            : cursor.row - int(int64_t(FirstShownRow()) - int64_t(p.top));
    const int first = FirstShownColumn();
    // With 80 columns, 4 hidden and the first shown column 4, the cursor is in view in columns 4
    // to 79.
    const bool wanted = screen->Modes()[TM_CURSORVISIBLE] && viewRow >= 0 && viewRow < ShownRows() &&
                        cursor.column >= first && cursor.column < first + screen->Columns() - m_hiddenColumns;
    // The line style is a thin bar at the bottom of the cell: with cells 16 high and a bar of 2,
    // it starts 14 pixels down. Other styles fill the cell.
    const bool line = screen->Modes()[TM_CURSORSTYLE] == 1;
    const int height = line ? ::GetSystemMetrics(SM_CYBORDER) + 1 : m_cell.cy;
    if (m_caret)
        ::DestroyCaret();
    // m_caret is false both when no caret is wanted and when creating it failed, so it tells
    // whether there is one to destroy.
    m_caret = wanted && ::CreateCaret(m_hWnd, nullptr, m_cell.cx, height);
    if (!m_caret)
        return;
    CPoint at = CellToPoint(viewRow, cursor.column);
    ::SetCaretPos(at.x, at.y + (line ? m_cell.cy - height : 0));
    ::ShowCaret(m_hWnd);
}

// ---- Scroll-back ---------------------------------------------------------------------------

int CTextDispView::HistoryShown()
{
    // The number of history rows above the live screen now in view; 0 means the live rows are
    // shown.
    CTextScreen* screen = Screen();
    return screen ? int(screen->Page().top - screen->Page().displayTop) : 0;
}

// History can be scrolled on page 0 with scroll-back on. Elsewhere the range is 0 and the bar
// covers just the hidden live rows.
int CTextDispView::HistoryRange()
{
    CTextScreen* screen = Screen();
    const bool history = screen && screen->CurrentPage() == 0 && screen->Modes()[TM_SCROLLBACK_ON];
    return history ? screen->Page().HistoryRows() : 0;
}

// Position 0 is the oldest row. With 100 history rows, 30 of them shown gives 70, the top of the
// live screen is 100, and 3 live rows scrolled off give 103.
int CTextDispView::VertPos() { return HistoryRange() - HistoryShown() + m_rowsDown; }

void CTextDispView::UpdateScrollBar()
{
    CTextScreen* screen = Screen();
    if (!m_hWnd || !screen)
        return;
    const int history = HistoryRange();
    SCROLLINFO si = {sizeof si, SIF_ALL};
    si.nMin = 0;
    si.nPage = UINT(std::max(1, ShownDataRows()));
    // Windows lets the thumb go no further than nMax - nPage + 1. With 100 history rows, 3 hidden
    // and a page of 21, nMax is 123 and the last position 103, which is history plus hidden rows.
    si.nMax = history + m_hiddenRows + int(si.nPage) - 1;
    si.nPos = VertPos();
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    si.nPage = UINT(std::max(1, screen->Columns() - m_hiddenColumns));
    si.nMax = m_hiddenColumns + int(si.nPage) - 1;
    si.nPos = screen->Page().horzPos;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
}

// The central place for vertical moves; out-of-range positions are clamped, so callers can pass
// plain sums. Entering the history puts the document on hold, and coming back to the live rows
// releases it.
void CTextDispView::SetVertPos(int position)
{
    CTextScreen* screen = Screen();
    CTextDispDoc* doc = GetTextDoc();
    if (!screen || !doc)
        return;
    CTextPage& p = screen->Page();
    const int history = HistoryRange();
    position = std::clamp(position, 0, history + m_hiddenRows);
    // Splits the position in two. With 100 history rows and 3 hidden, position 70 shows 30 history
    // rows and sets m_rowsDown to 0; position 102 shows no history and sets m_rowsDown to 2.
    const int rows = std::max(0, history - position);
    p.displayTop = p.top - uint64_t(rows);
    m_rowsDown = std::max(0, position - history);
    // While history is shown the host's data wait, so the rows stay where they are.
    if (doc->GetHoldState() != (rows > 0))
        doc->SetHoldState(rows > 0);
    m_laidOutFor = CSize(0, 0);   // the origin follows the bar's end
    Layout();
    UpdateScrollBar();
    Invalidate(FALSE);
    UpdateCaret();
}

// The layout is redone even though the size is unchanged, because the origin moves when the
// position reaches the last hidden column. The caret needs that new origin.
void CTextDispView::SetHorzPos(int position)
{
    CTextScreen* screen = Screen();
    if (!screen)
        return;
    screen->SetHorzScroll(std::clamp(position, 0, m_hiddenColumns));
    m_laidOutFor = CSize(0, 0);
    Layout();
    UpdateScrollBar();
    Invalidate(FALSE);
    UpdateCaret();
}

// The count is a position for the thumb codes and a number of lines for codes 18 (up) and 19
// (down); the other codes ignore it. Unknown codes, such as the end of scrolling, change nothing.
void CTextDispView::ScrollVert(int code, int count)
{
    if (!Screen())
        return;
    // A page is the data rows in view; the status row stays put and is not counted.
    const int page = std::max(1, ShownDataRows()), at = VertPos();
    int to = at;
    switch (code) {
    case SB_LINEUP: to = at - 1; break;
    case SB_LINEDOWN: to = at + 1; break;
    case SB_PAGEUP: to = at - page; break;
    case SB_PAGEDOWN: to = at + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: to = count; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = HistoryRange() + m_hiddenRows; break;
    case 18: to = at - count; break;
    case 19: to = at + count; break;
    default: return;
    }
    SetVertPos(to);
}

// The counterpart of ScrollVert for columns, without the two line-count codes. SetHorzPos does the
// clamping.
void CTextDispView::ScrollHorz(int code, int count)
{
    CTextScreen* screen = Screen();
    if (!screen)
        return;
    const int page = std::max(1, screen->Columns() - m_hiddenColumns), at = screen->Page().horzPos;
    int to = at;
    switch (code) {
    case SB_LINELEFT: to = at - 1; break;
    case SB_LINERIGHT: to = at + 1; break;
    case SB_PAGELEFT: to = at - page; break;
    case SB_PAGERIGHT: to = at + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: to = count; break;
    case SB_LEFT: to = 0; break;
    case SB_RIGHT: to = m_hiddenColumns; break;
    default: return;
    }
    SetHorzPos(to);
}

void CTextDispView::PanToCursor()
{
    CTextScreen* screen = Screen();
    if (!screen || !screen->autoPan || !m_hiddenColumns)
        return;
    const CTextPage& p = screen->Page();
    // The cursor's column counts from the start of the page, but horzPos counts from the pan
    // offset, so the offset is taken off before the two are compared.
    const int column = screen->Cursor().column - p.panOffset;
    const int to = PanStepTo(p.horzPos, column, screen->Columns() - m_hiddenColumns, m_hiddenColumns);
    // SetHorzPos lays out and repaints everything, so it is skipped when the cursor is already in
    // view.
    if (to != p.horzPos)
        SetHorzPos(to);
}

// Position HistoryRange() is the first live row at the top. If no history is shown, a view
// scrolled down over hidden live rows keeps its place.
void CTextDispView::RevealLive()
{
    if (HistoryShown() > 0)
        SetVertPos(HistoryRange());
}

// While the thumb is dragged the bar's tracking position has all 32 bits.
static int ThumbPosition(HWND window, int bar, UINT code, UINT position)
{
    SCROLLINFO si = {sizeof si, SIF_TRACKPOS};
    if (code == SB_THUMBTRACK && ::GetScrollInfo(window, bar, &si))
        return si.nTrackPos;
    return int(position);
}

void CTextDispView::OnVScroll(UINT code, UINT position, CScrollBar*)
{
    ScrollVert(int(code), ThumbPosition(m_hWnd, SB_VERT, code, position));
}

void CTextDispView::OnHScroll(UINT code, UINT position, CScrollBar*)
{
    ScrollHorz(int(code), ThumbPosition(m_hWnd, SB_HORZ, code, position));
}

void CTextDispView::MouseWheelScroll(UINT code, UINT lines) { ScrollVert(int(code), int(lines)); }

// ---- Selection and clipboard ---------------------------------------------------------------

CTextSelection* CTextDispView::Selection()
{
    // Makes the selection on first use and returns null without a screen. The page link is set on
    // each call because the current page may have changed since the last one.
    CTextScreen* screen = Screen();
    if (!screen)
        return nullptr;
    CTextPage& p = screen->Page();
    // A selection is bound to its screen and translator when constructed, so another screen needs
    // a new one.
    if (!m_selection || m_selectionScreen != screen) {
        m_selection.reset(new CTextSelection(screen, GetTextDoc()->GetEngine()->Translator()));
        m_selectionScreen = screen;
    }
    // Cell writes on the page clear it.
    p.selection = m_selection.get();
    return m_selection.get();
}

bool CTextDispView::CopyToClipboard(bool table)
{
    CTextSelection* selection = Selection();
    if (!selection || !selection->HasSelection())
        return false;
    const std::string text = selection->GetSelectedText(table);
    // One byte more than the text, as CF_TEXT ends with a zero byte.
    HGLOBAL memory = ::GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, text.size() + 1);
    if (!memory)
        return false;
    if (void* bytes = ::GlobalLock(memory)) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        ::GlobalUnlock(memory);
    }
    // Until SetClipboardData succeeds the memory belongs to this method and is freed on failure.
    // After success the system owns it, and it must not be freed here.
    if (!::OpenClipboard(m_hWnd)) {
        ::GlobalFree(memory);
        return false;
    }
    ::EmptyClipboard();
    const bool given = ::SetClipboardData(CF_TEXT, memory) != nullptr;
    ::CloseClipboard();
    if (!given)
        ::GlobalFree(memory);
    return given;
}

void CTextDispView::SelectScreen(bool withHistory)
{
    CTextScreen* screen = Screen();
    CTextSelection* selection = Selection();
    if (!screen || !selection)
        return;
    const int page = screen->CurrentPage();
    // History rows have negative numbers: with 200 of them the selection runs from row -200 to the
    // last data row. The status row is left out.
    const int first = withHistory ? -screen->Page().HistoryRows() : 0;
    selection->Clear(false);
    selection->Select(SCREEN_POS{first, 0, page}, SCREEN_POS{screen->DataRows() - 1, screen->Columns() - 1, page});
    Invalidate(FALSE);
}

namespace {
// The length leaves out the terminating zero byte. It is set even if the allocation fails, so a
// caller has to test the handle, which it then owns.
HGLOBAL TextMemory(const std::string& text, int& length)
{
    length = int(text.size());
    HGLOBAL memory = ::GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, text.size() + 1);
    if (void* bytes = memory ? ::GlobalLock(memory) : nullptr) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        ::GlobalUnlock(memory);
    }
    return memory;
}
}  // namespace

HGLOBAL CTextDispView::GetSelectedText(int& length)
{
    CTextSelection* selection = Selection();
    length = 0;
    if (!selection || !selection->HasSelection())
        return nullptr;
    return TextMemory(selection->GetSelectedText(false), length);
}

// Takes the screen's text whether or not anything is selected; the selection object is needed only
// as its reader.
HGLOBAL CTextDispView::GetScreenText(int& length)
{
    CTextSelection* selection = Selection();
    length = 0;
    return selection ? TextMemory(selection->GetScreenText(false), length) : nullptr;
}

// With a mouse-action map the session's configured actions take the mouse;
// without one a left-button drag selects.
void CTextDispView::OnLButtonDown(UINT flags, CPoint point)
{
    if (GetMouseActions()) {
        OnMouseMsg(flags, MAKELPARAM(point.x, point.y));
        return;
    }
    CTextSelection* selection = Selection();
    if (!selection)
        return;
    // The old selection is cleared before the first cell is tracked, so each drag begins a new
    // one.
    selection->Clear(true);
    selection->TrackCell(PointToCell(point), false);
    m_dragging = true;
    // The capture keeps moves and the button release coming while the mouse is outside the window.
    // It also makes Layout hold back the auto-size fit during the drag.
    SetCapture();
    Invalidate(FALSE);
}

void CTextDispView::OnMouseMove(UINT flags, CPoint point)
{
    if (GetMouseActions()) {
        OnMouseMsg(flags, MAKELPARAM(point.x, point.y));
        return;
    }
    CTextSelection* selection = m_dragging ? Selection() : nullptr;
    if (!selection || !(flags & MK_LBUTTON))
        return;
    // The second argument is true while the pointer is left of the end of column 0: with column 0
    // at x = 4 and cells 8 wide, for x below 12.
    selection->TrackCell(PointToCell(point), point.x - CellToPoint(0, 0).x < m_cell.cx);
    Invalidate(FALSE);
}

void CTextDispView::OnLButtonUp(UINT flags, CPoint point)
{
    // A drag started here is also ended here, even if a mouse-action map has appeared meanwhile;
    // otherwise the capture would stay.
    if (GetMouseActions() && !m_dragging) {
        OnMouseMsg(flags, MAKELPARAM(point.x, point.y));
        return;
    }
    if (m_dragging) {
        m_dragging = false;
        ::ReleaseCapture();
    }
}

void CTextDispView::OnClearScreen()
{
    if (CTextDispDoc* doc = GetTextDoc(); doc && doc->GetEngine()) {
        doc->GetEngine()->ClearScreen();
        Invalidate(FALSE);
    }
}

void CTextDispView::OnClearHistory()
{
    if (CTextScreen* screen = Screen()) {
        // The live rows are brought back first, because displayTop would otherwise point at
        // history rows that are about to go. This also releases the hold.
        RevealLive();
        screen->ClearHistory();
        UpdateScrollBar();
        Invalidate(FALSE);
    }
}

void CTextDispView::OnCopyToHistory()
{
    if (CTextScreen* screen = Screen()) {
        screen->CopyScreenToHistory();
        // The history may have grown, and with it the range of the bar.
        UpdateScrollBar();
        Invalidate(FALSE);
    }
}

void CTextDispView::OnWideMode()
{
    if (CTextScreen* screen = Screen()) {
        // No layout call is needed: the paint that follows sees that the grid differs from the one
        // last laid out.
        screen->ToggleWideMode();
        Invalidate(FALSE);
    }
}

void CTextDispView::OnHardReset() { ResetEngine(true); }

void CTextDispView::OnSoftReset() { ResetEngine(false); }

// The engine's state is tested here as well as in OnUpdateNeedsActive, because OnClientCommand
// reaches the hard reset without going through the menu.
void CTextDispView::ResetEngine(bool hard)
{
    CTextDispDoc* doc = GetTextDoc();
    CTextEngine* engine = doc ? doc->GetEngine() : nullptr;
    if (engine && engine->Screen() && engine->IsActive()) {
        if (hard)
            engine->HardReset();
        else
            engine->SoftReset();
        Invalidate(FALSE);
    }
}

// Commands sent by another program or window: 1 and 2 clear the screen, 3 prints, 4 sends a break,
// 5 resets hard. Other codes are ignored, and the answer is 0 in each case, so the sender cannot
// tell whether anything was done.
LRESULT CTextDispView::OnClientCommand(WPARAM code, LPARAM)
{
    switch (code) {
    case 1:
    case 2:
        OnClearScreen();
        break;
    case 3:
        if (CTextDispDoc* doc = GetTextDoc(); doc && doc->GetEngine() && doc->GetEngine()->Printer())
            doc->GetEngine()->Printer()->PrintRows(0, false);
        break;
    case 4:
        if (CTextDispDoc* doc = GetTextDoc(); doc && doc->GetEngine())
            doc->GetEngine()->SendBreak();
        break;
    case 5:
        OnHardReset();
        break;
    default:
        break;
    }
    return 0;
}

// Asking also creates the selection object if there is none yet and links it to the current page.
void CTextDispView::OnUpdateNeedsSelection(CCmdUI* ui)
{
    CTextSelection* selection = Screen() ? Selection() : nullptr;
    ui->Enable(selection && selection->HasSelection());
}

void CTextDispView::OnUpdateNeedsActive(CCmdUI* ui)
{
    CTextDispDoc* doc = GetTextDoc();
    ui->Enable(doc && doc->GetEngine() && doc->GetEngine()->Screen() && doc->GetEngine()->IsActive());
}

// Tests the rows the page keeps and not HistoryRange(), so history can still be selected or
// cleared after scroll-back has been switched off.
void CTextDispView::OnUpdateNeedsHistory(CCmdUI* ui)
{
    CTextScreen* screen = Screen();
    ui->Enable(screen && screen->Page().HistoryRows() > 0);
}

// ---- Popup keyboard ------------------------------------------------------------------------

void CTextDispView::OnPopupKeyboard()
{
    if (CPopupKeyboard* popup = GetTextDoc() ? GetTextDoc()->GetPopupKeyboard() : nullptr)
        popup->Toggle();
}

void CTextDispView::OnUpdatePopupKeyboard(CCmdUI* ui)
{
    CPopupKeyboard* popup = GetTextDoc() ? GetTextDoc()->GetPopupKeyboard() : nullptr;
    // The document has no popup keyboard unless its personality creates one; the command is then
    // greyed.
    ui->Enable(popup != nullptr);
    ui->SetCheck(popup && popup->IsVisible() ? 1 : 0);
}

void CTextDispView::OnPopupSize()
{
    CPopupKeyboard* popup = GetTextDoc() ? GetTextDoc()->GetPopupKeyboard() : nullptr;
    // The size can be switched only while the keyboard is visible, the same condition that enables
    // the command.
    if (popup && popup->IsVisible())
        popup->ToggleSize();
}

void CTextDispView::OnUpdatePopupSize(CCmdUI* ui)
{
    CPopupKeyboard* popup = GetTextDoc() ? GetTextDoc()->GetPopupKeyboard() : nullptr;
    ui->Enable(popup && popup->IsVisible());
}

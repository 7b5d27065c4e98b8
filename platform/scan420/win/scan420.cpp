// CScan420: the document's handle of its engine. Every operation on a
// closed handle does nothing and answers 0; no exception leaves the library.
#include "engine.h"

#include <new>

namespace {

// Serials start at 1 because the counter is raised before it is returned. 0 stays free to mark a
// closed handle: the constructor and Close set it, and Create takes a new number for each engine,
// so reopening the same handle also changes its serial.
INT_PTR NextSerial() {
    static INT_PTR serial = 0;
    return ++serial;
}

// Hwnd and Hdc turn MFC objects into the raw handles the engine works with. A null object becomes
// a NULL handle, so callers may pass null and leave the test to the engine, as its PrintToDC does
// with a NULL dc.
HWND Hwnd(CWnd* wnd) { return wnd ? wnd->GetSafeHwnd() : NULL; }
HDC Hdc(CDC* dc) { return dc ? dc->GetSafeHdc() : NULL; }

}  // namespace

// Declares the local e and leaves the calling method when there is no engine, which only a macro
// can do. It expands to several statements, so it must stand at block level, not as the body of an
// unbraced if, and once per scope. Void methods pass an empty argument, which leaves a plain
// return. Output parameters that need a defined value on a closed handle must be set before it.
#define ENGINE_OR(value)               \
    CScan420Engine* e = Engine();      \
    if (!e)                            \
        return value;

// A new handle is closed: without a successful Create, the methods below give their closed
// answers.
CScan420::CScan420() : m_pEngine(NULL), m_serial(0) {}

CScan420::~CScan420() {}

// ---- life and attachment ----------------------------------------------------------------------

BOOL CScan420::Create(CScan420Callback* callback, CWnd* view, IEventManager* events, int) {
    // Drops the engine of an earlier Create, so a second call does not leak it. If building the
    // new one fails, the handle is left closed with serial 0, not still bound to the old session.
    Close();
    try {
        m_pEngine = new CScan420Engine(callback, Hwnd(view), events);
        m_pEngine->SetViewObject(view);
    } catch (...) {
        m_pEngine = NULL;
        return FALSE;
    }
    // Taken only after the engine is built, so a failed Create uses up no serial.
    m_serial = NextSerial();
    // The callback hears of the terminal type last, when engine and serial are both set; if it
    // calls back into this handle, it finds it open.
    if (callback)
        callback->SetTermType(COMM_TERMTYPE(3));
    return TRUE;
}

// May be called repeatedly or on a handle that was not opened, since deleting NULL does nothing.
// Create relies on this.
void CScan420::Close() {
    delete m_pEngine;
    m_pEngine = NULL;
    m_serial = 0;
}

BOOL CScan420::ExchangeConfig(IConfigReadWrite* store) {
    ENGINE_OR(FALSE);
    try {
        // An exception gives the same FALSE as a closed handle or a refusal by the engine, so the
        // caller cannot tell these cases apart.
        return e->ExchangeConfig(store);
    } catch (...) {
        return FALSE;
    }
}

BOOL CScan420::SetDisplayCallback(CDisplayCallback* sink) {
    ENGINE_OR(FALSE);
    e->SetDisplayCallback(sink);
    return TRUE;
}

void CScan420::SetSessionScript(IVBAScript* script) {
    ENGINE_OR();
    e->SetSessionScript(script);
}

void CScan420::AttachWindows(CWnd* view, CWnd* emulatorBar, CString keymapName) {
    ENGINE_OR();
    // The engine takes the view twice, as an MFC object and as a window handle. Both calls are
    // needed to keep the two in step when the view changes after Create.
    e->SetViewObject(view);
    e->AttachWindows(Hwnd(view), Hwnd(emulatorBar), keymapName);
}

// There is no special mode: the query is constantly FALSE, starting it does nothing, and its print
// command is the ordinary print screen.
BOOL CScan420::IsSpecialMode() { return FALSE; }
void CScan420::StartSpecial() {}
void CScan420::PrintSpecial() { Print(); }

// ---- host data and keys ---------------------------------------------------------------------------

void CScan420::ProcessHostData(const char* data, int length, int) {
    ENGINE_OR();
    try {
        e->ProcessHostData(data, length);
    } catch (...) {
        // Out of memory in the middle of a block: the rest of the block is lost, the session lives.
    }
}

BOOL CScan420::ProcessKey(CKey* key, int, int) {
    ENGINE_OR(FALSE);
    try {
        return e->ProcessKey(key);
    } catch (...) {
        return FALSE;
    }
}

BOOL CScan420::SendKey(int character, int vtKey, int flags, int, int repeat) {
    ENGINE_OR(FALSE);
    try {
        return e->SendKey(character, vtKey, flags, repeat);
    } catch (...) {
        return FALSE;
    }
}

int CScan420::TranslateKeyMessage(MSG* msg) {
    ENGINE_OR(0);
    try {
        const int r = e->TranslateKeyMessage(msg);
        // Flush shares the try with the translation, so an exception from either one makes the
        // answer 0. The engine's result is held in r until the flush is done.
        e->Core().Flush();
        return r;
    } catch (...) {
        return 0;
    }
}

void CScan420::SetKeyModifiers(BOOL shift, BOOL control, BOOL alt) {
    ENGINE_OR();
    e->SetKeyModifiers(shift, control, alt);
}

int CScan420::XlateBuffer(char* buffer, int length, int toHost, int oemFile) {
    ENGINE_OR(0);
    return e->XlateBuffer(buffer, length, toHost, oemFile);
}

BOOL CScan420::TranslateLiteral(BSTR text, int byteLength, char* out, int outSize, int* count) {
    ENGINE_OR(FALSE);
    try {
        return e->TranslateLiteral(text, byteLength, out, outSize, count);
    } catch (...) {
        return FALSE;
    }
}

void CScan420::SetOnline(BOOL online) {
    ENGINE_OR();
    e->SetOnline(online);
}

BOOL CScan420::LoadKeymap(LPCSTR name) {
    ENGINE_OR(FALSE);
    return e->LoadKeymap(name);
}

// On a closed handle the string keeps its old content, unlike the text getters further down, which
// clear their output first.
void CScan420::GetAuxiliaryMapName(CString* name) {
    if (!name)
        return;
    ENGINE_OR();
    *name = e->KeymapName();
}

void CScan420::SetMenuHotKeys(CString letters) {
    ENGINE_OR();
    // The string came by value, so upper-casing changes this copy and not the caller's. The engine
    // receives capitals only, whatever case the menu letters were written in.
    letters.MakeUpper();
    e->SetMenuHotKeys(letters);
}

int CScan420::GetDefaultKeyMap(EVENTWORD) { return 0; }

void CScan420::GetKeyText(CString* text, int keyCode, int flags, int character) {
    ENGINE_OR();
    e->GetKeyText(text, keyCode, flags, character);
}

// ---- window and drawing ------------------------------------------------------------------------------

void CScan420::Paint(CWnd* wnd, CDC* dc, int which) {
    ENGINE_OR();
    try {
        // An exception ends the drawing where it stood and does not travel on into the caller's
        // message handling.
        e->Paint(Hwnd(wnd), Hdc(dc), which);
    } catch (...) {
    }
}

void CScan420::OnSize(UINT, int cx, int cy) {
    ENGINE_OR();
    e->OnSize(cx, cy);
}

void CScan420::OnFocus(BOOL gained) {
    ENGINE_OR();
    e->OnFocus(gained);
}

void CScan420::OnVScroll(UINT code, int pos) {
    ENGINE_OR();
    e->OnVScroll(code, pos);
}

void CScan420::OnHScroll(UINT code, int pos) {
    ENGINE_OR();
    e->OnHScroll(code, pos);
}

BOOL CScan420::OnEraseBackground(CDC* dc, CWnd* view) {
    ENGINE_OR(FALSE);
    return e->OnEraseBackground(Hdc(dc), Hwnd(view));
}

void CScan420::OnClockTimer() {
    ENGINE_OR();
    e->OnClockTimer();
}

void CScan420::OnTimerId1() {
    ENGINE_OR();
    e->OnBlinkTimer();
}

// Ends a print screen or auto print job after its pause. FlushPrintData sets the timer for 2000 ms
// after each block it writes, and setting it again restarts the wait, so the job closes about two
// seconds after the last block, not the first. In printer controller mode the engine ignores the
// call.
void CScan420::OnTimerId2() {
    ENGINE_OR();
    e->OnPrintTimer();
}

void CScan420::GetCaretInfo(CWnd* wnd, POINT* pos, SIZE* size, BOOL* visible) {
    // Set before the engine test so that a closed handle reports no caret. Position and size are
    // left untouched in that case, so read them only when visible is TRUE.
    if (visible)
        *visible = FALSE;
    ENGINE_OR();
    e->GetCaretInfo(Hwnd(wnd), pos, size, visible);
}

int CScan420::GetStatusLineHeight(CWnd*) {
    ENGINE_OR(0);
    return e->StatusLineHeight();
}

void CScan420::Relayout(int) {
    ENGINE_OR();
    e->Relayout();
}

BOOL CScan420::OnQueryNewPalette() { return FALSE; }  // true-colour drawing needs no palette
void CScan420::OnPaletteChanged() {}

void CScan420::ToggleStatusLine() {
    ENGINE_OR();
    e->ToggleStatusLine();
}

void CScan420::ToggleWideDisplay() {
    ENGINE_OR();
    e->ToggleWideDisplay();
}

INT_PTR CScan420::GetClientFont(int, int cellWidth, int cellHeight, int* out, int, int* lastChar) {
    // The engine does not get this parameter; it is zeroed on every call, and the font comes back
    // as the return value.
    if (out)
        *out = 0;
    ENGINE_OR(0);
    return e->GetClientFont(cellWidth, cellHeight, lastChar);
}

BOOL CScan420::GetSoftFontBitmap(int* glyphWidth, int* glyphHeight, int* glyphCount, HBITMAP* bitmap) {
    ENGINE_OR(FALSE);
    return e->GetSoftFontBitmap(glyphWidth, glyphHeight, glyphCount, bitmap);
}

// ---- screen, selection and clipboard ---------------------------------------------------------------------

void CScan420::ClearScreen() {
    ENGINE_OR();
    e->Core().ClearScreen();
    e->Core().Flush();
}

void CScan420::ClearHistory() {
    ENGINE_OR();
    e->Core().ClearHistory();
    // Both history operations end with the engine's Relayout, where the operations on the screen
    // itself end with a Flush of the core.
    e->Relayout();
}

void CScan420::CopyScreenToHistory() {
    ENGINE_OR();
    e->Core().CopyScreenToHistory();
    e->Relayout();
}

BOOL CScan420::HasHistory() {
    ENGINE_OR(FALSE);
    return e->Core().HasHistory();
}

void CScan420::SelectAll(int withHistory) {
    ENGINE_OR();
    e->Core().SelectAll(withHistory != 0);
    // The selection is set in the core, so the engine has to be told separately to redraw the
    // window.
    e->InvalidateAll();
}

BOOL CScan420::IsSelectionEmpty() {
    // Departs from the rule that a closed handle answers 0: with no engine nothing is selected, so
    // "empty" must be TRUE.
    ENGINE_OR(TRUE);
    return !e->Core().HasSelection();
}

int CScan420::GetSelectionKind() {
    ENGINE_OR(0);
    return e->Core().HasSelection() ? 1 : 0;
}

BOOL CScan420::CopyToClipboard(int table) {
    ENGINE_OR(FALSE);
    return e->CopyToClipboard(table);
}

BOOL CScan420::CopySelectionToFile(LPCSTR path) {
    ENGINE_OR(FALSE);
    return e->CopySelectionToFile(path);
}

void CScan420::GetSelectedText(HGLOBAL* out) {
    if (!out)
        return;
    *out = NULL;
    // The output is already NULL here, so a closed handle and an empty selection look the same to
    // the caller.
    ENGINE_OR();
    if (e->Core().HasSelection())
        *out = CScan420Engine::TextToGlobal(e->Core().SelectedText(false));
}

void CScan420::GetScreenText(HGLOBAL* out, int) {
    if (!out)
        return;
    *out = NULL;
    // Takes the same text that PrintToDC prints when there is no selection. The unnamed parameter
    // has no effect.
    ENGINE_OR();
    *out = CScan420Engine::TextToGlobal(e->Core().ClipboardScreenText(false));
}

BOOL CScan420::GetDisplayText(int row, int column, int page, int length, CString& out) {
    out.Empty();
    ENGINE_OR(FALSE);
    scan420::Vt420Core& core = e->Core();
    // Only the page is checked here; row, column and length go to the core as given. A result of
    // FALSE means an empty string, whether the page was out of range or the core had no text.
    if (page < 0 || page >= core.PageCount())
        return FALSE;
    const std::string text = core.DisplayText(row, column, page, length);
    out = text.c_str();
    return !text.empty();
}

// GetDisplayAttributes hands out the cells' attribute words without converting them, so both sets
// of constants must have equal bits. A change on one side alone stops the build here.
static_assert(VTATTR_BOLD == scan420::kAttrBold && VTATTR_UNDERLINE == scan420::kAttrUnderline &&
                  VTATTR_BLINK == scan420::kAttrBlink && VTATTR_INVERSE == scan420::kAttrInverse &&
                  VTATTR_INVISIBLE == scan420::kAttrInvisible && VTATTR_PROTECTED == scan420::kAttrProtected,
              "the library's attribute bits as the document reads them");

// Returns how many words it wrote, which can be fewer than length because the copy stops at the
// right edge: with 80 columns, column 78 and length 5, it writes 2. The buffer must have room for
// length words. Arguments out of range write nothing and return 0.
int CScan420::GetDisplayAttributes(int row, int column, int page, int length, WORD* out) {
    ENGINE_OR(0);
    const scan420::Vt420Core& core = e->Core();
    if (!out || page < 0 || page >= core.PageCount() || row < 0 || row >= core.Rows() || column < 0 || length <= 0)
        return 0;
    const scan420::Line& line = core.PageLine(page, row);
    int n = 0;
    // A line may hold fewer cells than the screen has columns; the rest count as cells without
    // attributes. With 10 cells stored, column 8 and length 4 give the attributes of cells 8 and
    // 9, then two zeros, and n is 4.
    for (int c = column; c < core.Columns() && n < length; ++c)
        out[n++] = c < int(line.cells.size()) ? line.cells[size_t(c)].attr : 0;
    return n;
}

int CScan420::GetColumns() {
    ENGINE_OR(0);
    return e->Core().Columns();
}

int CScan420::GetRows() {
    ENGINE_OR(0);
    return e->Core().Rows();
}

void CScan420::GetCursorPos(int* row, int* column, int* page, CWnd*) {
    // Asks for the engine directly instead of using ENGINE_OR, because the outputs must be filled
    // on a closed handle too. Each pointer may be null on its own.
    CScan420Engine* e = Engine();
    if (row)
        *row = e ? e->Core().CursorRow() : 0;
    if (column)
        *column = e ? e->Core().CursorCol() : 0;
    if (page)
        *page = e ? e->Core().DisplayedPage() : 0;
}

void CScan420::SetCursorPos(int row, int column, int page, CWnd*) {
    ENGINE_OR();
    e->Core().SetCursorPos(row, column, page);
    e->Core().Flush();
}

void CScan420::GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage, CWnd*) {
    CScan420Engine* e = Engine();
    // These are zero-based last positions, not counts: 24 rows give 23. A closed handle also gives
    // 0, the same as a screen of one row.
    if (lastRow)
        *lastRow = e ? e->Core().Rows() - 1 : 0;
    if (lastColumn)
        *lastColumn = e ? e->Core().Columns() - 1 : 0;
    if (lastPage)
        *lastPage = e ? e->Core().PageCount() - 1 : 0;
}

BOOL CScan420::PointToCell(POINT* pt, int* row, int* column, CWnd* view) {
    return PointToCellPage(pt, row, column, NULL, view);
}

BOOL CScan420::PointToCellPage(POINT* pt, int* row, int* column, int* page, CWnd*) {
    CScan420Engine* e = Engine();
    scan420::TextPos pos;
    // The engine and point tests come first, so PointToPos runs only with both present. A point it
    // rejects still yields the row and column left in pos; -1 means there was no engine or no
    // point. Callers should therefore go by the return value, not by the row.
    const bool inside = e && pt && e->PointToPos(*pt, &pos);
    if (row)
        *row = e && pt ? pos.line : -1;
    if (column)
        *column = e && pt ? pos.col : -1;
    if (page)
        *page = e ? e->Core().DisplayedPage() : 0;
    return inside;
}

void CScan420::HardReset() {
    ENGINE_OR();
    e->Core().HardReset();
    e->Core().Flush();
}

void CScan420::SoftReset() {
    ENGINE_OR();
    e->Core().SoftReset();
    e->Core().Flush();
}

int CScan420::GetTerminalLevel() {
    ENGINE_OR(0);
    return e->Core().GetLevel();
}

// ---- attributes, modes and fonts ----------------------------------------------------------------------------

int CScan420::ModifyAttrib(int bit, int op) {
    ENGINE_OR(0);
    return e->Core().ModifyAttrib(bit, op);
}

BOOL CScan420::GetAutoWrap() {
    ENGINE_OR(FALSE);
    return e->Core().AutoWrap();
}

void CScan420::SetAutoWrap(BOOL on) {
    ENGINE_OR();
    e->Core().SetAutoWrap(on != 0);
}

BOOL CScan420::GetInterpretControls() {
    ENGINE_OR(FALSE);
    return e->Core().InterpretControls();
}

void CScan420::SetInterpretControls(BOOL on) {
    ENGINE_OR();
    e->Core().SetInterpretControls(on != 0);
}

int CScan420::GetFontWidth() {
    ENGINE_OR(0);
    return e->CellWidth();
}

int CScan420::GetFontHeight() {
    ENGINE_OR(0);
    return e->CellHeight();
}

BOOL CScan420::GetFontAutoSize() {
    ENGINE_OR(FALSE);
    return e->AutoSize();
}

void CScan420::SetFontWidth(int width) {
    ENGINE_OR();
    e->SetCellWidth(width);
}

void CScan420::SetFontHeight(int height) {
    ENGINE_OR();
    e->SetCellHeight(height);
}

void CScan420::SetFontAutoSize(BOOL on) {
    ENGINE_OR();
    e->SetAutoSize(on);
}

// ---- mouse -------------------------------------------------------------------------------------------------------

BOOL CScan420::HandleMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    ENGINE_OR(FALSE);
    return e->HandleMouseMessage(message, wParam, lParam);
}

BOOL CScan420::TrackSelection(POINT* pt, BOOL control) {
    ENGINE_OR(FALSE);
    return pt ? e->TrackSelection(*pt, control) : FALSE;
}

BOOL CScan420::SelectWordAt(POINT* pt) {
    ENGINE_OR(FALSE);
    return pt ? e->SelectWordAt(*pt) : FALSE;
}

void CScan420::EndSelection() {
    ENGINE_OR();
    e->EndSelection();
}

void CScan420::CancelSelection() {
    ENGINE_OR();
    e->CancelSelection();
}

BOOL CScan420::IsPointInSelection(POINT* pt) {
    ENGINE_OR(FALSE);
    scan420::TextPos pos;
    // The order matters: pos has a meaning only after PointToPos succeeds, so a point it rejects
    // is not looked up in the selection.
    return pt && e->PointToPos(*pt, &pos) && e->Core().InSelection(pos);
}

BOOL CScan420::GetCharAt(POINT* pt, char* out) {
    ENGINE_OR(FALSE);
    scan420::TextPos pos;
    return pt && e->PointToPos(*pt, &pos) && e->Core().CharAt(pos, out);
}

BOOL CScan420::GetWordAt(POINT* pt, CString* out) {
    ENGINE_OR(FALSE);
    scan420::TextPos pos;
    std::string word;
    // A failure at any step leaves the caller's string unchanged. The string itself is optional,
    // so a caller may ask only whether there is a word at the point.
    if (!pt || !e->PointToPos(*pt, &pos) || !e->Core().WordAt(pos, &word))
        return FALSE;
    if (out)
        *out = word.c_str();
    return TRUE;
}

void CScan420::EnableDisplayUpdate(BOOL on) {
    ENGINE_OR();
    e->EnableDisplayUpdate(on);
}

// The session's hotlink scan finds the links; the library shows them and hit-tests the mouse.
int CScan420::HighlightLink(int linkCmd, int row, int first, int last) {
    ENGINE_OR(0);
    return e->HighlightLink(linkCmd, row, first, last);
}

int CScan420::FindLinkAt(int* row, int* column) {
    ENGINE_OR(0);
    return e->FindLinkAt(row, column);
}

// ---- printing and settings ------------------------------------------------------------------------------------

void CScan420::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    ENGINE_OR();
    // PrintToDC draws everything on one page and starts no second one, so the range is fixed at
    // page 1. The setters write into the print dialog's data, hence the test of m_pPD as well as
    // info.
    if (info && info->m_pPD) {
        info->SetMinPage(1);
        info->SetMaxPage(1);
    }
    e->OnBeginPrinting(Hdc(dc));
}

void CScan420::Print() {
    ENGINE_OR();
    try {
        // Goes to the printer port as raw bytes, not through a device context. PrintScreen first
        // clears the mark of a failed job, so printing again after the printer could not be opened
        // makes a new attempt. The job is closed at once unless a print mode is on.
        e->PrintScreen();
    } catch (...) {
    }
}

void CScan420::PrintToDC(CDC* dc, int selection) {
    ENGINE_OR();
    try {
        // A nonzero selection is only a request: if nothing is selected, the engine prints the
        // screen instead.
        e->PrintToDC(Hdc(dc), selection);
    } catch (...) {
    }
}

void CScan420::GetProperties(CEmulationPropData* data) {
    ENGINE_OR();
    e->GetProperties(data);
}

BOOL CScan420::ApplyProperties(CEmulationPropData* data) {
    // Both the closed handle and an exception answer TRUE here, where the other BOOL operations
    // mostly answer FALSE. TRUE is thus no proof that the settings were applied.
    ENGINE_OR(TRUE);
    try {
        return e->ApplyProperties(data);
    } catch (...) {
        return TRUE;
    }
}

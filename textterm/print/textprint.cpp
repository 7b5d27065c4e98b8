/*
 * Prints a session's selection, screen, history or collected direct text on a printer context.
 * Print gathers the text, PrintPage lays it out in lines and pages, and CreatePrinterFont makes
 * the font and keeps it in m_font. Text in printer form starts with a zero byte and puts a set
 * number before each character; plain text has neither. PrintPage breaks pages with EndPage and
 * StartPage but opens no first page and closes no last one, so the caller must have a page open
 * around Print.
 */
#include "textprint.h"

#include <algorithm>
#include <string>

#include <text_engine.h>
#include <text_screen.h>
#include <text_selection.h>

CWinTextPrinter::~CWinTextPrinter() { DeleteFont(); }

void CWinTextPrinter::DeleteFont()
{
    // The font must not be selected in a device context at this point; callers put another one
    // back first. Clearing the member makes a second call harmless.
    if (m_font)
        ::DeleteObject(m_font);
    m_font = nullptr;
}

int CWinTextPrinter::Columns() const
{
    CTextScreen* screen = m_engine->Screen();
    // Columns() is a divisor for the font width and the limit of a printed piece, so it must stay
    // above zero.
    return screen && screen->Columns() > 0 ? screen->Columns() : 80;
}

PRINTER_SETTINGS CWinTextPrinter::GetSettings() const
{
    PRINTER_SETTINGS s = m_settings;
    // The live mode is kept apart from m_settings, whose own copy may be out of date.
    s.printerMode = Mode();
    return s;
}

void CWinTextPrinter::SetSettings(const PRINTER_SETTINGS& settings)
{
    m_settings = settings;
    SetMode(settings.printerMode);
}

void CWinTextPrinter::Print(int kind, CDC* printer)
{
    ITextHost* host = m_engine->Host();
    // While a print mode is on, the status pane belongs to that mode and is left alone.
    const bool idle = Mode() == MODE_OFF;
    if (idle && host)
        host->UpdatePrintPane(PANE_PRINTING);
    std::string text;
    CTextScreen* screen = m_engine->Screen();
    CTextSelection* selection = screen ? screen->Page().selection : nullptr;
    // Without a view's selection the screen is read through one of our own.
    CTextSelection own(screen, m_engine->Translator());
    if (!selection && screen)
        selection = &own;
    if (selection && kind != PRINT_DIRECT) {
        // The flag sits on a selection that the view may share, so its former value is put back
        // after reading.
        const bool form = selection->printerForm;
        selection->printerForm = true;
        if (kind == PRINT_SELECTION)
            text = selection->GetSelectedText(false);
        else if (kind == PRINT_SCREEN || kind == PRINT_HISTORY)
            text = selection->GetScreenText(kind == PRINT_HISTORY);
        selection->printerForm = form;
    } else if (kind == PRINT_DIRECT) {
        TakeDirectText(&text);
    }
    // A selection text in printer form holds its leading 0 even when empty.
    if (text.size() > 1 || (!text.empty() && text[0] != '\0'))
        PrintPage(text.data(), int(text.size()), printer);
    if (idle && host)
        host->UpdatePrintPane(PANE_IDLE);
}

// Pass null as old for the first font on a page; the result is then the font the context had
// before. Passing that back on later calls returns it unchanged, ready to be restored at the end.
HFONT CWinTextPrinter::CreatePrinterFont(CDC* printer, int set, HFONT old)
{
    HDC dc = printer->GetSafeHdc();
    // Both text engines print in the normal-mode font.
    const CPrinterFontInfo& info = m_settings.normalFont;
    m_useDefaultFont = info.useDefault;
    if (old) {
        // One chosen font serves every set.
        if (!m_useDefaultFont)
            return old;
        ::SelectObject(dc, old);
        DeleteFont();
    }
    LOGFONTA lf = {};
    if (m_useDefaultFont) {
        // A negative height asks for the character height without internal leading. The width
        // spreads the columns over the page: 4800 pixels for 80 columns gives 60.
        lf.lfHeight = -(::GetDeviceCaps(dc, VERTRES) / DEFAULT_LINES_PER_PAGE);
        lf.lfWidth = ::GetDeviceCaps(dc, HORZRES) / Columns();
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = SYMBOL_CHARSET;
        lf.lfOutPrecision = OUT_STROKE_PRECIS;
        lf.lfClipPrecision = CLIP_STROKE_PRECIS;
        lf.lfQuality = DRAFT_QUALITY;
        lf.lfPitchAndFamily = FIXED_PITCH;
        // Set numbers outside 0 to 29 use the face of set 1.
        const char* face = m_faces ? m_faces(set >= 0 && set < 30 ? set : 1) : nullptr;
        lstrcpynA(lf.lfFaceName, face ? face : "OvfASCII", LF_FACESIZE);
    } else {
        lf = info.logFont;
        lstrcpynA(lf.lfFaceName, info.faceName, LF_FACESIZE);
        lf.lfWidth = 0;
        // Points become device pixels: 12 points at 600 dots per inch give 12 * 600 / 72 = 100.
        // The zero width above lets GDI choose one to suit.
        lf.lfHeight = -::MulDiv(info.pointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    }
    DeleteFont();
    m_font = ::CreateFontIndirectA(&lf);
    HFONT before = static_cast<HFONT>(::SelectObject(dc, m_font ? m_font : ::GetStockObject(SYSTEM_FIXED_FONT)));
    return old ? old : before;
}

void CWinTextPrinter::PrintPage(const char* text, int length, CDC* printer)
{
    HDC dc = printer->GetSafeHdc();
    if (!dc || !text || length <= 0)
        return;
    const int pageHeight = ::GetDeviceCaps(dc, VERTRES);
    const int pieceLimit = std::min(Columns(), int(LINE_CHARS));  // characters of one printed piece
    const bool form = text[0] == '\0';
    int x = LEFT_MARGIN, y = 0, lineHeight = 0, set = 0;
    HFONT old = nullptr;
    auto useFont = [&](int fontSet, HFONT previous) {
        HFONT before = CreatePrinterFont(printer, fontSet, previous);
        // Keeps the first font replaced, since that is the one to restore before m_font is
        // deleted.
        if (!old)
            old = before;
        TEXTMETRICA tm = {};
        ::GetTextMetricsA(dc, &tm);
        lineHeight = std::max<int>(1, tm.tmHeight);
    };
    char line[LINE_CHARS + 1];
    int n = 0;
    auto printPiece = [&] {
        if (n <= 0)
            return;
        ::TextOutA(dc, x, y, line, n);
        SIZE extent = {};
        ::GetTextExtentPoint32A(dc, line, n, &extent);
        // Moving x on lets a piece in another font continue on the same line.
        x += extent.cx;
        n = 0;
    };
    auto endLine = [&] {
        printPiece();
        y += lineHeight;
        x = LEFT_MARGIN;
        // With a page of 3300 and lines of 50, a line at y = 3250 still fits, and y = 3300 starts
        // a new page.
        if (pageHeight - lineHeight < y) {
            ::SelectObject(dc, old);
            DeleteFont();
            // Null makes useFont record the font that the new page starts with.
            old = nullptr;
            ::EndPage(dc);
            ::StartPage(dc);
            y = 0;
            useFont(form ? set : 1, nullptr);
        }
    };
    int i = 0;
    if (form) {
        i = 1;
    } else {
        set = 1;
        useFont(1, nullptr);
    }
    while (i < length) {
        char ch;
        if (form) {
            if (i + 1 >= length)
                break;
            const int cellSet = (unsigned char)text[i];
            ch = text[i + 1];
            if (ch == '\r') {
                // A text may begin with a line break; without a font lineHeight would still be 0
                // and the line would not advance.
                if (!old)
                    useFont(cellSet, nullptr);
                endLine();
                // Traced from the start: 0, set, 'A', set, CR, LF moves i from 1 to 3 to 6.
                i += 3;  // the set byte, CR and LF
                continue;
            }
            if (cellSet != set || !old) {
                // Characters already collected belong to the old set, so they are drawn before the
                // font changes.
                printPiece();
                useFont(cellSet, old);
                set = cellSet;
            }
            i += 2;
        } else {
            ch = text[i];
            if (ch == '\r') {
                endLine();
                i += 2;  // CR and LF
                continue;
            }
            i += 1;
        }
        // A long line goes on on the next one, at the screen's width: nothing is cut off.
        if (n == pieceLimit)
            endLine();
        // The test above keeps n below pieceLimit, so the character fits in the buffer.
        line[n++] = ch;
    }
    printPiece();
    if (old) {
        ::SelectObject(dc, old);
        DeleteFont();
    }
    if (m_settings.formFeedAtEnd) {
        ::EndPage(dc);
        ::StartPage(dc);
    }
}

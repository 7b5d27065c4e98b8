// Drawing the screen with GDI: cell geometry, fonts, colours per attribute,
// line-drawing and soft-font glyphs, double-size lines, the status line,
// selection and history, scrolling, blinking and the caret.
#include "engine.h"

#include <algorithm>
#include <cstring>

using scan420::Cell;
using scan420::Line;
using scan420::TextPos;

namespace {

// Each code listed here needs its own case in PaintGlyph. PaintLine prints a space for these
// codes, so one without a case there would show as a blank cell.
bool IsBoxGlyph(char32_t c) {
    switch (c) {
    case 0x2500: case 0x2502: case 0x250C: case 0x2510: case 0x2514: case 0x2518: case 0x251C: case 0x2524:
    case 0x252C: case 0x2534: case 0x253C: case 0x23BA: case 0x23BB: case 0x23BC: case 0x23BD: case 0x25C6:
    case 0x2592:
        return true;
    default:
        return false;
    }
}

// Covers 96 codes, 0xE020 to 0xE07F. PaintGlyph subtracts 0xE020 to get the glyph index, 0 to 95.
bool IsSoftGlyph(char32_t c) { return c >= 0xE020 && c < 0xE080; }

// Glyphs drawn by hand rather than through the font.
bool IsDrawnGlyph(char32_t c) { return IsBoxGlyph(c) || IsSoftGlyph(c); }

// ExtTextOut with ETO_OPAQUE and no text fills the rectangle in the background colour, so no brush
// has to be made. The DC keeps that background colour, which is why PaintLine sets its colours
// again for each run.
void Fill(HDC dc, const RECT& r, COLORREF color) {
    ::SetBkColor(dc, color);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, NULL, 0, NULL);
}

}  // namespace

// ---- geometry ------------------------------------------------------------------------------

int CScan420Engine::VisibleRows() const {
    // Counts whole rows only: a 330-pixel client with 16-pixel cells gives 20. The clamp keeps at
    // least 1 before the first size arrives and at most the screen's rows, so page sizes derived
    // from this are never zero.
    const int fit = m_cellH > 0 ? m_clientH / m_cellH : 0;
    return std::clamp(fit, 1, m_core.Rows());
}

// The result is in client coordinates. A line above m_top gets a negative top, and nothing is
// clipped here, so the caller tests whether the row is in view.
RECT CScan420Engine::RowRect(int textLine) const {
    RECT r;
    r.left = 0;
    r.right = std::max(m_clientW, (m_core.Columns() - m_left) * m_cellW);
    r.top = (textLine - m_top) * m_cellH;
    r.bottom = r.top + m_cellH;
    return r;
}

// Fills pos with the nearest cell even when the point lies outside the client area; the return
// value tells whether it was inside. A caller that needs a real hit, as FindLinkAt does, has to
// check it.
bool CScan420Engine::PointToPos(const POINT& pt, TextPos* pos) const {
    const int rows = m_core.Rows();
    // Integer division rounds toward zero, which would put a point just above the window on the
    // top row. The second form rounds down instead: with 16-pixel cells, y = -1 to -16 gives one
    // line above m_top, and -17 gives two.
    int line = m_top + (pt.y >= 0 ? pt.y / std::max(1, m_cellH) : -1 - (-pt.y - 1) / std::max(1, m_cellH));
    line = std::clamp(line, -m_core.HistoryCount(), rows - 1);
    const Line& l = m_core.TextLine(line);
    // Cells of a double-width line are twice as wide, so the scroll offset counts half. With
    // 8-pixel cells, m_left 10 and x = 40, the column is 40 / 16 + 10 / 2 = 7. The highest column
    // halves too, from 79 to 39 on an 80-column screen.
    const int factor = l.size == scan420::kSingle ? 1 : 2;
    int col = (pt.x >= 0 ? pt.x / std::max(1, m_cellW * factor) : 0) + m_left / factor;
    col = std::clamp(col, 0, m_core.Columns() / factor - 1);
    pos->line = line;
    pos->col = col;
    return pt.x >= 0 && pt.y >= 0 && pt.x < m_clientW && pt.y < m_clientH;
}

void CScan420Engine::CalcCellSizeFor(int clientW, int clientH) {
    int w = m_cellW, h = m_cellH;
    CScan420::CalcFontCellSize(clientW, clientH, m_core.Columns(), m_core.Rows(), &w, &h, m_minW, m_minH);
    // The cached fonts are built for one cell size, so they are dropped when it changes and kept
    // when a resize ends at the same cell.
    if (w != m_cellW || h != m_cellH) {
        m_cellW = w;
        m_cellH = h;
        FreeFonts();
    }
}

void CScan420::CalcFontCellSize(int clientWidth, int clientHeight, int columns, int rows, int* cellWidth,
                                int* cellHeight, int minWidth, int minHeight) {
    // Whole pixels per cell; the remainder stays unused at the edge. 650 pixels over 80 columns
    // gives 8, with 10 left over. The minimum can make the grid larger than the client area, and
    // then the scroll bars reach the rest. The floor of 1 keeps the size usable as a divisor.
    const int w = columns > 0 ? clientWidth / columns : 0;
    const int h = rows > 0 ? clientHeight / rows : 0;
    if (cellWidth)
        *cellWidth = std::max({w, minWidth, 1});
    if (cellHeight)
        *cellHeight = std::max({h, minHeight, 1});
}

// With auto size on and a client area that isn't empty, Relayout computes the cell from the client
// area again, so a width set here lasts only while auto size is off. The same holds for
// SetCellHeight.
void CScan420Engine::SetCellWidth(int w) {
    if (w > 0 && w != m_cellW) {
        m_cellW = w;
        FreeFonts();
        Relayout();
    }
}

void CScan420Engine::SetCellHeight(int h) {
    if (h > 0 && h != m_cellH) {
        m_cellH = h;
        FreeFonts();
        Relayout();
    }
}

// Turning this off keeps the cell size last computed; turning it on fits the cell to the client
// area at once.
void CScan420Engine::SetAutoSize(BOOL on) {
    m_autoSize = on ? TRUE : FALSE;
    Relayout();
}

// The order matters: the cell size comes first because the visible rows and columns depend on it,
// then the scroll offsets are brought into their new limits, and then the scroll bars, the drawing
// and the caret use those offsets.
void CScan420Engine::OnSize(int cx, int cy) {
    m_clientW = std::max(0, cx);
    m_clientH = std::max(0, cy);
    // An empty client area, as when the window is minimized, must not shrink the cells to their
    // minimum, so the last size is kept.
    if (m_autoSize && m_clientW > 0 && m_clientH > 0)
        CalcCellSizeFor(m_clientW, m_clientH);
    // Zero when the whole screen fits. With 24 rows and 20 visible, m_top may go up to 4; downward
    // it reaches the oldest history line at -HistoryCount().
    const int maxTop = std::max(0, m_core.Rows() - VisibleRows());
    m_top = std::clamp(m_top, -m_core.HistoryCount(), maxTop);
    const int maxLeft = std::max(0, m_core.Columns() - std::max(1, m_clientW / std::max(1, m_cellW)));
    m_left = std::clamp(m_left, 0, maxLeft);
    UpdateScrollBars();
    InvalidateAll();
    NotifyCaret(false);
}

// Runs the full chain for the stored client size, so scroll limits, bars and caret follow a change
// that didn't come from the window.
void CScan420Engine::Relayout() { OnSize(m_clientW, m_clientH); }

// ---- scrolling -----------------------------------------------------------------------------

void CScan420Engine::UpdateScrollBars() {
    if (!m_view || !::IsWindow(m_view))
        return;
    // Scroll bar positions start at 0 while m_top starts at -hist, so hist is added here and taken
    // off again in OnVScroll. With 100 history lines and 24 visible rows of 24, the range is 0 to
    // 123 and m_top 0 is position 100, the highest one a page of 24 allows.
    const int hist = m_core.HistoryCount();
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = hist + m_core.Rows() - 1;
    si.nPage = UINT(VisibleRows());
    si.nPos = m_top + hist;
    ::SetScrollInfo(m_view, SB_VERT, &si, TRUE);
    // The same record serves the horizontal bar: size, mask and the minimum of 0 stay as set
    // above. Columns count in single-width cells.
    const int visibleCols = m_cellW > 0 ? m_clientW / m_cellW : m_core.Columns();
    si.nMax = m_core.Columns() - 1;
    si.nPage = UINT(std::max(1, visibleCols));
    si.nPos = m_left;
    ::SetScrollInfo(m_view, SB_HORZ, &si, TRUE);
}

// pos has two meanings: a number of lines for the line codes, where 0 or less means one line, and
// a scroll bar position for the thumb codes. Other codes, such as SB_ENDSCROLL, change nothing.
void CScan420Engine::OnVScroll(UINT code, int pos) {
    const int hist = m_core.HistoryCount();
    const int page = VisibleRows();
    const int maxTop = std::max(0, m_core.Rows() - page);
    int top = m_top;
    switch (code) {
    case SB_LINEUP: top -= pos > 0 ? pos : 1; break;  // the wheel passes its line count
    case SB_LINEDOWN: top += pos > 0 ? pos : 1; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = pos - hist; break;
    case SB_TOP: top = -hist; break;
    case SB_BOTTOM: top = maxTop; break;
    default: return;
    }
    // The cases above may overshoot; this one clamp holds them all in range. At either end the
    // value then equals m_top, and the return below saves a full repaint.
    top = std::clamp(top, -hist, maxTop);
    if (top == m_top)
        return;
    m_top = top;
    UpdateScrollBars();
    InvalidateAll();
    NotifyCaret(false);
}

// Works as OnVScroll does, but the range starts at column 0, so a thumb position is the column
// itself.
void CScan420Engine::OnHScroll(UINT code, int pos) {
    const int visibleCols = std::max(1, m_cellW > 0 ? m_clientW / m_cellW : 1);
    const int maxLeft = std::max(0, m_core.Columns() - visibleCols);
    int left = m_left;
    switch (code) {
    case SB_LINELEFT: --left; break;
    case SB_LINERIGHT: ++left; break;
    case SB_PAGELEFT: left -= visibleCols; break;
    case SB_PAGERIGHT: left += visibleCols; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: left = pos; break;
    case SB_LEFT: left = 0; break;
    case SB_RIGHT: left = maxLeft; break;
    default: return;
    }
    left = std::clamp(left, 0, maxLeft);
    if (left == m_left)
        return;
    m_left = left;
    UpdateScrollBars();
    InvalidateAll();
    NotifyCaret(false);
}

// New host output brings the view back to the screen and to the cursor.
void CScan420Engine::ScrollToCursor() {
    const int page = VisibleRows();
    int top = m_top;
    // With history shown or the cursor above the view, the view goes as low as it can while still
    // holding the cursor row: with 24 rows and 20 visible, row 10 gives top 4 and row 2 gives top
    // 2. With the cursor below the view, its row becomes the bottom one: row 22 gives top 3.
    const int row = m_core.CursorRow();
    if (top < 0 || row < top)
        top = std::min(row, std::max(0, m_core.Rows() - page));
    else if (row >= top + page)
        top = row - page + 1;
    if (top != m_top) {
        m_top = top;
        UpdateScrollBars();
        InvalidateAll();
    }
}

// ---- invalidation and blinking -----------------------------------------------------------------

void CScan420Engine::InvalidateAll() {
    // Requests made while updates are off are dropped, not queued. EnableDisplayUpdate makes up
    // for them with one full invalidation when updates come back on.
    if (!m_updates)
        return;
    if (m_view && ::IsWindow(m_view))
        ::InvalidateRect(m_view, NULL, FALSE);
    if (m_bar && ::IsWindow(m_bar))
        ::InvalidateRect(m_bar, NULL, FALSE);
}

// The column range is ignored and the whole row is repainted. A negative row means the status
// line's window, so history lines can't be invalidated through this method.
void CScan420Engine::InvalidateRow(int row, int, int) {
    if (!m_updates)
        return;
    if (row < 0) {
        if (m_bar && ::IsWindow(m_bar))
            ::InvalidateRect(m_bar, NULL, FALSE);
        return;
    }
    if (!m_view || !::IsWindow(m_view))
        return;
    const RECT r = RowRect(row);
    if (r.bottom > 0 && r.top < m_clientH)
        ::InvalidateRect(m_view, &r, FALSE);
}

void CScan420Engine::EnableDisplayUpdate(BOOL on) {
    m_updates = on != 0;
    if (m_updates) {
        InvalidateAll();
        NotifyCaret(false);
    }
}

// Looks at the screen's rows only, not at history or the status line. With blinking disabled in
// the colours it reports false, which makes OnBlinkTimer stop the timer.
bool CScan420Engine::HasBlink() const {
    if (!m_colors.m_blinkEnabled)
        return false;
    for (int r = 0; r < m_core.Rows(); ++r)
        for (const Cell& c : m_core.LineAt(r).cells)
            if (c.attr & scan420::kAttrBlink)
                return true;
    return false;
}

// May be called repeatedly: a running timer is left alone. The flag is set only if SetTimer
// succeeded, so a later call tries again after a failure.
void CScan420Engine::SetBlinkTimer() {
    if (!m_blinkTimer && m_view && ::IsWindow(m_view) && ::SetTimer(m_view, SCAN420_TIMER_BLINK, 500, NULL))
        m_blinkTimer = true;
}

void CScan420Engine::OnBlinkTimer() {
    m_blinkOn = !m_blinkOn;
    // With nothing left to blink, the phase goes back to "on" so that no text stays hidden and
    // later blinking text starts out visible.
    if (!HasBlink()) {
        m_blinkOn = true;
        if (m_blinkTimer && m_view)
            ::KillTimer(m_view, SCAN420_TIMER_BLINK);
        m_blinkTimer = false;
    }
    // This also runs after the timer was stopped. If blinking was just disabled, the cells still
    // carry the attribute, and this last repaint brings back text that was hidden in the off
    // phase. One hit per row is enough, as InvalidateRow takes the whole row.
    for (int r = 0; r < m_core.Rows(); ++r)
        for (const Cell& c : m_core.LineAt(r).cells)
            if (c.attr & scan420::kAttrBlink) {
                InvalidateRow(r, 0, m_core.Columns() - 1);
                break;
            }
}

void CScan420Engine::OnClockTimer() {
    // The indicator status line shows the time.
    if (m_core.StatusLineType() == 1)
        InvalidateRow(-1, 0, 0);
}

// ---- status line ---------------------------------------------------------------------------------

void CScan420Engine::ToggleStatusLine() {
    // Any status line that is showing is switched off. Switching on takes the type from the
    // settings, or the indicator (1) if the settings say none.
    const int type = m_core.StatusLineType() ? 0 : (m_display.statusLineType ? m_display.statusLineType : 1);
    m_core.SetStatusLineType(type);
    m_core.Flush();
}

void CScan420Engine::ToggleWideDisplay() {
    // Any width above 80 returns to 80; 80 or less goes to 132.
    m_core.SetColumns(m_core.Columns() > 80 ? 80 : 132);
    m_core.Flush();
}

// ---- fonts ----------------------------------------------------------------------------------------

HFONT CScan420Engine::Font(bool bold, int lineSize) {
    // A reference into the cache, so the font made below is stored in its slot and reused until
    // FreeFonts empties it. Whatever changes the cell size or the face has to call FreeFonts.
    HFONT& f = m_fonts[bold ? 1 : 0][std::clamp(lineSize, 0, 3)];
    if (!f) {
        // Every size but single doubles the width, and the double-height halves double the height
        // as well: an 8 by 16 cell gives 16 by 16 for double width and 16 by 32 for either half.
        const int w = m_cellW * (lineSize ? 2 : 1);
        const int h = m_cellH * (lineSize >= scan420::kDoubleTop ? 2 : 1);
        f = ::CreateFontA(h, w, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, m_face);
    }
    // The stock font isn't put in the cache, so FreeFonts never deletes it and the next call tries
    // to create the real font again.
    return f ? f : static_cast<HFONT>(::GetStockObject(ANSI_FIXED_FONT));
}

void CScan420Engine::FreeFonts() {
    // Clearing each slot makes Font create a new one on next use. Paint restores its DC before it
    // returns, so the DC doesn't keep a cached font selected.
    for (auto& row : m_fonts)
        for (HFONT& f : row) {
            if (f)
                ::DeleteObject(f);
            f = NULL;
        }
}

// Returns -1 when a soft font is loaded, otherwise a new font handle, or 0 if creation fails. The
// handle isn't kept in m_fonts, so FreeFonts won't release it and the caller has to. Sizes of 0 or
// less take the current cell size.
INT_PTR CScan420Engine::GetClientFont(int cellWidth, int cellHeight, int* lastChar) {
    if (lastChar)
        *lastChar = 255;
    if (m_core.GetSoftFont().loaded)
        return -1;
    HFONT f = ::CreateFontA(cellHeight > 0 ? cellHeight : m_cellH, cellWidth > 0 ? cellWidth : m_cellW, 0, 0,
                            FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, m_face);
    return reinterpret_cast<INT_PTR>(f);
}

// Stacks the 96 glyphs in one monochrome column, glyph g starting at pixel row g * height. The
// caller owns the bitmap. With a null bitmap pointer the call just reports the dimensions; without
// a usable soft font the dimensions are left untouched.
BOOL CScan420Engine::GetSoftFontBitmap(int* glyphWidth, int* glyphHeight, int* glyphCount, HBITMAP* bitmap) {
    const scan420::SoftFont& sf = m_core.GetSoftFont();
    if (bitmap)
        *bitmap = NULL;
    if (!sf.loaded || sf.width <= 0 || sf.height <= 0)
        return FALSE;
    const int count = 96;
    // Width 10 gives (25 / 16) * 2 = 2 bytes per row.
    const int stride = ((sf.width + 15) / 16) * 2;  // monochrome rows are word aligned
    // Starts with every bit set, which is the background; the loop clears the bits of glyph
    // pixels.
    std::vector<BYTE> bits(size_t(stride) * size_t(sf.height) * count, 0xFF);
    // The soft font keeps its leftmost pixel in the lowest bit, the bitmap in the highest bit of a
    // byte, so each bit is mirrored: x = 3 clears 0x80 >> 3 = 0x10. The limits of 16 keep the
    // reads within the stored pattern, and pixels past them stay background.
    for (int g = 0; g < count; ++g)
        for (int y = 0; y < sf.height && y < 16; ++y)
            for (int x = 0; x < sf.width && x < 16; ++x)
                if (sf.glyphs[size_t(g)][size_t(y)] & (1u << x))
                    bits[size_t((g * sf.height + y) * stride + x / 8)] &= BYTE(~(0x80 >> (x % 8)));
    if (glyphWidth)
        *glyphWidth = sf.width;
    if (glyphHeight)
        *glyphHeight = sf.height;
    if (glyphCount)
        *glyphCount = count;
    if (bitmap)
        *bitmap = ::CreateBitmap(sf.width, sf.height * count, 1, 1, bits.data());
    return bitmap ? *bitmap != NULL : TRUE;
}

// ---- painting ---------------------------------------------------------------------------------------

void CScan420Engine::PaintGlyph(HDC dc, char32_t ch, const RECT& r, COLORREF fg, int lineSize) {
    // Draws in the foreground colour only. PaintLine has already filled the cell's background, so
    // an undefined soft glyph that returns early leaves a blank cell.
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (IsSoftGlyph(ch)) {
        const scan420::SoftFont& sf = m_core.GetSoftFont();
        const int g = int(ch - 0xE020);
        if (!sf.loaded || !sf.defined[size_t(g)] || sf.width <= 0 || sf.height <= 0)
            return;
        HBRUSH brush = ::CreateSolidBrush(fg);
        const int gh = std::min(sf.height, 16), gw = std::min(sf.width, 16);
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x)
                if (sf.glyphs[size_t(g)][size_t(y)] & (1u << x)) {
                    // Both edges come from the same formula, so neighbouring pixels share an edge
                    // and scaling leaves no gaps. With a 16-pixel cell and 10 glyph pixels, pixel
                    // 3 covers 4 to 6 and pixel 4 covers 6 to 8.
                    RECT px = {r.left + x * w / gw, r.top + y * h / gh, r.left + (x + 1) * w / gw,
                               r.top + (y + 1) * h / gh};
                    ::FillRect(dc, &px, brush);
                }
        ::DeleteObject(brush);
        return;
    }
    // An eighth of the cell width, at least 1: an 8-pixel cell gives 1, or 2 on a double-size
    // line.
    const int thick = std::max(1, (lineSize ? 2 : 1) * m_cellW / 8);
    HBRUSH brush = ::CreateSolidBrush(fg);
    const int cx = r.left + w / 2, cy = r.top + h / 2;
    auto bar = [&](int x0, int y0, int x1, int y1) {
        RECT b = {x0, y0, x1, y1};
        ::FillRect(dc, &b, brush);
    };
    auto hline = [&](int y) { bar(r.left, y - thick / 2, r.right, y - thick / 2 + thick); };
    // The square where the arms meet. Centring it the same way in every cell makes lines join
    // across neighbouring cells.
    const int hx0 = cx - thick / 2, hx1 = hx0 + thick, hy0 = cy - thick / 2, hy1 = hy0 + thick;
    bool left = false, right = false, up = false, down = false;
    switch (ch) {
    case 0x2500: left = right = true; break;
    case 0x2502: up = down = true; break;
    case 0x250C: right = down = true; break;
    case 0x2510: left = down = true; break;
    case 0x2514: right = up = true; break;
    case 0x2518: left = up = true; break;
    case 0x251C: up = down = right = true; break;
    case 0x2524: up = down = left = true; break;
    case 0x252C: left = right = down = true; break;
    case 0x2534: left = right = up = true; break;
    case 0x253C: left = right = up = down = true; break;
    // The four scan lines lie at 1, 3, 7 and 9 tenths of the height: rows 1, 4, 11 and 14 of a
    // 16-pixel cell.
    case 0x23BA: hline(r.top + h / 10); break;
    case 0x23BB: hline(r.top + 3 * h / 10); break;
    case 0x23BC: hline(r.top + 7 * h / 10); break;
    case 0x23BD: hline(r.top + 9 * h / 10); break;
    case 0x25C6: {
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        // The null pen keeps Polygon from adding an outline in the DC's current pen. The old brush
        // must be selected again before the shared one is deleted at the end.
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        POINT pts[4] = {{cx, r.top + h / 6}, {r.right - w / 8, cy}, {cx, r.bottom - h / 6}, {r.left + w / 8, cy}};
        ::Polygon(dc, pts, 4);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        break;
    }
    case 0x2592:
        // Sets every second pixel, shifted by one on odd rows, which gives an even half tone over
        // the background.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left + ((y - r.top) & 1); x < r.right; x += 2)
                ::SetPixelV(dc, x, y, fg);
        break;
    default: break;
    }
    // Each arm runs through the whole centre square, not just up to it, so corners such as 0x250C
    // close without a notch.
    if (left) bar(r.left, hy0, hx1, hy1);
    if (right) bar(hx0, hy0, r.right, hy1);
    if (up) bar(hx0, r.top, hx1, hy1);
    if (down) bar(hx0, hy0, hx1, r.bottom);
    ::DeleteObject(brush);
}

// One line of cells at y: runs of equal colours through the font, hand-drawn
// glyphs over their cells, underline as a bar.
void CScan420Engine::PaintLine(HDC dc, const Line& line, int textLine, int x0, int y, bool status) {
    const int size = status ? scan420::kSingle : line.size;
    const int factor = size == scan420::kSingle ? 1 : 2;
    const int cw = m_cellW * factor;
    // A history line keeps the width it had (the screen may have changed since).
    const int cols = std::min(m_core.Columns(), int(line.cells.size())) / factor;
    const bool history = textLine < 0 && !status;
    const bool reverse = m_core.ReverseVideo();
    // The core's colour table does the lookup, filled from the window side's copy. The assertion
    // compares sizes only; the order of the entries in the two types has to be kept equal by hand.
    scan420::TextColor table;
    static_assert(sizeof(table) == sizeof(m_colors), "colour tables share one layout");
    std::memcpy(static_cast<void*>(&table), &m_colors, sizeof table);

    RECT clip = {x0, y, x0 + cols * cw, y + m_cellH};
    // The lower half of double-height text is drawn one row higher, and clipping to the row leaves
    // its bottom part. With y = 64 and 16-pixel cells the text spans 48 to 80 and 64 to 80 shows.
    const int textY = size == scan420::kDoubleBottom ? y - m_cellH : y;
    std::string text;
    std::vector<INT> dx;
    int c = 0;
    while (c < cols) {
        const Cell& first = line.cells[size_t(c)];
        // Sets the order of precedence: the cell's own colours, then the link colour on screen
        // rows, with the selection winning over a link. The off phase of blinking comes last and
        // hides the text by giving it the background colour, even inside a selection.
        auto colours = [&](int col, const Cell& cell) {
            scan420::ColorPair p = table.ForCell(cell, reverse, history);
            if (!status && m_core.InSelection(TextPos{textLine, col}))
                p = table.entries[scan420::kColorSelection];
            else if (!status && textLine >= 0 && !m_links.empty())
                if (const int kind = LinkKindAt(textLine, col))
                    p = table.entries[kind == 1 ? scan420::kColorLink : scan420::kColorMailLink];
            if ((cell.attr & scan420::kAttrBlink) && m_colors.m_blinkEnabled && !m_blinkOn)
                p.fg = p.bg;
            return p;
        };
        const scan420::ColorPair pc = colours(c, first);
        const bool bold = (first.attr & scan420::kAttrBold) && m_colors.m_boldEnabled;
        const bool underline = (first.attr & scan420::kAttrUnderline) && m_colors.m_underlineEnabled;
        int end = c + 1;
        while (end < cols) {
            const Cell& n = line.cells[size_t(end)];
            const scan420::ColorPair pn = colours(end, n);
            // Other attributes end a run only through the colours they lead to. Bold and underline
            // are compared directly because they change the font or the bar while the colours may
            // stay equal.
            if (pn.fg != pc.fg || pn.bg != pc.bg || ((n.attr ^ first.attr) & (scan420::kAttrBold | scan420::kAttrUnderline)))
                break;
            ++end;
        }
        text.clear();
        dx.clear();
        for (int i = c; i < end; ++i) {
            const char32_t ch = line.cells[size_t(i)].ch;
            // Hand-drawn glyphs and empty cells go out as spaces, which fills their background and
            // keeps one character per cell, in step with dx.
            text.push_back(ch == 0 || IsDrawnGlyph(ch) ? ' ' : scan420::Vt420Core::ToCp1252(ch));
            // Fixed advances keep the columns aligned even if the bold or fallback font has
            // another natural width.
            dx.push_back(cw);
        }
        RECT run = {x0 + c * cw, y, x0 + end * cw, y + m_cellH};
        ::IntersectRect(&run, &run, &clip);
        ::SelectObject(dc, Font(bold, size));
        ::SetTextColor(dc, pc.fg);
        ::SetBkColor(dc, pc.bg);
        ::ExtTextOutA(dc, x0 + c * cw, textY, ETO_OPAQUE | ETO_CLIPPED, &run, text.data(), UINT(text.size()),
                      dx.data());
        for (int i = c; i < end; ++i) {
            const char32_t ch = line.cells[size_t(i)].ch;
            if (!IsDrawnGlyph(ch))
                continue;
            // On a double-height line this is the full two-row cell, starting at textY. The clip
            // below cuts the glyph to this row, so each half shows its own part, and RestoreDC
            // lifts the clip for the next glyph.
            RECT cell = {x0 + i * cw, textY, x0 + (i + 1) * cw, textY + m_cellH * (size >= scan420::kDoubleTop ? 2 : 1)};
            const int saved = ::SaveDC(dc);
            ::IntersectClipRect(dc, run.left, run.top, run.right, run.bottom);
            PaintGlyph(dc, ch, cell, pc.fg, size);
            ::RestoreDC(dc, saved);
        }
        // The upper half gets no bar, because the underline belongs below the full-height text;
        // the lower half draws it at double thickness. It ends one pixel above the row's bottom: y
        // = 0 with a 16-pixel cell gives 14 to 15.
        if (underline && size != scan420::kDoubleTop) {
            const int thick = std::max(1, m_cellH / 16) * (size == scan420::kDoubleBottom ? 2 : 1);
            const RECT u = {run.left, y + m_cellH - 1 - thick, run.right, y + m_cellH - 1};
            Fill(dc, u, pc.fg);
        }
        c = end;
    }
    // Past the last column of a line: the normal background.
    const int lineRight = x0 + cols * cw;
    if (lineRight < m_clientW + m_cellW * 2) {
        // Empty if the line reaches the client's right edge, and then nothing is filled. A history
        // line continues in the history background, others in the normal one with reverse video
        // applied.
        RECT rest = {lineRight, y, std::max(m_clientW, lineRight), y + m_cellH};
        scan420::ColorPair normal = table.entries[0];
        if (reverse)
            std::swap(normal.fg, normal.bg);
        if (rest.right > rest.left)
            Fill(dc, rest, history ? table.entries[scan420::kColorHistory].bg : normal.bg);
    }
}

void CScan420Engine::Paint(HWND wnd, HDC dc, int which) {
    if (!dc)
        return;
    // PaintLine leaves its font and colours in the DC, so the caller's state is saved here and
    // restored on both ways out.
    const int saved = ::SaveDC(dc);
    ::SetBkMode(dc, OPAQUE);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    RECT client = {0, 0, m_clientW, m_clientH};
    if (wnd && ::IsWindow(wnd))
        ::GetClientRect(wnd, &client);
    scan420::ColorPair normal = {m_colors.m_colors[0].fg, m_colors.m_colors[0].bg};
    if (m_core.ReverseVideo())
        std::swap(normal.fg, normal.bg);

    if (which == 1) {
        // The status line: the host's text, or the terminal's indicator.
        if (m_core.StatusLineType() == 2) {
            PaintLine(dc, m_core.StatusLine(), 0, 0, 0, true);
        } else if (m_core.StatusLineType() == 1) {
            // The indicator is built as an ordinary line of the screen's width, so PaintLine draws
            // it just as it draws the host's text. Inverse on every cell makes the bar span all
            // columns, and text past the last column is cut.
            Line ind;
            ind.cells.assign(size_t(m_core.Columns()), Cell());
            SYSTEMTIME t;
            ::GetLocalTime(&t);
            CString s;
            const int mode = m_core.PrintMode();
            s.Format(" %02d:%02d   Page %d   Line %d   Column %d   %s%s", t.wHour, t.wMinute,
                     m_core.DisplayedPage() + 1, m_core.CursorRow() + 1, m_core.CursorCol() + 1,
                     (mode & scan420::kPrintController) ? "Printer Controller   "
                     : (mode & scan420::kPrintAuto)     ? "Auto Print   "
                                                        : "",
                     m_held ? "Hold Screen" : "");
            for (Cell& cell : ind.cells)
                cell.attr = scan420::kAttrInverse;
            // Going through unsigned char keeps codes above 127 from turning negative and becoming
            // huge char32_t values.
            for (int i = 0; i < s.GetLength() && i < m_core.Columns(); ++i)
                ind.cells[size_t(i)].ch = static_cast<unsigned char>(s[i]);
            PaintLine(dc, ind, 0, 0, 0, true);
        }
        RECT below = {client.left, m_cellH, client.right, client.bottom};
        if (below.bottom > below.top)
            Fill(dc, below, normal.bg);
        ::RestoreDC(dc, saved);
        return;
    }

    RECT box;
    // An empty clip box is replaced by the whole client area, so every row gets drawn.
    if (::GetClipBox(dc, &box) == NULLREGION)
        box = client;
    // One more than the whole rows that fit, for the row partly visible at the bottom.
    const int visible = VisibleRows() + 1;
    int y = 0;
    for (int i = 0; i < visible; ++i, y += m_cellH) {
        const int textLine = m_top + i;
        if (textLine >= m_core.Rows())
            break;
        // A skipped row still advances y. Together with the break above, which comes before the
        // step, y ends just below the last line, where the fill after the loop starts.
        if (y + m_cellH <= box.top || y >= box.bottom)
            continue;
        PaintLine(dc, m_core.TextLine(textLine), textLine, -m_left * m_cellW, y, false);
    }
    if (y < client.bottom) {
        RECT rest = {client.left, y, client.right, client.bottom};
        Fill(dc, rest, normal.bg);
    }
    ::RestoreDC(dc, saved);
}

// TRUE tells Windows the background is dealt with, which avoids a flash of the class brush before
// each paint.
BOOL CScan420Engine::OnEraseBackground(HDC, HWND) {
    // Painting covers every pixel of the client area.
    return TRUE;
}

// ---- hotlinks --------------------------------------------------------------------------------------

int CScan420Engine::HighlightLink(int kind, int row, int first, int last) {
    // The kind acts as a command: 0 clears all highlights and returns the old sum, 1 and 2 add a
    // link and return the sum so far, 3 repaints. A rescan can compare the sum from before the
    // clear with the new one to see whether the links changed.
    switch (kind) {
    case 0: {
        const int old = int(m_linkSum);
        for (const Link& l : m_links)
            InvalidateRow(l.row, l.first, l.last);
        m_links.clear();
        m_linkSum = 0;
        return old;
    }
    case 1:
    case 2:
        // A link that starts off the screen or ends before it starts is ignored; one that runs
        // past the last column is cut there.
        if (row >= 0 && row < m_core.Rows() && first >= 0 && first < m_core.Columns() && last >= first) {
            last = std::min(last, m_core.Columns() - 1);
            m_links.push_back({row, first, last, kind});
            // Weights the length by position, so a moved link changes the sum too: row 2, columns
            // 10 to 19, adds 9 * 11 * 3 = 297.
            m_linkSum += (long long)(last - first) * (first + 1) * (row + 1);
            InvalidateRow(row, first, last);
        }
        return int(m_linkSum);
    case 3:
        InvalidateAll();
        return 0;
    default:
        return 0;
    }
}

// Both end columns belong to the link. Where links overlap, the one added first wins.
int CScan420Engine::LinkKindAt(int row, int col) const {
    for (const Link& l : m_links)
        if (l.row == row && col >= l.first && col <= l.last)
            return l.kind;
    return 0;
}

// Uses the mouse position at the time of the call. The outputs are written only when a link is
// found, so the caller has to go by the returned kind.
int CScan420Engine::FindLinkAt(int* row, int* column) {
    POINT pt;
    if (m_links.empty() || !m_view || !::GetCursorPos(&pt) || !::ScreenToClient(m_view, &pt))
        return 0;
    TextPos pos;
    // Links are stored by screen row, so a point on a history line can't match one.
    if (!PointToPos(pt, &pos) || pos.line < 0)
        return 0;
    const int kind = LinkKindAt(pos.line, pos.col);
    if (kind) {
        if (row)
            *row = pos.line;
        if (column)
            *column = pos.col;
    }
    return kind;
}

// ---- caret -------------------------------------------------------------------------------------------

void CScan420Engine::GetCaretInfo(HWND wnd, POINT* pos, SIZE* size, BOOL* visible) {
    // Either window may ask, and the caret is visible in just one of them: the bar while the
    // cursor is on the status line, the view otherwise.
    const bool bar = wnd && wnd == m_bar;
    const bool onStatus = m_core.OnStatusLine();
    int row = m_core.CursorRow(), col = m_core.CursorCol();
    int factor = 1;
    if (!onStatus && m_core.LineAt(row).size != scan420::kSingle)
        factor = 2;
    const int w = m_cellW * factor;
    const int h = m_cursorUnderline ? std::max(2, m_cellH / 8) : m_cellH;
    bool show = m_core.CursorVisible() && m_display.cursorVisible && bar == onStatus;
    // The scroll offset counts in single-width cells, as in PaintLine: on a double-width line,
    // column 5 with m_left 10 and 8-pixel cells gives 5 * 16 - 80 = 0.
    int x = col * w - m_left * m_cellW, y = 0;
    if (!bar) {
        y = (row - m_top) * m_cellH;
        // VisibleRows counts whole rows, so the caret is hidden while its row is only partly
        // visible at the bottom.
        if (row < m_top || row >= m_top + VisibleRows())
            show = false;
    }
    // Moves an underline caret to the foot of the cell: a 16-pixel cell gives height 2 and an
    // offset of 14. A block caret has the full height and stays at the top.
    y += m_cellH - h;
    if (pos) {
        pos->x = x;
        pos->y = y;
    }
    if (size) {
        size->cx = w;
        size->cy = h;
    }
    if (visible)
        *visible = show ? TRUE : FALSE;
}

// Windows keeps one caret per message queue, and another window may have replaced it meanwhile, so
// gaining the focus asks for a new one. Losing the focus just records the state.
void CScan420Engine::OnFocus(BOOL gained) {
    m_focus = gained != 0;
    if (m_focus)
        NotifyCaret(true);
}

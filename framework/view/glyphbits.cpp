/*
 * Draws glyphs one below the other into a monochrome bitmap and copies its bits into global
 * memory; FontGlyphBits supplies the drawing for a font and fills the request.
 */
#include "glyphbits.h"

// The caller owns the block. If the DC or bitmap cannot be made, draw is never called and the
// block comes back all zero.
BYTE* GlyphBits(int width, int height, int count, int bytesPerRow, const std::function<void(HDC)>& draw)
{
    const size_t size = size_t(count) * size_t(bytesPerRow) * size_t(height);
    BYTE* bits = static_cast<BYTE*>(::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size));
    if (!bits)
        return nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HBITMAP target = ::CreateBitmap(width, height * count, 1, 1, nullptr);
    if (mem && target) {
        HGDIOBJ old = ::SelectObject(mem, target);
        draw(mem);
        ::SelectObject(mem, old);
        ::GetBitmapBits(target, LONG(size), bits);
    }
    if (target)
        ::DeleteObject(target);
    if (mem)
        ::DeleteDC(mem);
    return bits;
}

bool FontGlyphBits(HFONT font, int count, WGFontRequest* r)
{
    const int width = r->cellWidth, height = r->cellHeight;
    // Stays FALSE when GlyphBits never runs the lambda, and one failed character clears it for
    // good.
    BOOL drawn = FALSE;
    r->bytesPerRow = GlyphBytesPerRow(width);
    r->firstChar = 32;
    r->glyphCount = short(count);
    r->glyphBits = GlyphBits(width, height, count > 0 ? count : 1, r->bytesPerRow, [&](HDC mem) {
        HGDIOBJ oldFont = ::SelectObject(mem, font);
        TEXTMETRICA tm = {};
        ::GetTextMetricsA(mem, &tm);
        r->ascent = tm.tmAscent & 0xFF;
        ::SetTextColor(mem, RGB(255, 255, 255));
        ::SetBkColor(mem, RGB(0, 0, 0));
        ::SetBkMode(mem, OPAQUE);
        drawn = TRUE;
        for (int c = 32; c < 32 + count; ++c) {
            char ch = char(c);
            // With height 16, character 65 gets rows 528 to 543; clipping keeps it out of its
            // neighbours.
            RECT cell = {0, (c - 32) * height, width, (c - 31) * height};
            drawn &= ::ExtTextOutA(mem, 0, cell.top, ETO_OPAQUE | ETO_CLIPPED, &cell, &ch, 1, nullptr);
        }
        ::SelectObject(mem, oldFont);
    });
    return drawn && r->glyphBits;
}

// Glyph bitmaps for an outside client (WM_WGGETFONT): the request record the
// client hands in lParam and the drawing of glyphs into the block it gets.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

// The view fills the results. The glyph bits are global memory (GMEM_FIXED)
// that the client frees.
struct WGFontRequest {
    BYTE charset;
    BYTE pad[3];
    int value;             // a flag or value of the personality
    short cellWidth;
    short cellHeight;
    short bytesPerRow;     // results from here on
    short firstChar;
    short glyphCount;
    short limitCode;
    int ascent;
    BYTE* glyphBits;       // glyphCount glyphs one below the other, cellHeight rows each
};
static_assert(offsetof(WGFontRequest, value) == 4 && offsetof(WGFontRequest, bytesPerRow) == 12 &&
                  offsetof(WGFontRequest, ascent) == 20 && offsetof(WGFontRequest, glyphBits) == 24,
              "font request layout");

// Bytes of one glyph row: whole bytes for the width, rounded up to a word.
inline short GlyphBytesPerRow(int width) { return short((((width + 7) / 8) + 1) & ~1); }

// Glyphs drawn by draw into a monochrome bitmap of width x (count x height) and
// its bits copied into a zeroed block of count x bytesPerRow x height bytes;
// null when the block cannot be had.
BYTE* GlyphBits(int width, int height, int count, int bytesPerRow, const std::function<void(HDC)>& draw);

// Characters 32 .. 31 + count of font, white on black one below the other, into
// the request's glyph bits; its bytes per row, first character, count and
// ascent are set. False when nothing could be drawn.
bool FontGlyphBits(HFONT font, int count, WGFontRequest* request);

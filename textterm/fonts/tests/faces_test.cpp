// The generated screen faces are installed fonts of the prefix: each is found by its
// family name as a symbol font, is fixed pitch, and has the glyphs the Wyse sets draw.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kFaces[] = {"OvfASCII", "OvfDecSpecGraph", "OvfDecSuppGraph", "OvfIsoLatin", "OvfDecTech",
                              "OvfPCAscii", "OvfIsoLatin2", "OvfWProc", "OvfDGLn", "OvfDGMos", "OvfDGInt",
                              "OvfKata", "OvfCRM", "OvfPC0", "OvfSymbol"};

struct Found {
    bool any = false;
    bool symbol = false;
    bool trueType = false;
};

int CALLBACK OnFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
    Found* f = reinterpret_cast<Found*>(data);
    f->any = true;
    f->symbol = f->symbol || lf->lfCharSet == SYMBOL_CHARSET;
    f->trueType = f->trueType || (type & TRUETYPE_FONTTYPE);
    return 1;
}

class ScreenDc {
public:
    ScreenDc() : dc(CreateCompatibleDC(nullptr)) {}
    ~ScreenDc() { DeleteDC(dc); }
    HDC dc;
};

// The font the drawing code asks for.
HFONT CellFont(const char* face, int height = 16, int width = 8) {
    return CreateFontA(height, width, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, OUT_TT_ONLY_PRECIS,
                       CLIP_DEFAULT_PRECIS, 0, 0, face);
}

TEST(ScreenFaces, EveryFaceIsAnInstalledSymbolFont) {
    ScreenDc s;
    for (const char* face : kFaces) {
        LOGFONTA lf = {};
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
        Found found;
        EnumFontFamiliesExA(s.dc, &lf, OnFace, reinterpret_cast<LPARAM>(&found), 0);
        EXPECT_TRUE(found.any) << face << " is not installed";
        EXPECT_TRUE(found.symbol) << face;
        EXPECT_TRUE(found.trueType) << face;

        HFONT font = CellFont(face);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(s.dc, font);
        char name[LF_FACESIZE] = {};
        GetTextFaceA(s.dc, LF_FACESIZE, name);
        EXPECT_EQ(std::string(name), face);
        TEXTMETRICA tm = {};
        ASSERT_TRUE(GetTextMetricsA(s.dc, &tm));
        EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET) << face;
        // TMPF_FIXED_PITCH set means variable pitch.
        EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << face << " is not fixed pitch";
        SelectObject(s.dc, old);
        DeleteObject(font);
    }
}

// Glyph index of each code, 0xFFFF where the face has none.
std::vector<WORD> Glyphs(HDC dc, const std::string& codes) {
    std::vector<WORD> out(codes.size());
    GetGlyphIndicesA(dc, codes.data(), int(codes.size()), out.data(), GGI_MARK_NONEXISTING_GLYPHS);
    return out;
}

TEST(ScreenFaces, WyseSetsHaveTheirGlyphs) {
    ScreenDc s;
    const struct { const char* face; std::string codes; } sets[] = {
        {"OvfASCII", "AZaz09~!"},
        // PC line drawing, cells hold the PC code less 128: horizontal, vertical, corners, cross.
        {"OvfPCAscii", std::string("\x44\x33\x5a\x3f\x40\x59\x45\x43\x34")},
        {"OvfCRM", std::string("\x20\x21\x3f")},  // NUL, SOH, US shown as symbols
        {"OvfPC0", std::string("\x31\x51")},
    };
    for (const auto& set : sets) {
        HFONT font = CellFont(set.face);
        HGDIOBJ old = SelectObject(s.dc, font);
        std::vector<WORD> g = Glyphs(s.dc, set.codes);
        for (size_t i = 0; i < g.size(); ++i) EXPECT_NE(g[i], 0xFFFF) << set.face << " code " << int(uint8_t(set.codes[i]));
        SelectObject(s.dc, old);
        DeleteObject(font);
    }
}

TEST(ScreenFaces, LineDrawingGlyphsAreLines) {
    // The horizontal line fills the cell's width and is thin; the vertical one the reverse.
    ScreenDc s;
    HFONT font = CellFont("OvfPCAscii", 32, 16);
    HGDIOBJ old = SelectObject(s.dc, font);
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS h = {}, v = {};
    ASSERT_NE(GetGlyphOutlineA(s.dc, 0x44, GGO_METRICS, &h, 0, nullptr, &identity), GDI_ERROR);
    ASSERT_NE(GetGlyphOutlineA(s.dc, 0x33, GGO_METRICS, &v, 0, nullptr, &identity), GDI_ERROR);
    EXPECT_GE(h.gmBlackBoxX, 14u);
    EXPECT_LE(h.gmBlackBoxY, 6u);
    EXPECT_GE(v.gmBlackBoxY, 28u);
    EXPECT_LE(v.gmBlackBoxX, 6u);
    SelectObject(s.dc, old);
    DeleteObject(font);
}

// Draws codes of a face into 8x16 cells (one row per string) and reads the pixels back.
class CellCanvas {
public:
    static constexpr int kW = 8, kH = 16;
    CellCanvas(int columns, int rows) : m_w(columns * kW), m_h(rows * kH) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = m_w;
        bi.bmiHeader.biHeight = -m_h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        m_bitmap = CreateDIBSection(m_dc.dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc.dc, m_bitmap);
        RECT all = {0, 0, m_w, m_h};
        FillRect(m_dc.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ~CellCanvas() {
        SelectObject(m_dc.dc, m_old);
        DeleteObject(m_bitmap);
    }
    void Draw(const char* face, const std::vector<std::string>& rows) {
        HFONT font = CellFont(face, kH, kW);
        HGDIOBJ old = SelectObject(m_dc.dc, font);
        SetTextColor(m_dc.dc, RGB(255, 255, 255));
        SetBkMode(m_dc.dc, TRANSPARENT);
        for (size_t r = 0; r < rows.size(); ++r) {
            std::vector<INT> dx(rows[r].size(), kW);
            ExtTextOutA(m_dc.dc, 0, int(r) * kH, 0, nullptr, rows[r].data(), UINT(rows[r].size()), dx.data());
        }
        GdiFlush();
        SelectObject(m_dc.dc, old);
        DeleteObject(font);
    }
    bool Lit(int x, int y) const { return (m_bits[y * m_w + x] & 0xFFFFFF) != 0; }
    // A row (horizontal) or column of lit pixels across the whole canvas.
    bool HasUnbrokenLine(bool horizontal) const {
        const int lines = horizontal ? m_h : m_w, length = horizontal ? m_w : m_h;
        for (int l = 0; l < lines; ++l) {
            bool full = true;
            for (int i = 0; i < length && full; ++i) full = horizontal ? Lit(i, l) : Lit(l, i);
            if (full) return true;
        }
        return false;
    }
    int width() const { return m_w; }
    int height() const { return m_h; }

private:
    ScreenDc m_dc;
    int m_w, m_h;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

TEST(ScreenFaces, LineDrawingJoinsAcrossCells) {
    // Three horizontal lines side by side, then three vertical lines stacked.
    CellCanvas h(3, 1);
    h.Draw("OvfPCAscii", {"\x44\x44\x44"});
    EXPECT_TRUE(h.HasUnbrokenLine(true)) << "no unbroken horizontal line across the cells";

    CellCanvas v(1, 3);
    v.Draw("OvfPCAscii", {"\x33", "\x33", "\x33"});
    EXPECT_TRUE(v.HasUnbrokenLine(false)) << "no unbroken vertical line down the rows";

    // Text stays inside its cell.
    CellCanvas t(2, 1);
    t.Draw("OvfASCII", {"M "});
    bool ink = false, spill = false;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) (x < CellCanvas::kW ? ink : spill) |= t.Lit(x, y);
    EXPECT_TRUE(ink);
    EXPECT_FALSE(spill);
}

}  // namespace

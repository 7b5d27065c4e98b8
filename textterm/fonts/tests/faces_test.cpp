// The generated screen faces are installed fonts of the prefix: each is found by its
// family name as a symbol font, is fixed pitch, and has the glyphs the Wyse sets draw.
#include <windows.h>

#include <gtest/gtest.h>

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

}  // namespace

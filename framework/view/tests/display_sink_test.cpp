// The display sink against a target that records every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_sink.h"

namespace {

// A view registry that keeps each call as a line of text.
class RecordingRegistry : public IViewRegistry {
public:
    std::vector<std::string> calls;
    DISPLAY_CELL_RECORD lastCell = {};

    // Keeps at most 255 characters of a line; vsnprintf cuts what is longer.
    void Log(const char* fmt, ...) {
        char buf[256];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        calls.push_back(buf);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    // The registry is a member or a local of its test, so the counts are constant and Release
    // deletes nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE RemoveView(int id) override { Log("RemoveView %d", id); return 0; }
    HRESULT STDMETHODCALLTYPE AddView(HWND, int id) override { Log("AddView %d", id); return 0; }
    HRESULT STDMETHODCALLTYPE SetScreenSize(int id, int rows, int columns, DWORD blank, int w5, int w6) override {
        Log("SetScreenSize %d %d %d %08lx %d %d", id, rows, columns, blank, w5, w6);
        return 0;
    }
    // Returns 7, unlike the 0 of the other recorded calls, so that a test can see the adapter hand
    // the target's result back.
    HRESULT STDMETHODCALLTYPE PutCell(int id, DISPLAY_CELL_RECORD cell) override {
        lastCell = cell;
        Log("PutCell %d", id);
        return 7;
    }
    HRESULT STDMETHODCALLTYPE CellRunChanged(int id, DWORD a, DWORD b, DWORD c, DWORD d, DWORD cell, int w5,
                                             int w6) override {
        Log("CellRunChanged %d %08lx %08lx %08lx %08lx %08lx %d %d", id, a, b, c, d, cell, w5, w6);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE MoveCursor(int id, int row, int column) override {
        Log("MoveCursor %d %d %d", id, row, column);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE WordNotice(int id, int w) override { Log("WordNotice %d %d", id, w); return 0; }
    HRESULT STDMETHODCALLTYPE SetCaret(int id, BOOL wanted, BOOL block, int one) override {
        Log("SetCaret %d %d %d %d", id, wanted, block, one);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE AreaChanged(int id, DWORD columns, DWORD rows, DWORD cell, int w4, int w5) override {
        Log("AreaChanged %d %08lx %08lx %08lx %d %d", id, columns, rows, cell, w4, w5);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE EndUpdate(int id) override { Log("EndUpdate %d", id); return 0; }
    HRESULT STDMETHODCALLTYPE RangeChanged(int id, int w1, int w2, DWORD columns, DWORD rows, DWORD cell, int w5,
                                           int w6) override {
        Log("RangeChanged %d %d %d %08lx %08lx %08lx %d %d", id, w1, w2, columns, rows, cell, w5, w6);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE Bell(int id, int kind) override { Log("Bell %d %d", id, kind); return 0; }
    HRESULT STDMETHODCALLTYPE SetLineSize(int id, DWORD row, DWORD code) override {
        Log("SetLineSize %d %lu %lu", id, row, code);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE SetButtonData(int id, DWORD ab, DWORD c, LPCSTR t1, LPCSTR t2) override {
        Log("SetButtonData %d %08lx %lu %s %s", id, ab, c, t1, t2);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE ByteWordNotice(int id, DWORD b, int w) override {
        Log("ByteWordNotice %d %lu %d", id, b, w);
        return 0;
    }
};

// An 80 x 24 screen whose colours are foreground 15, background 0, or
// swapped for reverse.
class Screen : public CScreenTextSource {
public:
    int lastRow = -1;
    void GetCellColors(const uint8_t* attributes, int* fg, int* bg, int row) override {
        // The two bytes are little-endian: 0x0A, 0x00 gives 0x000A, whose bit 0x0008 is set, so
        // the colours come out swapped.
        uint16_t attr = uint16_t(attributes[0] | (attributes[1] << 8));
        *fg = (attr & 0x0008) ? 0 : 15;
        *bg = (attr & 0x0008) ? 15 : 0;
        lastRow = row;
    }
    int GetColumns() override { return 80; }
    int GetRows() override { return 24; }
};

class DisplaySink : public ::testing::Test {
protected:
    // The sink is built from the addresses of the two members before it, so this order must stay.
    // Its id 5 is the first number of each recorded line.
    Screen screen;
    RecordingRegistry target;
    CDisplaySinkAdapter sink{&screen, &target, 5};
};

TEST(DisplaySinkMask, AttributeBitsMapToTheTargetMask) {
    struct {
        uint16_t attr;
        BYTE mask;
    } cases[] = {
        {0x0000, 0x00}, {0x0002, 0x08}, {0x0008, 0x10}, {0x0004, 0x02},
        {0x000C, 0x10},  // reverse hides blink
        {0x4002, 0x88},  // underline with link highlight kind 2
        {0x1000, 0x20}, {0x2000, 0x40},
        {0x0FFB, 0x08 | 0x10},  // bits without a mask bit are not reported
    };
    for (const auto& c : cases) EXPECT_EQ(c.mask, CDisplaySinkAdapter::AttributeMask(c.attr)) << std::hex << c.attr;
}

TEST(DisplaySinkMask, LineSizeCodes) {
    // Indexed by mode: 1 gives 2, 4 gives 3, 5 gives 4, and the remaining modes up to 6 give 0.
    const DWORD expected[] = {0, 2, 0, 0, 3, 4, 0};
    for (int mode = 0; mode < 7; mode++) EXPECT_EQ(expected[mode], CDisplaySinkAdapter::LineSizeCode(mode)) << mode;
}

TEST(DisplaySinkMask, PlainCallbackHasNoTargetAndTheAdapterHasOne) {
    CDisplayCallback plain;
    EXPECT_EQ(0, plain.HasTarget());
    Screen screen;
    RecordingRegistry target;
    CDisplaySinkAdapter sink(&screen, &target, 1);
    CDisplayCallback* asBase = &sink;
    EXPECT_EQ(1, asBase->HasTarget());
}

TEST_F(DisplaySink, CellRecordCarriesColoursPositionAndClippedRegion) {
    // Attribute 0x000A is reverse plus underline, which the mask turns into 0x10 | 0x08 = 0x18.
    SCREEN_CELL cell = {'A', 0x0008 | 0x0002, 3, 0, 0};
    SCREEN_POS pos = {4, 9, 0};
    // In the order left, right, bottom, top. Right and bottom lie one past the region: 132 is
    // clipped to 80 and gives last column 79, 20 gives last row 19.
    SCREEN_REGION region = {2, 132, 20, 1};  // right edge past the 80 columns
    // The two -1 mean no given colours, so the adapter asks the screen; the 7 is what PutCell
    // returned.
    EXPECT_EQ(7, sink.CellChanged(&pos, &cell, &region, 1, -1, -1));
    const DISPLAY_CELL_RECORD& r = target.lastCell;
    EXPECT_EQ('A', r.character);
    EXPECT_EQ(3, r.charSet);
    EXPECT_EQ(0x18, r.attributes);
    EXPECT_EQ(0u, r.foreground);  // reverse: the source's colours
    EXPECT_EQ(15u, r.background);
    EXPECT_EQ(4, r.row);
    EXPECT_EQ(9, r.column);
    EXPECT_EQ(1u, r.flag);
    EXPECT_EQ(2, r.regionLeft);
    EXPECT_EQ(79, r.regionLastColumn);
    EXPECT_EQ(19, r.regionLastRow);
    EXPECT_EQ(1, r.regionTop);
    EXPECT_EQ(4, screen.lastRow);

    // Given colours replace the source's; a region with left -1 is the whole screen.
    region.left = -1;
    // Foreground 5 is given and background -1 is not, so the latter still comes from the screen as
    // 15. The other three region fields are then ignored.
    sink.CellChanged(&pos, &cell, &region, 0, 5, -1);
    EXPECT_EQ(5u, target.lastCell.foreground);
    EXPECT_EQ(15u, target.lastCell.background);
    EXPECT_EQ(0, target.lastCell.regionLeft);
    EXPECT_EQ(79, target.lastCell.regionLastColumn);
    EXPECT_EQ(23, target.lastCell.regionLastRow);
    EXPECT_EQ(0, target.lastCell.regionTop);
}

TEST_F(DisplaySink, ForwardedOperationsRepackTheirArguments) {
    SCREEN_CELL blank = {' ', 0, 1, 0, 0};
    SCREEN_CELL cell = {'x', 0x0002, 2, 0, 0};
    SCREEN_POS a = {3, 10, 0}, b = {7, 20, 0};
    SCREEN_REGION region = {1, 90, 10, 2};
    SCREEN_ROW row = {0, 4, 0, 0, nullptr};
    CDisplayCallback& s = sink;
    // The flag adds a row, 24 becoming 25 in the first call and staying 24 in the second. The
    // blank packs as character 0x20, character set 1 and mask 0: 0x00000120.
    s.ScreenSizeChanged(80, 24, &blank, 1, -1, -1);
    s.ScreenSizeChanged(80, 24, &blank, 0, -1, -1);
    // Columns pack as 20 high and 10 low, rows the other way round as 3 high and 7 low. The cell
    // becomes 0x00080278: mask 0x08, character set 2, 'x' as 0x78.
    s.AreaChanged(&a, &b, &cell, 4, 5);
    // Start column 10 and row 3 give 0x000a0003; left 1 and length 6 give 0x00010006; last row 9
    // and last column 79 give 0x0009004f; top 2 goes alone.
    s.CellRunChanged(&a, 6, &cell, &region, 8, 9);
    // Without a region the whole screen stands in: left 0, last row 23 (0x17), last column 79, top
    // 0.
    s.CellRunChanged(&a, 6, &cell, nullptr, 8, 9);
    s.RangeChanged(11, 12, &cell, &region, 13, 14);
    s.LineSizeChanged(6, &row);
    s.CursorMoved(&b);
    s.CaretChanged(1, 0);
    s.Bell(255);
    s.EndUpdate();
    s.WordNotice(42);
    // 1 and 2 share a double word, 2 in the high half. The third number is cut to 16 bits: 0x12345
    // leaves 0x2345, which is 9029.
    s.SetButtonData(1, 2, 0x12345, "one", "two");
    // Cut to a byte: 0x1FF leaves 255.
    s.ByteWordNotice(0x1FF, 3);
    // These never reach the target.
    s.Scrolled(80, 1, &region, 1, 0);
    s.Spare1(1, 2, 3, 4, 5);
    s.Spare2(1, 2);
    s.Spare3(1, 2, 3, 4, 5);
    const std::vector<std::string> expected = {
        "SetScreenSize 5 25 80 00000120 -1 -1",
        "SetScreenSize 5 24 80 00000120 -1 -1",
        "AreaChanged 5 0014000a 00030007 00080278 4 5",
        "CellRunChanged 5 000a0003 00010006 0009004f 00000002 00080278 8 9",
        "CellRunChanged 5 000a0003 00000006 0017004f 00000000 00080278 8 9",
        "RangeChanged 5 11 12 004f0001 00020009 00080278 13 14",
        "SetLineSize 5 6 3",
        "MoveCursor 5 7 20",
        "SetCaret 5 1 0 1",
        "Bell 5 255",
        "EndUpdate 5",
        "WordNotice 5 42",
        "SetButtonData 5 00020001 9029 one two",
        "ByteWordNotice 5 255 3",
    };
    // Comparing the whole list also checks the order of the calls and that the last four added no
    // line.
    EXPECT_EQ(expected, target.calls);
}

}  // namespace

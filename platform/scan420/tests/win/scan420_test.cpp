// scan420.dll in real windows under Wine: the screen painted by the library
// sampled pixel by pixel, the callbacks of a scripted host stream in order,
// keys to host bytes against the terminfo entries, the settings record
// through the library, the named events and the session file, printing to a
// port file and to a printer device context.
#include <afxwin.h>

#include <gtest/gtest.h>
#include <host/configstore.h>
#include <host/eventmgr.h>
#include <host/scan420.h>
#include <framework/doc/key.h>
#include <textterm/engine/display_callback.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Sample coordinates in the tests are built from these: column 2, row 1 starts at x=16, y=16 and
// its middle is x=20, y=24. SetUp hands the same size to the library, so the two have to change
// together.
const int kCellW = 8, kCellH = 16;

// Bytes are read as unsigned, so 0xE9 comes out as \xe9 and not as a sign-extended number. ESC
// gets the short form \e because nearly every expected string holds one. The comparisons pass both
// sides through here, so a failure prints readable text.
std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 0x1b)
            out += "\\e";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            wsprintfA(buf, "\\x%02x", c);
            out += buf;
        } else
            out += char(c);
    }
    return out;
}

// The document's side: every call the library makes, in order.
struct Recorder : CScan420Callback {
    // One text entry per call, in arrival order. Tests compare the whole vector, so an extra, lost
    // or reordered call fails as well as a wrong argument.
    std::vector<std::string> calls;
    // The raw bytes of successive sends joined together, for tests that care what the host
    // receives but not how it was split into calls.
    std::string sent;
    // Off by default, because cursor reports would otherwise turn up among the expected calls of
    // tests that move the cursor for other reasons. The scripted stream test turns it on.
    bool cursorCalls = false;
    void Note(const std::string& s) { calls.push_back(s); }
    // The length is passed on explicitly, so a NUL among the bytes is kept. The same bytes go into
    // both records: raw in sent, escaped in calls.
    int SendToHost(const char* b, int n) override {
        sent.append(b, size_t(n));
        Note("send " + Escape(std::string(b, size_t(n))));
        return 0;
    }
    BOOL IsConnectionOnHold() override { return FALSE; }
    void PrintDirect() override { Note("print-direct"); }
    void ShowEmulationProperties() override { Note("properties"); }
    void NextSession() override { Note("next-session"); }
    void SendBreak() override { Note("break"); }
    void ResizeFrame() override { Note("resize"); }
    void ShowEmulatorBar(BOOL show) override { Note("bar " + std::to_string(show)); }
    void SetCursorStatus(int row, int col) override {
        if (cursorCalls)
            Note("cursor " + std::to_string(row) + " " + std::to_string(col));
    }
    void OnHoldState(BOOL held) override { Note("hold " + std::to_string(held)); }
    void SetPrintMode(int mode) override { Note("print-mode " + std::to_string(mode)); }
    void SetTermType(COMM_TERMTYPE t) override { Note("term-type " + std::to_string(int(t))); }
    void SetConnectTimeActive(BOOL) override {}
    // The schemes the document knows: Normal's background of each.
    std::map<std::string, COLORREF> schemes;
    // An unknown name is still noted but leaves the table as it came in; the scheme test uses this
    // with "Day", where the background has to stay black. A known name changes the background of
    // entry 0 and nothing else.
    void GetSchemeColors(CString* name, CTextColor* out) override {
        Note(std::string("scheme ") + static_cast<LPCSTR>(*name));
        auto it = schemes.find(static_cast<LPCSTR>(*name));
        if (it != schemes.end())
            out->m_colors[0].bg = it->second;
    }
};

// The window procedure is a plain function with no access to the fixture, so the library object is
// reached through this pointer. While it is null, paint and timer messages are answered without
// touching the library.
CScan420* g_scan = nullptr;
// Tells the two windows apart in the shared window procedure; any window other than this one is
// treated as the view.
HWND g_bar = NULL;
std::vector<std::string> g_caret;
int g_blinkTicks = 0;

// Plays the part of the application's windows for both the view and the bar. Caret notifications
// are logged with the window that got them, while painting and the two timers are passed to the
// library.
LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Registered messages get their number at run time, and the same string gives the same number
    // throughout the system. That is how this procedure and the sender agree on them, and why they
    // are compared with if: a case label needs a constant.
    static const UINT caretVisible = RegisterWindowMessageA("VTCaretVisible");
    static const UINT caretMove = RegisterWindowMessageA("VTCaretMove");
    const char* who = hwnd == g_bar ? "bar" : "view";
    if (msg == caretVisible) {
        g_caret.push_back(std::string("visible ") + who);
        return 0;
    }
    if (msg == caretMove) {
        g_caret.push_back(std::string("move ") + who);
        return 0;
    }
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a library object. They validate the update
        // region; without them Windows would keep sending WM_PAINT.
        HDC hdc = BeginPaint(hwnd, &ps);
        if (g_scan) {
            CDC dc;
            dc.Attach(hdc);
            g_scan->Paint(CWnd::FromHandle(hwnd), &dc, hwnd == g_bar ? 1 : 0);
            // The CDC destructor would delete a device context that is still attached, but this
            // one belongs to BeginPaint and has to go back through EndPaint.
            dc.Detach();
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Answering 1 says the background is done, so the pixels on the display come from the
    // library's own painting.
    case WM_ERASEBKGND:
        return 1;
    // Ids 1 and 2 go to separate entry points of the library. The blink counter rises just for id
    // 1, and the closing test waits for it.
    case WM_TIMER:
        if (g_scan && wp == 1) {
            ++g_blinkTicks;
            g_scan->OnTimerId1();
        }
        if (g_scan && wp == 2)
            g_scan->OnTimerId2();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Width and height are those of the client area, so 640 by 384 gives room for exactly 80 by 24
// cells of 8 by 16. The window starts hidden because WS_VISIBLE is not among its styles; tests
// that need it on the display show it themselves.
HWND MakeWindow(int x, int y, int w, int h) {
    // Kept between calls because a class name can be registered once per module; a second
    // RegisterClass with the same name would fail.
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = TestWndProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "Scan420TestWindow";
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        atom = RegisterClassA(&wc);
    }
    // AdjustWindowRect moves the left and top edges below zero to make room for the border, so the
    // outer size is right minus left and bottom minus top, not right and bottom alone.
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, WS_POPUP | WS_BORDER, FALSE);
    return CreateWindowExA(WS_EX_TOPMOST, "Scan420TestWindow", "scan420", WS_POPUP | WS_BORDER, x, y, r.right - r.left,
                           r.bottom - r.top, NULL, NULL, GetModuleHandleA(NULL), NULL);
}

// The pixels of a window's client area: painted by the library into a
// bitmap, or copied from the window on the display.
struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> p;
    // With fromDisplay false the library paints straight into the bitmap, which works for a hidden
    // window. With true the pixels are copied from the window's own device context and which is
    // not used.
    Pixels(HWND wnd, int which, bool fromDisplay) {
        RECT rc;
        GetClientRect(wnd, &rc);
        width = rc.right;
        height = rc.bottom;
        BITMAPINFO bi = {};
        // The negative height makes the bitmap top-down, so row 0 comes first in memory. At 32
        // bits a pixel the rows have no padding, which lets pixel (x, y) be found at y * width +
        // x.
        bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32};
        void* bits = nullptr;
        HDC mem = CreateCompatibleDC(NULL);
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        if (fromDisplay) {
            HDC screen = GetDC(wnd);
            BitBlt(mem, 0, 0, width, height, screen, 0, 0, SRCCOPY);
            ReleaseDC(wnd, screen);
        } else {
            CDC dc;
            // The memory DC is lent to the CDC for the paint call and detached again, since it is
            // still needed below and is deleted by hand at the end.
            dc.Attach(mem);
            g_scan->Paint(CWnd::FromHandle(wnd), &dc, which);
            dc.Detach();
        }
        // GDI may queue drawing calls. The bits are read directly below, without another GDI call
        // that would force them out, so the queue has to be flushed first.
        GdiFlush();
        const BYTE* b = static_cast<const BYTE*>(bits);
        // Each pixel lies in memory as blue, green, red and an unused byte, whereas RGB wants red
        // first; hence the offsets 2, 1, 0.
        for (int i = 0; i < width * height; ++i)
            p.push_back(RGB(b[i * 4 + 2], b[i * 4 + 1], b[i * 4]));
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first, then the bitmap and the DC are deleted.
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
    // A point past the right or bottom edge gives CLR_INVALID, which matches no real colour, so a
    // window that is too small shows up as a failed comparison and not as a read outside the
    // vector. Coordinates are expected to be zero or more.
    COLORREF At(int x, int y) const { return x < width && y < height ? p[size_t(y * width + x)] : CLR_INVALID; }
    // The middle of a cell.
    COLORREF Cell(int row, int col) const { return At(col * kCellW + kCellW / 2, row * kCellH + kCellH / 2); }
};

// A COLORREF holds red in its lowest byte, so the digits read blue, green, red: RGB(0, 0, 80)
// prints as 500000. Keep this in mind when reading a failure message.
std::string Hex(COLORREF c) {
    char buf[16];
    wsprintfA(buf, "%06lX", static_cast<unsigned long>(c));
    return buf;
}

// A session's screen: the library over a view window and an emulator bar.
class Session : public ::testing::Test {
protected:
    // The order matters: the windows exist before the library is created on them, the cell size is
    // set before the windows are attached, and OnSize comes last, when 640 by 384 pixels can be
    // divided into 80 columns and 24 rows.
    void SetUp() override {
        view = MakeWindow(600, 500, 80 * kCellW, 24 * kCellH);
        g_bar = bar = MakeWindow(600, 500 + 24 * kCellH + 30, 80 * kCellW, kCellH);
        ASSERT_TRUE(view && bar);
        // From here on, paint and timer messages of the two windows reach the library object.
        g_scan = &scan;
        g_caret.clear();
        // The event manager is null for plain sessions; a derived fixture has to fill it in before
        // this point.
        ASSERT_TRUE(scan.Create(&rec, CWnd::FromHandle(view), events, 1));
        ASSERT_TRUE(scan.IsActive());
        scan.SetFontWidth(kCellW);
        scan.SetFontHeight(kCellH);
        scan.AttachWindows(CWnd::FromHandle(view), CWnd::FromHandle(bar), CString());
        scan.OnSize(0, 80 * kCellW, 24 * kCellH);
        // Calls made while starting up are dropped, so a test's expected list begins with its own
        // first action.
        rec.calls.clear();
    }
    // The library is closed while its windows still exist, and the global pointer is cleared
    // before they are destroyed, so messages sent during destruction do not reach a closed object.
    // A test may have closed it already, so a second Close has to be harmless.
    void TearDown() override {
        scan.Close();
        g_scan = nullptr;
        DestroyWindow(view);
        DestroyWindow(bar);
        g_bar = NULL;
    }
    // Tests look at the screen, the calls and the reply right after this returns, with no message
    // loop in between, so the data must be processed within the call.
    void Feed(const std::string& s) { scan.ProcessHostData(s.data(), int(s.size()), 1); }
    // Reads 80 columns of one screen row and drops the trailing blanks. For a blank row
    // find_last_not_of gives npos, adding 1 wraps to 0, and the erase leaves an empty string.
    std::string Row(int row) {
        CString text;
        scan.GetDisplayText(row, 0, 0, 80, text);
        std::string s = static_cast<LPCSTR>(text);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Hands over the bytes sent so far and starts afresh. The call list is emptied too, so a test
    // that wants both has to look at rec.calls first.
    std::string Take() {
        std::string s;
        s.swap(rec.sent);
        rec.calls.clear();
        return s;
    }

    IEventManager* events = nullptr;
    HWND view = NULL, bar = NULL;
    // Declared before the library object because members are destroyed in reverse order: the
    // callback target then outlives the library that points at it.
    Recorder rec;
    CScan420 scan;
};

// These values all differ from one another, so a sample that picked up the wrong attribute shows
// another colour and cannot pass by chance.
const COLORREF kNormalFg = RGB(200, 200, 200), kNormalBg = RGB(0, 0, 80);
const COLORREF kBoldBg = RGB(0, 96, 0), kUnderFg = RGB(255, 0, 255), kSelBg = RGB(128, 0, 0);

// Gives each attribute its own colour, draws mostly blanks so that samples hit plain background
// and no glyph strokes, and then checks single pixels. The same picture is checked first in a
// bitmap, then on the display, and the status line is checked in the bar window.
TEST_F(Session, PaintsAttributesDoubleWidthSelectionAndStatusLine) {
    CEmulationPropData record;
    scan.GetProperties(&record);
    ASSERT_NE(nullptr, record.m_color.pColors);
    // A copy of the table, so the changes reach the library through ApplyProperties and not
    // through the record's pointer.
    CTextColor colors = *record.m_color.pColors;
    colors.m_colors[0] = {kNormalFg, kNormalBg};
    colors.m_colors[1] = {RGB(255, 255, 0), kBoldBg};
    colors.m_colors[2] = {kUnderFg, kNormalBg};
    // Entry 8 is the inverse partner of entry 0, eight places further on, so it gets the normal
    // colours swapped.
    colors.m_colors[8] = {kNormalBg, kNormalFg};
    colors.m_colors[VTCOLOR_SELECTION] = {RGB(255, 255, 255), kSelBg};
    record.m_color.pColors = &colors;
    scan.ApplyProperties(&record);

    // Host rows count from 1 and pixel rows from 0: the reverse blanks on host row 2 are sampled
    // from y=16. ESC # 6 makes a line double width, and ESC # 3 and # 4 are the top and bottom
    // halves of a double-height line.
    Feed("\x1b[2J\x1b[Hplain"
         "\x1b[2;1H\x1b[7m    \x1b[m"
         "\x1b[3;1H\x1b[1m    \x1b[m"
         "\x1b[4;1H\x1b#6\x1b[7m  \x1b[m"
         "\x1b[5;1Hselect me"
         "\x1b[6;1H\x1b[4m    \x1b[m"
         "\x1b[8;1H\x1b#3\x1b[7m  \x1b[m\x1b[9;1H\x1b#4\x1b[7m  \x1b[m");
    // Both points lie on the fifth row. The first is in column 0, the second at x=28 in the middle
    // of column 3, so column 2 has to be selected and column 6 has to stay plain.
    POINT a = {1, 4 * kCellH + 4}, b = {3 * kCellW + 4, 4 * kCellH + 4};
    scan.TrackSelection(&a, FALSE);
    EXPECT_TRUE(scan.TrackSelection(&b, FALSE));
    scan.EndSelection();

    Pixels px(view, 0, false);
    // On a doubled line a cell is 16 pixels wide, so two reverse cells cover x=0 to 31: the sample
    // at 28 lies in the second one and the sample at 44 is already past them. The selection
    // samples sit one pixel inside the cell corner, away from the letters.
    struct Sample {
        const char* what;
        int x, y;
        COLORREF want;
    } samples[] = {
        {"normal blank", 20 * kCellW + 4, 8, kNormalBg},
        {"reverse", 2 * kCellW + 4, kCellH + 8, kNormalFg},
        {"after reverse", 5 * kCellW + 4, kCellH + 8, kNormalBg},
        {"bold colours", 1 * kCellW + 4, 2 * kCellH + 8, kBoldBg},
        {"double width: second cell spans columns 2-3", 3 * kCellW + 4, 3 * kCellH + 8, kNormalFg},
        {"double width: after the two cells", 5 * kCellW + 4, 3 * kCellH + 8, kNormalBg},
        {"selection", 2 * kCellW + 1, 4 * kCellH + 1, kSelBg},
        {"after the selection", 6 * kCellW + 1, 4 * kCellH + 1, kNormalBg},
        {"underline bar", 1 * kCellW + 4, 5 * kCellH + kCellH - 2, kUnderFg},
        {"above the underline", 1 * kCellW + 4, 5 * kCellH + 4, kNormalBg},
        {"double height, top half: doubled cells", 3 * kCellW + 4, 7 * kCellH + 8, kNormalFg},
        {"double height, bottom half", 3 * kCellW + 4, 8 * kCellH + 8, kNormalFg},
        {"double height: after the two cells", 5 * kCellW + 4, 8 * kCellH + 8, kNormalBg},
        {"below the screen's text", 40 * kCellW, 20 * kCellH, kNormalBg},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(Hex(s.want), Hex(px.At(s.x, s.y))) << s.what;

    // The window on the display shows the same (raised again while another
    // test's window may cover it).
    ShowWindow(view, SW_SHOWNOACTIVATE);
    auto shown = [&] {
        SetWindowPos(view, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // RDW_UPDATENOW has WM_PAINT handled before the call returns, so the copy taken next shows
        // a finished paint.
        RedrawWindow(view, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        Pixels screen(view, 0, true);
        return screen.At(2 * kCellW + 4, kCellH + 8) == kNormalFg && screen.At(1 * kCellW + 4, 2 * kCellH + 8) == kBoldBg;
    };
    EXPECT_TRUE(orvatest::PumpUntil(shown, 5000)) << "reverse and bold cells on the display";
    ShowWindow(view, SW_HIDE);

    // The host-writable status line in the emulator bar.
    EXPECT_EQ(0, scan.GetStatusLineHeight(nullptr));
    // The first sequence turns on the host-writable line, the second sends the text that follows
    // to it, and the last directs output back to the screen. The bar's height then goes from 0 to
    // one cell row.
    Feed("\x1b[2$~\x1b[1$}\x1b[7m   \x1b[m st\x1b[0$}");
    EXPECT_EQ(kCellH, scan.GetStatusLineHeight(nullptr));
    Pixels status(bar, 1, false);
    EXPECT_EQ(Hex(kNormalFg), Hex(status.Cell(0, 1))) << "reverse cells of the status line";
    EXPECT_EQ(Hex(kNormalBg), Hex(status.Cell(0, 30)));
    EXPECT_EQ("plain", Row(0)) << "status-line text stays off the screen";
}

TEST_F(Session, HistoryViewShowsOlderLinesInTheirOwnWidth) {
    for (int i = 0; i < 30; ++i)
        Feed("history line " + std::to_string(i) + "\r\n");
    ASSERT_TRUE(scan.HasHistory());
    Feed("\x1b[?3h");  // 132 columns: the history keeps its 80-column lines
    RECT wide = {0, 0, 132 * kCellW, 24 * kCellH};
    AdjustWindowRect(&wide, WS_POPUP | WS_BORDER, FALSE);
    // The view has to grow as well, because Pixels measures the client area: column 100 has its
    // middle at x=804, outside the old width of 640.
    SetWindowPos(view, NULL, 0, 0, wide.right - wide.left, wide.bottom - wide.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window procedure does not handle WM_SIZE, so the library is told about the new size by
    // hand.
    scan.OnSize(0, 132 * kCellW, 24 * kCellH);
    scan.OnVScroll(SB_TOP, 0);
    CEmulationPropData record;
    scan.GetProperties(&record);
    const CTextColor& colors = *record.m_color.pColors;
    const COLORREF historyBg = colors.m_colors[VTCOLOR_HISTORY].bg;
    Pixels px(view, 0, false);
    EXPECT_EQ(Hex(historyBg), Hex(px.Cell(0, 20))) << "a history line";
    EXPECT_EQ(Hex(historyBg), Hex(px.Cell(0, 100))) << "past the end of an 80-column history line";
    // A point in the top left cell, which shows a history line after scrolling to the top; the row
    // found for it is therefore negative.
    POINT top = {2, 2};
    int row = 0, col = 0;
    scan.PointToCell(&top, &row, &col, nullptr);
    EXPECT_LT(row, 0) << "history rows count below zero";
    CString word;
    EXPECT_TRUE(scan.GetWordAt(&top, &word));
    EXPECT_EQ(CString("history"), word);
    // A single printed character is enough to leave the history view, which the different
    // background then proves.
    Feed("x");
    Pixels live(view, 0, false);
    EXPECT_NE(Hex(historyBg), Hex(live.Cell(0, 20))) << "host output brings the screen back";
}

TEST_F(Session, SoftFontGlyphsArePaintedAndOfferedAsABitmap) {
    // Glyph 1 ('!'): the top sixel row set, in an 8x10 matrix.
    Feed("\x1bP1;1;1;8;0;2;10;0{ @~~~~~~~~/????????\x1b\\\x1b( @\x1b[H!\x1b(B");
    CEmulationPropData record;
    scan.GetProperties(&record);
    const VTColorPair normal = record.m_color.pColors->m_colors[0];
    // In sixel data '~' sets six pixels of a column and '?' sets none, so the glyph has ink in the
    // upper six of its ten rows. y=2 lies well inside the ink and y=13 well below it, away from
    // the edge between them.
    Pixels px(view, 0, false);
    EXPECT_EQ(Hex(normal.fg), Hex(px.At(3, 2))) << "a pixel of the glyph's top rows";
    EXPECT_EQ(Hex(normal.bg), Hex(px.At(3, 13))) << "below them";
    int w = 0, h = 0, count = 0;
    HBITMAP bitmap = NULL;
    ASSERT_TRUE(scan.GetSoftFontBitmap(&w, &h, &count, &bitmap));
    EXPECT_EQ(8, w);
    EXPECT_EQ(10, h);
    EXPECT_EQ(96, count);
    BITMAP info = {};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
    // 96 glyphs of 10 rows each, stacked, make a bitmap 960 rows high.
    EXPECT_EQ(10 * 96, info.bmHeight) << "the glyphs one below the other";
    // The bitmap belongs to the caller once it has been handed out, so the test deletes it.
    DeleteObject(bitmap);
    int out = 0, last = 0;
    EXPECT_EQ(-1, scan.GetClientFont(0, 8, 16, &out, 0, &last)) << "a soft font is a bitmap font";
}

TEST_F(Session, CopyAndCopyTableReachTheClipboard) {
    // Gaps of three and two blanks are used to show the two formats: plain copying keeps the
    // blanks, while table copying turns each gap into one tab, whatever its width.
    Feed("a   b\r\nc  d");
    EXPECT_FALSE(scan.CopyToClipboard(0)) << "nothing selected";
    scan.SelectAll(0);
    EXPECT_FALSE(scan.IsSelectionEmpty());
    // The text is copied into a string before the clipboard is closed. The handle stays the
    // clipboard's property, so it is unlocked but not freed.
    auto clipboard = [&] {
        std::string text;
        if (OpenClipboard(view)) {
            if (HANDLE h = GetClipboardData(CF_TEXT)) {
                text = static_cast<const char*>(GlobalLock(h));
                GlobalUnlock(h);
            }
            CloseClipboard();
        }
        return text;
    };
    ASSERT_TRUE(scan.CopyToClipboard(0));
    // Comparing the position with 0 checks the beginning only, because the selection covers the
    // whole screen and further rows follow the two with text.
    EXPECT_EQ(0u, clipboard().find("a   b\r\nc  d\r\n")) << Escape(clipboard().substr(0, 20));
    ASSERT_TRUE(scan.CopyToClipboard(1));
    EXPECT_EQ(0u, clipboard().find("a\tb\r\nc\td\r\n")) << Escape(clipboard().substr(0, 20));
    HGLOBAL mem = NULL;
    // Here the memory block goes to the caller, who frees it, unlike the clipboard's handle. The
    // seven bytes compared are the first line with its CR and LF.
    scan.GetSelectedText(&mem);
    ASSERT_TRUE(mem);
    EXPECT_EQ(0, strncmp(static_cast<const char*>(GlobalLock(mem)), "a   b\r\n", 7));
    GlobalUnlock(mem);
    GlobalFree(mem);
    scan.CancelSelection();
    EXPECT_TRUE(scan.IsSelectionEmpty());
    // The variable still holds the handle freed above, so the check below also proves that an
    // empty selection sets the result to null.
    scan.GetSelectedText(&mem);
    EXPECT_FALSE(mem);
}

TEST_F(Session, HotlinksAreHighlightedAndFoundUnderTheMouse) {
    // Host position 3;6 is row 2, column 5 counted from zero. The first link fills columns 5 to 22
    // and the mail link columns 29 to 42, the ranges passed to HighlightLink below; column 25 lies
    // in the plain word between them.
    Feed("\x1b[3;6Hhttp://example.org mail me@example.org");
    CEmulationPropData record;
    scan.GetProperties(&record);
    // A reference into the record's table, so the changes are made in place and can be used again
    // as the expected colours.
    CTextColor& colors = *record.m_color.pColors;
    colors.m_colors[VTCOLOR_LINK] = {RGB(255, 255, 255), RGB(0, 0, 160)};
    colors.m_colors[VTCOLOR_MAILLINK] = {RGB(255, 255, 255), RGB(0, 120, 0)};
    scan.ApplyProperties(&record);
    EXPECT_EQ(0, scan.HighlightLink(0, 0, 0, 0)) << "no highlights yet";
    // The arguments are the kind of link, the row, and the first and last column. Kind 1 is a web
    // link, kind 2 a mail link, and kind 0 removes the highlights. The answer is a running sum
    // that grows with each highlight.
    const int sum = scan.HighlightLink(1, 2, 5, 22);
    EXPECT_GT(sum, 0);
    EXPECT_GT(scan.HighlightLink(2, 2, 29, 42), sum);
    Pixels px(view, 0, false);
    EXPECT_EQ(Hex(colors.m_colors[VTCOLOR_LINK].bg), Hex(px.At(5 * kCellW + 1, 2 * kCellH + 1)));
    EXPECT_EQ(Hex(colors.m_colors[VTCOLOR_MAILLINK].bg), Hex(px.At(40 * kCellW + 1, 2 * kCellH + 1)));
    EXPECT_EQ(Hex(colors.m_colors[0].bg), Hex(px.At(25 * kCellW + 1, 2 * kCellH + 1))) << "between the links";

    ShowWindow(view, SW_SHOWNOACTIVATE);
    // FindLinkAt takes no point but goes by the real mouse pointer, so the window has to be shown
    // and the pointer moved to screen coordinates over the wanted cell.
    POINT over = {40 * kCellW + 4, 2 * kCellH + 8};
    ClientToScreen(view, &over);
    SetCursorPos(over.x, over.y);
    int row = -1, col = -1;
    EXPECT_EQ(2, scan.FindLinkAt(&row, &col)) << "a mail link under the mouse";
    EXPECT_EQ(2, row);
    EXPECT_EQ(40, col);
    POINT off = {25 * kCellW + 4, 2 * kCellH + 8};
    ClientToScreen(view, &off);
    SetCursorPos(off.x, off.y);
    EXPECT_EQ(0, scan.FindLinkAt(&row, &col));
    ShowWindow(view, SW_HIDE);

    EXPECT_GT(scan.HighlightLink(0, 0, 0, 0), 0) << "removing answers the old sum";
    EXPECT_EQ(0, scan.HighlightLink(0, 0, 0, 0));
    EXPECT_EQ(0, scan.HighlightLink(1, 99, 0, 5)) << "a row off the screen is not taken";
    Pixels cleared(view, 0, false);
    EXPECT_EQ(Hex(colors.m_colors[0].bg), Hex(cleared.At(5 * kCellW + 1, 2 * kCellH + 1)));
}

TEST_F(Session, CallbacksOfAScriptedHostStreamInOrder) {
    // Cursor reports are wanted here, to show that the cursor call comes before the reply to the
    // position request.
    rec.cursorCalls = true;
    // The host counts from 1 and the callback from 0, so 5;10 is noted as "cursor 4 9", while the
    // reply to the host says 5;10 again.
    Feed("\x1b[5;10H");
    Feed("\x1b[6n");            // cursor position report
    Feed("\x1b[2$~");           // host-writable status line: the bar appears
    Feed("\x1b[0$~");           // and goes
    Feed("\x1b[5ixyz\x1b[4i");  // printer controller on and off
    Feed("\x1b[61\"p");         // VT100 level
    Feed("\x1b[c");             // primary device attributes at that level
    // The printer data xyz appears nowhere in the list: it neither moves the cursor nor goes back
    // to the host.
    EXPECT_EQ((std::vector<std::string>{
                  "cursor 4 9", "send \\e[5;10R", "bar 1", "bar 0", "print-mode 3", "print-mode 0", "term-type 1",
                  "send \\e[?1;2c"}),
              rec.calls);
}

TEST_F(Session, ReportsReachTheHostByteExact) {
    struct Case {
        const char* stream;
        const char* reply;
    } cases[] = {
        {"\x1b[c", "\x1b[?64;1;2;6;7;8;9;15;18;21c"},
        {"\x1b[>c", "\x1b[>41;10;0c"},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"\x1b[?6n", "\x1b[?1;1;1R"},
        {"\x1b[?25$p", "\x1b[?25;1$y"},
        {"\x1bP$qr\x1b\\", "\x1bP1$r1;24r\x1b\\"},
    };
    for (const Case& c : cases) {
        // Homing the cursor makes the cases independent: the request for the extended position
        // report expects 1;1 although the case before it left the cursor at 3;7.
        Feed("\x1b[H");
        // Throws away whatever the previous steps sent, so the comparison sees the reply to this
        // stream alone.
        Take();
        Feed(c.stream);
        EXPECT_EQ(Escape(c.reply), Escape(Take())) << Escape(c.stream);
    }
}

TEST_F(Session, HoldScreenKeepsHostDataUntilReleased) {
    CEmulationPropData record;
    scan.GetProperties(&record);
    record.m_terminal.answerbackEnabled = TRUE;
    record.m_terminal.answerback = "ORVA-VT";
    scan.ApplyProperties(&record);
    Feed("\x05");
    EXPECT_EQ("ORVA-VT", Take()) << "answerback on ENQ";

    // The hold key is a toggle. While it is on, host data must be kept back and not drawn; the
    // second press has to draw them by itself, as no further data are fed before the row is read
    // again.
    ASSERT_TRUE(scan.SendKey(0, VK420_HOLD, VTKEY_CODE, 0, 1));
    Feed("\x1b[Hheld text");
    EXPECT_EQ("", Row(0));
    EXPECT_EQ((std::vector<std::string>{"hold 1"}), rec.calls);
    rec.calls.clear();
    ASSERT_TRUE(scan.SendKey(0, VK420_HOLD, VTKEY_CODE, 0, 1));
    EXPECT_EQ("held text", Row(0)) << "nothing lost while held";
    EXPECT_EQ((std::vector<std::string>{"hold 0"}), rec.calls);
}

TEST_F(Session, CaretFollowsTheCursorIntoTheStatusLine) {
    // No message loop runs between this call and the check, so the caret notification has to reach
    // the window procedure during the call itself.
    scan.OnFocus(TRUE);
    EXPECT_EQ(std::vector<std::string>{"visible view"}, g_caret);
    g_caret.clear();
    Feed("\x1b[10;20H");
    EXPECT_EQ(std::vector<std::string>{"move view"}, g_caret);
    POINT pos;
    SIZE size;
    BOOL visible;
    // The answer is given per window: position and size in pixels, and visible only for the window
    // that has the cursor. Host position 10;20 is column 19, row 9, so x=152 and y=144.
    scan.GetCaretInfo(CWnd::FromHandle(view), &pos, &size, &visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(19 * kCellW, pos.x);
    EXPECT_EQ(9 * kCellH, pos.y);
    EXPECT_EQ(kCellW, size.cx);
    EXPECT_EQ(kCellH, size.cy);

    g_caret.clear();
    Feed("\x1b[2$~\x1b[1$}");
    EXPECT_EQ(std::vector<std::string>{"visible bar"}, g_caret) << "the caret moves to the emulator bar";
    scan.GetCaretInfo(CWnd::FromHandle(view), &pos, &size, &visible);
    EXPECT_FALSE(visible);
    scan.GetCaretInfo(CWnd::FromHandle(bar), &pos, &size, &visible);
    EXPECT_TRUE(visible);
    g_caret.clear();
    // Output goes back to the main screen, and the caret has to follow it to the view although the
    // status line is still shown.
    Feed("\x1b[0$}");
    EXPECT_EQ(std::vector<std::string>{"visible view"}, g_caret);

    Feed("\x1b[?25l");
    scan.GetCaretInfo(CWnd::FromHandle(view), &pos, &size, &visible);
    EXPECT_FALSE(visible) << "DECTCEM hides it";
}

// An outside display target: every screen change the library reports.
struct DisplayRecorder : CDisplayCallback {
    std::vector<std::string> calls;
    // Builds a readable entry from the run, without its trailing blanks. Whether it counts as
    // reverse is taken from the first cell alone, so the run must have at least one cell and a
    // mixed run is described by how it starts.
    int CellRunChanged(const SCREEN_POS* pos, int count, const SCREEN_CELL* cells, const SCREEN_REGION*, int,
                       int) override {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += char(cells[i].ch);
        text.erase(text.find_last_not_of(' ') + 1);
        calls.push_back("run " + std::to_string(pos->row) + "," + std::to_string(pos->column) + " " + text +
                        ((cells[0].attr & CA_REVERSE) ? " reverse" : ""));
        return 0;
    }
    int CursorMoved(const SCREEN_POS* pos) override {
        calls.push_back("cursor " + std::to_string(pos->row) + "," + std::to_string(pos->column));
        return 0;
    }
    // Marks the end of a batch of changes, so the expected list also shows which reports belong to
    // one update.
    int EndUpdate() override {
        calls.push_back("end");
        return 0;
    }
    int LineSizeChanged(int row, const SCREEN_ROW* r) override {
        calls.push_back("size " + std::to_string(row) + " " + std::to_string(r->lineSize));
        return 0;
    }
    int Bell(int) override {
        calls.push_back("bell");
        return 0;
    }
    int ScreenSizeChanged(int columns, int rows, const SCREEN_CELL*, int, int, int) override {
        calls.push_back("screen " + std::to_string(columns) + "x" + std::to_string(rows));
        return 0;
    }
};

TEST_F(Session, ScreenChangesReachTheDisplayTarget) {
    DisplayRecorder target;
    ASSERT_TRUE(scan.SetDisplayCallback(&target));
    Feed("\x1b[H");  // the first report after attaching covers the whole screen
    target.calls.clear();
    // Expected as one run at row 1, column 2, then the cursor two columns further on, then the end
    // mark. Making the line double width repeats the whole row from column 0; that run starts with
    // a plain blank, so it is not noted as reverse.
    Feed("\x1b[2;3H\x1b[7mAB\x1b[m");
    Feed("\x1b#6");
    Feed("\a");
    Feed("\x1b[?3h");
    // Only the first nine entries are compared, because the change to 132 columns may be followed
    // by further reports. The min keeps the range valid when fewer have arrived.
    EXPECT_EQ((std::vector<std::string>{"run 1,2 AB reverse", "cursor 1,4", "end", "size 1 1", "run 1,0   AB", "end",
                                        "bell", "end", "screen 132x24"}),
              std::vector<std::string>(target.calls.begin(), target.calls.begin() + std::min<size_t>(9, target.calls.size())));
    // The target is a local object, so the library has to let go of it before the test returns.
    scan.SetDisplayCallback(nullptr);
}

// ---- keys -------------------------------------------------------------------------------------------

struct KeyCap {
    const char* term;
    const char* cap;
    const char* bytes;
};
const KeyCap kCaps[] = {
#include "key_caps.inc"
};

// Looks up a key by terminal and capability name. A missing entry fails the test without stopping
// it, and the "?" returned then lets the rest of the case table be built and tried.
std::string Cap(const char* term, const char* cap) {
    for (const KeyCap& k : kCaps)
        if (!strcmp(k.term, term) && !strcmp(k.cap, cap))
            return k.bytes;
    ADD_FAILURE() << "no " << term << " " << cap << " in key_caps.inc";
    return "?";
}

TEST_F(Session, KeysReachTheHostAsTerminfoSays) {
    // Two rows may press the same key under different capability names: F6 is checked against kf5
    // of one terminal and kf6 of the other, so both entries must hold the same bytes.
    struct Case {
        const char* mode;  // host data before the key
        UINT vk;
        // extended tells the keypad's Enter from the main one, since both arrive as VK_RETURN. In
        // application keypad mode the two send different bytes.
        bool shift, extended;
        std::string want;
    } cases[] = {
        {"", VK_UP, false, false, Cap("vt420", "kcuu1")},
        {"", VK_DOWN, false, false, Cap("vt420", "kcud1")},
        {"", VK_RIGHT, false, false, Cap("vt420", "kcuf1")},
        {"", VK_LEFT, false, false, Cap("vt420", "kcub1")},
        {"\x1b[?1h", VK_UP, false, false, "\x1bOA"},
        {"\x1b[?1h", VK_LEFT, false, false, "\x1bOD"},
        {"", VK_BACK, false, false, Cap("vt420", "kbs")},
        {"", VK_HOME, false, false, Cap("vt420", "kfnd")},
        {"", VK_INSERT, false, false, Cap("vt420", "kich1")},
        {"", VK_DELETE, false, false, Cap("vt420", "kdch1")},
        {"", VK_END, false, false, Cap("vt420", "kslt")},
        {"", VK_PRIOR, false, false, Cap("vt420", "kpp")},
        {"", VK_NEXT, false, false, Cap("vt420", "knp")},
        {"", VK_F1, false, false, Cap("vt420", "kf1")},
        {"", VK_F4, false, false, Cap("vt420", "kf4")},
        {"", VK_NUMLOCK, false, false, Cap("vt420", "kf1")},
        {"", VK_F6, false, false, Cap("vt420", "kf5")},
        {"", VK_F10, false, false, Cap("vt420", "kf9")},
        {"", VK_F6, false, false, Cap("vt220", "kf6")},
        {"", VK_F14, false, false, Cap("vt220", "kf14")},
        {"", VK_F15, false, false, Cap("vt220", "khlp")},
        {"", VK_F16, false, false, Cap("vt220", "krdo")},
        {"", VK_F17, false, false, Cap("vt220", "kf17")},
        {"", VK_F20, false, false, Cap("vt220", "kf20")},
        {"", VK_F1, true, false, Cap("vt220", "kf11")},
        {"", VK_F10, true, false, Cap("vt220", "kf20")},
        {"", VK_NUMPAD5, false, false, "5"},
        {"\x1b=", VK_NUMPAD5, false, false, "\x1bOu"},
        {"\x1b=", VK_NUMPAD0, false, false, "\x1bOp"},
        {"\x1b=", VK_DECIMAL, false, false, "\x1bOn"},
        {"\x1b=", VK_RETURN, false, true, Cap("vt100", "kent")},
        {"", VK_RETURN, false, true, "\r"},
        {"\x1b[20h", VK_RETURN, false, false, "\r\n"},
    };
    for (const Case& c : cases) {
        // Undoes modes set by the case before, such as the application keypad, which would
        // otherwise change what the next key sends.
        scan.HardReset();
        Feed(c.mode);
        Take();
        CKey key;
        key.message = WM_KEYDOWN;
        key.wParam = c.vk;
        // Laid out as in a real key message: the low word is the repeat count, here 1, and bit 24
        // marks an extended key.
        key.lParam = 1 | (c.extended ? (1 << 24) : 0);
        // The high bit of a key state byte means the key is down.
        if (c.shift)
            key.keyState[VK_SHIFT] = 0x80;
        EXPECT_TRUE(scan.ProcessKey(&key, 1, 1));
        EXPECT_EQ(Escape(c.want), Escape(Take())) << "key " << c.vk << " after " << Escape(c.mode);
    }

    // Auto-repeat off: a held key sends once.
    scan.HardReset();
    CEmulationPropData record;
    scan.GetProperties(&record);
    record.m_keyboard.autoRepeat = FALSE;
    scan.ApplyProperties(&record);
    Take();
    CKey held;
    held.message = WM_KEYDOWN;
    held.wParam = VK_UP;
    held.lParam = 1;
    scan.ProcessKey(&held, 1, 1);
    // Bit 30 says the key was already down, which marks the message as an auto-repeat. It has to
    // be reported as handled although it sends nothing, and the same goes for the WM_CHAR that
    // follows with this bit still set.
    held.lParam = 1 | (1 << 30);
    EXPECT_TRUE(scan.ProcessKey(&held, 1, 1));
    held.message = WM_CHAR;
    held.wParam = 'x';
    EXPECT_TRUE(scan.ProcessKey(&held, 1, 1));
    EXPECT_EQ(Escape(Cap("vt420", "kcuu1")), Escape(Take())) << "the repeats send nothing";
    record.m_keyboard.autoRepeat = TRUE;
    scan.ApplyProperties(&record);

    // The popup keyboard's keys and plain characters.
    scan.HardReset();
    Take();
    // The last argument is a repeat count, so F17 is expected twice and then the letter once.
    EXPECT_TRUE(scan.SendKey(0, VK420_F17, VTKEY_CODE, 0, 2));
    EXPECT_TRUE(scan.SendKey('q', 0, VTKEY_CHAR, 0, 1));
    EXPECT_EQ(Escape(Cap("vt220", "kf17") + Cap("vt220", "kf17") + "q"), Escape(Take()));
    EXPECT_FALSE(scan.SendKey(0, 9999, VTKEY_CODE, 0, 1)) << "an unknown key code";

    // A key message the library turns into bytes is handled; a letter is not.
    MSG msg = {view, WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
    // The arrow is turned into bytes and answered with 1. The letter gets 0 and adds nothing to
    // the output, so the final comparison finds the arrow's bytes alone.
    EXPECT_EQ(1, scan.TranslateKeyMessage(&msg));
    msg.wParam = 'A';
    EXPECT_EQ(0, scan.TranslateKeyMessage(&msg));
    EXPECT_EQ(Escape(Cap("vt420", "kcud1")), Escape(Take()));
}

TEST_F(Session, LiteralsAndTransferBuffersInTheHostSet) {
    // 8-bit controls of a literal go as 7-bit escapes; Latin-1 stays.
    BSTR text = SysAllocString(L"a\x9b" L"1m\xe9");
    char out[32];
    int count = 0;
    // The input length is in bytes, not characters: the five characters take ten. The output has
    // six bytes, because the one 8-bit control becomes ESC and a bracket, so a buffer of three is
    // refused.
    ASSERT_TRUE(scan.TranslateLiteral(text, int(SysStringByteLen(text)), out, sizeof out, &count));
    EXPECT_EQ(Escape("a\x1b[1m\xe9"), Escape(std::string(out, size_t(count))));
    EXPECT_FALSE(scan.TranslateLiteral(text, int(SysStringByteLen(text)), out, 3, &count)) << "output too small";
    SysFreeString(text);

    // With the German national set the host's braces are umlauts on the PC.
    CEmulationPropData record;
    scan.GetProperties(&record);
    record.m_terminal.charsetMode = 1;
    record.m_terminal.nrcSet = 5;
    scan.ApplyProperties(&record);
    char buf[] = "{|}[";
    // The length leaves out the terminating NUL, so buf stays a proper string. The third argument
    // picks the direction: 0 from the host's set to the PC's, 1 back again, which has to restore
    // the original text.
    EXPECT_TRUE(scan.XlateBuffer(buf, 4, 0, 0));
    EXPECT_EQ(Escape("\xe4\xf6\xfc\xc4"), Escape(buf));
    EXPECT_TRUE(scan.XlateBuffer(buf, 4, 1, 0));
    EXPECT_EQ("{|}[", std::string(buf));
}

// ---- settings -----------------------------------------------------------------------------------------

// Every member of the record that the library keeps, as text.
std::vector<std::string> Fields(const CEmulationPropData& r) {
    // Turns the record into a flat list of "name=value" texts, so that two records can be compared
    // at once and a failure shows which member differs. A setting added to the record goes
    // unchecked until it is added here too.
    std::vector<std::string> f;
    // The wide type takes colours, which are unsigned, as well as plain ints without changing
    // their value.
    auto add = [&](const char* name, long long v) { f.push_back(std::string(name) + "=" + std::to_string(v)); };
    auto str = [&](const char* name, const CString& v) { f.push_back(std::string(name) + "=" + (LPCSTR)v); };
    const CDisplayData& d = r.m_display;
    add("statusLine", d.statusLineType); add("lines", d.lines); add("controls", d.controlChars);
    add("columns", d.columns); add("cursorStyle", d.cursorStyle); add("cursorVisible", d.cursorVisible);
    add("hcoupling", d.horzCoupling); add("vcoupling", d.vertCoupling); add("pcoupling", d.pageCoupling);
    add("historySize", d.historySize); add("history", d.historyEnabled); add("copyBefore", d.copyScreenBeforeClear);
    add("autoWrap", d.autoWrap); add("reverse", d.reverseScreen); add("connectTime", d.showConnectTime);
    add("border", d.border3D);
    const CFontData& fo = r.m_font;
    add("snap", fo.snapWindow); add("autoSize", fo.autoSize); add("minW", fo.minWidth); add("minH", fo.minHeight);
    add("width", fo.width); add("height", fo.height); str("face", fo.faceName);
    const CTerminalData& t = r.m_terminal;
    add("level", t.level); add("7bit", t.sevenBit); add("lockUdk", t.lockUdk); add("lockFeatures", t.lockUserFeatures);
    add("locator", t.locator); add("da", t.daCode); str("userDA", t.userDA); str("da3", t.tertiaryDA);
    add("abEnabled", t.answerbackEnabled); str("answerback", t.answerback); add("nrc", t.nrcSet);
    add("csMode", t.charsetMode); add("upss", t.supplemental);
    // Only columns that have a stop are listed, which keeps the output short; a record without a
    // tab table simply lists none.
    for (int c = 0; c < VT_TAB_COLUMNS; ++c)
        if (r.m_tabs.pTabs && r.m_tabs.pTabs[c])
            add("tab", c);
    const CKeyboardData& k = r.m_keyboard;
    for (int i = 0; i < 5; ++i)
        add("fkey", k.fkeyAction[i]);
    add("keypad", k.keypadNumeric); add("cursorKeys", k.cursorKeysApp); add("break", k.breakEnabled);
    add("repeat", k.autoRepeat); add("marginBell", k.marginBell); add("compose", k.composeEnabled);
    add("enter", k.enterSends); add("bs", k.backspaceSendsBS); add("echo", k.localEcho); add("keysAs", k.keysActAs);
    const CPrinterData& p = r.m_printer;
    add("p80default", p.font80.useDefault); str("p80face", p.font80.faceName); add("p80size", p.font80.pointSize);
    str("p132lf", p.font132.logFont.lfFaceName); add("p132h", p.font132.logFont.lfHeight);
    add("pmode", p.mode); add("extent", p.extent); add("ctl", p.controllerHandling); add("la210", p.emulateLA210);
    add("ffPages", p.formFeedBetweenPages); add("ffEnd", p.formFeedAtEnd); str("driver", p.driverName);
    str("device", p.deviceName); str("port", p.outputPort);
    if (r.m_color.pColors) {
        const CTextColor& c = *r.m_color.pColors;
        add("blink", c.m_blinkEnabled); add("bold", c.m_boldEnabled); add("sync", c.m_syncInverse);
        for (int i = 0; i < VTCOLOR_ENTRIES; ++i) {
            add("fg", c.m_colors[i].fg);
            add("bg", c.m_colors[i].bg);
        }
        // One custom colour stands for the rest, the same one that ChangeEverything sets.
        add("custom", c.m_customFg[2]);
    }
    return f;
}

// A record unlike the defaults in every member the pages edit.
void ChangeEverything(CEmulationPropData& r) {
    // Tabs and colours are written through the record's pointers, so both must be set, and whoever
    // shares those tables sees the change. The round-trip test therefore puts its own copies in
    // first.
    CDisplayData& d = r.m_display;
    d.statusLineType = 1; d.lines = 36; d.controlChars = 1; d.columns = 132; d.cursorStyle = 1;
    d.cursorVisible = 0; d.horzCoupling = 1; d.vertCoupling = 1; d.pageCoupling = 0; d.historySize = 128;
    d.historyEnabled = 1; d.copyScreenBeforeClear = 1; d.autoWrap = 0; d.reverseScreen = 1;
    d.showConnectTime = 1; d.border3D = 1;
    CFontData& f = r.m_font;
    f.snapWindow = 1; f.autoSize = 0; f.minWidth = 5; f.minHeight = 9; f.width = 9; f.height = 18;
    f.faceName = "Lucida Console";
    CTerminalData& t = r.m_terminal;
    // Level 200 is the value that GetTerminalLevel is later expected to answer as VTLEVEL_VT220.
    t.level = 200; t.sevenBit = 0; t.lockUdk = 1; t.lockUserFeatures = 1; t.locator = 1; t.daCode = 127;
    t.userDA = "\x1b[?62;1c"; t.tertiaryDA = "0A0B0C0D"; t.answerbackEnabled = 1; t.answerback = "ORVA 420";
    t.nrcSet = 5; t.charsetMode = 1; t.supplemental = 0;
    // Stops at columns 3, 8, 13 and so on, a pattern that does not match the usual one every eight
    // columns.
    for (int c = 0; c < VT_TAB_COLUMNS; ++c)
        r.m_tabs.pTabs[c] = c % 5 == 3;
    CKeyboardData& k = r.m_keyboard;
    k.fkeyAction[0] = 0; k.fkeyAction[1] = 1; k.fkeyAction[2] = 2; k.fkeyAction[3] = 1; k.fkeyAction[4] = 0;
    k.keypadNumeric = 0; k.cursorKeysApp = 1; k.breakEnabled = 0; k.autoRepeat = 0; k.marginBell = 1;
    k.composeEnabled = 0; k.enterSends = 2; k.backspaceSendsBS = 0; k.localEcho = 1; k.keysActAs = 1;
    CPrinterData& p = r.m_printer;
    p.font80.useDefault = 0; p.font80.faceName = "Courier New"; p.font80.pointSize = 11;
    lstrcpyA(p.font132.logFont.lfFaceName, "Courier New"); p.font132.logFont.lfHeight = -9;
    p.mode = 3; p.extent = 1; p.controllerHandling = 2; p.emulateLA210 = 1; p.formFeedBetweenPages = 1;
    p.formFeedAtEnd = 0; p.driverName = "winspool"; p.deviceName = "Line printer"; p.outputPort = "FILE:C:\\out.prn";
    CTextColor& c = *r.m_color.pColors;
    c.m_blinkEnabled = 0; c.m_boldEnabled = 0; c.m_syncInverse = 0;
    c.m_colors[3] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    c.m_colors[VTCOLOR_MAILLINK] = {RGB(7, 8, 9), RGB(10, 11, 12)};
    c.m_customFg[2] = RGB(13, 14, 15);
}

TEST_F(Session, SettingsRecordRoundTripsThroughTheLibraryAndTheSessionFile) {
    CEmulationPropData record;
    scan.GetProperties(&record);
    ASSERT_NE(nullptr, record.m_tabs.pTabs);
    // Local copies of the colours and tabs, put into the record below. Otherwise the changes would
    // be written through the pointers the library handed out, before ApplyProperties could compare
    // old and new.
    CTextColor colors = *record.m_color.pColors;
    int tabs[VT_TAB_COLUMNS];
    std::copy(record.m_tabs.pTabs, record.m_tabs.pTabs + VT_TAB_COLUMNS, tabs);
    record.m_color.pColors = &colors;
    record.m_tabs.pTabs = tabs;
    ChangeEverything(record);
    const std::vector<std::string> want = Fields(record);

    EXPECT_FALSE(scan.ApplyProperties(&record)) << "a new geometry refits the frame";
    EXPECT_EQ(132, scan.GetColumns());
    EXPECT_EQ(36, scan.GetRows());
    EXPECT_EQ(VTLEVEL_VT220, scan.GetTerminalLevel());
    CEmulationPropData back;
    scan.GetProperties(&back);
    // Read into a fresh record, so the comparison shows what the library kept and not what the
    // test still has in its own.
    EXPECT_EQ(want, Fields(back));
    EXPECT_TRUE(scan.ApplyProperties(&back)) << "the same settings again: only a redraw";

    // Through the session file into a second session.
    const std::string path = orvatest::TempPath("scan420_settings.cvw");
    // Removes a file left by an earlier run, whose contents could otherwise pass for what this
    // test writes.
    DeleteFileA(path.c_str());
    IConfigReadWrite* store = orvatest::Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_TRUE(store);
    ASSERT_EQ(S_OK, store->Open(path.c_str(), CONFIG_WRITE, nullptr, nullptr));
    // The same call saves and loads; the direction follows from the mode the store was opened
    // with, writing here and reading for the second session.
    EXPECT_TRUE(scan.ExchangeConfig(store));
    store->Close();
    store->Release();
    EXPECT_NE(std::string::npos, orvatest::ReadFile(path).find("[VT420]"));

    Recorder other;
    CScan420 second;
    // Settings can be loaded without any window or event manager, so this session gets neither.
    ASSERT_TRUE(second.Create(&other, nullptr, nullptr, 1));
    store = orvatest::Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_TRUE(store);
    ASSERT_EQ(S_OK, store->Open(path.c_str(), CONFIG_READ, nullptr, nullptr));
    EXPECT_TRUE(second.ExchangeConfig(store));
    store->Release();
    CEmulationPropData loaded;
    second.GetProperties(&loaded);
    EXPECT_EQ(want, Fields(loaded));
    EXPECT_EQ(132, second.GetColumns());
    second.Close();
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(0, second.GetColumns()) << "a closed handle answers 0";
    DeleteFileA(path.c_str());

    // A new session without a store keeps the defaults.
    CScan420 fresh;
    ASSERT_TRUE(fresh.Create(&other, nullptr, nullptr, 1));
    // A null store is allowed and leaves the settings as they were created.
    EXPECT_TRUE(fresh.ExchangeConfig(nullptr));
    EXPECT_EQ(80, fresh.GetColumns());
}

// A session file naming a colour scheme: the library asks the document for it
// once, after the file's own colours, and paints with what the document gives.
TEST_F(Session, ASchemeTheSessionFileNamesComesFromTheDocument) {
    rec.schemes["Night"] = RGB(0, 0, 128);
    const std::string path = orvatest::TempPath("scan420_scheme.cvw");
    // The session file through the library; answers how often it asked for a scheme.
    auto exchange = [&](int mode) {
        // Cleared first, so the number returned counts the scheme requests of this exchange alone.
        rec.calls.clear();
        IConfigReadWrite* store = orvatest::Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        if (!store || store->Open(path.c_str(), mode, nullptr, nullptr) != S_OK) {
            ADD_FAILURE() << "no session file store";
            // No case expects -1, so a store that cannot be opened also fails the count that the
            // caller checks.
            return -1;
        }
        EXPECT_TRUE(scan.ExchangeConfig(store));
        store->Close();
        store->Release();
        return int(std::count_if(rec.calls.begin(), rec.calls.end(),
                                 [](const std::string& call) { return call.rfind("scheme ", 0) == 0; }));
    };
    // A null call means that the document must not be asked at all, which covers both an empty
    // scheme name and a file without that section.
    struct Case {
        const char* file;
        const char* call;
        COLORREF normalBg;
    } cases[] = {{"[VT420]\r\nBolding=0\r\n[Terminal Color Scheme]\r\nScheme=Night\r\n", "scheme Night", RGB(0, 0, 128)},
                 {"[VT420]\r\nBolding=0\r\n[Terminal Color Scheme]\r\nScheme=Day\r\n", "scheme Day", RGB(0, 0, 0)},
                 {"[VT420]\r\nBolding=0\r\n[Terminal Color Scheme]\r\nScheme=\r\n", nullptr, RGB(0, 0, 0)},
                 {"[VT420]\r\nBolding=0\r\n", nullptr, RGB(0, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CEmulationPropData reset;
        // The default colours are put back through the record's pointer, with no ApplyProperties
        // before the file is read, so that Night's blue does not carry over into the Day case,
        // which expects black.
        scan.GetProperties(&reset);
        *reset.m_color.pColors = CTextColor();
        orvatest::WriteFile(path, c.file);
        EXPECT_EQ(c.call ? 1 : 0, exchange(CONFIG_READ));
        if (c.call)
            EXPECT_NE(rec.calls.end(), std::find(rec.calls.begin(), rec.calls.end(), c.call));
        CEmulationPropData now;
        scan.GetProperties(&now);
        EXPECT_EQ(c.normalBg, now.m_color.pColors->m_colors[0].bg);
        EXPECT_EQ(0, now.m_color.pColors->m_boldEnabled) << "the file's own settings stay";
        // A pixel from the middle of the empty screen, to show that the colour is really painted
        // and not just stored.
        EXPECT_EQ(c.normalBg, Pixels(view, 0, false).At(40 * kCellW, 12 * kCellH));
    }
    EXPECT_EQ(0, exchange(CONFIG_WRITE)) << "writing the session file asks for nothing";
    DeleteFileA(path.c_str());
}

TEST_F(Session, NonsenseInTheSessionFileLeavesUsableSettings) {
    const std::string path = orvatest::TempPath("scan420_bad.cvw");
    // Each value is out of range or malformed. The size is expected to stay at 24 by 80, the font
    // at the cell size given in SetUp, and the terminal level at VT420.
    orvatest::WriteFile(path, "[VT420]\r\nLines=9999\r\nColumns=7\r\nFontWidth=100000\r\nFontHeight=-3\r\n"
                              "TerminalLevel=12\r\nNRCSet=99\r\nHistorySize=0\r\nStatusLine=7\r\n"
                              "EnterSends=9\r\nColors=zz,1\r\nTabStops=TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT\r\n");
    IConfigReadWrite* store = orvatest::Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_TRUE(store);
    ASSERT_EQ(S_OK, store->Open(path.c_str(), CONFIG_READ, nullptr, nullptr));
    EXPECT_TRUE(scan.ExchangeConfig(store));
    store->Release();
    DeleteFileA(path.c_str());
    EXPECT_EQ(24, scan.GetRows());
    EXPECT_EQ(80, scan.GetColumns());
    EXPECT_EQ(kCellW, scan.GetFontWidth());
    EXPECT_EQ(kCellH, scan.GetFontHeight());
    EXPECT_EQ(VTLEVEL_VT420, scan.GetTerminalLevel());
    EXPECT_EQ(0, scan.GetStatusLineHeight(nullptr));
    // Numbers that look right are not enough: the session must also still take host data and keys
    // after such a file.
    Feed("\x1b[Hstill works");
    EXPECT_EQ("still works", Row(0));
    CKey key;
    key.message = WM_KEYDOWN;
    key.wParam = VK_RETURN;
    key.lParam = 1;
    Take();
    scan.ProcessKey(&key, 1, 1);
    EXPECT_EQ("\n", Take()) << "an Enter setting out of range sends the last choice";
}

TEST(Scan420Data, CopiesShareTheColourTableAndTabs) {
    CTextColor table;
    int tabs[VT_TAB_COLUMNS] = {};
    CEmulationPropData a;
    a.m_color.pColors = &table;
    a.m_tabs.pTabs = tabs;
    a.m_terminal.answerback = "x";
    // Copying a record copies its strings but only the pointers to the colour table and tabs, so a
    // change of colour through b shows in a as well.
    CEmulationPropData b(a);
    b.m_color.pColors->m_colors[0].fg = RGB(9, 9, 9);
    b.m_terminal.answerback = "y";
    EXPECT_EQ(RGB(9, 9, 9), a.m_color.pColors->m_colors[0].fg) << "the colours are shared";
    EXPECT_EQ(CString("x"), a.m_terminal.answerback) << "strings are copied";

    CTextColor other;
    // They differ because the shared table was changed through b a few lines above, while the
    // other one still has its defaults.
    EXPECT_FALSE(table == other);
    other = table;
    EXPECT_TRUE(table == other);
    int partner = -1;
    // The inverse partner of a text colour lies eight entries further on, so 3 gives 11. The
    // selection colour has no partner and is refused.
    EXPECT_TRUE(table.GetInversePartner(3, &partner));
    EXPECT_EQ(11, partner);
    EXPECT_FALSE(table.GetInversePartner(VTCOLOR_SELECTION, &partner));
    table.m_colors[3] = {RGB(1, 1, 1), RGB(2, 2, 2)};
    // Gives the partner the same two colours swapped: the background of entry 3, RGB(2, 2, 2),
    // becomes the text colour of entry 11. The answer tells whether anything changed, hence FALSE
    // the second time.
    EXPECT_TRUE(table.SyncInverse(3));
    EXPECT_EQ(RGB(2, 2, 2), table.m_colors[11].fg);
    EXPECT_FALSE(table.SyncInverse(3)) << "already consistent";
}

// A session that is also reachable through named events. The manager is created before the base
// fixture passes it to the library, and released after the base fixture has closed the library, so
// it exists for as long as the library uses it.
class EventSession : public Session {
protected:
    void SetUp() override {
        events = orvatest::Create<IEventManager>(CLSID_EventManager, IID_IEventManager);
        ASSERT_TRUE(events);
        Session::SetUp();
    }
    void TearDown() override {
        Session::TearDown();
        if (events)
            events->Release();
    }
    // Fires a named event the way a settings page would. The second slot of the block carries the
    // record's address in and the first brings the handler's answer back; it starts at 0, so an
    // event nobody handles also gives 0.
    EVENTWORD Fire(const char* name, CEmulationPropData* record) {
        DWORD cookie = 0;
        EXPECT_EQ(S_OK, events->RegisterEvent(&cookie, CString(name)));
        EVENTWORD block[2] = {0, reinterpret_cast<EVENTWORD>(record)};
        EXPECT_EQ(S_OK, events->FireEvent(cookie, 0, block));
        events->UnregisterEvent(cookie);
        return block[0];
    }
};

TEST_F(EventSession, TheSettingsEventsFillAndApplyTheRecord) {
    CEmulationPropData record;
    Fire("VTPropGetData", &record);
    EXPECT_EQ(80, record.m_display.columns);
    ASSERT_NE(nullptr, record.m_color.pColors);
    record.m_display.columns = 132;
    // The answer has the same meaning as that of ApplyProperties: 0 when the frame has to be
    // refitted, anything else when a redraw is enough.
    EXPECT_EQ(0, Fire("VTPropSetData", &record)) << "132 columns: refit the frame";
    EXPECT_EQ(132, scan.GetColumns());
    record.m_keyboard.localEcho = 1;
    EXPECT_NE(0, Fire("VTPropSetData", &record)) << "local echo: a redraw";
    scan.Close();
    // Starts at -1 so that a call which leaves the count untouched cannot pass for zero handlers.
    int handlers = -1;
    events->GetHandlerCount(CString("VTPropGetData"), &handlers);
    EXPECT_EQ(0, handlers) << "a closed library leaves the events";
}

// ---- printing ---------------------------------------------------------------------------------------------

TEST_F(Session, PrintsTheScreenAndControllerDataToThePortFile) {
    const std::string path = orvatest::TempPath("scan420_print.prn");
    DeleteFileA(path.c_str());
    CEmulationPropData record;
    scan.GetProperties(&record);
    record.m_printer.outputPort = CString("FILE:") + path.c_str();
    scan.ApplyProperties(&record);

    Feed("\x1b[2J\x1b[HHELLO\r\n\x1b[1mWORLD\x1b[m");
    scan.Print();
    std::string printed = orvatest::ReadFile(path);
    ASSERT_EQ(0u, printed.find("HELLO\r\nWORLD\r\n\r\n")) << Escape(printed.substr(0, 40));
    // Each of the 24 lines ends with CR and LF, 48 bytes; two words of five letters and one form
    // feed bring the total to 59.
    EXPECT_EQ(24 * 2 + 5 + 5 + 1, int(printed.size())) << "24 lines and the form feed at the end";
    EXPECT_EQ('\f', printed.back());

    rec.calls.clear();
    // The bold sequence between the two printer commands must reach the file as bytes and not be
    // carried out on the screen. The word after the second command lands behind WORLD, where the
    // cursor was left.
    Feed("\x1b[5iRAW \x1b[1m DATA\x1b[4iafter");
    EXPECT_EQ(printed + "RAW \x1b[1m DATA", orvatest::ReadFile(path)) << "controller data pass unchanged";
    EXPECT_EQ((std::vector<std::string>{"print-mode 3", "print-mode 0"}), rec.calls);
    EXPECT_EQ("WORLDafter", Row(1)) << "the screen got only what followed";

    // Auto print: each line as the cursor leaves it.
    const std::string before = orvatest::ReadFile(path);
    // Auto print is switched on, and moving away by cursor addressing prints nothing; the line
    // feed after the text does. That is why the file grows by this one line and not by the row the
    // cursor came from.
    Feed("\x1b[?5i\x1b[5;1Hauto line\r\n\x1b[?4i");
    EXPECT_EQ(before + "auto line\r\n", orvatest::ReadFile(path));
    DeleteFileA(path.c_str());
}

// The text of the text-output records of a metafile.
int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM out) {
    auto* lines = reinterpret_cast<std::vector<std::string>*>(out);
    if (r->iType == EMR_EXTTEXTOUTW || r->iType == EMR_EXTTEXTOUTA) {
        // The ANSI and wide records share one layout, so a single type serves for both. The text
        // offset is in bytes from the start of the record, and wide characters are cut down to
        // char, which is enough for the ASCII text used here.
        const EMREXTTEXTOUTW* t = reinterpret_cast<const EMREXTTEXTOUTW*>(r);
        const BYTE* base = reinterpret_cast<const BYTE*>(r);
        std::string s;
        for (DWORD i = 0; i < t->emrtext.nChars; ++i)
            s += r->iType == EMR_EXTTEXTOUTW ? char(reinterpret_cast<const WCHAR*>(base + t->emrtext.offString)[i])
                                             : char(base[t->emrtext.offString + i]);
        lines->push_back(s);
    }
    // Any value but 0 keeps the enumeration going, also past records that hold no text.
    return 1;
}

// An enhanced metafile takes the place of the printer: it records the drawing calls, and the text
// is then read back from its records in the order it was drawn. A selection of 0 prints the
// screen, 1 the selected text.
std::vector<std::string> PrintedLines(CScan420& scan, int selection) {
    HDC dc = CreateEnhMetaFileA(NULL, NULL, NULL, NULL);
    CDC cdc;
    cdc.Attach(dc);
    scan.PrintToDC(&cdc, selection);
    // Detached before the metafile is closed, because closing ends the life of the device context
    // and the CDC must not delete it again.
    cdc.Detach();
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    std::vector<std::string> lines;
    EnumEnhMetaFile(NULL, emf, CollectText, &lines, NULL);
    DeleteEnhMetaFile(emf);
    return lines;
}

TEST_F(Session, PrintsTheScreenOrTheSelectionOnAPrinterDC) {
    Feed("\x1b[2J\x1b[Hfirst line\r\n\r\nthird  line");
    // The blank row between the two lines leaves no text record, so two entries are expected and
    // not three.
    EXPECT_EQ((std::vector<std::string>{"first line", "third  line"}), PrintedLines(scan, 0));
    // x=10, y=34 lies in column 1 of the third row, inside its first word.
    POINT word = {1 * kCellW + 2, 2 * kCellH + 2};
    ASSERT_TRUE(scan.SelectWordAt(&word));
    EXPECT_EQ(std::vector<std::string>{"third"}, PrintedLines(scan, 1));
    const std::string path = orvatest::TempPath("scan420_sel.txt");
    EXPECT_TRUE(scan.CopySelectionToFile(path.c_str()));
    EXPECT_EQ("third\r\n", orvatest::ReadFile(path));
    DeleteFileA(path.c_str());
}

TEST_F(Session, ClosingWithTheBlinkTimerRunningEndsCleanly) {
    // Blinking text on the screen is what makes the library start its timer on the view.
    Feed("\x1b[5mblinking\x1b[m");
    ASSERT_TRUE(orvatest::PumpUntil([] { return g_blinkTicks > 0; }, 5000)) << "the library's blink timer on the view";
    scan.Close();
    // KillTimer fails when the window has no timer with that id, so FALSE shows that Close has
    // already removed it.
    EXPECT_FALSE(KillTimer(view, 1)) << "no blink timer after the close";
    // The global pointer still leads to the closed object, so these two messages imitate timer
    // ticks that were under way when the session closed. Both calls have to return without doing
    // harm, and so does the host data after them.
    SendMessageA(view, WM_TIMER, 1, 0);
    SendMessageA(view, WM_TIMER, 2, 0);
    Feed("ignored");
    EXPECT_FALSE(scan.IsActive());
    EXPECT_EQ(0, scan.GetRows());
}

}  // namespace

// The test program has its own main because the options have to be filled in before RunTests
// starts; the tests that create configuration stores and event managers run under that setup.
int main(int argc, char** argv) {
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.winInit = true;
    return orvatest::RunTests(argc, argv, options);
}

// Drives a Colors page of an emulation property sheet by real messages: its
// controls, clicks on the cells of its colour grids, the attribute list, and
// a scheme file of the test program's own.
#pragma once

#include <afx/testhook.h>
#include <testsupport/wintest.h>

#include <string>

#include "sheet_driver.h"

namespace colorstest {

using proptest::Sheet;

enum {
    kAttributes = 2145, kFgStandard = 2150, kFgCustom = 2149, kBgStandard = 2151, kBgCustom = 2152,
    kSynch = 2102, kScheme = 2103, kSave = 2105, kSaveAs = 2140, kDelete = 2120, kSetCustomFg = 2126,
    kDefaults = 2304, kSaveDialog = 2595, kSchemeName = 1023,
};
const COLORREF kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x008000, kYellow = 0x00FFFF;
// Standard grid cells (3 rows of 4) by colour.
const int kCellBlue = 5, kCellRed = 6, kCellGreen = 4, kCellYellow = 9;

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A scheme file of this process's own, named to the pages through the environment.
struct SchemeFile {
    std::string path = orvatest::TempPath("schemes" + std::to_string(GetCurrentProcessId()) + ".ini");
    SchemeFile()
    {
        DeleteFileA(path.c_str());
        SetEnvironmentVariableA("ORVA_COLOR_SCHEMES", path.c_str());
    }
    ~SchemeFile()
    {
        SetEnvironmentVariableA("ORVA_COLOR_SCHEMES", nullptr);
        DeleteFileA(path.c_str());
    }
    bool Exists() const { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    std::string Text() const { return Exists() ? orvatest::ReadFile(path) : std::string(); }
};

// Real mouse messages to the page over a cell of one of its colour grids.
inline void ClickCell(HWND page, int grid, int cell, int rows, int columns, UINT message = WM_LBUTTONDOWN)
{
    RECT r;
    GetWindowRect(Sheet::Control(page, grid), &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    const int row = cell / columns, column = cell % columns;
    // The middle of the cell: the grid keeps a 6-pixel margin and splits the rest.
    const int x = r.left + 6 + (r.right - r.left - 12) * (2 * column + 1) / (2 * columns);
    const int y = r.top + 6 + (r.bottom - r.top - 12) * (2 * row + 1) / (2 * rows);
    SendMessageA(page, message, message == WM_LBUTTONDBLCLK ? MK_LBUTTON : 0, MAKELPARAM(x, y));
}
inline void ClickStandard(HWND page, int grid, int cell) { ClickCell(page, grid, cell, 3, 4); }

inline void SelectAttribute(HWND page, int index)
{
    HWND list = Sheet::Control(page, kAttributes);
    SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(kAttributes, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

inline HWND CurrentPage(Sheet& sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet.sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Pixels of the selection mark (dark grey) a grid shows.
inline int MarkPixels(HWND page, int grid)
{
    HWND control = Sheet::Control(page, grid);
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r;
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    int marks = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            marks += GetPixel(dc, x, y) == RGB(0x40, 0x40, 0x40);
    ReleaseDC(control, dc);
    return marks;
}

struct Answers {
    Answers() { AfxTestHook::Reset(); }
    ~Answers()
    {
        EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "a dialog or message box did not show";
        AfxTestHook::Reset();
    }
};

}  // namespace colorstest

// Cell, row and mode records of the text screen. The byte layouts are fixed: cells
// are copied byte-wise and reported to outside display targets as they stand.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SCREEN_CELL {
    uint8_t ch;        // character code to display (after translation)
    uint16_t attr;     // attribute word (CA_* bits)
    uint8_t set;       // character-set number, 1 = default set
    uint8_t selector;  // translator's selector (Wyse: 0 primary, 1 secondary)
    uint8_t xlat;      // translator's byte (Wyse: the received code)
};
struct CELL_ATTR {
    uint16_t attr;
    uint8_t set;
    uint8_t selector;
    uint8_t xlat;
};
#pragma pack(pop)
static_assert(sizeof(SCREEN_CELL) == 6, "SCREEN_CELL is six bytes");
static_assert(sizeof(CELL_ATTR) == 5, "CELL_ATTR is bytes 1-5 of a cell");
static_assert(offsetof(SCREEN_CELL, attr) == 1 && offsetof(SCREEN_CELL, set) == 3 &&
              offsetof(SCREEN_CELL, selector) == 4 && offsetof(SCREEN_CELL, xlat) == 5,
              "SCREEN_CELL field offsets");

enum : uint16_t {
    CA_DIM = 0x0001,
    CA_UNDERLINE = 0x0002,
    CA_BLINK = 0x0004,
    CA_REVERSE = 0x0008,
    CA_PROTECT = 0x0010,
    CA_CONCEAL = 0x0020,
    CA_BOLD = 0x0040,
    CA_BLANK = 0x0080,
    CA_SELECTED = 0x0100,
    CA_HOSTFG = 0x0200,
    CA_HOSTBG = 0x0400,
    CA_HOSTCOLOURS = 0x0600,
    CA_LINK1 = 0x2000,
    CA_LINK2 = 0x4000,
};

inline SCREEN_CELL BlankCell() { return SCREEN_CELL{' ', 0, 1, 0, 0}; }
inline SCREEN_CELL MakeScreenCell(uint8_t ch, const CELL_ATTR& a) {
    return SCREEN_CELL{ch, a.attr, a.set, a.selector, a.xlat};
}
// Character, attribute, set and selector equal (the translator byte is not compared).
inline bool SameCell(const SCREEN_CELL& a, const SCREEN_CELL& b) {
    return a.ch == b.ch && a.attr == b.attr && a.set == b.set && a.selector == b.selector;
}

struct SCREEN_ROW {
    uint16_t blinkCount;
    uint8_t lineSize;   // 0 normal, 1 double width, 2/3 double height, 4/5 both
    uint8_t reserved;
    int cellCount;
    SCREEN_CELL* cells;  // owned by the page's cell store
};
inline bool IsDoubleWidth(int lineSize) { return lineSize == 1 || lineSize > 3; }

struct SCREEN_POS {
    int row;
    int column;
    int page;
};

// The region of the screen operations: right and bottom are exclusive.
struct SCREEN_REGION {
    int left;
    int right;
    int bottom;
    int top;
};

// Terminal modes, handed by address to the emulation and the settings pages.
enum {
    TM_LINEWRAP = 0,
    TM_AUTOSCROLL,
    TM_REVERSEVIDEO,
    TM_BORDERSHADING,
    TM_SHOWCONNECTTIME,
    TM_MONITOR,
    TM_WIDTHCLEARS,
    TM_SIZEWORD,
    TM_WIDE,
    TM_ROWS,
    TM_STATUSROW,
    TM_PAGES,
    TM_CURSORVISIBLE,
    TM_CURSORSTYLE,
    TM_UNUSED14,
    TM_UNUSED15,
    TM_SCROLLBACK_ON,
    TM_SCROLLBACK_SIZE,
    TM_COPYCLEAR,
    TM_COUNT
};
struct TERMINAL_MODES {
    int m[TM_COUNT];
    int& operator[](int i) { return m[i]; }
    int operator[](int i) const { return m[i]; }
};
static_assert(sizeof(TERMINAL_MODES) == 19 * sizeof(int), "nineteen ints");

// Static geometry record: [0] type code, [2] columns, [3] wide columns, [4] rows,
// [5] allocated rows, [6] allocated columns; [1], [7], [8] carried, not read.
struct TERM_GEOMETRY {
    int v[9];
    int code() const { return v[0]; }
    int columns() const { return v[2]; }
    int wideColumns() const { return v[3]; }
    int rows() const { return v[4]; }
    int allocRows() const { return v[5]; }
    int allocColumns() const { return v[6]; }
};
const TERM_GEOMETRY* FindTermGeometry(int termType);

// Largest sizes of any geometry: every fixed per-row and per-column array is bounded by them.
constexpr int kMaxScreenRows = 66;
constexpr int kMaxScreenColumns = 162;
constexpr int kMaxPages = 5;

// The keypad modules (keypad_vt, keypad_wyse, keypad_3270, keypad_5250,
// keypad_pc): their exported queries and the RT_RCDATA records of a layout n.
//   "KCNT<n>"       KeyCountRecord
//   "KEYLABELS<n>"  key-count KeyLabelRecords in the order the template places keys
//   "VKTEMPLATE<k>" 16-bit tokens, each with one operand but ROW and END
// Strings (language 0x409): 10000 the number of layouts, 1-8 their names.
// The records are plain data (the layout reader builds natively too).
#pragma once

#include <cstdint>

#pragma pack(push, 2)
struct KeyCountRecord {
    uint16_t keyCount;
    uint16_t templateNo;
};

struct KeyLabelRecord {
    uint32_t code;         // low 16 bits the key's number, high bits KEYPAD_* modifier marks
    uint16_t labelClass;   // KEYPAD_CLASS_*
    uint16_t font;         // 1 text labels, 0 glyph codes of the symbol font
    char labels[3][6];     // unshifted, shifted, Lock or AltGr: NUL-terminated, blank-padded
};
#pragma pack(pop)
static_assert(sizeof(KeyCountRecord) == 4, "KCNT record layout");
static_assert(sizeof(KeyLabelRecord) == 26, "key label record layout");

enum KeypadToken : uint16_t { KEYPAD_KEY = 0, KEYPAD_HGAP = 1, KEYPAD_VGAP = 2, KEYPAD_ROW = 3, KEYPAD_END = 4 };
enum { KEYPAD_TALL_KEY = 100, KEYPAD_ROW_UNITS = 3, KEYPAD_NORMAL_KEY = 3, KEYPAD_MAX_WIDTH = 30 };

enum : uint32_t {
    KEYPAD_LSHIFT = 1u << 16, KEYPAD_RSHIFT = 1u << 17, KEYPAD_LALT = 1u << 18, KEYPAD_RALT = 1u << 19,
    KEYPAD_CTRL = 1u << 20, KEYPAD_RCTRL = 1u << 21, KEYPAD_LOCK = 1u << 26, KEYPAD_ALTGR = 1u << 27,
    KEYPAD_MODIFIERS = 0x0C3F0000u,
    KEYPAD_TWICE = 1u << 31,   // keypad_pc: a key a PC keyboard has twice
};

enum {
    KEYPAD_CLASS_LETTER = 1, KEYPAD_CLASS_OTHER = 2, KEYPAD_CLASS_ONE = 4, KEYPAD_CLASS_SYMBOL = 8,
    KEYPAD_CLASS_FUNCTION = 16, KEYPAD_CLASS_ALTGR = 32
};

// Glyph codes of the keyboard's symbol font (labels of font 0).
enum : uint8_t {
    KEYPAD_GLYPH_BACKSPACE = 0x11, KEYPAD_GLYPH_RETURN = 0x12, KEYPAD_GLYPH_TAB = 0x13, KEYPAD_GLYPH_SHIFT = 0x14,
    KEYPAD_GLYPH_DELETE = 0x15, KEYPAD_GLYPH_TOLEFT = 0x16, KEYPAD_GLYPH_UP = 0x18, KEYPAD_GLYPH_DOWN = 0x19,
    KEYPAD_GLYPH_RIGHT = 0x1A, KEYPAD_GLYPH_LEFT = 0x1B
};

enum { KEYPAD_IDS_COUNT = 10000 };

#ifdef _WIN32
#include <windows.h>

// The exports (C calling convention, by name); keypad_pc has no toggle and large.
typedef int (*PFN_nGetVKResCount)();
typedef BOOL (*PFN_fGetVKIdString)(UINT id, LPSTR buffer, int size);
typedef int (*PFN_nGetVKResInfo)(int n, int* keyCount, int* templateNo);
typedef int (*PFN_nGetVKToggle)(int n);
typedef BOOL (*PFN_fVKLarge)(int n);
#endif

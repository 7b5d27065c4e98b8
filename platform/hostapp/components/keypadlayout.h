// A layout of a keypad module read into placed keys: positions and sizes in
// the template's units (a normal key is 3 wide, a row 3 high).
#pragma once

#include <host/keypad.h>

#include <cstddef>
#include <string>
#include <vector>

struct KeypadKey {
    KeyLabelRecord record;
    int x, y, width, height;
};

struct KeypadLayout {
    int number = 0, templateNo = 0;
    int width = 0, height = 0;  // extent of the placed keys
    int keyTokens = 0;          // key places of the template (a placeholder layout has fewer labels)
    std::vector<KeypadKey> keys;
    std::string name;

    // The key at a point in units; nullptr between keys.
    const KeypadKey* KeyAt(int x, int y) const;
};

// Places keyCount label records (labels, labelBytes) by the template's tokens.
// Every length and index is checked against the data; false with a reason
// when a record is short, a token or width unknown, a label unterminated or
// the template has no end.
bool ParseKeypadLayout(const void* labels, size_t labelBytes, int keyCount, const void* tokens, size_t tokenBytes,
                       KeypadLayout& out, std::string& error);

#ifdef _WIN32
// Reads layout n of a loaded keypad module through its exports and resources.
bool LoadKeypadLayout(HMODULE module, int n, KeypadLayout& out, std::string& error);
#endif

// A label as text (up to its NUL); glyph codes of font 0 become short names.
std::string KeypadLabelText(const KeyLabelRecord& record, int which);

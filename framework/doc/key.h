// The key record handed to a session document's KeyboardReceive, built on
// the stack for one key message.
#pragma once

#include <windows.h>

class CKey {
public:
    CKey() = default;
    CKey(WPARAM w, LPARAM l, UINT msg) : wParam(w), lParam(l), message(msg) { GetKeyboardState(keyState); }

    WPARAM wParam = 0;     // the character (WM_CHAR) or the virtual key
    LPARAM lParam = 0;     // repeat count, scan code and flags
    UINT message = 0;      // WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP
    BOOL handled = FALSE;  // set by a receiver that keeps the key from the default procedure
    BYTE keyState[256] = {};
};

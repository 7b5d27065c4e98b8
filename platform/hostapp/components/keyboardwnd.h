// The on-screen keyboard's window: a layout of a keypad module drawn as keys;
// a click on a key fires "VKPressed" on the session's event manager.
#pragma once

#include <host/eventmgr.h>

#include <string>

#include "components/keypadlayout.h"

class KeyboardWindow {
    enum { kUnit = 9, kMargin = 4, kStatusHeight = 18 };   // pixels

public:
    // The keypad module of a keyboard id (1 VT, 2 PC, 3 3270, 4 5250, 7 Wyse);
    // nullptr for another id.
    static const char* ModuleName(int keyboardId);

    // Opens the layout for language code n (1, 3, 5, 7; anything else 1) of the
    // keyboard id's module, at a size (3 and more the full keyboard, less its
    // abbreviated partner), hidden. Null when the module or layout is missing.
    static KeyboardWindow* Open(HWND owner, int keyboardId, int language, int size, int left, int top, int handle,
                                IEventManager* events);
    // Destroys the window (without "VKDestroyed").
    void Close();

    HWND Window() const { return m_hwnd; }
    const KeypadLayout& Layout() const { return m_layout; }
    // A key's rectangle in the window's client coordinates.
    static RECT KeyRect(const KeypadKey& key)
    {
        return RECT{kMargin + key.x * kUnit, kMargin + key.y * kUnit, kMargin + (key.x + key.width) * kUnit,
                    kMargin + (key.y + key.height) * kUnit};
    }
    void SetStatus(const std::string& text);
    // Switches between the full and the abbreviated layout; false without a partner.
    bool SetSize(int size);
    // The modifier flags latched by clicked Shift, Ctrl, Alt and Lock keys.
    int Flags() const { return m_flags; }
    // Fires a session event with a block of three words.
    void Fire(const char* name, EVENTWORD word0, EVENTWORD word1);
    // *slot is cleared when the window goes, also when the user closes it.
    void SetSlot(KeyboardWindow** slot) { m_slot = slot; }

private:
    KeyboardWindow() = default;
    ~KeyboardWindow();
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool LoadLayout(int n);
    void Fit();
    void Paint(HDC dc);
    const KeypadKey* KeyAtPixel(int x, int y) const;
    void Click(const KeypadKey& key);

    HWND m_hwnd = nullptr;
    HMODULE m_module = nullptr;
    IEventManager* m_events = nullptr;
    KeypadLayout m_layout;
    int m_handle = 0, m_language = 1, m_flags = 0, m_depth = 0;
    DWORD m_overCode = 0;
    KeyboardWindow** m_slot = nullptr;
    bool m_created = false, m_closing = false, m_deleteLater = false, m_tracking = false;
    std::string m_status;
};

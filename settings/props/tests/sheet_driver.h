// Answers a modal property sheet of this thread through real messages to its
// pages' controls: a script runs on the sheet once it shows, from a timer
// inside the sheet's modal loop.
#pragma once

#include <afxcmn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace proptest {

// A script that leaves the sheet open is cancelled after a while.
class SheetDriver {
public:
    using Script = std::function<void(HWND)>;
    // caption: the sheet's caption.
    static void Arm(const std::string& caption, Script script)
    {
        // The state is static, so one script can be armed at a time and arming again replaces it.
        // Arm has to be called before the command that opens the sheet, because that command does
        // not return until the sheet is closed.
        s_caption = caption;
        s_script = std::move(script);
        s_ran = false;
        s_started = GetTickCount();
        // A timer without a window calls Tick from whatever message loop this thread is running,
        // and that includes the sheet's own modal loop.
        s_timer = SetTimer(nullptr, 0, 30, Tick);
    }
    static bool Ran() { return s_ran; }

private:
    static HWND FindSheet()
    {
        struct Find { HWND found = nullptr; } find;
        // The callback has to be a plain function, so the lambda captures nothing: the result
        // travels through the LPARAM and the caption is reached as a static member. Returning
        // FALSE ends the enumeration at the first match.
        EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM p) WINAPI -> BOOL {
            char text[64] = {};
            GetWindowTextA(h, text, sizeof text);
            // The caption must match in full and fit in 63 characters. Asking for the tab control
            // tells the sheet from another window with the same title, which would normally answer
            // 0.
            if (IsWindowVisible(h) && s_caption == text && SendMessageA(h, PSM_GETTABCONTROL, 0, 0)) {
                reinterpret_cast<Find*>(p)->found = h;
                return FALSE;
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&find));
        return find.found;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND sheet = FindSheet();
        if (!s_ran && sheet) {
            // Set before the script is called: a script may open a dialog whose message loop
            // delivers further ticks, and these would otherwise start the script a second time.
            s_ran = true;
            s_script(sheet);
            // The script may have closed the sheet, so the handle is not used again; the next tick
            // looks the window up afresh.
            return;
        }
        // The 20 seconds count from Arm, not from the sheet's appearance. Unsigned subtraction
        // keeps the elapsed time right even when GetTickCount wraps to zero.
        if (sheet && GetTickCount() - s_started > 20000) {
            ADD_FAILURE() << "the script left the sheet open";
            SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        }
        // The timer outlives the script until the sheet is gone, so a sheet left open is still
        // caught; it also ends when no sheet has appeared within the 20 seconds.
        if (!sheet && (s_ran || GetTickCount() - s_started > 20000)) {
            KillTimer(nullptr, s_timer);
            s_timer = 0;
        }
    }
    static inline std::string s_caption;
    static inline Script s_script;
    static inline bool s_ran = false;
    static inline DWORD s_started = 0;
    static inline UINT_PTR s_timer = 0;
};

// Real messages to the controls of the sheet's pages.
struct Sheet {
    HWND sheet;
    HWND Page(int index)
    {
        // A property sheet creates a page's window when the page is first shown, so the page has
        // to be selected before its handle can be asked for. The index counts from 0.
        SendMessageA(sheet, PSM_SETCURSEL, WPARAM(index), 0);
        return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    static HWND Control(HWND page, int id)
    {
        HWND control = GetDlgItem(page, id);
        // An EXPECT and not an ASSERT, since gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_NE(nullptr, control) << "no control " << id;
        return control;
    }
    static void Click(HWND page, int id) { SendMessageA(Control(page, id), BM_CLICK, 0, 0); }
    static void SetCheck(HWND page, int id, bool on)
    {
        // Clicks when the state differs, instead of setting it with BM_SETCHECK, because a click
        // also notifies the page and lets its handlers run.
        if ((SendMessageA(Control(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED) != on)
            Click(page, id);
    }
    static bool Checked(HWND page, int id) { return SendMessageA(Control(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    static void Select(HWND page, int id, int index)
    {
        HWND combo = Control(page, id);
        SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
        // CB_SETCURSEL does not notify the parent, so the change is announced by hand; without it,
        // controls that depend on the choice would not be updated.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    static int Selected(HWND page, int id) { return int(SendMessageA(Control(page, id), CB_GETCURSEL, 0, 0)); }
    static std::string ComboText(HWND page, int id, int index)
    {
        // CB_GETLBTEXT is given no buffer size, so the entry's text must be shorter than 64
        // characters.
        char text[64] = {};
        SendMessageA(Control(page, id), CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Typed character by character, as the edit control takes keys (its limit holds).
    static void Type(HWND page, int id, const std::string& text)
    {
        HWND edit = Control(page, id);
        // The old text is removed first, otherwise the characters would be inserted into it. An
        // edit control's limit applies to typed characters and not to SetWindowText, which is why
        // the new text is not set this way.
        SetWindowTextA(edit, "");
        for (char c : text)
            SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    }
    static std::string Text(HWND page, int id)
    {
        char text[256] = {};
        GetWindowTextA(Control(page, id), text, sizeof text);
        return text;
    }
    static void LeaveField(HWND page, int id)
    {
        // Sends the notification directly, so the page handles leaving the field without the focus
        // having to move.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(Control(page, id)));
    }
    static bool Enabled(HWND page, int id) { return IsWindowEnabled(Control(page, id)) != FALSE; }
    // The caption of the tab shown.
    std::string CurrentTab() const
    {
        HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
        char text[64] = {};
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        // The inner message gives the index of the selected tab, the outer one copies that tab's
        // caption into the buffer.
        SendMessageA(tabs, TCM_GETITEMA, WPARAM(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    void Ok() { SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); }
    void Cancel() { SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }
};

}  // namespace proptest

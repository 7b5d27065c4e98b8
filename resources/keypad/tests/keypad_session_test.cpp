// A Wyse session's on-screen keyboard: its window shows the keys of
// keypad_wyse.dll, and keys clicked there reach the host as the Wyse keyboard
// sends them (loopback method). The session side is seen through its commands
// and the window only.
#include <gtest/gtest.h>

#include <components/keyboardwnd.h>

#include <string>

#include "wyse_session.h"

namespace {

CWinApp theApp("keypad session test");

// The on-screen keyboard window of this thread (its owner is the view's top frame).
HWND KeyboardWindowOf(HWND view)
{
    struct Find {
        HWND owner, found;
    } find = {GetAncestor(view, GA_ROOT), nullptr};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) WINAPI -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        if (lstrcmpA(name, "OrvaOnScreenKeyboard") == 0 && GetWindow(w, GW_OWNER) == f->owner)
            f->found = w;
        return TRUE;
    }, LPARAM(&find));
    return find.found;
}

struct KeyboardSession : wysetest::Session {
    KeyboardSession()
    {
        module = LoadLibraryA("keypad_wyse.dll");
    }
    ~KeyboardSession() { if (module) FreeLibrary(module); }
    // The layout the window should show, read from the module.
    bool Layout(int n, KeypadLayout& layout)
    {
        std::string error;
        bool ok = LoadKeypadLayout(module, n, layout, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // Clicks the key with that number in the window; what the host got.
    std::string Click(HWND window, const KeypadLayout& layout, DWORD number, size_t expect)
    {
        const KeypadKey* key = nullptr;
        for (const KeypadKey& k : layout.keys)
            if ((k.record.code & 0xFFFF) == number)
                key = &k;
        if (!key)
            return "(no key " + std::to_string(number) + ")";
        RECT r = KeyboardWindow::KeyRect(*key);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const size_t before = Sent().size();
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(window, WM_LBUTTONUP, 0, at);
        orvatest::PumpUntil([&] { return Sent().size() >= before + expect; }, 5000);
        orvatest::PumpFor(expect ? 50 : 300);
        return Sent().substr(before);
    }
    std::string Title(HWND window)
    {
        char title[128] = "";
        GetWindowTextA(window, title, sizeof title);
        return title;
    }
    HMODULE module = nullptr;
};

TEST(KeypadSession, TheKeyboardWindowShowsTheModulesKeysAndSendsClickedKeys)
{
    KeyboardSession s;
    ASSERT_TRUE(s.doc);
    ASSERT_TRUE(s.module);
    s.Command(ID_TEXT_POPUP_KEYBOARD);
    HWND window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window) << "no keyboard window";
    EXPECT_TRUE(IsWindowVisible(window));

    // The large keyboard on a wide screen, the small one on a narrow one.
    const bool wide = GetSystemMetrics(SM_CXFULLSCREEN) > 900;
    EXPECT_EQ(wide ? "WY-60 ASCII Keyboard" : "WY-60 ASCII - Abbreviated Keyboard", s.Title(window));
    if (!wide)
        s.Command(ID_TEXT_POPUP_SIZE);
    ASSERT_EQ("WY-60 ASCII Keyboard", s.Title(window));
    KeypadLayout layout;
    ASSERT_TRUE(s.Layout(1, layout));

    // Keys by their Wyse key numbers: letters, Shift and Ctrl latched for one
    // key, a function key, Return, space, a digit.
    struct Click {
        std::vector<DWORD> keys;   // modifiers first
        std::string sent;
    };
    const Click clicks[] = {
        {{19}, "a"}, {{57, 19}, "A"}, {{19}, "a"}, {{67, 21}, "\x03"}, {{1}, "\x01@\r"}, {{45}, "1"},
        {{65}, "\r"}, {{61}, " "}, {{59, 45}, "!"}};
    for (const Click& c : clicks) {
        std::string sent;
        for (DWORD key : c.keys)
            sent += s.Click(window, layout, key, key == c.keys.back() ? c.sent.size() : 0);
        EXPECT_EQ(c.sent, sent) << "key " << c.keys.back();
    }

    // The small keyboard: the abbreviated layout, whose keys send too.
    s.Command(ID_TEXT_POPUP_SIZE);
    EXPECT_EQ("WY-60 ASCII - Abbreviated Keyboard", s.Title(window));
    ASSERT_TRUE(s.Layout(2, layout));
    EXPECT_EQ("\x01" "A\r", s.Click(window, layout, 2, 3));   // F2

    // The user closes the window: the session knows it is gone, so the
    // command opens it again rather than closing it.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    s.Command(ID_TEXT_POPUP_KEYBOARD);
    window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindowVisible(window));
    s.Command(ID_TEXT_POPUP_KEYBOARD);
    EXPECT_FALSE(IsWindow(window));

    // A German session opens the German layout, at the small size it was left
    // at; its typewriter keys still send the US characters, as the Wyse session does.
    static_cast<COrvaBaseDoc*>(static_cast<CDocument*>(s.doc))->SetSessionLangID(0x0407);
    s.Command(ID_TEXT_POPUP_KEYBOARD);
    window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window);
    EXPECT_EQ("Verk\xfcrzte Deutsche WY-60 ASCII -Tastatur", s.Title(window));
    s.Command(ID_TEXT_POPUP_SIZE);
    EXPECT_EQ("Deutsche WY-60 ASCII -Tastatur", s.Title(window));
    ASSERT_TRUE(s.Layout(3, layout));
    EXPECT_EQ("y", s.Click(window, layout, 43, 1));
    s.Command(ID_TEXT_POPUP_KEYBOARD);
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

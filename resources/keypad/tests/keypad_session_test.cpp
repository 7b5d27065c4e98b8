// The on-screen keyboard of Wyse and VT420 sessions: its window shows the keys
// of keypad_wyse.dll or keypad_vt.dll, and keys clicked there reach the host as
// the terminal's keyboard sends them (loopback method). The session side is
// seen through its commands and the window only.
#include <gtest/gtest.h>

#include <components/keyboardwnd.h>

#include <string>

#include "wyse_session.h"

namespace {

CWinApp theApp("keypad session test");
CMultiDocTemplate* g_vtTemplate = nullptr;   // vtemul.dll's classes

// The VT420 view answers the same command ids as the Wyse one.
enum { ID_POPUP_KEYBOARD = ID_TEXT_POPUP_KEYBOARD, ID_POPUP_SIZE = ID_TEXT_POPUP_SIZE };

// Makes the sessions of the next Session constructor of another module's template.
struct UseTemplate {
    explicit UseTemplate(CMultiDocTemplate* t) : saved(wysetest::Template())
    {
        if (t)
            wysetest::Template() = t;
    }
    CMultiDocTemplate* saved;
};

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

struct KeyboardSession : UseTemplate, wysetest::Session {
    explicit KeyboardSession(const char* keypad = "keypad_wyse.dll", CMultiDocTemplate* other = nullptr)
        : UseTemplate(other)
    {
        wysetest::Template() = saved;
        module = LoadLibraryA(keypad);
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
    // Clicks each row's keys (modifiers first) and checks what the host got.
    struct Keys {
        std::vector<DWORD> keys;
        std::string sent;
    };
    void Clicks(HWND window, const KeypadLayout& layout, const std::vector<Keys>& rows)
    {
        for (const Keys& c : rows) {
            std::string sent;
            for (DWORD key : c.keys)
                sent += Click(window, layout, key, key == c.keys.back() ? c.sent.size() : 0);
            EXPECT_EQ(c.sent, sent) << "key " << c.keys.back();
        }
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
    s.Command(ID_POPUP_KEYBOARD);
    HWND window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window) << "no keyboard window";
    EXPECT_TRUE(IsWindowVisible(window));

    // The large keyboard on a wide screen, the small one on a narrow one.
    const bool wide = GetSystemMetrics(SM_CXFULLSCREEN) > 900;
    EXPECT_EQ(wide ? "WY-60 ASCII Keyboard" : "WY-60 ASCII - Abbreviated Keyboard", s.Title(window));
    if (!wide)
        s.Command(ID_POPUP_SIZE);
    ASSERT_EQ("WY-60 ASCII Keyboard", s.Title(window));
    KeypadLayout layout;
    ASSERT_TRUE(s.Layout(1, layout));

    // Keys by their Wyse key numbers: letters, Shift and Ctrl latched for one
    // key, a function key, Return, space, a digit.
    s.Clicks(window, layout, {{{19}, "a"}, {{57, 19}, "A"}, {{19}, "a"}, {{67, 21}, "\x03"}, {{1}, "\x01@\r"},
                              {{45}, "1"}, {{65}, "\r"}, {{61}, " "}, {{59, 45}, "!"}});

    // The small keyboard: the abbreviated layout, whose keys send too.
    s.Command(ID_POPUP_SIZE);
    EXPECT_EQ("WY-60 ASCII - Abbreviated Keyboard", s.Title(window));
    ASSERT_TRUE(s.Layout(2, layout));
    EXPECT_EQ("\x01" "A\r", s.Click(window, layout, 2, 3));   // F2

    // The user closes the window: the session knows it is gone, so the
    // command opens it again rather than closing it.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    s.Command(ID_POPUP_KEYBOARD);
    window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindowVisible(window));
    s.Command(ID_POPUP_KEYBOARD);
    EXPECT_FALSE(IsWindow(window));

    // A German session opens the German layout, at the small size it was left
    // at; its typewriter keys still send the US characters, as the Wyse session does.
    static_cast<COrvaBaseDoc*>(static_cast<CDocument*>(s.doc))->SetSessionLangID(0x0407);
    s.Command(ID_POPUP_KEYBOARD);
    window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window);
    EXPECT_EQ("Verk\xfcrzte Deutsche WY-60 ASCII -Tastatur", s.Title(window));
    s.Command(ID_POPUP_SIZE);
    EXPECT_EQ("Deutsche WY-60 ASCII -Tastatur", s.Title(window));
    ASSERT_TRUE(s.Layout(3, layout));
    EXPECT_EQ("y", s.Click(window, layout, 43, 1));
    s.Command(ID_POPUP_KEYBOARD);
}

TEST(KeypadSession, AVtSessionsKeyboardSendsTheVtKeys)
{
    ASSERT_TRUE(g_vtTemplate) << "vtemul.dll did not load";
    KeyboardSession s("keypad_vt.dll", g_vtTemplate);
    ASSERT_TRUE(s.doc);
    ASSERT_TRUE(s.module);
    s.Command(ID_POPUP_KEYBOARD);
    HWND window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window) << "no keyboard window";
    if (GetSystemMetrics(SM_CXFULLSCREEN) <= 900)
        s.Command(ID_POPUP_SIZE);
    ASSERT_EQ("DEC US vtemul Keyboard", s.Title(window));
    KeypadLayout layout;
    ASSERT_TRUE(s.Layout(1, layout));
    // The VT key numbers: letters, Shift (74) and Ctrl (72) latched, a digit,
    // Return, space, an arrow, PF1, an editing key.
    s.Clicks(window, layout, {{{21}, "a"}, {{74, 21}, "A"}, {{72, 23}, "\x03"}, {{47}, "1"}, {{71}, "\r"},
                              {{108}, " "}, {{86}, "\x1b[A"}, {{90}, "\x1bOP"}, {{81}, "\x1b[2~"}});

    // A German session: the German layout, whose keys send the German characters.
    s.Command(ID_POPUP_KEYBOARD);
    static_cast<COrvaBaseDoc*>(static_cast<CDocument*>(s.doc))->SetSessionLangID(0x0407);
    s.Command(ID_POPUP_KEYBOARD);
    window = KeyboardWindowOf(s.view->GetSafeHwnd());
    ASSERT_TRUE(window);
    EXPECT_EQ("Deutsche DEC vtemul -Tastatur", s.Title(window));
    ASSERT_TRUE(s.Layout(3, layout));
    s.Clicks(window, layout, {{{45}, "z"}, {{57}, "\xdf"}});
    s.Command(ID_POPUP_KEYBOARD);
}

// Loads vtemul.dll and adds its template beside the Wyse one.
bool SetUpVt()
{
    g_vtTemplate = orvatest::AddPersonalityTemplate(theApp, "vtemul.dll");
    return true;   // without it the VT test reports it
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    options.optionalServers = {"orvacomp.dll"};
    options.winInit = true;
    options.setUp = [] { return wysetest::SetUpModule(theApp) && SetUpVt(); };
    options.tearDown = orvatest::CloseMainWindow;
    return orvatest::RunTests(argc, argv, options);
}

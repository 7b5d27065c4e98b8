// The on-screen keyboard component over the keypad modules, driven as a
// session drives it and clicked through real messages to its window: the
// events it fires on a real event manager, sizes, latched modifiers, closing.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <host/components.h>
#include <events.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <components/keyboardwnd.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The blocks of one event as the component fired them.
struct Recorder : CEventHandlerBase {
    struct Block {
        EVENTWORD word0, word1;
        int place[2];   // "VKUpdateLoc": the position word 0 points to
    };
    std::vector<Block> blocks;
    int Invoke(void** args) override
    {
        const EVENTWORD* b = args ? static_cast<EVENTWORD*>(*args) : nullptr;
        if (!b)
            return 1;
        Block block = {b[0], b[1], {0, 0}};
        if (isLocation && b[0]) {
            block.place[0] = reinterpret_cast<const int*>(b[0])[0];
            block.place[1] = reinterpret_cast<const int*>(b[0])[1];
        }
        blocks.push_back(block);
        return 1;
    }
    bool isLocation = false;
};

struct Component : testing::Test {
    void SetUp() override
    {
        events = orvatest::Create<IEventManager>(CLSID_EventManager, IID_IEventManager);
        ASSERT_TRUE(events);
        keyboard = orvatest::Create<IOnScreenKeyboard>(CLSID_OnScreenKeyboard, IID_IOnScreenKeyboard);
        ASSERT_TRUE(keyboard);
        keyboard->Initialize(events);
        recorders["VKUpdateLoc"].isLocation = true;
        for (const char* name : {"VKPressed", "VKDestroyed", "VKMouseOver", "VKUpdateLoc", "VKUpdateSize",
                                 "VKStateReport"})
            subscriptions.emplace_back(new CEventSubscription(events, name, &recorders[name]));
    }
    void TearDown() override
    {
        if (keyboard)
            keyboard->Release();
        subscriptions.clear();
        if (events)
            events->Release();
    }
    HWND Window(int handle)
    {
        HWND window = nullptr;
        return keyboard->GetWindow(handle, &window) == S_OK ? window : nullptr;
    }
    std::string Title(HWND window)
    {
        char text[128] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // The middle of the key with that number, in client coordinates.
    LPARAM At(const KeypadLayout& layout, DWORD number)
    {
        for (const KeypadKey& k : layout.keys)
            if ((k.record.code & 0xFFFF) == number) {
                RECT r = KeyboardWindow::KeyRect(k);
                return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            }
        ADD_FAILURE() << "no key " << number;
        return 0;
    }
    static const KeypadKey* Key(const KeypadLayout& layout, uint32_t number)
    {
        for (const KeypadKey& k : layout.keys)
            if ((k.record.code & 0xFFFF) == number)
                return &k;
        return nullptr;
    }
    // The client area as the window paints it, row by row.
    std::vector<COLORREF> Painted(HWND window)
    {
        RECT client;
        GetClientRect(window, &client);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
        SendMessageA(window, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
        std::vector<COLORREF> pixels;
        for (LONG y = 0; y < client.bottom; ++y)
            for (LONG x = 0; x < client.right; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return pixels;
    }
    // Clicks keys; the flag words (high half of word 0) of the presses fired.
    std::vector<int> Press(HWND window, const KeypadLayout& layout, const std::vector<DWORD>& keys)
    {
        auto& pressed = recorders["VKPressed"].blocks;
        pressed.clear();
        for (DWORD key : keys)
            SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, At(layout, key));
        std::vector<int> flags;
        for (const auto& b : pressed)
            flags.push_back(int(b.word0 >> 16));
        return flags;
    }
    static KeypadLayout Layout(const char* file, int n)
    {
        KeypadLayout layout;
        std::string error;
        HMODULE module = LoadLibraryA(file);
        EXPECT_TRUE(module && LoadKeypadLayout(module, n, layout, error)) << file << ": " << error;
        if (module)
            FreeLibrary(module);
        return layout;
    }

    IEventManager* events = nullptr;
    IOnScreenKeyboard* keyboard = nullptr;
    std::map<std::string, Recorder> recorders;
    std::vector<std::unique_ptr<CEventSubscription>> subscriptions;
};

TEST_F(Component, OpensTheLayoutOfTheKeyboardIdAndLanguageAndReportsClickedKeys)
{
    int h = 0;
    ASSERT_EQ(S_OK, keyboard->Open(nullptr, 1, 3, 3, 40, 50, 23, &h, 0));
    HWND window = Window(h);
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(keyboard->IsVisible(h));
    EXPECT_EQ("Deutsche DEC vtemul -Tastatur", Title(window));
    const KeypadLayout layout = Layout("keypad_vt.dll", 3);
    // The window fits the layout: its keys and margins, and the status line below.
    KeypadKey whole = {};
    whole.width = layout.width, whole.height = layout.height;
    const RECT keys = KeyboardWindow::KeyRect(whole);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(keys.right + keys.left, client.right);
    EXPECT_GT(client.bottom, keys.bottom + keys.top);

    // The press: the handle in the low half of word 0, the key's number in word 1.
    auto& pressed = recorders["VKPressed"].blocks;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, At(layout, 21));
    ASSERT_EQ(1u, pressed.size());
    EXPECT_EQ(EVENTWORD(h), pressed[0].word0 & 0xFFFF);
    EXPECT_EQ(EVENTWORD(21), pressed[0].word1);

    // Shift (74), Ctrl (72) and Alt (76) hold for the next key, Lock (73) until clicked again.
    struct Case {
        std::vector<DWORD> keys;
        std::vector<int> flags;
    };
    const Case cases[] = {
        {{74, 21, 21}, {0x1, 0}}, {{75, 21}, {0x2}}, {{72, 23}, {0x10}}, {{76, 23}, {0x4}},
        {{74, 72, 23}, {0x11}}, {{73, 21, 21, 73, 21}, {0x400, 0x400, 0}}, {{74, 74, 21}, {0}}};
    for (const Case& c : cases)
        EXPECT_EQ(c.flags, Press(window, layout, c.keys)) << "first key " << c.keys[0];
    EXPECT_FALSE(recorders["VKStateReport"].blocks.empty());

    // Keys are drawn raised with their labels, a latched modifier sunken.
    const RECT shift = KeyboardWindow::KeyRect(*Key(layout, 74)), letter = KeyboardWindow::KeyRect(*Key(layout, 21));
    std::vector<COLORREF> before = Painted(window);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, At(layout, 74));
    std::vector<COLORREF> latched = Painted(window);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, At(layout, 74));
    auto pixel = [&](const std::vector<COLORREF>& p, LONG x, LONG y) { return p[size_t(y * client.right + x)]; };
    const LONG edgeX = shift.left + 1, edgeY = (shift.top + shift.bottom) / 2;
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), pixel(before, edgeX, edgeY));
    EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), pixel(latched, edgeX, edgeY));
    int ink = 0;
    for (LONG y = letter.top + 3; y < letter.bottom - 3; ++y)
        for (LONG x = letter.left + 3; x < letter.right - 3; ++x)
            ink += pixel(before, x, y) != GetSysColor(COLOR_3DFACE);
    EXPECT_GT(ink, 5) << "the letter key has no label";

    // The pointer over a key and off the keys.
    auto& over = recorders["VKMouseOver"].blocks;
    SendMessageA(window, WM_MOUSEMOVE, 0, At(layout, 86));
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    ASSERT_EQ(2u, over.size());
    EXPECT_EQ(EVENTWORD(86), over[0].word1);
    EXPECT_EQ(EVENTWORD(h), over[0].word0 & 0xFFFF);
    EXPECT_EQ(EVENTWORD(0), over[1].word1);

    // Moved by the user: the new place goes to the session.
    EXPECT_EQ(S_OK, keyboard->SetPosition(h, 140, 150));
    SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
    auto& moved = recorders["VKUpdateLoc"].blocks;
    ASSERT_EQ(1u, moved.size());
    RECT placed;
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, moved[0].place[0]);
    EXPECT_EQ(placed.top, moved[0].place[1]);
    EXPECT_EQ(EVENTWORD(h), moved[0].word1);

    // The small keyboard is the abbreviated partner; its size is reported.
    EXPECT_EQ(S_OK, keyboard->ToggleSize(h, -1));
    EXPECT_EQ("Verk\xfcrzte Deutsche DEC vtemul -Tastatur", Title(window));
    ASSERT_EQ(1u, recorders["VKUpdateSize"].blocks.size());
    EXPECT_EQ(EVENTWORD(2), recorders["VKUpdateSize"].blocks[0].word0);
    EXPECT_EQ(EVENTWORD(h), recorders["VKUpdateSize"].blocks[0].word1);
    int size = 0;
    keyboard->GetSize(h, &size);
    EXPECT_EQ(2, size);
    EXPECT_EQ(S_OK, keyboard->ToggleSize(h, -1));
    EXPECT_EQ("Deutsche DEC vtemul -Tastatur", Title(window));

    EXPECT_EQ(S_OK, keyboard->Hide(h));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(S_OK, keyboard->Show(h));
    EXPECT_TRUE(IsWindowVisible(window));

    // Closed by the user: the session hears it once; its handle still closes.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    ASSERT_EQ(1u, recorders["VKDestroyed"].blocks.size());
    EXPECT_EQ(EVENTWORD(h), recorders["VKDestroyed"].blocks[0].word0);
    EXPECT_EQ(S_FALSE, keyboard->GetWindow(h, &window));
    EXPECT_EQ(S_OK, keyboard->Close(h));
    EXPECT_EQ(1u, recorders["VKDestroyed"].blocks.size());
}

TEST_F(Component, KeyboardsWithoutAModuleOrAbbreviatedLayoutsAndClosingByTheSession)
{
    // An id without a keypad module keeps the state only.
    int none = 0;
    ASSERT_EQ(S_OK, keyboard->Open(nullptr, 9, 1, 3, 0, 0, 0, &none, 0));
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(S_FALSE, keyboard->GetWindow(none, &window));
    EXPECT_EQ(nullptr, window);
    EXPECT_EQ(S_OK, keyboard->Show(none));
    EXPECT_TRUE(keyboard->IsVisible(none));

    // The PC module has no abbreviated layouts: the small size keeps the full one;
    // a language code out of range is the US layout. Flags without bit 1 open hidden.
    int pc = 0;
    ASSERT_EQ(S_OK, keyboard->Open(nullptr, 2, 0x409, 2, 0, 0, 0, &pc, 0));
    ASSERT_TRUE(Window(pc));
    EXPECT_EQ("US Enhanced 101/102 Keyboard", Title(Window(pc)));
    EXPECT_FALSE(IsWindowVisible(Window(pc)));
    const KeypadLayout layout = Layout("keypad_pc.dll", 1);
    EXPECT_EQ(std::vector<int>{0}, Press(Window(pc), layout, {0x41}));

    // Wyse, 3270 and 5250 keyboards open their modules' layouts.
    const std::pair<int, const char*> ids[] = {
        {7, "WY-60 ASCII Keyboard"}, {3, "3270 US English Typewriter Keyboard"}, {4, "5250 US English Typewriter Keyboard"}};
    std::vector<HWND> windows;
    for (const auto& id : ids) {
        int h = 0;
        ASSERT_EQ(S_OK, keyboard->Open(nullptr, id.first, 1, 3, 0, 0, 23, &h, 0));
        ASSERT_TRUE(Window(h)) << id.first;
        EXPECT_EQ(id.second, Title(Window(h)));
        windows.push_back(Window(h));
    }
    // Closed by the session, and with the component: no "VKDestroyed".
    HWND pcWindow = Window(pc);
    EXPECT_EQ(S_OK, keyboard->Close(pc));
    EXPECT_FALSE(IsWindow(pcWindow));
    keyboard->Release();
    keyboard = nullptr;
    for (HWND w : windows)
        EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(recorders["VKDestroyed"].blocks.empty());
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "orvacomp.dll"};
    options.winInit = true;
    return orvatest::RunTests(argc, argv, options);
}

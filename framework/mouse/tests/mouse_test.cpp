// The mouse-action map in a real emulator view window: mouse messages sent
// to the window reach the bound actions, the left button drives the
// selection steps, and the "Mouse" section goes through the host's store.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <afx/testhook.h>
#include <host/configstore.h>
#include <modstart.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <allemview.h>

#include <string>
#include <vector>

#include "mouseactions.h"

// The fixture tests send mouse messages to a view whose map notes the hooks it calls, then compare
// the notes for each message. The settings tests need no window: they take a plain map, load, save
// or rebind it, and look at its entries. In both, ExchangeConfig has to fill the map before its
// bindings mean anything, and a null store gives the built-in defaults. The view tests share the
// thread's keyboard state, which is how Alt reaches the map, so they put it back to released.
ORVA_GUID(CLSID_MouseTestModule, 0x5D0E8A41, 0x3C2B, 0x4F7E, 0x9A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x01);
extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_MouseTestModule, "MOUSETEST", "Personality\\MOUSETEST", "mouse test", 5, "Personality\\MOUSETEST", 1};

namespace {

// Records every hook the map calls.
struct Recorder : CMouseActionMap {
    Recorder() : CMouseActionMap(nullptr, 0) {}
    // In call order. Send empties it first, so a test sees the hooks of one message alone.
    std::vector<std::string> calls;
    // Answers both HasSelection and ExtendSelection. A test sets it by hand, and EndSelection
    // clears it.
    BOOL selection = FALSE;
    // What the action hooks return through Note; ActionNone ignores it and answers 0.
    int answer = 1;
    // Finds the event by comparing the entry's address with the map's own entries, so a copied
    // entry would be noted as -1. The entry at index 10 passed to ActionPopupMenu gives "popup
    // 10".
    int Note(const char* what, MouseActionEntry* e)
    {
        int event = -1;
        for (int i = 0; i < MOUSE_EVENT_COUNT; ++i)
            if (e == &Entry(i))
                event = i;
        calls.push_back(std::string(what) + " " + std::to_string(event));
        return answer;
    }
    int ActionNone(MouseActionEntry* e) override { Note("none", e); return 0; }
    int ActionTypeSelectedChar(MouseActionEntry* e, POINT*) override { return Note("char", e); }
    int ActionTypeFirstChar(MouseActionEntry* e, POINT*) override { return Note("first", e); }
    int ActionTypeSelectedWord(MouseActionEntry* e, POINT*) override { return Note("word", e); }
    int ActionTypeMarkedRegion(MouseActionEntry* e, POINT*) override { return Note("region", e); }
    int ActionMoveCursor(MouseActionEntry* e, POINT*) override { return Note("move", e); }
    int ActionTypeEndOfLine(MouseActionEntry* e) override { return Note("eol", e); }
    int ActionRunMacro(MouseActionEntry* e, POINT*) override { return Note("macro", e); }
    int ActionPopupMenu(MouseActionEntry* e, POINT*) override { return Note("popup", e); }
    int ActionTypeWordAsKey(MouseActionEntry* e, POINT*) override { return Note("key", e); }
    int ActionTypeEnterKey(MouseActionEntry* e) override { return Note("enter", e); }
    // Notes "anchor" for the start of a selection and "extend" for a later step, with x only; a
    // wrong y would go unnoticed.
    BOOL ExtendSelection(POINT* p, BOOL start) override
    {
        calls.push_back(std::string(start ? "anchor " : "extend ") + std::to_string(p->x));
        return selection;
    }
    BOOL SelectWordAt(POINT* p) override { calls.push_back("word-select " + std::to_string(p->x)); return TRUE; }
    // Clearing the flag makes HasSelection answer FALSE from here on, as it would once the real
    // selection is gone.
    void EndSelection() override { calls.push_back("end"); selection = FALSE; }
    void StopTracking() override { calls.push_back("stop"); }
    BOOL HasSelection() override { return selection; }
    bool onSelection = false;  // the press lands on the selected text
    // Null means the press missed the selection. Otherwise each call makes a new movable block of
    // 4 bytes, "sel" and its closing zero, and keeps no handle to it, so the block belongs to the
    // caller.
    HGLOBAL GetSelectionDataAt(POINT*) override
    {
        if (!onSelection)
            return nullptr;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
        memcpy(GlobalLock(h), "sel", 4);
        GlobalUnlock(h);
        return h;
    }
};

// An emulator view as a child of a plain window, with a recording map.
class MouseView : public ::testing::Test {
protected:
    // The map is given to the view before it is attached and loaded. If an ASSERT fails here, the
    // test body is skipped but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "mouse test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CRect(0, 0, 400, 300), nullptr, 0));
        // On the heap, because destroying the window is what deletes the view; an object on the
        // stack would be freed twice.
        view = new CAllEmView;
        ASSERT_TRUE(view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1));
        map = new Recorder;
        view->SetMouseActions(map);
        map->Attach(view);
        map->ExchangeConfig(nullptr, nullptr);
        SetAlt(false);
    }
    void TearDown() override
    {
        // The key state belongs to the thread and outlives the window, so Alt left down would
        // change the events of the next test.
        SetAlt(false);
        parent.DestroyWindow();  // the view and its map go with it
    }
    // A mouse message's flags have bits for Shift and Control but none for Alt, so Alt is set in
    // the thread's key table, where 0x80 marks a key as down. The table is read first so that the
    // other 255 keys keep their state.
    static void SetAlt(bool down)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_MENU] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    // The window belongs to this thread, so SendMessage runs its handler before returning and the
    // notes are complete. A posted message would still be waiting in the queue.
    std::vector<std::string> Send(UINT message, WPARAM flags, int x = 10, int y = 10)
    {
        map->calls.clear();
        view->SendMessage(message, flags, MAKELPARAM(x, y));
        return map->calls;
    }
    CWnd parent;
    CAllEmView* view = nullptr;
    Recorder* map = nullptr;
};

TEST_F(MouseView, ANewSessionHasTheDefaultBindings)
{
    // The number after each hook is the event's place in MOUSEEVENT_TYPE: plain right click is 10,
    // with Shift 11, with Control 12.
    EXPECT_EQ(std::vector<std::string>{"popup 10"}, Send(WM_RBUTTONDOWN, 0));
    EXPECT_EQ(std::vector<std::string>{"word 11"}, Send(WM_RBUTTONDOWN, MK_SHIFT));
    EXPECT_EQ(std::vector<std::string>{"move 12"}, Send(WM_RBUTTONDOWN, MK_CONTROL));
    EXPECT_EQ(std::vector<std::string>{"eol 15"}, Send(WM_RBUTTONDBLCLK, MK_SHIFT));
    // An event with no binding still reaches a hook, ActionNone, so the list is not empty.
    EXPECT_EQ(std::vector<std::string>{"none 2"}, Send(WM_MBUTTONDOWN, 0));
    EXPECT_TRUE(map->Entry(MOUSE_SHIFT_RIGHT).screenHotkeys);
    EXPECT_TRUE(map->Entry(MOUSE_SHIFT_RIGHT_DBLCLK).typeEndOfLine);
    EXPECT_FALSE(map->GetQueryPopupMenu());
}

// The rows also fix which modifier wins when several are down. On the right button Control beats
// Shift and Alt (event 12), and Shift beats Alt (event 15). On a left double click Alt decides,
// with or without Shift (event 1).
TEST_F(MouseView, EachMessageAndModifierGivesItsEvent)
{
    struct Row {
        UINT message;
        WPARAM flags;
        bool alt;
        int event;  // -1: no event
    } rows[] = {
        {WM_LBUTTONDBLCLK, 0, false, 0},   {WM_LBUTTONDBLCLK, 0, true, 1},
        {WM_LBUTTONDBLCLK, MK_SHIFT, true, 1}, {WM_LBUTTONDBLCLK, MK_SHIFT, false, -1},
        {WM_LBUTTONDBLCLK, MK_CONTROL, false, -1},
        {WM_MBUTTONDOWN, 0, false, 2},     {WM_MBUTTONDOWN, MK_SHIFT, false, 3}, {WM_MBUTTONDOWN, MK_CONTROL, false, 4},
        {WM_MBUTTONDOWN, 0, true, 5},      {WM_MBUTTONDBLCLK, 0, false, 6},   {WM_MBUTTONDBLCLK, MK_SHIFT, false, 7},
        {WM_MBUTTONDBLCLK, MK_CONTROL, false, 8}, {WM_MBUTTONDBLCLK, 0, true, 9},
        {WM_RBUTTONDOWN, 0, false, 10},    {WM_RBUTTONDOWN, MK_SHIFT, false, 11},
        {WM_RBUTTONDOWN, MK_CONTROL | MK_SHIFT, true, 12}, {WM_RBUTTONDOWN, 0, true, 13},
        {WM_RBUTTONDBLCLK, 0, false, 14},  {WM_RBUTTONDBLCLK, MK_SHIFT, true, 15},
        {WM_RBUTTONDBLCLK, MK_CONTROL, false, 16}, {WM_RBUTTONDBLCLK, 0, true, 17},
    };
    // Only the expected event is bound, so a message that maps to a different one yields "none"
    // with that number and fails. For a row with event 13, entry 13 alone runs a macro and the
    // first note has to be "macro 13".
    for (const Row& r : rows) {
        map->ClearAll();
        if (r.event >= 0)
            map->Entry(r.event).action = MA_RUN_MACRO;
        SetAlt(r.alt);
        std::vector<std::string> calls = Send(r.message, r.flags);
        SetAlt(false);
        std::string expected = r.event >= 0 ? "macro " + std::to_string(r.event) : std::string();
        std::string got = calls.empty() ? std::string() : calls[0];
        // No event on a left double click with Shift or Control: not a word selection either.
        EXPECT_EQ(expected, r.event < 0 ? (calls.empty() ? "" : calls[0]) : got)
            << "message " << r.message << " flags " << r.flags << " alt " << r.alt;
    }
    // Without a bound action a plain left double click selects the word.
    map->ClearAll();
    // ActionNone's 0 lets the double click go on to select the word at x = 10.
    EXPECT_EQ((std::vector<std::string>{"none 0", "word-select 10"}), Send(WM_LBUTTONDBLCLK, 0));
    // An action number out of range does nothing.
    map->Entry(MOUSE_MIDDLE).action = 12;
    // MA_LAST is 11, so 12 is the first number outside the range, and not even ActionNone is
    // called for it.
    EXPECT_TRUE(Send(WM_MBUTTONDOWN, 0).empty());
}

TEST_F(MouseView, LeftButtonSelectsAndAPressOnTheSelectionWaitsForADrag)
{
    Send(WM_LBUTTONDOWN, MK_CONTROL, 20);
    EXPECT_TRUE(map->IsTracking());
    // The move reports its own x, 30, and not the 20 of the press.
    EXPECT_EQ((std::vector<std::string>{"extend 30"}), Send(WM_MOUSEMOVE, MK_LBUTTON, 30));
    map->selection = TRUE;
    // With text selected, the release only stops the tracking; an "end" here would mean the new
    // selection was dropped.
    EXPECT_EQ((std::vector<std::string>{"stop"}), Send(WM_LBUTTONUP, 0, 30));
    EXPECT_FALSE(map->IsTracking());
    // The selection from the last step still stands, so Shift extends it to x = 40 and sets no new
    // anchor.
    EXPECT_EQ((std::vector<std::string>{"extend 40"}), Send(WM_LBUTTONDOWN, MK_SHIFT, 40));
    Send(WM_LBUTTONUP, 0, 40);
    // A press on the selection and a release inside 16 pixels: the selection ends, no drag.
    map->onSelection = true;
    // The recorder's GetSelectionDataAt adds no note, so an empty list shows that the press
    // neither anchored nor extended anything.
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, 0, 50).empty());
    // From 50 to 60 is 10 pixels, too short a way to start a drag or to extend the selection.
    EXPECT_TRUE(Send(WM_MOUSEMOVE, MK_LBUTTON, 60).empty());
    EXPECT_EQ((std::vector<std::string>{"stop", "end"}), Send(WM_LBUTTONUP, 0, 60));
}

TEST_F(MouseView, RightClickAsksOnceAboutThePopupMenu)
{
    std::string path = orvatest::TempPath("mouse_query.cvw");
    // The file binds the right click to action 3 and has no QueryPopupMenu line, which leaves the
    // question open. The defaults alone do not raise it, as the first test shows.
    orvatest::WriteFile(path, "[Mouse]\r\nRightButtonClick=3, 0, 0, 1\r\n");
    IConfigReadWrite* store = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                                     reinterpret_cast<void**>(&store)));
    ASSERT_EQ(S_OK, store->Open(path.c_str(), CONFIG_READ, nullptr, nullptr));
    map->ExchangeConfig(store, nullptr);
    // The store can go at once, since the later clicks work from the map's own entries.
    store->Release();
    EXPECT_TRUE(map->GetQueryPopupMenu());
    // The answer is queued before the click because the message box opens inside SendMessage,
    // which does not return until the box is closed.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Press(IDCANCEL);
    EXPECT_TRUE(Send(WM_RBUTTONDOWN, 0).empty()) << "cancel: the click does nothing";
    AfxTestHook::Expect(AfxTestKind::MessageBox).Press(IDNO);
    // Cancel left the question open, so this click asks again. No keeps the file's binding, and
    // the word action runs.
    EXPECT_EQ(std::vector<std::string>{"word 10"}, Send(WM_RBUTTONDOWN, 0));
    EXPECT_EQ(std::vector<std::string>{"word 10"}, Send(WM_RBUTTONDOWN, 0)) << "asked only once";
    // Both queued answers were used, so the box did appear for each of the first two clicks.
    EXPECT_EQ(0u, AfxTestHook::PendingAnswers());
    DeleteFileA(path.c_str());
}

TEST(MouseSettings, TheMouseSectionRoundTrips)
{
    std::string in = orvatest::TempPath("mouse_in.cvw"), out = orvatest::TempPath("mouse_out.cvw");
    // Each binding tries one case of the parser: too few fields, extra spaces before a macro name,
    // the old cursor action 6, an action out of range, and an empty value.
    orvatest::WriteFile(in, "[Mouse]\r\nQueryPopupMenu=0\r\nMouseMoveSlow=1\r\n"
                            "CtlMiddleButtonClick=2, 1\r\n"
                            "MiddleButtonDblClick=8, 0, 0, 0,    Login Macro\r\n"
                            "RightButtonDblClick=6, 1, 1, 0\r\n"
                            "AltRightButtonClick=42, 1, 1, 1\r\n"
                            "ShiftRightButtonClick=\r\n");
    // Gives a store the caller must release, or null. A store that was created but could not open
    // the file is released here, so a failure leaks nothing.
    auto open = [](const std::string& path, int mode) {
        IConfigReadWrite* store = nullptr;
        CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                         reinterpret_cast<void**>(&store));
        if (store && FAILED(store->Open(path.c_str(), mode, nullptr, nullptr))) {
            store->Release();
            store = nullptr;
        }
        return store;
    };
    CMouseActionMap map(nullptr, 0);
    IConfigReadWrite* store = open(in, CONFIG_READ);
    ASSERT_NE(nullptr, store);
    map.ExchangeConfig(store, nullptr);
    store->Release();
    map.ApplyEvents(-1);
    EXPECT_FALSE(map.GetQueryPopupMenu());
    EXPECT_TRUE(map.GetMouseMoveSlow());
    const MouseActionEntry& ctl = map.Entry(MOUSE_CTL_MIDDLE);
    EXPECT_EQ(2, ctl.action);
    EXPECT_TRUE(ctl.typeEndOfLine);
    EXPECT_FALSE(ctl.buttonsHotkeys);
    EXPECT_FALSE(ctl.screenHotkeys) << "fields after a missing comma keep the default action's values";
    // The four spaces between the last comma and the name are not part of it.
    EXPECT_STREQ("Login Macro", map.Entry(MOUSE_MIDDLE_DBLCLK).macroName);
    // The file says 6, MA_MOVE_CURSOR_OLD, but the map holds 5, so the old number is replaced on
    // the way in.
    EXPECT_EQ(MA_MOVE_CURSOR, map.Entry(MOUSE_RIGHT_DBLCLK).action);
    EXPECT_EQ(0, map.Entry(MOUSE_ALT_RIGHT).action) << "an action out of range falls back to the default";
    EXPECT_EQ(MA_TYPE_WORD, map.Entry(MOUSE_SHIFT_RIGHT).action) << "an empty value keeps the default";
    // The file has no line for the plain right click, and a missing line keeps the default just as
    // an empty one does.
    EXPECT_EQ(MA_POPUP_MENU, map.Entry(MOUSE_RIGHT).action);

    store = open(out, CONFIG_WRITE);
    ASSERT_NE(nullptr, store);
    map.ExchangeConfig(store, nullptr);
    // Closed before the file is read back, so that the text compared below is the finished one.
    store->Close();
    store->Release();
    std::string text = orvatest::ReadFile(out);
    // Saving writes the settled form: all four fields where the input had two, one space before
    // the macro name, 5 where the input had 6, and defaults the input never mentioned.
    for (const char* line : {"QueryPopupMenu=0", "MouseMoveSlow=1", "CtlMiddleButtonClick=2, 1, 0, 0",
                             "MiddleButtonDblClick=8, 0, 0, 0, Login Macro", "RightButtonDblClick=5, 1, 1, 0",
                             "ShiftRightButtonClick=3, 0, 0, 1", "RightButtonClick=9, 0, 0, 0"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;

    CMouseActionMap again(nullptr, 0);
    store = open(out, CONFIG_READ);
    ASSERT_NE(nullptr, store);
    again.ExchangeConfig(store, nullptr);
    store->Release();
    // memcmp also covers the bytes of macroName after its closing zero, so both maps have to fill
    // the unused tail alike.
    for (int e = 0; e < MOUSE_EVENT_COUNT; ++e)
        EXPECT_EQ(0, memcmp(&map.Entry(e), &again.Entry(e), sizeof(MouseActionEntry))) << "event " << e;
    DeleteFileA(in.c_str());
    DeleteFileA(out.c_str());
}

TEST(MouseSettings, SetEventActionBindsOnlyRealEvents)
{
    CMouseActionMap map(nullptr, 0);
    map.ExchangeConfig(nullptr, nullptr);
    // The second argument is a sum: 1 double click, 2 Shift, 4 Control, 8 Alt. So 9 is Alt with a
    // double click, and button 3 is the right one.
    map.SetEventAction(3, 9, MA_TYPE_EOL, TRUE, FALSE, FALSE, nullptr, nullptr);   // Alt right double click
    EXPECT_EQ(MA_TYPE_EOL, map.Entry(MOUSE_ALT_RIGHT_DBLCLK).action);
    map.SetEventAction(2, 4, MA_RUN_MACRO, FALSE, FALSE, FALSE, "Sub1", nullptr);
    EXPECT_STREQ("Sub1", map.Entry(MOUSE_CTL_MIDDLE).macroName);
    // The old cursor action is turned into the new one here as well, not only when a file is
    // loaded.
    map.SetEventAction(1, 1, MA_MOVE_CURSOR_OLD, FALSE, FALSE, FALSE, nullptr, nullptr);
    EXPECT_EQ(MA_MOVE_CURSOR, map.Entry(MOUSE_LEFT_DBLCLK).action);
    MouseActionEntry before[MOUSE_EVENT_COUNT];
    memcpy(before, &map.Entry(0), sizeof before);
    map.SetEventAction(1, 2, MA_TYPE_CHAR, 0, 0, 0, nullptr, nullptr);   // Shift left click: no event
    // A sum of 16 is past the highest, 15. The next two calls try an action past MA_LAST and a
    // fourth button.
    map.SetEventAction(3, 16, MA_TYPE_CHAR, 0, 0, 0, nullptr, nullptr);
    map.SetEventAction(3, 0, 12, 0, 0, 0, nullptr, nullptr);
    map.SetEventAction(4, 0, 1, 0, 0, 0, nullptr, nullptr);
    map.ApplyEvents(18);
    map.ApplyEvents(-2);
    // None of the refused calls may touch an entry, not even in part, so the whole table is
    // compared.
    EXPECT_EQ(0, memcmp(before, &map.Entry(0), sizeof before));
    // Button 0 names no button: it clears the action of every event.
    map.SetEventAction(0, 0, 0, 0, 0, 0, nullptr, nullptr);
    for (int e = 0; e < MOUSE_EVENT_COUNT; ++e)
        EXPECT_EQ(0, map.Entry(e).action);
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.winInit = true;
    // The options keep only the address, which stays valid because the descriptor is a static
    // object.
    options.module = &g_moduleDescriptor;
    return orvatest::RunTests(argc, argv, options);
}

// Keyboard-map actions that need the window side, in Wyse sessions of
// wyemul.dll opened from session files naming a .kbo map: a string goes to the
// host on a TCP connection, a macro of the user macro file runs (and a second
// one while it runs is refused with a message), NumLock is toggled through the
// view, and a map's lock-key wishes are carried out when it loads.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <afxdisp.h>
#include <host/script.h>
#include <testsupport/macrofolders.h>
#include <testsupport/peer.h>

#include <functional>
#include <string>
#include <vector>

#include "wyse_session.h"

#undef KEY_EVENT
#include "kbo_map.h"

orvatest::CMacroFoldersHostApp theApp("Keyboard map session test");

namespace {

const char kBusy[] = "Another macro is already active.";

// The view's lock-key requests, registered by name.
UINT MsgSimulateNumLock() { return RegisterWindowMessageA("WM_SIMULATENUMLOCK"); }
UINT MsgSimulateScrollLock() { return RegisterWindowMessageA("WM_SIMULATESCROLLLOCK"); }
UINT MsgSimulateCapsLock() { return RegisterWindowMessageA("WM_SIMULATECAPSLOCK"); }
constexpr uint16_t kPlainKey = KM_VKEY | KM_SHIFT | KM_CONTROL | KM_ALT;   // the key with no modifier held

std::vector<uint8_t> Action(uint8_t type, const std::string& text, bool withByte)
{
    std::vector<uint8_t> a{type};
    if (withByte)
        a.push_back(type == KA_FUNCTION ? 1 : 0);
    a.insert(a.end(), text.begin(), text.end());
    a.push_back(0);
    return a;
}

// A .kbo file of a map with the given entries (virtual key, action) and lock wishes.
std::string WriteMap(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& entries, int numLock = 2,
                     int capsLock = 2)
{
    static int count = 0;
    CKeyMapBuilder builder("keymap test", KBO_FAMILY_WYSE);
    builder.SetLockWishes(numLock, capsLock);
    for (const auto& e : entries)
        builder.AddEntry(kPlainKey, 0, e.first, 0, 0, e.second);
    const std::string path = orvatest::TempPath("map" + std::to_string(++count) + ".kbo");
    std::string error;
    EXPECT_TRUE(WriteKboFile(path, builder.Finish("' source"), &error)) << error;
    return path;
}

// What the keyboard state says of a lock key.
bool LockOn(int vk) { return (GetKeyState(vk) & 1) != 0; }

// Toggles the lock key as a user would until it is as asked.
bool SetLock(int vk, bool on)
{
    if (LockOn(vk) != on) {
        const BYTE scan = BYTE(MapVirtualKeyA(vk, 0));
        keybd_event(BYTE(vk), scan, 0, 0);
        keybd_event(BYTE(vk), scan, KEYEVENTF_KEYUP, 0);
    }
    return orvatest::PumpUntil([&] { return LockOn(vk) == on; }, 10000);
}

// Lock-key requests posted to the session view: the message and its wParam.
struct PostedLockRequests {
    static std::vector<std::pair<UINT, WPARAM>>& Seen()
    {
        static std::vector<std::pair<UINT, WPARAM>> seen;
        return seen;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE &&
            (msg->message == MsgSimulateNumLock() || msg->message == MsgSimulateCapsLock() ||
             msg->message == MsgSimulateScrollLock()))
            Seen().push_back({msg->message, msg->wParam});
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    PostedLockRequests()
    {
        Seen().clear();
        hook = SetWindowsHookExA(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
    }
    ~PostedLockRequests() { UnhookWindowsHookEx(hook); }
    HHOOK hook;
};

// Made before the session, which loads its user macro file from the folder.
struct MacroFolder {
    explicit MacroFolder(const std::string& macros)
    {
        folder = orvatest::MakeTempFolder("kbomacros");
        orvatest::WriteFile(folder + "\\UserWyse.cvm", macros);
        theApp.user = folder;
    }
    ~MacroFolder() { orvatest::RemoveFolder(folder); }
    std::string folder;
};

struct MapSession : wysetest::Session {
    MapSession(const std::string& map, const std::string& more = "", const std::string& method = "Loopback")
        : wysetest::Session("[Keymap]\r\nAuxiliaryMap=" + map + "\r\n" + more, method), map(map)
    {
    }
    ~MapSession()
    {
        Close();
        DeleteFileA(map.c_str());
    }
    // The key as the view gets it from the message loop, no modifier held.
    void Press(UINT vk, bool extended = false)
    {
        BYTE state[256];
        GetKeyboardState(state);
        for (int k : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU, VK_LMENU, VK_RMENU})
            state[k] = 0;
        SetKeyboardState(state);
        const LPARAM lp = 1 | (LPARAM(MapVirtualKeyA(vk, 0)) << 16) | (extended ? LPARAM(1) << 24 : 0);
        view->SendMessage(WM_KEYDOWN, vk, lp);
        view->SendMessage(WM_KEYUP, vk, lp | (LPARAM(3) << 30));
    }
    std::string map;
};

// What macros call: Probe.Note "text"; Probe.Press presses the key the test set.
class CProbe : public CCmdTarget {
public:
    CProbe() { EnableAutomation(); }
    std::vector<std::string> notes;
    std::function<void()> press;
    void Note(LPCTSTR text) { notes.push_back(text); }
    void Press()
    {
        if (press)
            press();
    }
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CProbe, CCmdTarget)
    DISP_FUNCTION(CProbe, "Note", Note, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION(CProbe, "Press", Press, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

TEST(KeymapActions, AStringKeySendsItsNotationToTheHostOverTcp)
{
    orvatest::TcpPeer peer;
    const std::string map = WriteMap({{VK_F5, Action(KA_STRING, "ls -l<CR>", false)},
                                      {VK_F6, Action(KA_STRING, "", false)}});
    MapSession s(map, "[TCP]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(peer.Port()) + "\r\n", "TCP");
    ASSERT_NE(nullptr, s.view);
    ASSERT_TRUE(peer.WaitAccepted());
    // An empty string sends nothing; the next key's string goes out converted.
    s.Press(VK_F6);
    s.Press(VK_F5);
    ASSERT_TRUE(orvatest::PumpUntil([&] { return peer.Received().size() >= 6; }, 20000)) << peer.Received();
    orvatest::PumpFor(200);
    EXPECT_EQ("ls -l\r", peer.Received());
}

TEST(KeymapActions, AMacroKeyRunsTheMacroAndOneWhileItRunsIsRefused)
{
    MacroFolder macros("Sub First()\r\n    Probe.Note \"first begins\"\r\n    Probe.Press\r\n"
                       "    Probe.Note \"first ends\"\r\nEnd Sub\r\n\r\n"
                       "Sub Second()\r\n    Probe.Note \"second\"\r\nEnd Sub\r\n");
    const std::string map = WriteMap({{VK_F7, Action(KA_MACRO, "First", true)},
                                      {VK_F8, Action(KA_MACRO, "Second", true)},
                                      {VK_F9, Action(KA_MACRO, "NoSuchMacro", true)}});
    MapSession s(map);
    ASSERT_NE(nullptr, s.view);
    IVBAScript* sessionScript = s.doc->GetSessionScript();
    ASSERT_NE(nullptr, sessionScript) << "the script engine (orvacomp.dll) is missing";
    ISessionScript* engine = nullptr;
    ASSERT_EQ(S_OK, sessionScript->QueryInterface(IID_ISessionScript, reinterpret_cast<void**>(&engine)));
    CProbe probe;
    engine->AddNamedItem("Probe", probe.GetIDispatch(FALSE));
    engine->Release();

    // While First runs, its own Probe.Press types the key of Second.
    probe.press = [&] { s.Press(VK_F8); };
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    s.Press(VK_F7);
    orvatest::PumpFor(200);
    EXPECT_EQ((std::vector<std::string>{"first begins", "first ends"}), probe.notes);
    std::vector<std::string> texts;
    for (const auto& r : AfxTestHook::Records())
        texts.push_back(r.text);
    EXPECT_EQ(std::vector<std::string>{kBusy}, texts);

    // With no macro running, the same key runs Second; a missing macro does nothing.
    AfxTestHook::Reset();
    probe.press = nullptr;
    probe.notes.clear();
    s.Press(VK_F9);
    s.Press(VK_F8);
    orvatest::PumpFor(200);
    EXPECT_EQ(std::vector<std::string>{"second"}, probe.notes);
    EXPECT_TRUE(AfxTestHook::Records().empty());
    EXPECT_EQ("", s.Sent());
    s.Close();
}

TEST(KeymapActions, TheNumLockFunctionTogglesTheKeyboardsNumLock)
{
    const std::string map = WriteMap({{VK_F12, Action(KA_FUNCTION, "", true)}, {VK_NUMLOCK, Action(KA_STRING, "N", false)}});
    MapSession s(map);
    ASSERT_NE(nullptr, s.view);
    s.view->GetParentFrame()->SetForegroundWindow();
    s.view->SetFocus();
    orvatest::PumpFor(100);
    const bool before = LockOn(VK_NUMLOCK);
    PostedLockRequests posted;
    s.Press(VK_F12);
    ASSERT_TRUE(orvatest::PumpUntil([&] { return LockOn(VK_NUMLOCK) != before; }, 10000))
        << "NumLock stayed " << before;
    orvatest::PumpFor(300);
    EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{MsgSimulateNumLock(), 1}}), posted.Seen());
    // The toggle's own key is not the map's: nothing went to the host.
    EXPECT_EQ("", s.Sent());
    // Again: back as it was. A NumLock key typed after the toggle is the map's again.
    s.Press(VK_F12);
    EXPECT_TRUE(orvatest::PumpUntil([&] { return LockOn(VK_NUMLOCK) == before; }, 10000));
    orvatest::PumpFor(300);
    EXPECT_EQ("", s.Sent());
    s.Press(VK_NUMLOCK);
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent() == "N"; }, 5000)) << s.Sent();
}

TEST(KeymapActions, ALoadedMapsLockWishesAreAppliedThroughTheView)
{
    const bool num = LockOn(VK_NUMLOCK), caps = LockOn(VK_CAPITAL);
    // Each case's wishes with both keys off: the requests the view gets and the keys after.
    const struct {
        int numWish, capsWish;
        std::vector<std::pair<UINT, WPARAM>> want;
        bool numOn, capsOn;
    } cases[] = {
        {1, 2, {{MsgSimulateNumLock(), 1}}, true, false},
        {0, 1, {{MsgSimulateCapsLock(), 1}}, false, true},
        {1, 1, {{MsgSimulateNumLock(), 1}, {MsgSimulateCapsLock(), 1}}, true, true},
        {0, 0, {}, false, false},
        {7, 255, {}, false, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetLock(VK_NUMLOCK, false) && SetLock(VK_CAPITAL, false));
        PostedLockRequests posted;
        MapSession s(WriteMap({{VK_NUMLOCK, Action(KA_STRING, "N", false)}, {VK_CAPITAL, Action(KA_STRING, "C", false)}},
                              c.numWish, c.capsWish));
        ASSERT_NE(nullptr, s.view);
        EXPECT_TRUE(orvatest::PumpUntil(
            [&] { return LockOn(VK_NUMLOCK) == c.numOn && LockOn(VK_CAPITAL) == c.capsOn; }, 10000))
            << c.numWish << " " << c.capsWish;
        orvatest::PumpFor(300);
        EXPECT_EQ(c.want, posted.Seen()) << c.numWish << " " << c.capsWish;
        EXPECT_EQ(c.numOn, LockOn(VK_NUMLOCK));
        EXPECT_EQ(c.capsOn, LockOn(VK_CAPITAL));
        // The toggles' own keys are not the map's: nothing went to the host.
        EXPECT_EQ("", s.Sent());
    }
    EXPECT_TRUE(SetLock(VK_NUMLOCK, num) && SetLock(VK_CAPITAL, caps));
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

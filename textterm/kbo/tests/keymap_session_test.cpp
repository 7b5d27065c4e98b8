// Keyboard-map actions that need the window side, in Wyse sessions of
// wyemul.dll opened from session files naming a .kbo map: a string goes to the
// host on a TCP connection, a macro of the user macro file runs (and a second
// one while it runs is refused with a message), the view is asked to toggle
// NumLock, and a map's lock-key wishes are carried out when it loads.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <afxdisp.h>
#include <host/script.h>
#include <testsupport/macrofolders.h>
#include <testsupport/peer.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "wyse.h"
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

// Sets the lock keys of this thread's keyboard state, as the map reads them.
void SetLocks(bool numLock, bool capsLock)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_NUMLOCK] = BYTE((state[VK_NUMLOCK] & ~1) | (numLock ? 1 : 0));
    state[VK_CAPITAL] = BYTE((state[VK_CAPITAL] & ~1) | (capsLock ? 1 : 0));
    SetKeyboardState(state);
}

// Lock-key requests posted to the session view (the message and its wParam) and
// the ticks of the view's lock-key timers. A tick is taken away before the view
// sees it: the display's lock keys, which every test program shares, stay as they are.
struct PostedLockRequests {
    static std::vector<std::pair<UINT, WPARAM>>& Seen()
    {
        static std::vector<std::pair<UINT, WPARAM>> seen;
        return seen;
    }
    static std::vector<WPARAM>& Ticks()
    {
        static std::vector<WPARAM> ticks;
        return ticks;
    }
    static bool Ticked(WPARAM timer) { return std::find(Ticks().begin(), Ticks().end(), timer) != Ticks().end(); }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE) {
            if (msg->message == MsgSimulateNumLock() || msg->message == MsgSimulateCapsLock() ||
                msg->message == MsgSimulateScrollLock())
                Seen().push_back({msg->message, msg->wParam});
            if (msg->message == WM_TIMER && msg->wParam >= kNumLockTimer && msg->wParam <= kCapsLockTimer) {
                Ticks().push_back(msg->wParam);
                msg->message = WM_NULL;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    PostedLockRequests()
    {
        Seen().clear();
        Ticks().clear();
        hook = SetWindowsHookExA(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
    }
    ~PostedLockRequests() { UnhookWindowsHookEx(hook); }
    static constexpr WPARAM kNumLockTimer = 30326, kCapsLockTimer = 30328;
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

TEST(KeymapActions, TheNumLockFunctionHasTheViewToggleNumLock)
{
    const std::string map = WriteMap({{VK_F12, Action(KA_FUNCTION, "", true)}, {VK_NUMLOCK, Action(KA_STRING, "N", false)}});
    MapSession s(map);
    ASSERT_NE(nullptr, s.view);
    PostedLockRequests posted;
    s.Press(VK_F12);
    // Forced: the view toggles also without a toggle time.
    EXPECT_TRUE(orvatest::PumpUntil([&] { return posted.Ticked(PostedLockRequests::kNumLockTimer); }, 5000));
    EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{MsgSimulateNumLock(), 1}}), posted.Seen());
    // The toggle's own key is not the map's; a NumLock key typed after it is.
    s.Press(VK_NUMLOCK, true);
    orvatest::PumpFor(100);
    EXPECT_EQ("", s.Sent());
    s.Press(VK_NUMLOCK, true);
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent() == "N"; }, 5000)) << s.Sent();
}

TEST(KeymapActions, ALoadedMapsLockWishesAreAppliedThroughTheView)
{
    // Each case's wishes with both keys off: the requests the view gets.
    const struct {
        int numWish, capsWish;
        std::vector<std::pair<UINT, WPARAM>> want;
    } cases[] = {
        {1, 2, {{MsgSimulateNumLock(), 1}}},
        {0, 1, {{MsgSimulateCapsLock(), 1}}},
        {1, 1, {{MsgSimulateNumLock(), 1}, {MsgSimulateCapsLock(), 1}}},
        {0, 0, {}},
        {7, 255, {}},
    };
    for (const auto& c : cases) {
        SetLocks(false, false);
        PostedLockRequests posted;
        MapSession s(WriteMap({{VK_NUMLOCK, Action(KA_STRING, "N", false)}, {VK_CAPITAL, Action(KA_STRING, "C", false)}},
                              c.numWish, c.capsWish));
        ASSERT_NE(nullptr, s.view);
        orvatest::PumpUntil([&] { return posted.Ticks().size() >= c.want.size(); }, 5000);
        EXPECT_EQ(c.want, posted.Seen()) << c.numWish << " " << c.capsWish;
        // Each toggle's key is skipped, and only those: the next NumLock key is the map's.
        for (const auto& request : c.want)
            s.Press(request.first == MsgSimulateNumLock() ? VK_NUMLOCK : VK_CAPITAL, request.first == MsgSimulateNumLock());
        orvatest::PumpFor(100);
        EXPECT_EQ("", s.Sent()) << c.numWish << " " << c.capsWish;
        s.Press(VK_NUMLOCK, true);
        EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent() == "N"; }, 5000)) << s.Sent();
    }
}

// The host's keymap script engine as this process offers it: it takes the map's
// text through the storage it is given at Init and runs the macros asked of it.
class CTestKeymapEngine : public IVBAScript {
public:
    int script = -1, argument = -1;
    bool refuse = false;
    CString textAtInit;
    IScriptStorage* storage = nullptr;
    std::vector<std::string> ran;
    LONG refs = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IVBAScript ? static_cast<IVBAScript*>(this) : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (--refs == 0 && storage) {
            storage->Release();
            storage = nullptr;
        }
        return ULONG(refs);
    }
    BOOL STDMETHODCALLTYPE Init(int s, IScriptStorage* st, int a) override
    {
        script = s;
        argument = a;
        st->ReadText(0, 0, textAtInit);
        if (refuse)
            return FALSE;
        storage = st;
        storage->AddRef();
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE GetPath(CString&) override { return FALSE; }
    BOOL STDMETHODCALLTYPE Reload() override { return FALSE; }
    BOOL STDMETHODCALLTYPE MacroExists(LPCSTR, int*, int*, CString*) override { return FALSE; }
    BOOL STDMETHODCALLTYPE EditMacro(LPCSTR, int, int*, int, int) override { return FALSE; }
    BOOL STDMETHODCALLTYPE RunMacro(LPCSTR name, int, int* result, int, int) override
    {
        ran.push_back(name);
        *result = 0;
        return TRUE;
    }
    int STDMETHODCALLTYPE AddMacro(LPCSTR, LPCSTR, LPCSTR, int) override { return 0; }
    int STDMETHODCALLTYPE SetMacroText(LPCSTR, int, LPCSTR) override { return 0; }
    int STDMETHODCALLTYPE DeleteMacro(LPCSTR) override { return 0; }
    int STDMETHODCALLTYPE RenameMacro(LPCSTR, LPCSTR) override { return 0; }
    BOOL STDMETHODCALLTYPE GetMacroText(LPCSTR, CString&) override { return FALSE; }
    BOOL STDMETHODCALLTYPE GetMacroDescription(LPCSTR, CString&) override { return FALSE; }
    int STDMETHODCALLTYPE GetMacroNames(CStringArray&) override { return 0; }
    BOOL STDMETHODCALLTYPE IsRunning(int) override { return FALSE; }
    BOOL STDMETHODCALLTYPE Save() override { return FALSE; }
    void STDMETHODCALLTYPE SetSink(IUnknown*) override {}
    void STDMETHODCALLTYPE Stop(int, int) override {}
    BOOL STDMETHODCALLTYPE SetRecorderLink(IMacroDialogLink*, DWORD*) override { return FALSE; }
    BOOL STDMETHODCALLTYPE RemoveRecorderLink(DWORD) override { return FALSE; }
};

// Offers the engine under the keymap script class while it lives.
class CKeymapEngineClass : public IClassFactory {
public:
    explicit CKeymapEngineClass(CTestKeymapEngine* engine) : m_engine(engine)
    {
        EXPECT_EQ(S_OK, CoRegisterClassObject(CLSID_KeymapScript, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                              &m_cookie));
    }
    ~CKeymapEngineClass() { CoRevokeClassObject(m_cookie); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        return outer ? CLASS_E_NOAGGREGATION : m_engine->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    CTestKeymapEngine* m_engine;
    DWORD m_cookie = 0;
};

CWyseDoc* WyseDocOf(MapSession& s) { return static_cast<CWyseDoc*>(static_cast<CDocument*>(s.doc)); }

TEST(KeymapScript, WithoutAnEngineOrWhenItRefusesTheMapIsFreed)
{
    for (bool registered : {false, true}) {
        CTestKeymapEngine engine;
        engine.refuse = true;
        std::unique_ptr<CKeymapEngineClass> offered(registered ? new CKeymapEngineClass(&engine) : nullptr);
        MapSession s(WriteMap({{VK_F5, Action(KA_STRING, "mapped", false)}}));
        ASSERT_NE(nullptr, s.view);
        CKeymapSet* keymaps = WyseDocOf(s)->GetKeymapSet();
        ASSERT_EQ(s.map, keymaps->MapPath());
        EXPECT_FALSE(WyseDocOf(s)->CompileKeyMap(3, 9)) << registered;
        EXPECT_EQ("", keymaps->MapPath()) << registered;
        EXPECT_EQ(nullptr, WyseDocOf(s)->GetKeymapScript());
        EXPECT_EQ(0, engine.refs) << "the refused engine is still held";
        // The built-in map serves: F5 is a Wyse function key again.
        s.Press(VK_F5);
        EXPECT_TRUE(orvatest::PumpUntil([&] { return !s.Sent().empty(); }, 5000));
        EXPECT_EQ(std::string::npos, s.Sent().find("mapped")) << s.Sent();
    }
}

TEST(KeymapScript, TheEngineReadsAndStoresTheMapsTextAndRunsItsMacros)
{
    CTestKeymapEngine engine;
    CKeymapEngineClass offered(&engine);
    CKeyMapBuilder builder("scripted", KBO_FAMILY_WYSE);
    builder.AddEntry(kPlainKey, 0, VK_F7, 0, 0, Action(KA_MACRO, "FromMap", true));
    const CKeyMap original = builder.Finish("' twenty bytes text.");
    const std::string path = orvatest::TempPath("scripted.kbo");
    std::string error;
    ASSERT_TRUE(WriteKboFile(path, original, &error)) << error;
    const size_t sizeBefore = orvatest::ReadFile(path).size();

    MapSession s(path);
    ASSERT_NE(nullptr, s.view);
    ASSERT_TRUE(WyseDocOf(s)->CompileKeyMap(3, 9));
    EXPECT_EQ(3, engine.script);
    EXPECT_EQ(9, engine.argument);
    EXPECT_EQ("' twenty bytes text.", std::string(engine.textAtInit));
    ASSERT_NE(nullptr, engine.storage);

    // A shorter text replaces the old one in the file; header and compiled map stay.
    EXPECT_EQ(1, engine.storage->WriteText(0, 0, "' ten byte"));
    const std::string file = orvatest::ReadFile(path);
    EXPECT_EQ(sizeBefore - 10, file.size());
    EXPECT_EQ(10, BYTE(file[192]) | (BYTE(file[193]) << 8));
    CKeyMap stored;
    ASSERT_TRUE(ReadKboFile(path, &stored, &error)) << error;
    std::vector<uint8_t> want = original.compiled;   // the header's copy of the length follows the text
    want[kMapSourceLength] = 10;
    want[kMapSourceLength + 1] = 0;
    EXPECT_EQ(want, stored.compiled);
    EXPECT_EQ("' ten byte", stored.source);
    CString text;
    engine.storage->ReadText(0, 0, text);
    EXPECT_EQ("' ten byte", std::string(text));

    // The map's macro keys run with the map's engine.
    s.Press(VK_F7);
    orvatest::PumpFor(100);
    EXPECT_EQ(std::vector<std::string>{"FromMap"}, engine.ran);

    // Another map lets the engine go; its storage then reads nothing and stores nothing.
    IScriptStorage* storage = engine.storage;
    storage->AddRef();
    CString other(WriteMap({}).c_str());
    WyseDocOf(s)->LoadKeymap(&other);
    EXPECT_EQ(nullptr, WyseDocOf(s)->GetKeymapScript());
    EXPECT_EQ(0, engine.refs);
    EXPECT_EQ(1, storage->ReadText(0, 0, text));
    EXPECT_EQ("", std::string(text));
    EXPECT_EQ(1, storage->WriteText(0, 0, "' lost"));
    storage->Release();
    EXPECT_EQ(file, orvatest::ReadFile(path));
    DeleteFileA(other);
    DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }

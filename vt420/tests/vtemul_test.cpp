// vtemul.dll as the host uses it: sessions opened from .cvw files through the
// module's template in an MDI window, host data through the whole loopback
// pipeline into the VT420 library, the screen, caret, status line bar,
// panes, keys, settings and closing checked on the real windows.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <afx/testhook.h>
#include <host/configstore.h>
#include <host/cvutil32.h>
#include <host/inventory.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include "session_pipeline.h"
#include "vt420doc.h"
#include "vt420frame.h"
#include "vt420view.h"
#include "vtmouse.h"
#include "vtres.h"

namespace {

CWinApp theApp("vtemul test");

struct ModuleClasses {
    CRuntimeClass *doc = nullptr, *frame = nullptr, *view = nullptr;
    UINT id = 0;
    CMultiDocTemplate* tmpl = nullptr;
    HMODULE handle = nullptr;
} g_vt;

// A VT session of the module's template on the loopback method, opened from
// a session file and connected.
struct VtSession {
    CVT420Doc* doc = nullptr;
    CVT420View* view = nullptr;
    CVT420FrameWnd* frame = nullptr;
    std::string file;

    explicit VtSession(const std::string& settings = "", const std::string& path = "",
                       const char* method = "Loopback")
    {
        file = path.empty() ? orvatest::TempPath("session.cvw") : path;
        if (path.empty())
            orvatest::WriteFile(file, std::string("[Session Settings]\r\nPersonality=vtemul\r\nCommunication Method=") +
                                          method + "\r\n" + settings);
        CDocument* opened = g_vt.tmpl->CreateNewDocument();
        auto* session = dynamic_cast<CVT420Doc*>(opened);
        if (!session) {
            ADD_FAILURE() << "the template made no VT420 document";
            return;
        }
        orvatest::GiveInventory(session);
        CFrameWnd* made = g_vt.tmpl->CreateNewFrame(session, nullptr);
        if (!made || !session->OnOpenDocument(file.c_str())) {
            std::string said;
            for (auto& r : AfxTestHook::Records())
                said += " [" + r.text + "]";
            ADD_FAILURE() << "the session did not open:" << said;
            if (made)
                made->DestroyWindow();
            return;
        }
        g_vt.tmpl->InitialUpdateFrame(made, session, TRUE);
        doc = session;
        view = doc->GetFirstView();
        frame = DYNAMIC_DOWNCAST(CVT420FrameWnd, made);
        orvatest::PumpFor(300);
        doc->SetStartupMode(2, TRUE);
        EXPECT_TRUE(sessionpipe::PumpUntil(5000, [&] { return doc->IsOnline() != FALSE; })) << "not connected";
        frame->MoveWindow(0, 0, 900, 600);
        frame->MDIActivate();
        view->SetFocus();
        view->UpdateWindow();
    }
    ~VtSession()
    {
        if (doc)
            doc->OnCloseDocument();
        DeleteFileA(file.c_str());
    }
    bool Feed(const std::string& bytes)
    {
        std::string error;
        bool ok = sessionpipe::Feed(doc, bytes, 10000, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    std::vector<std::string> Screen() { return sessionpipe::ScreenText(doc); }
    std::string Sent() { return sessionpipe::Sent(doc); }
    // Types a key as the keyboard does and answers what reached the host.
    std::string Type(UINT vk, bool shift = false, bool extended = false)
    {
        size_t before = Sent().size();
        BYTE state[256] = {};
        GetKeyboardState(state);
        BYTE saved = state[VK_SHIFT];
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
        const LPARAM flags = extended ? 1 << 24 : 0;
        view->SendMessage(WM_KEYDOWN, vk, 1 | flags);
        view->SendMessage(WM_KEYUP, vk, 0xC0000001 | flags);
        state[VK_SHIFT] = saved;
        SetKeyboardState(state);
        sessionpipe::PumpUntil(2000, [&] { return Sent().size() > before; });
        orvatest::PumpFor(50);
        return Sent().substr(before);
    }
    int BarHeight()
    {
        CRect rc;
        frame->EmulatorBar().GetWindowRect(&rc);
        return frame->EmulatorBar().IsWindowVisible() ? rc.Height() : 0;
    }
};

// The key strings of the system's terminfo entries.
struct Cap {
    const char* term;
    const char* name;
    std::string value;
};
const Cap kCaps[] = {
#include "terminfo_keys.inc"
};
std::string CapOf(const char* term, const char* name)
{
    for (const Cap& c : kCaps)
        if (std::string(c.term) == term && std::string(c.name) == name)
            return c.value;
    ADD_FAILURE() << "terminfo " << term << " has no " << name;
    return {};
}

TEST(VtModule, EntryGivesTheVtClassesAndTemplate)
{
    EXPECT_STREQ("CVT420Doc", g_vt.doc->m_lpszClassName);
    EXPECT_STREQ("CVT420FrameWnd", g_vt.frame->m_lpszClassName);
    EXPECT_STREQ("CVT420View", g_vt.view->m_lpszClassName);
    EXPECT_EQ(1599u, g_vt.id);
    CString name;
    EXPECT_TRUE(g_vt.tmpl->GetDocString(name, CDocTemplate::fileNewName));
    EXPECT_EQ(CString("vtemul"), name);
    EXPECT_TRUE(g_vt.tmpl->GetDocString(name, CDocTemplate::docName));
    EXPECT_EQ(CString("Digital VT session"), name);
    typedef BOOL (*Entry)(CRuntimeClass**, CRuntimeClass**, CRuntimeClass**, UINT*);
    auto entry = reinterpret_cast<Entry>(GetProcAddress(g_vt.handle, "IsOrvanelPersonalityDLL"));
    ASSERT_NE(nullptr, entry);
    CRuntimeClass* rc = nullptr;
    UINT id = 0;
    EXPECT_FALSE(entry(nullptr, &rc, &rc, &id));
}

TEST(VtSession, HostTextShowsInTheWindowWithTheCaretOnTheCursor)
{
    VtSession s;
    ASSERT_NE(nullptr, s.view);
    ASSERT_TRUE(s.view->IsWindowVisible());
    ASSERT_TRUE(s.Feed("\x1b[2J\x1b[3;5Hhello, VT420\x1b[10;20Hsecond"));
    std::vector<std::string> rows = s.Screen();
    ASSERT_EQ(24u, rows.size());
    EXPECT_EQ(80u, rows[0].size());
    EXPECT_EQ("hello, VT420", rows[2].substr(4, 12)) << rows[2];
    EXPECT_EQ("second", rows[9].substr(19, 6)) << rows[9];
    CString text;
    s.doc->GetDisplayListText(text, 3, 5, 1, 5);
    EXPECT_EQ(CString("hello"), text);

    // The painted window holds the text: the cells of "hello" are not all
    // of the background colour, the blank cells beside them are.
    s.view->UpdateWindow();
    orvatest::PumpFor(100);
    HDC dc = GetDC(s.view->m_hWnd);
    POINT caret = {};
    SIZE size = {};
    BOOL visible = FALSE;
    s.doc->Scan().GetCaretInfo(s.view, &caret, &size, &visible);
    ASSERT_TRUE(visible);
    ASSERT_GT(size.cx, 0);
    // The caret sits after "second" (row 10, column 26, zero-based 9 and 25).
    const int cellW = size.cx, cellH = std::max<int>(size.cy, 1);
    EXPECT_EQ(25 * cellW, caret.x);
    auto differs = [&](int row, int col) {
        COLORREF bg = GetPixel(dc, 1, cellH * 20 + 1);
        for (int y = row * cellH; y < (row + 1) * cellH; ++y)
            for (int x = col * cellW; x < (col + 1) * cellW; ++x)
                if (GetPixel(dc, x, y) != bg)
                    return true;
        return false;
    };
    int inked = 0;
    for (int c = 4; c < 9; ++c)
        inked += differs(2, c) ? 1 : 0;
    EXPECT_EQ(5, inked);
    EXPECT_FALSE(differs(2, 40));
    ReleaseDC(s.view->m_hWnd, dc);

    // The window's caret is where the library puts the cursor, and follows it
    // (the caret moves by a posted message). The caret lives only while the
    // view has the focus, which other programs' windows on the same display
    // can take meanwhile: the view takes it back while the test waits.
    POINT shown = {};
    auto caretAt = [&](const POINT& want) {
        return sessionpipe::PumpUntil(10000, [&] {
            if (GetFocus() != s.view->m_hWnd)
                s.view->SetFocus();
            return GetCaretPos(&shown) && shown.x == want.x && shown.y == want.y;
        });
    };
    caretAt(caret);
    EXPECT_EQ(caret.x, shown.x);
    EXPECT_EQ(caret.y, shown.y);
    ASSERT_TRUE(s.Feed("\x1b[5;8H"));
    s.doc->Scan().GetCaretInfo(s.view, &caret, &size, &visible);
    EXPECT_EQ(7 * cellW, caret.x);
    caretAt(caret);
    EXPECT_EQ(caret.x, shown.x);
    EXPECT_EQ(caret.y, shown.y);
    int row = 0, column = 0, page = 0;
    s.doc->GetCursorPosition(&row, &column, &page);
    EXPECT_EQ(5, row);
    EXPECT_EQ(8, column);
}

TEST(VtSession, StatusLineBarComesAndGoesWithTheHost)
{
    VtSession s;
    ASSERT_NE(nullptr, s.frame);
    EXPECT_EQ(0, s.BarHeight());
    CRect before;
    s.view->GetClientRect(&before);

    // DECSSDT 2: a host-writable status line; DECSASD 1 writes to it.
    ASSERT_TRUE(s.Feed("\x1b[2$~\x1b[1$}status text\x1b[0$}main"));
    orvatest::PumpFor(200);
    EXPECT_GT(s.BarHeight(), 1);
    CRect with;
    s.view->GetClientRect(&with);
    EXPECT_LT(with.Height(), before.Height());
    EXPECT_EQ("main", s.Screen()[0].substr(0, 4));

    // DECSSDT 0 takes it away again; the view gets its rows back.
    ASSERT_TRUE(s.Feed("\x1b[0$~"));
    orvatest::PumpFor(200);
    EXPECT_EQ(0, s.BarHeight());
    CRect after;
    s.view->GetClientRect(&after);
    EXPECT_EQ(before.Height(), after.Height());
}

TEST(VtSession, PanesShowTheConnectionModelAndCursor)
{
    VtSession s;
    ASSERT_NE(nullptr, s.frame);
    C420StatBarChild* group = s.frame->GetStatBarChild();
    ASSERT_NE(nullptr, group);
    auto text = [&](int pane) { return std::string(static_cast<LPCSTR>(group->Pane(pane)->GetText())); };
    EXPECT_EQ(0u, text(0).find("Connected to")) << text(0);
    EXPECT_EQ("vtemul", text(5));
    ASSERT_TRUE(s.Feed("\x1b[12;34Hx"));
    EXPECT_EQ("12  35", text(7));
    // The host moves the terminal to the VT100 level (DECSCL), the pane follows.
    ASSERT_TRUE(s.Feed("\x1b[61\"p"));
    EXPECT_EQ("VT100", text(5));
    BSTR model = s.doc->GetTerminalModelName();
    EXPECT_STREQ(L"VT100", model);
    SysFreeString(model);
    BSTR family = s.doc->GetEmulationName();
    EXPECT_STREQ(L"DEC", family);
    SysFreeString(family);
}

TEST(VtSession, TypedKeysReachTheHostAsTerminfoSays)
{
    VtSession s;
    ASSERT_NE(nullptr, s.view);
    struct KeyCase {
        UINT vk;
        bool shift;
        const char* term;
        const char* cap;
        bool extended = false;   // the keypad's Enter
    };
    // Normal cursor keys, the editing keys and the function keys F6-F20.
    const KeyCase normal[] = {
        {VK_UP, false, "vt420", "kcuu1"},  {VK_DOWN, false, "vt420", "kcud1"},
        {VK_RIGHT, false, "vt420", "kcuf1"}, {VK_LEFT, false, "vt420", "kcub1"},
        {VK_HOME, false, "vt420", "kfnd"},  {VK_INSERT, false, "vt420", "kich1"},
        {VK_DELETE, false, "vt420", "kdch1"}, {VK_END, false, "vt420", "kslt"},
        {VK_PRIOR, false, "vt420", "kpp"},  {VK_NEXT, false, "vt420", "knp"},
        {VK_BACK, false, "vt420", "kbs"},
        {VK_F6, false, "vt220", "kf6"},   {VK_F7, false, "vt220", "kf7"},   {VK_F8, false, "vt220", "kf8"},
        {VK_F9, false, "vt220", "kf9"},   {VK_F10, false, "vt220", "kf10"}, {VK_F11, false, "vt220", "kf11"},
        {VK_F12, false, "vt220", "kf12"}, {VK_F13, false, "vt220", "kf13"}, {VK_F14, false, "vt220", "kf14"},
        {VK_F16, false, "vt420", "kf10"}, {VK_F17, false, "vt220", "kf17"}, {VK_F18, false, "vt220", "kf18"},
        {VK_F19, false, "vt220", "kf19"}, {VK_F20, false, "vt220", "kf20"},
        // Shift with F1-F10 gives F11-F20 on a keyboard with ten function keys.
        {VK_F1, true, "vt220", "kf11"},   {VK_F7, true, "vt220", "kf17"},   {VK_F10, true, "vt220", "kf20"},
        // PF1-PF4 from the top row of the numeric keypad.
        {VK_NUMLOCK, false, "vt100", "kf1"}, {VK_DIVIDE, false, "vt100", "kf2"},
        {VK_MULTIPLY, false, "vt100", "kf3"}, {VK_SUBTRACT, false, "vt100", "kf4"},
    };
    for (const KeyCase& k : normal)
        EXPECT_EQ(CapOf(k.term, k.cap), s.Type(k.vk, k.shift)) << k.term << " " << k.cap;
    EXPECT_EQ("\x1b[28~", s.Type(VK_F15));   // Help: no terminfo entry names it
    // In numeric mode the keypad digits are digits.
    EXPECT_EQ("7", s.Type(VK_NUMPAD7));

    // The application modes the host sets with vt100's smkx.
    ASSERT_TRUE(s.Feed(CapOf("vt100", "smkx")));
    const KeyCase application[] = {
        {VK_UP, false, "vt100", "kcuu1"},    {VK_DOWN, false, "vt100", "kcud1"},
        {VK_RIGHT, false, "vt100", "kcuf1"}, {VK_LEFT, false, "vt100", "kcub1"},
        // vt100 names the keypad's lower rows: 1 3 / 2 / 0 . and Enter.
        {VK_NUMPAD1, false, "vt100", "ka1"}, {VK_NUMPAD3, false, "vt100", "ka3"},
        {VK_NUMPAD2, false, "vt100", "kb2"}, {VK_NUMPAD0, false, "vt100", "kc1"},
        {VK_DECIMAL, false, "vt100", "kc3"}, {VK_RETURN, false, "vt100", "kent", true},
    };
    for (const KeyCase& k : application)
        EXPECT_EQ(CapOf(k.term, k.cap), s.Type(k.vk, k.shift, k.extended)) << "application " << k.cap;
    // And back to the normal modes.
    ASSERT_TRUE(s.Feed(CapOf("vt100", "rmkx")));
    EXPECT_EQ(CapOf("vt420", "kcuu1"), s.Type(VK_UP));
    EXPECT_EQ("5", s.Type(VK_NUMPAD5));
}

TEST(VtSession, SettingsRoundTripThroughTheSessionFile)
{
    const std::string first = orvatest::TempPath("first.cvw"), second = orvatest::TempPath("second.cvw");
    auto save = [](CVT420Doc* doc, const std::string& path) {
        IConfigReadWrite* store = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                                         reinterpret_cast<void**>(&store)));
        ASSERT_EQ(S_OK, store->Open(path.c_str(), CONFIG_WRITE, "Personality\\VT420", nullptr));
        EXPECT_TRUE(doc->SaveDocument(store));
        store->Close();
        store->Release();
    };
    {
        VtSession s;
        ASSERT_NE(nullptr, s.doc);
        // Settings away from the defaults, as the settings sheet would apply them.
        CEmulationPropData record;
        s.doc->Scan().GetProperties(&record);
        record.m_display.columns = 132;
        record.m_display.autoWrap = FALSE;
        record.m_terminal.level = 200;
        record.m_terminal.sevenBit = TRUE;
        record.m_terminal.answerback = "hello there";
        record.m_terminal.answerbackEnabled = TRUE;
        record.m_keyboard.cursorKeysApp = 1;
        record.m_keyboard.keysActAs = 0;
        s.doc->Scan().ApplyProperties(&record);
        save(s.doc, first);
    }
    std::string saved = orvatest::ReadFile(first);
    ASSERT_FALSE(saved.empty());
    // The file opens again with the same settings, and saves to the same text.
    {
        VtSession s("", first);
        ASSERT_NE(nullptr, s.doc);
        CEmulationPropData record;
        s.doc->Scan().GetProperties(&record);
        EXPECT_EQ(132, record.m_display.columns);
        EXPECT_FALSE(record.m_display.autoWrap);
        EXPECT_EQ(200, record.m_terminal.level);
        EXPECT_TRUE(record.m_terminal.sevenBit);
        EXPECT_EQ(CString("hello there"), record.m_terminal.answerback);
        EXPECT_EQ(1, record.m_keyboard.cursorKeysApp);
        EXPECT_EQ(0, record.m_keyboard.keysActAs);
        EXPECT_TRUE(s.doc->fOverrideWinKey());
        EXPECT_EQ(132, s.doc->GetTotalColumns());
        save(s.doc, second);
    }
    EXPECT_EQ(saved, orvatest::ReadFile(second));
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
}

TEST(VtSession, ClosingWhileTheLibraryHoldsTimersEndsCleanly)
{
    for (int round = 0; round < 2; ++round) {
        VtSession s;
        ASSERT_NE(nullptr, s.doc);
        // Blinking text and a status line keep the library's timers running.
        ASSERT_TRUE(s.Feed("\x1b[5mblinking\x1b[0m \x1b[2$~\x1b[1$}status\x1b[0$}"));
        HWND view = s.view->m_hWnd, frame = s.frame->m_hWnd;
        orvatest::PumpFor(round ? 1100 : 0);   // past the clock tick on the second round
        s.doc->OnCloseDocument();
        s.doc = nullptr;
        EXPECT_FALSE(IsWindow(view));
        EXPECT_FALSE(IsWindow(frame));
        // Ticks that were due arrive at no window; nothing runs on the closed session.
        orvatest::PumpFor(1200);
    }
    // The module still opens sessions afterwards.
    VtSession again;
    ASSERT_NE(nullptr, again.doc);
    ASSERT_TRUE(again.Feed("alive"));
    EXPECT_EQ("alive", again.Screen()[0].substr(0, 5));
}

// Scripts that host data asks for are refused while the user has not
// allowed host commands (no host program here allows them).
TEST(VtSession, ScriptsAskedForByTheHostAreRefusedWithoutTheUsersLeave)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    const std::string marker = orvatest::TempPath("host_macro.txt");
    const std::string osl = orvatest::TempPath("host.osl");
    orvatest::WriteFile(osl, "::Sub X\n::End Sub\n");
    DeleteFileA(marker.c_str());
    const std::string macro =
        "CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + marker + "\").Close";
    const std::string texts[4] = {"::" + macro, osl, macro, "Session_Connect"};
    for (unsigned kind = 0; kind < 4; ++kind) {
        std::vector<char> text(texts[kind].begin(), texts[kind].end());
        text.push_back(0);
        EXPECT_EQ(0, s.doc->RunScript(text.data(), kind)) << kind;
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(marker.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((osl.substr(0, osl.size() - 4) + ".CVM").c_str()));
    DeleteFileA(osl.c_str());
}

TEST(VtSession, AutomationAttributesAndNames)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    IDispatch* dispatch = s.doc->GetIDispatch(FALSE);
    ASSERT_NE(nullptr, dispatch);
    auto id = [&](const wchar_t* name) {
        LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
        DISPID found = DISPID_UNKNOWN;
        EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &found)) << name;
        return found;
    };
    auto get = [&](const wchar_t* name, VARIANT* out) {
        DISPPARAMS none = {};
        VariantInit(out);
        return dispatch->Invoke(id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, out, nullptr,
                                nullptr);
    };
    auto put = [&](const wchar_t* name, VARIANT value) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        EXCEPINFO info = {};
        HRESULT hr = dispatch->Invoke(id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                                      &info, nullptr);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        return hr;
    };
    VARIANT on = {}, off = {};
    on.vt = off.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    off.boolVal = VARIANT_FALSE;
    VARIANT v;
    ASSERT_EQ(S_OK, get(L"Normal", &v));
    EXPECT_EQ(VARIANT_TRUE, v.boolVal);
    // Normal = FALSE changes nothing; Bold = TRUE holds for text written next.
    EXPECT_EQ(S_OK, put(L"Normal", off));
    get(L"Normal", &v);
    EXPECT_EQ(VARIANT_TRUE, v.boolVal);
    EXPECT_EQ(S_OK, put(L"Bold", on));
    get(L"Bold", &v);
    EXPECT_EQ(VARIANT_TRUE, v.boolVal);
    get(L"Normal", &v);
    EXPECT_EQ(VARIANT_FALSE, v.boolVal);
    EXPECT_EQ(S_OK, put(L"Normal", on));
    get(L"Bold", &v);
    EXPECT_EQ(VARIANT_FALSE, v.boolVal);
    // The names cannot be set.
    ASSERT_EQ(S_OK, get(L"TerminalType", &v));
    EXPECT_EQ(VT_BSTR, v.vt);
    EXPECT_STREQ(L"vtemul", v.bstrVal);
    VariantClear(&v);
    VARIANT name = {};
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(L"VT52");
    EXPECT_NE(S_OK, put(L"TerminalType", name));
    EXPECT_NE(S_OK, put(L"TerminalFamily", name));
    VariantClear(&name);
    // ClearScreen empties the screen.
    ASSERT_TRUE(s.Feed("text on the screen"));
    DISPPARAMS none = {};
    EXPECT_EQ(S_OK, dispatch->Invoke(id(L"ClearScreen"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                                     nullptr, nullptr, nullptr));
    for (const std::string& row : s.Screen())
        EXPECT_EQ(std::string(row.size(), ' '), row);
}

TEST(VtSession, EditHistoryAndResetCommands)
{
    VtSession s;
    ASSERT_NE(nullptr, s.view);
    CScan420& scan = s.doc->Scan();
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(s.Feed(lines));
    EXPECT_TRUE(scan.HasHistory());

    // Select Screen and Copy put the screen's text on the clipboard.
    s.view->SendMessage(WM_COMMAND, ID_VT_SELECT_SCREEN);
    EXPECT_FALSE(scan.IsSelectionEmpty());
    // Other programs on the display may take the clipboard in between: a few tries.
    std::string copied;
    for (int attempt = 0; attempt < 3 && copied.find("line 29") == std::string::npos; ++attempt) {
        s.view->SendMessage(WM_COMMAND, 57634);
        if (!OpenClipboard(s.view->m_hWnd))
            continue;
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            copied = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    EXPECT_NE(std::string::npos, copied.find("line 29")) << copied;
    EXPECT_EQ(std::string::npos, copied.find("line 3\r")) << "history is not part of the screen";

    s.view->SendMessage(WM_COMMAND, ID_VT_CLEAR_HISTORY);
    EXPECT_FALSE(scan.HasHistory());

    // Soft Reset brings back the cursor the host hid; Hard Reset clears the screen.
    ASSERT_TRUE(s.Feed("\x1b[?25l"));
    POINT at;
    SIZE size;
    BOOL visible = TRUE;
    scan.GetCaretInfo(s.view, &at, &size, &visible);
    EXPECT_FALSE(visible);
    s.view->SendMessage(WM_COMMAND, ID_VT_SOFT_RESET);
    scan.GetCaretInfo(s.view, &at, &size, &visible);
    EXPECT_TRUE(visible);
    EXPECT_NE(std::string(80, ' '), s.Screen()[0]);
    s.view->SendMessage(WM_COMMAND, ID_VT_HARD_RESET);
    for (const std::string& row : s.Screen())
        EXPECT_EQ(std::string(80, ' '), row);
}

TEST(VtSession, FontSizeWithinTheScreenBoundsAndEmptyLiteral)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    const int width = s.doc->GetFontWidth();
    ASSERT_GT(width, 0);
    // A width beyond the screen is refused; the height and automatic sizing still apply.
    s.doc->SetFontSize(100000, 20, FALSE);
    EXPECT_EQ(width, s.doc->GetFontWidth());
    EXPECT_EQ(20, s.doc->GetFontHeight());
    EXPECT_FALSE(s.doc->GetFontAutoSize());
    s.doc->SetFontSize(9, 18, FALSE);
    EXPECT_EQ(9, s.doc->GetFontWidth());
    EXPECT_EQ(18, s.doc->GetFontHeight());
    // With automatic sizing the library fits the cell to the window.
    s.doc->SetFontSize(9, 18, TRUE);
    EXPECT_TRUE(s.doc->GetFontAutoSize());

    BSTR empty = SysAllocString(L"");
    EXPECT_EQ(empty, s.doc->TranslateLiteral(empty));
    SysFreeString(empty);
    EXPECT_EQ(nullptr, s.doc->TranslateLiteral(nullptr));
}

TEST(VtSession, OutsideClientGetsTheFontAsGlyphBits)
{
    VtSession s;
    ASSERT_NE(nullptr, s.view);
    const UINT getFont = RegisterWindowMessageA("WM_WGGETFONT");
    EXPECT_EQ(1, s.view->SendMessage(getFont, 0, 0));
    VTFontRequest bad = {};
    bad.cellWidth = 0;
    bad.cellHeight = 16;
    EXPECT_EQ(1, s.view->SendMessage(getFont, 0, LPARAM(&bad)));
    EXPECT_EQ(nullptr, bad.glyphBits);

    VTFontRequest r = {};
    r.cellWidth = 8;
    r.cellHeight = 16;
    ASSERT_EQ(0, s.view->SendMessage(getFont, 0, LPARAM(&r)));
    ASSERT_NE(nullptr, r.glyphBits);
    EXPECT_EQ(2, r.bytesPerRow);
    EXPECT_EQ(32, r.firstChar);
    EXPECT_EQ(255 - 32, r.glyphCount);
    EXPECT_EQ(255, r.limitCode);
    EXPECT_GT(r.ascent, 0);
    auto inked = [&](char c) {
        const BYTE* glyph = r.glyphBits + size_t(BYTE(c) - 32) * r.bytesPerRow * r.cellHeight;
        int bits = 0;
        for (int i = 0; i < r.bytesPerRow * r.cellHeight; ++i)
            for (BYTE b = glyph[i]; b; b &= BYTE(b - 1))
                ++bits;
        return bits;
    };
    EXPECT_EQ(0, inked(' '));
    EXPECT_GT(inked('A'), 4);
    EXPECT_GT(inked('W'), inked('.'));
    GlobalFree(r.glyphBits);
}

// A subscriber of one of the session's VT events that keeps what it was given.
ORVA_EVENT_HANDLER(CRecordingVTHandler, OnEvent, EVENTWORD, EVENTWORD);
struct VTEventRecord : CRecordingVTHandler {
    std::vector<EVENTWORD> params;
    EVENTWORD answer = 0;
    EVENTWORD OnEvent(EVENTWORD param) override
    {
        params.push_back(param);
        return answer;
    }
};

TEST(VtSession, SettingsEventsAndFrameSizing)
{
    VtSession s;
    ASSERT_NE(nullptr, s.view);
    IEventManager* events = s.doc->GetEventManager();
    ASSERT_NE(nullptr, events);
    VTEventRecord getData, setData, done;
    {
        CEventSubscription a(events, "VTPropGetData", &getData), b(events, "VTPropSetData", &setData),
            c(events, "VTPropDlgDone", &done);
        // The Emulation command: the record is asked for, the sheet cancelled
        // applies nothing, and its end is told with IDCANCEL.
        AfxTestHook::Expect(AfxTestKind::Dialog).Caption("VT Emulation Properties").Press(IDCANCEL);
        s.view->SendMessage(WM_COMMAND, ID_VT_PROPERTIES_EMULATION);
        EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "the sheet did not show";
        ASSERT_EQ(1u, getData.params.size());
        EXPECT_EQ(EVENTWORD(&s.doc->PropData()), getData.params[0]);
        EXPECT_TRUE(setData.params.empty());
        ASSERT_EQ(1u, done.params.size());
        EXPECT_EQ(EVENTWORD(IDCANCEL), done.params[0]);
        // Apply: the record goes to the subscribers of "VTPropSetData".
        s.view->SendMessage(VTMsgApplyProperties(), 0, 0);
        ASSERT_EQ(1u, setData.params.size());
        EXPECT_EQ(EVENTWORD(&s.doc->PropData()), setData.params[0]);
    }
    // Outside commands: 2 is none of them; 1 clears the screen.
    ASSERT_TRUE(s.Feed("kept"));
    s.view->SendMessage(VTMsgClientCommand(), 2, 0);
    EXPECT_EQ("kept", s.Screen()[0].substr(0, 4));
    s.view->SendMessage(VTMsgClientCommand(), 1, 0);
    EXPECT_EQ(std::string(80, ' '), s.Screen()[0]);

    // "SizeFrame" takes the width and height off the frame, once for the same rectangle.
    s.frame->MoveWindow(10, 10, 700, 500);
    CRect before, after, again;
    s.frame->GetWindowRect(&before);
    s.view->SendMessage(VTMsgSizeFrame(), 40, 30);
    s.frame->GetWindowRect(&after);
    EXPECT_EQ(before.Width() - 40, after.Width());
    EXPECT_EQ(before.Height() - 30, after.Height());
    s.view->SendMessage(VTMsgSizeFrame(), 40, 30);
    s.frame->GetWindowRect(&again);
    EXPECT_EQ(after, again);
}

// A session on a host over telnet, driven by a script of the program that
// runs it (tests/host_screens.py): "wait TEXT" until a row shows TEXT and the
// screen is quiet, "type TEXT" (\r and \e escapes) as typed characters,
// "screen FILE" writes the rows. Skipped unless VTEMUL_HOST_SCRIPT is set.
TEST(VtTelnet, ProgramOnTheHostDrivenByScript)
{
    const std::string scriptPath = orvatest::Env("VTEMUL_HOST_SCRIPT"), port = orvatest::Env("VTEMUL_HOST_PORT");
    if (scriptPath.empty() || port.empty())
        GTEST_SKIP() << "run by host_screens.py";
    VtSession s(std::string("[Telnet]\r\nHost=127.0.0.1\r\nPort=") + port + "\r\n", "", "Telnet");
    ASSERT_NE(nullptr, s.doc);
    std::istringstream script(orvatest::ReadFile(scriptPath));
    for (std::string line; std::getline(script, line);) {
        size_t space = line.find(' ');
        std::string verb = line.substr(0, space), arg = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "wait") {
            auto shows = [&] {
                for (const std::string& row : s.Screen())
                    if (row.find(arg) != std::string::npos)
                        return true;
                return false;
            };
            ASSERT_TRUE(sessionpipe::PumpUntil(20000, shows)) << "the screen never showed " << arg;
            // Then until nothing has changed for 500 ms (bounded).
            std::vector<std::string> last = s.Screen();
            DWORD since = GetTickCount(), start = since;
            while (GetTickCount() - since < 500 && GetTickCount() - start < 10000) {
                orvatest::PumpFor(50);
                std::vector<std::string> now = s.Screen();
                if (now != last) {
                    last = now;
                    since = GetTickCount();
                }
            }
        } else if (verb == "type") {
            for (size_t i = 0; i < arg.size(); ++i) {
                char c = arg[i];
                if (c == '\\' && i + 1 < arg.size()) {
                    char e = arg[++i];
                    c = e == 'r' ? '\r' : e == 'e' ? '\x1b' : e;
                }
                s.view->SendMessage(WM_CHAR, WPARAM(BYTE(c)), 1);
            }
        } else if (verb == "screen") {
            std::string text;
            for (const std::string& row : s.Screen())
                text += row + "\n";
            orvatest::WriteFile(arg, text);
        }
    }
}

TEST(VtHeadless, HostProgramFeedsAVtSessionAndWritesItsScreen)
{
    const std::string feed = orvatest::TempPath("feed.vt"), out = orvatest::TempPath("screen.txt");
    orvatest::WriteFile(feed, "\x1b[H\x1b[2Jfirst row\x1b[24;70Hlast row");
    int code = orvatest::RunProgram("orvahost.exe --headless --personality vtemul --connect loopback --feed " + feed +
                   " --screen-text " + out + " --timeout-ms 20000");
    ASSERT_EQ(0, code);
    std::string text = orvatest::ReadFile(out);
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(24u, rows.size()) << text;
    EXPECT_EQ("first row", rows[0].substr(0, 9));
    EXPECT_EQ("last row", rows[23].substr(69, 8)) << rows[23];
    DeleteFileA(feed.c_str());
    DeleteFileA(out.c_str());
}


// ---- mouse actions and the on-screen keyboard -------------------------------------------

// A VT session with a line of words on the screen and the cursor at row 5,
// column 10, its view's mouse-action map and the cells' client points.
struct MouseSession : VtSession {
    CVTMouseActions* map = nullptr;

    explicit MouseSession(const std::string& settings = "")
        : VtSession("[Mouse]\r\nQueryPopupMenu=0\r\n" + settings)
    {
        if (!doc)
            return;
        map = dynamic_cast<CVTMouseActions*>(view->GetMouseActions());
        EXPECT_NE(nullptr, map) << "the view has no VT mouse-action map";
        Feed("\x1b[H\x1b[2Jhello PF1 BS\r\n\r\nsecond line\x1b[6;11H");
    }
    POINT Cell(int row, int column)
    {
        const int w = doc->GetFontWidth(), h = doc->GetFontHeight();
        POINT p = {column * w + w / 2, row * h + h / 2};
        int r = -1, c = -1;
        doc->Scan().PointToCell(&p, &r, &c, view);
        EXPECT_TRUE(r == row && c == column) << "cell " << row << "," << column << " is at " << r << "," << c;
        return p;
    }
    void Mouse(UINT message, UINT flags, POINT p) { view->SendMessage(message, flags, MAKELPARAM(p.x, p.y)); }
    // What reached the host since `before` once `expected` bytes came (or 500 ms when none are expected).
    std::string SentAfter(size_t before, size_t expected)
    {
        if (expected)
            sessionpipe::PumpUntil(3000, [&] { return Sent().size() >= before + expected; });
        orvatest::PumpFor(expected ? 50 : 500);
        return Sent().substr(before);
    }
    void Cursor(int* row, int* column)
    {
        int page = 0;
        doc->Scan().GetCursorPos(row, column, &page, view);
    }
};

TEST(VtMouse, TypingActionsSendTheWordCharacterOrKeyUnderThePointer)
{
    MouseSession s;
    ASSERT_NE(nullptr, s.map);
    struct Case {
        int action, eol, screenHotkeys, row, column;
        std::string sent;
    };
    const Case cases[] = {
        {MA_TYPE_WORD, 0, 0, 0, 1, "hello"},
        {MA_TYPE_WORD, 1, 0, 0, 3, "hello\r"},
        {MA_TYPE_FIRST_CHAR, 0, 0, 0, 3, "h"},
        {MA_TYPE_CHAR, 1, 0, 0, 1, "e\r"},
        {MA_TYPE_WORD, 0, 0, 0, 7, "PF1"},            // a key name is a word without screen hot keys
        {MA_TYPE_WORD, 0, 1, 0, 7, "\x1bOP"},          // and the key with them
        {MA_TYPE_CHAR, 1, 1, 0, 6, "\x1bOP\r"},
        {MA_TYPE_CHAR, 0, 1, 0, 10, "\b"},            // BS is one byte
        {MA_TYPE_FIRST_CHAR, 1, 1, 0, 11, "\b\r"},
        {MA_TYPE_WORD, 0, 1, 2, 8, "line"},
        {MA_TYPE_EOL, 0, 0, 0, 1, "\r"},
        {MA_TYPE_WORD, 1, 0, 3, 40, ""},              // no word: nothing at all
        {MA_NONE, 1, 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        MouseActionEntry& e = s.map->Entry(MOUSE_MIDDLE);
        e = MouseActionEntry{c.action, c.eol, 0, c.screenHotkeys, ""};
        const size_t before = s.Sent().size();
        s.Mouse(WM_MBUTTONDOWN, MK_MBUTTON, s.Cell(c.row, c.column));
        s.Mouse(WM_MBUTTONUP, 0, s.Cell(c.row, c.column));
        EXPECT_EQ(c.sent, s.SentAfter(before, c.sent.size()))
            << "action " << c.action << " eol " << c.eol << " hot keys " << c.screenHotkeys << " at " << c.row << ","
            << c.column;
    }
    // A macro action naming a macro the session does not have sends nothing.
    MouseActionEntry macro = {MA_RUN_MACRO, 1, 0, 0, "Greet"};
    s.map->Entry(MOUSE_MIDDLE) = macro;
    const size_t before = s.Sent().size();
    s.Mouse(WM_MBUTTONDOWN, MK_MBUTTON, s.Cell(0, 1));
    EXPECT_EQ("", s.SentAfter(before, 0));
    // Actions of other personalities become none when the map is read.
    s.map->Entry(MOUSE_MIDDLE).action = MA_TYPE_WORD_AS_KEY;
    s.map->FixupEvent(MOUSE_MIDDLE);
    EXPECT_EQ(MA_NONE, s.map->Entry(MOUSE_MIDDLE).action);
}

TEST(VtMouse, DragAndDoubleClickSelectAndTheMarkedRegionIsTyped)
{
    MouseSession s;
    ASSERT_NE(nullptr, s.map);
    EXPECT_FALSE(s.map->HasSelection());
    s.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, s.Cell(2, 0));
    s.Mouse(WM_MOUSEMOVE, MK_LBUTTON, s.Cell(2, 3));
    s.Mouse(WM_MOUSEMOVE, MK_LBUTTON, s.Cell(2, 5));
    s.Mouse(WM_LBUTTONUP, 0, s.Cell(2, 5));
    EXPECT_TRUE(s.map->HasSelection());
    EXPECT_EQ("second", s.map->GetMarkedText());
    POINT inside = s.Cell(2, 2), outside = s.Cell(0, 2);
    HGLOBAL data = s.map->GetSelectionDataAt(&inside);
    ASSERT_NE(nullptr, data);
    EXPECT_STREQ("second", static_cast<const char*>(GlobalLock(data)));
    GlobalUnlock(data);
    GlobalFree(data);
    EXPECT_EQ(nullptr, s.map->GetSelectionDataAt(&outside));

    // Copy puts it on the clipboard; the marked-region action types it.
    s.view->SendMessage(WM_COMMAND, 57634, 0);
    std::string clip;
    if (OpenClipboard(nullptr)) {
        if (const char* text = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))))
            clip = text;
        GlobalUnlock(GetClipboardData(CF_TEXT));
        CloseClipboard();
    }
    EXPECT_EQ("second", clip);
    s.map->Entry(MOUSE_SHIFT_MIDDLE) = MouseActionEntry{MA_TYPE_REGION, 1, 0, 0, ""};
    size_t before = s.Sent().size();
    s.Mouse(WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT, s.Cell(10, 10));
    EXPECT_EQ("second\r", s.SentAfter(before, 7));

    // A double click selects the word under the pointer.
    s.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, s.Cell(0, 2));
    s.Mouse(WM_LBUTTONUP, 0, s.Cell(0, 2));
    s.Mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, s.Cell(0, 2));
    s.Mouse(WM_LBUTTONUP, 0, s.Cell(0, 2));
    EXPECT_EQ("hello", s.map->GetMarkedText());

    // A click drops the selection; without one the region action types nothing.
    s.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, s.Cell(10, 2));
    s.Mouse(WM_LBUTTONUP, 0, s.Cell(10, 2));
    EXPECT_FALSE(s.map->HasSelection());
    before = s.Sent().size();
    s.Mouse(WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT, s.Cell(10, 10));
    EXPECT_EQ("", s.SentAfter(before, 0));
}

// The host echoes the cursor keys back, so the cursor follows them (given to
// the emulator at once, so the echo never lags behind the move's waits).
TEST(VtMouse, MoveCursorReachesTheClickedCellWithAHostThatFollows)
{
    for (const char* slow : {"0", "1"}) {
        MouseSession s(std::string("MouseMoveSlow=") + slow + "\r\nCtlRightButtonClick=5, 1, 0, 0\r\n");
        ASSERT_NE(nullptr, s.map);
        const size_t start = s.Sent().size();
        size_t echoed = start;
        s.Mouse(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, s.Cell(2, 4));
        EXPECT_TRUE(sessionpipe::PumpUntil(8000, [&] {
            const std::string sent = s.Sent();
            if (sent.size() > echoed) {
                std::string keys = sent.substr(echoed);
                echoed = sent.size();
                if (keys.find('\r') == std::string::npos)
                    s.doc->ProcessHostData(&keys[0], int(keys.size()));
            }
            return s.map->Phase() == -1;
        })) << "slow " << slow;
        int row = -1, column = -1;
        s.Cursor(&row, &column);
        EXPECT_EQ(2, row) << "slow " << slow;
        EXPECT_EQ(4, column) << "slow " << slow;
        const std::string sent = s.SentAfter(start, 0);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ('\r', sent.back()) << "Return at the end of the move";
        EXPECT_EQ(std::string::npos, sent.find_first_not_of("\x1b[ABCD\r")) << sent;
        if (*slow == '1')
            EXPECT_EQ(std::string("\x1b[A\x1b[A\x1b[A\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\r"), sent);
        else
            EXPECT_EQ(std::string(10, 'x').size() * 3 + 3 * 3 + 4 * 3 + 1, sent.size()) << "to column 0, up, right";
    }
}

TEST(VtMouse, MoveCursorEndsAtOnceOnTheCursorAndGivesUpOnAHostThatDoesNotFollow)
{
    MouseSession s("CtlRightButtonClick=5, 1, 0, 0\r\n");
    ASSERT_NE(nullptr, s.map);
    size_t before = s.Sent().size();
    s.Mouse(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, s.Cell(5, 10));
    EXPECT_TRUE(sessionpipe::PumpUntil(2000, [&] { return s.map->Phase() == -1; }));
    EXPECT_EQ("\r", s.SentAfter(before, 1)) << "the cursor's own cell: done, with Return";

    // The fast way sends the row's Left keys, then waits for a cursor that never moves.
    before = s.Sent().size();
    const DWORD started = GetTickCount();
    s.Mouse(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, s.Cell(1, 2));
    EXPECT_NE(-1, s.map->Phase());
    EXPECT_TRUE(sessionpipe::PumpUntil(8000, [&] { return s.map->Phase() == -1; }));
    EXPECT_LT(GetTickCount() - started, 5600u);
    std::string left;
    for (int i = 0; i < 10; ++i)
        left += "\x1b[D";
    EXPECT_EQ(left, s.SentAfter(before, 0)) << "no Return after a failed move";
    int row = -1, column = -1;
    s.Cursor(&row, &column);
    EXPECT_EQ(5, row);
}

// Reads the items of the pop-up menu while it tracks, then closes it.
std::vector<std::string> g_menuItems;
void CALLBACK ReadPopupMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND menuWindow = FindWindowA("#32768", nullptr);
    HMENU menu = menuWindow ? HMENU(SendMessageA(menuWindow, MN_GETHMENU, 0, 0)) : nullptr;
    if (!menu)
        return;
    KillTimer(nullptr, id);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[256] = "";
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        g_menuItems.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text);
    }
    EndMenu();
}

TEST(VtMouse, PopupMenuOffersTheWordOrSelectionUnderThePointer)
{
    MouseSession s;
    ASSERT_NE(nullptr, s.map);
    ASSERT_EQ(MA_POPUP_MENU, s.map->Entry(MOUSE_RIGHT).action);
    auto itemsAt = [&](int row, int column) {
        g_menuItems.clear();
        UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadPopupMenu);
        s.Mouse(WM_RBUTTONDOWN, MK_RBUTTON, s.Cell(row, column));
        KillTimer(nullptr, timer);
        return g_menuItems;
    };
    auto has = [](const std::vector<std::string>& items, const std::string& item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    std::vector<std::string> items = itemsAt(0, 2);
    EXPECT_TRUE(has(items, "3902 &Send \"hello\" to Host")) << ::testing::PrintToString(items);
    EXPECT_TRUE(has(items, "3900 &Move Cursor Here")) << ::testing::PrintToString(items);
    // The word item sends the word at the menu's point.
    size_t before = s.Sent().size();
    s.view->SendMessage(WM_COMMAND, 3902, 0);
    EXPECT_EQ("hello", s.SentAfter(before, 5));

    items = itemsAt(10, 30);
    EXPECT_TRUE(has(items, "3901 &Send Current Word to Host")) << ::testing::PrintToString(items);

    s.doc->Scan().SelectAll(0);
    items = itemsAt(10, 30);
    EXPECT_TRUE(has(items, "3903 &Send to Host")) << ::testing::PrintToString(items);
}

TEST(VtMouse, MouseSectionRoundTripsThroughTheSessionFile)
{
    const std::string saved = orvatest::TempPath("vtmouse-saved.cvw");
    {
        MouseSession s("MouseMoveSlow=1\r\nShiftMiddleButtonClick=3, 1, 0, 1\r\nAltRightButtonClick=10, 0, 0, 0\r\n"
                       "MiddleButtonClick=99, 0, 0, 0\r\n");
        ASSERT_NE(nullptr, s.map);
        EXPECT_TRUE(s.map->GetMouseMoveSlow());
        EXPECT_EQ(MA_TYPE_WORD, s.map->Entry(MOUSE_SHIFT_MIDDLE).action);
        EXPECT_TRUE(s.map->Entry(MOUSE_SHIFT_MIDDLE).screenHotkeys);
        EXPECT_EQ(MA_NONE, s.map->Entry(MOUSE_ALT_RIGHT).action) << "another personality's action";
        EXPECT_EQ(MA_NONE, s.map->Entry(MOUSE_MIDDLE).action) << "out of range: the default";
        ASSERT_TRUE(s.doc->OnSaveDocument(saved.c_str()));
    }
    VtSession again("", saved);
    ASSERT_NE(nullptr, again.doc);
    auto* map = dynamic_cast<CVTMouseActions*>(again.view->GetMouseActions());
    ASSERT_NE(nullptr, map);
    EXPECT_TRUE(map->GetMouseMoveSlow());
    EXPECT_EQ(MA_TYPE_WORD, map->Entry(MOUSE_SHIFT_MIDDLE).action);
    EXPECT_TRUE(map->Entry(MOUSE_SHIFT_MIDDLE).typeEndOfLine);
    DeleteFileA(saved.c_str());
}

TEST(VtPopupKeyboard, ClickedKeysReachTheHostAsTheTerminalSendsThem)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    CVTPopupKeyboard* popup = s.doc->GetPopupKeyboard();
    ASSERT_NE(nullptr, popup) << "no on-screen keyboard component";
    s.view->SendMessage(WM_COMMAND, ID_VT_TERMINAL_KEYBOARD, 0);
    ASSERT_NE(-1, popup->Handle());
    const EVENTWORD mine = EVENTWORD(popup->Handle() & 0xFFFF);
    struct Key {
        LANGID language;
        int code, flags;
        EVENTWORD window;
        std::string sent;
    };
    const LANGID us = 0x409, de = 0x407, fr = 0x40C, es = 0x40A;
    for (const Key& k : {Key{us, 21, 0, mine, "a"}, Key{us, 21, 0x1, mine, "A"}, Key{us, 23, 0x10, mine, "\x03"},
                         Key{us, 47, 0x1, mine, "!"}, Key{us, 71, 0, mine, "\r"}, Key{us, 108, 0, mine, " "},
                         Key{us, 86, 0, mine, "\x1b[A"}, Key{us, 90, 0, mine, "\x1bOP"},
                         Key{us, 81, 0, mine, "\x1b[2~"}, Key{us, 21, 0, mine + 1, ""},
                         Key{de, 45, 0, mine, "z"}, Key{de, 46, 0x1, mine, "Y"}, Key{de, 48, 0x1, mine, "\""},
                         Key{de, 57, 0, mine, "\xdf"}, Key{fr, 21, 0, mine, "q"}, Key{fr, 47, 0, mine, "&"},
                         Key{fr, 47, 0x1, mine, "1"}, Key{es, 61, 0, mine, "\xf1"}, Key{us, 68, 0, mine, "<"},
                         Key{de, 68, 0x1, mine, ">"}}) {
        s.doc->SetSessionLangID(k.language);
        const size_t before = s.Sent().size();
        EXPECT_EQ(0, sessionpipe::FireBlock(s.doc, "VKPressed", k.window | (EVENTWORD(k.flags) << 16), EVENTWORD(k.code)));
        if (!k.sent.empty())
            sessionpipe::PumpUntil(3000, [&] { return s.Sent().size() >= before + k.sent.size(); });
        else
            orvatest::PumpFor(200);
        EXPECT_EQ(k.sent, s.Sent().substr(before)) << "language " << std::hex << k.language << std::dec << " key "
                                                    << k.code << " flags " << k.flags;
    }
    s.doc->SetSessionLangID(us);
    // F1 is the terminal's Hold Screen key: the session holds and lets go again.
    sessionpipe::FireBlock(s.doc, "VKPressed", mine, 1);
    EXPECT_TRUE(s.doc->GetHoldState());
    sessionpipe::FireBlock(s.doc, "VKPressed", mine, 1);
    EXPECT_FALSE(s.doc->GetHoldState());
    POPUP_KEY_RECORD up = {0, 86, 2, 1};
    CString name;
    EXPECT_STREQ("Up", popup->GetKeyText(name, &up));
    s.view->SendMessage(WM_COMMAND, ID_VT_TERMINAL_KEYBOARD, 0);
    EXPECT_FALSE(popup->VisibleFlag());
}

// A member of an automation object by name, as a script calls it: a get or
// a method call with no arguments, or a put of a number.
VARIANT CallByName(IDispatch* object, const wchar_t* name, WORD kind, const VARIANT* value = nullptr)
{
    VARIANT result;
    VariantInit(&result);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!object || FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
        ADD_FAILURE() << "no member " << name;
        return result;
    }
    VARIANT arg = value ? *value : VARIANT{};
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params = {value ? &arg : nullptr, value ? &put : nullptr, UINT(value ? 1 : 0), UINT(value ? 1 : 0)};
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &result, nullptr, nullptr);
    EXPECT_EQ(S_OK, hr) << name;
    return result;
}
long GetLong(IDispatch* object, const wchar_t* name)
{
    VARIANT v = CallByName(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    VariantChangeType(&v, &v, 0, VT_I4);
    return v.vt == VT_I4 ? v.lVal : -999;
}
void PutLong(IDispatch* object, const wchar_t* name, long value)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    CallByName(object, name, DISPATCH_PROPERTYPUT, &v);
}

CVT420Doc* g_popupDoc = nullptr;
EVENTWORD g_popupKey = 0;
void CALLBACK ClickPopupKey(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    sessionpipe::FireBlock(g_popupDoc, "VKPressed", g_popupKey, 86);   // Up
}

// The session's key wait sees each typed key once through the library's key
// path: characters and the keys the terminal takes count as keys; the popup
// keyboard's keys come as key records. The keys still reach the host.
TEST(VtSession, KeyWaitSeesTypedAndClickedKeysOnce)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    VARIANT made = CallByName(s.doc->GetIDispatch(FALSE), L"KeyWait", DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    ASSERT_EQ(VT_DISPATCH, made.vt);
    IDispatch* wait = made.pdispVal;
    // Start pumps the queued keys while it waits.
    PutLong(wait, L"MaxKeyCount", 3);
    PutLong(wait, L"TimeoutMS", 5000);
    for (char c : {'x', 'y', 'z'})
        s.view->PostMessage(WM_CHAR, WPARAM(BYTE(c)), 1);
    EXPECT_EQ(1, GetLong(wait, L"Start"));
    EXPECT_EQ('z', GetLong(wait, L"Value"));
    EXPECT_EQ(3, GetLong(wait, L"KeyCount"));

    // A key the terminal takes is seen as a key-down (by its virtual key) and counted once.
    PutLong(wait, L"KeyType", 3);
    PutLong(wait, L"KeyCode", VK_UP);
    PutLong(wait, L"TimeoutMS", 5000);
    s.view->PostMessage(WM_KEYDOWN, VK_UP, 1 | (1 << 24));
    s.view->PostMessage(WM_KEYUP, VK_UP, 0xC0000001 | (1 << 24));
    EXPECT_EQ(1, GetLong(wait, L"Start"));
    EXPECT_EQ(VK_UP, GetLong(wait, L"Value"));
    PutLong(wait, L"MaxKeyCount", 1);
    PutLong(wait, L"TimeoutMS", 5000);
    s.view->PostMessage(WM_KEYDOWN, VK_DOWN, 1 | (1 << 24));
    s.view->PostMessage(WM_KEYUP, VK_DOWN, 0xC0000001 | (1 << 24));
    EXPECT_EQ(1, GetLong(wait, L"Start"));
    EXPECT_EQ(1, GetLong(wait, L"KeyCount"));
    sessionpipe::PumpUntil(2000, [&] { return s.Sent().size() >= 9; });
    EXPECT_EQ("xyz\x1b[A\x1b[B", s.Sent());

    // A key of the popup keyboard: a key record with the library's key number.
    CVTPopupKeyboard* popup = s.doc->GetPopupKeyboard();
    ASSERT_NE(nullptr, popup) << "no on-screen keyboard component";
    s.view->SendMessage(WM_COMMAND, ID_VT_TERMINAL_KEYBOARD, 0);
    ASSERT_NE(-1, popup->Handle());
    g_popupDoc = s.doc;
    g_popupKey = EVENTWORD(popup->Handle() & 0xFFFF);
    PutLong(wait, L"MaxKeyCount", 1);
    PutLong(wait, L"TimeoutMS", 5000);
    SetTimer(nullptr, 0, 50, ClickPopupKey);
    EXPECT_EQ(1, GetLong(wait, L"Start"));
    EXPECT_EQ(1, GetLong(wait, L"KeyCount"));
    sessionpipe::PumpUntil(2000, [&] { return s.Sent().size() >= 12; });
    EXPECT_EQ("\x1b[A", s.Sent().substr(9));
    s.view->SendMessage(WM_COMMAND, ID_VT_TERMINAL_KEYBOARD, 0);
    wait->Release();
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    options.optionalServers = {"orvacomp.dll"};
    options.winInit = true;
    options.setUp = [] {
        typedef BOOL (*Entry)(CRuntimeClass**, CRuntimeClass**, CRuntimeClass**, UINT*);
        g_vt.handle = LoadLibraryA("vtemul.dll");
        auto entry =
            g_vt.handle ? reinterpret_cast<Entry>(GetProcAddress(g_vt.handle, "IsOrvanelPersonalityDLL")) : nullptr;
        if (!entry || !entry(&g_vt.doc, &g_vt.frame, &g_vt.view, &g_vt.id)) {
            fprintf(stderr, "vtemul.dll gives no personality (error %lu)\n", GetLastError());
            return false;
        }
        g_vt.tmpl = new CMultiDocTemplate(g_vt.id, g_vt.doc, g_vt.frame, g_vt.view);
        theApp.AddDocTemplate(g_vt.tmpl);
        auto* main = new CMDIFrameWnd;
        return main->Create(nullptr, "vtemul test") && orvatest::ShowMainWindow(main);
    };
    options.tearDown = [] { orvatest::CloseMainWindow(); };
    return orvatest::RunTests(argc, argv, options);
}

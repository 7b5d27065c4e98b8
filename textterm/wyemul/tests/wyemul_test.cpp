// wyemul.dll as the host uses it: the module's template classes, a session
// opened from a .cvw file on the loopback method, host data through the
// whole pipeline into the Wyse engine, the screen read back through the
// host's document interface and the view's painted cells.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <afx/testhook.h>
#include <commctrl.h>
#include <host/cvutil32.h>
#include <host/configstore.h>
#include <host/inventory.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include <allemdoc.h>

#include "session_pipeline.h"
#include "textview.h"
#include "text_screen.h"
#include "wyse_engine.h"

namespace {

CWinApp theApp("wyemul test");

typedef BOOL (*PersonalityEntry)(CRuntimeClass**, CRuntimeClass**, CRuntimeClass**, UINT*);

struct Module {
    HMODULE handle = nullptr;
    CRuntimeClass *doc = nullptr, *frame = nullptr, *view = nullptr;
    UINT id = 0;
    CMultiDocTemplate* tmpl = nullptr;
};
Module g_module;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TempPath(const std::string& name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "wyemul_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

int RunProgram(const char* commandLine)
{
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi;
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

bool IsKindOfName(CObject* object, const char* name)
{
    for (CRuntimeClass* rc = object ? object->GetRuntimeClass() : nullptr; rc; rc = rc->GetBaseClass())
        if (lstrcmpA(rc->m_lpszClassName, name) == 0)
            return true;
    return false;
}

// The Wyse engine alone, fed the same bytes: the screen the session must show.
struct EngineScreen {
    struct Host : ITextHost {
        bool IsOnline() override { return true; }
        void SendData(const char*, size_t) override {}
    } host;
    CWyseEngine engine;
    explicit EngineScreen(const std::string& bytes)
    {
        engine.Init(&host);
        engine.OnDocumentLoaded();
        engine.SetActive(true);
        engine.HostDataReceived(bytes.data(), int(bytes.size()));
    }
    CTextScreen& Screen() { return *engine.Screen(); }
    // Each row from the cells themselves, blanks as spaces.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < Screen().Rows(); ++r) {
            std::string line;
            for (int c = 0; c < Screen().Columns(); ++c) {
                const SCREEN_CELL* cell = Screen().GetCellAt(r, c);
                bool shown = cell && !(cell->attr & CA_BLANK) && cell->ch >= 0x20 && cell->ch < 0x7F;
                line += shown ? char(cell->ch) : ' ';
            }
            rows.push_back(line);
        }
        return rows;
    }
};

// A Wyse session opened from a session file through the module's template,
// connected on the loopback method.
struct WyseSession {
    CBaseDocInfo* doc = nullptr;
    CView* view = nullptr;
    std::string path;

    explicit WyseSession(const std::string& moreSettings = "")
    {
        path = TempPath("loop.cvw");
        std::ofstream(path, std::ios::binary) << "[Session Settings]\r\nPersonality=wyemul\r\n"
                                                 "Communication Method=Loopback\r\n"
                                              << moreSettings;
        // As the host's template opens a file, with the host's inventory given
        // to the document first.
        CDocument* opened = g_module.tmpl->CreateNewDocument();
        if (opened && IsKindOfName(opened, "COrvaBaseDoc")) {
            IInventoryManager2* inventory = nullptr;
            CoCreateInstance(CLSID_InventoryManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInventoryManager2,
                             reinterpret_cast<void**>(&inventory));
            static_cast<CBaseDocInfo*>(opened)->SetInventoryManager(inventory);
            if (inventory)
                inventory->Release();
            CFrameWnd* frame = g_module.tmpl->CreateNewFrame(opened, nullptr);
            if (!frame || !opened->OnOpenDocument(path.c_str())) {
                if (frame)
                    frame->DestroyWindow();
                opened = nullptr;
            } else {
                g_module.tmpl->InitialUpdateFrame(frame, opened, TRUE);
            }
        }
        if (!opened || !IsKindOfName(opened, "COrvaBaseDoc")) {
            std::string said;
            for (auto& r : AfxTestHook::Records())
                said += " [" + r.text + "]";
            ADD_FAILURE() << "the session did not open:" << said;
            return;
        }
        doc = static_cast<CBaseDocInfo*>(opened);
        POSITION pos = doc->GetFirstViewPosition();
        view = pos ? doc->GetNextView(pos) : nullptr;
        sessionpipe::PumpUntil(1000, [] { return false; });   // the posted connect runs
        doc->SetStartupMode(2, TRUE);                         // connect now
        // The engine puts the session online when the method reports the connection.
        auto* session = static_cast<COrvaBaseDoc*>(doc);
        EXPECT_TRUE(sessionpipe::PumpUntil(5000, [&] { return session->IsOnline() != FALSE; })) << "not connected";
    }
    ~WyseSession()
    {
        if (doc)
            doc->OnCloseDocument();
        DeleteFileA(path.c_str());
    }
    std::string Sent()
    {
        ILoopbackControl* loop = sessionpipe::LoopbackOf(doc);
        if (!loop)
            return {};
        DWORD total = 0;
        loop->GetSent(nullptr, 0, &total);
        std::string bytes(total, '\0');
        if (total)
            loop->GetSent(reinterpret_cast<BYTE*>(&bytes[0]), total, &total);
        loop->Release();
        return bytes;
    }
};

// The view's painting in a 32-bit bitmap of its client size.
struct Painted {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    // From the window on the display (what WM_PAINT put there), or the view
    // painting into the bitmap.
    Painted(CView* view, bool fromWindow)
    {
        CRect rc;
        view->GetClientRect(&rc);
        width = rc.Width();
        height = rc.Height();
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        if (fromWindow) {
            HDC window = ::GetDC(view->m_hWnd);
            BitBlt(mem, 0, 0, width, height, window, 0, 0, SRCCOPY);
            ::ReleaseDC(view->m_hWnd, window);
        } else {
            CDC dc;
            dc.Attach(mem);
            view->OnPrepareDC(&dc);
            view->OnDraw(&dc);
            dc.Detach();
        }
        GdiFlush();
        const BYTE* p = static_cast<const BYTE*>(bits);
        for (int i = 0; i < width * height; ++i)
            pixels.push_back(RGB(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]));
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
    // The colours inside one cell, with how many pixels have each.
    std::map<COLORREF, int> Cell(int row, int column, SIZE cell) const
    {
        std::map<COLORREF, int> seen;
        for (int y = row * cell.cy; y < (row + 1) * cell.cy && y < height; ++y)
            for (int x = column * cell.cx; x < (column + 1) * cell.cx && x < width; ++x)
                ++seen[pixels[size_t(y) * width + x]];
        return seen;
    }
};

TEST(WyseModule, EntryNamesTheWyseClassesAndTemplate)
{
    EXPECT_STREQ("CWyseDoc", g_module.doc->m_lpszClassName);
    EXPECT_STREQ("CWyseFrameWnd", g_module.frame->m_lpszClassName);
    EXPECT_STREQ("CWyseView", g_module.view->m_lpszClassName);
    EXPECT_EQ(1799u, g_module.id);
    CString name;
    EXPECT_TRUE(g_module.tmpl->GetDocString(name, CDocTemplate::fileNewName));
    EXPECT_EQ(CString("WYSE"), name);
    auto entry = reinterpret_cast<PersonalityEntry>(GetProcAddress(g_module.handle, "IsOrvanelPersonalityDLL"));
    CRuntimeClass* rc = nullptr;
    UINT id = 0;
    EXPECT_FALSE(entry(nullptr, &rc, &rc, &id));
}

TEST(WyseSession, FedStreamGivesTheEngineScreenThroughThePipeline)
{
    const std::string bytes = ReadFile(WYEMUL_FIXTURES "/session.wy");
    ASSERT_GT(bytes.size(), 1024u);   // more than one received block
    WyseSession s;
    ASSERT_NE(nullptr, s.doc);
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, bytes, 10000, &error)) << error;

    EngineScreen expected(bytes);
    std::vector<std::string> shown = sessionpipe::ScreenText(s.doc);
    std::vector<std::string> want = expected.Rows();
    ASSERT_EQ(want.size(), shown.size());
    for (size_t r = 0; r < want.size(); ++r)
        EXPECT_EQ(want[r], shown[r]) << "row " << r;
    // The fixture's addressed text landed where it was sent.
    EXPECT_EQ("ADDRESSED at row 3", shown[3].substr(10, 18)) << shown[3];
    EXPECT_NE(std::string::npos, shown[12].find("$ "));

    // Cursor and names as the automation model reports them (base 1).
    CString text;
    EXPECT_EQ(1, s.doc->GetCoordinateBase());
    s.doc->GetDisplayListText(text, 4, 11, 1, 9);
    EXPECT_EQ(CString("ADDRESSED"), text);
    // A row, column or page outside the screen gives no text.
    for (auto rcp : {std::array<int, 3>{0, 1, 1}, {1, 0, 1}, {1, 1, 9}, {999, 1, 1}, {1, 999, 1}}) {
        s.doc->GetDisplayListText(text, rcp[0], rcp[1], rcp[2], 5);
        EXPECT_TRUE(text.IsEmpty()) << rcp[0] << "," << rcp[1] << "," << rcp[2];
    }
}

TEST(WyseSession, TerminalSettingsComeFromTheSessionFileAndGoBackToIt)
{
    struct Case {
        const char* settings;
        const char* model;
    };
    // A model the terminal does not have falls back to the WY-60.
    for (const Case& c : {Case{"", "WYSE60"}, Case{"[WYSE]\r\nOperLevel=48\r\n", "WYSE50"},
                          Case{"[WYSE]\r\nOperLevel=55\r\n", "WYSE60"}}) {
        WyseSession s(c.settings);
        ASSERT_NE(nullptr, s.doc);
        BSTR name = static_cast<CAllEmDoc*>(s.doc)->GetTerminalModelName();
        char text[32] = {};
        WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text, nullptr, nullptr);
        EXPECT_STREQ(c.model, text) << c.settings;
        SysFreeString(name);
    }

    WyseSession s("[WYSE]\r\nOperLevel=48\r\nTerm8Bit=1\r\n");
    ASSERT_NE(nullptr, s.doc);
    const std::string saved = TempPath("saved.cvw");
    IConfigReadWrite* store = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                                     reinterpret_cast<void**>(&store)));
    ASSERT_EQ(S_OK, store->Open(saved.c_str(), CONFIG_WRITE, "Personality\\WYSE", nullptr));
    EXPECT_TRUE(static_cast<CAllEmDoc*>(s.doc)->SaveDocument(store));
    store->Close();
    store->Release();
    std::string text = ReadFile(saved);
    DeleteFileA(saved.c_str());
    size_t wyse = text.find("[WYSE]");
    ASSERT_NE(std::string::npos, wyse) << text;
    EXPECT_NE(std::string::npos, text.find("OperLevel=48", wyse)) << text;
    EXPECT_NE(std::string::npos, text.find("Term8Bit=1", wyse)) << text;
}

// A property or method of the session's automation object by name.
struct Automation {
    IDispatch* dispatch;
    DISPID Id(const char* name)
    {
        wchar_t wide[64];
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64);
        LPOLESTR names[1] = {wide};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) << name;
        return id;
    }
    bool Get(const char* name)
    {
        DISPPARAMS none = {};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, dispatch->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                                         nullptr, nullptr));
        bool on = result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
        VariantClear(&result);
        return on;
    }
    void Put(const char* name, bool on)
    {
        VARIANT value;
        value.vt = VT_BOOL;
        value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        EXPECT_EQ(S_OK, dispatch->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                                         nullptr, nullptr));
    }
    void Call(const char* name)
    {
        DISPPARAMS none = {};
        EXPECT_EQ(S_OK, dispatch->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr,
                                         nullptr, nullptr));
    }
};

TEST(WyseSession, AutomationAttributesAndClearScreen)
{
    WyseSession s;
    ASSERT_NE(nullptr, s.doc);
    IDispatch* dispatch = s.doc->GetIDispatch(FALSE);
    ASSERT_NE(nullptr, dispatch);
    Automation a{dispatch};
    EXPECT_TRUE(a.Get("Normal"));
    for (const char* name : {"Bold", "Blink", "Underline", "Inverse", "Concealed"}) {
        a.Put(name, true);
        EXPECT_TRUE(a.Get(name)) << name;
        EXPECT_FALSE(a.Get("Normal")) << name;
        a.Put(name, false);
        EXPECT_FALSE(a.Get(name)) << name;
    }
    // "Normal" also ends what the host turned on.
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "\x1bG4inverse", 5000, &error)) << error;
    EXPECT_TRUE(a.Get("Inverse"));
    a.Put("Bold", true);
    a.Put("Normal", true);
    EXPECT_FALSE(a.Get("Inverse"));
    EXPECT_FALSE(a.Get("Bold"));
    EXPECT_TRUE(a.Get("Normal"));
    // Text written after "Normal" has no attribute left.
    ASSERT_TRUE(sessionpipe::Feed(s.doc, " plain", 5000, &error)) << error;

    ASSERT_NE(std::string::npos, sessionpipe::ScreenText(s.doc)[0].find("inverse plain"));
    a.Call("ClearScreen");
    for (const std::string& row : sessionpipe::ScreenText(s.doc))
        EXPECT_EQ(std::string(row.size(), ' '), row);
}

TEST(WyseSession, CursorMovesOnlyWithinTheScreenLimits)
{
    WyseSession s;
    ASSERT_NE(nullptr, s.doc);
    auto* doc = static_cast<CAllEmDoc*>(s.doc);
    int lastRow = 0, lastColumn = 0, lastPage = 0;
    doc->GetScreenLimits(&lastRow, &lastColumn, &lastPage);
    EXPECT_EQ(80, lastColumn);
    EXPECT_GE(lastPage, 1);
    struct Case {
        int row, column, page;     // asked for (base 1)
        int wantRow, wantColumn;   // where the cursor is after
    };
    for (const Case& c : {Case{5, 10, 1, 5, 10}, Case{lastRow, lastColumn, 1, lastRow, lastColumn},
                          Case{lastRow + 1, 1, 1, lastRow, lastColumn}, Case{1, lastColumn + 1, 1, lastRow, lastColumn},
                          Case{1, 1, lastPage + 1, lastRow, lastColumn}, Case{0, -3, 1, 1, 1}}) {
        doc->SetCursorPosition(c.row, c.column, c.page);
        int row = 0, column = 0, page = 0;
        doc->GetCursorPosition(&row, &column, &page);
        EXPECT_EQ(c.wantRow, row) << c.row << "," << c.column << "," << c.page;
        EXPECT_EQ(c.wantColumn, column) << c.row << "," << c.column << "," << c.page;
        EXPECT_EQ(1, page);
    }
}

TEST(WyseSession, StatusPanesShowTheConnectionModelAndCursor)
{
    WyseSession s;
    ASSERT_NE(nullptr, s.view);
    auto* frame = static_cast<CTextDispFrameWnd*>(s.view->GetParentFrame());
    CTextStatBarChild* group = frame->GetStatBarChild();
    ASSERT_NE(nullptr, group);
    auto text = [&](int pane) { return std::string(static_cast<LPCSTR>(group->Pane(pane)->GetText())); };
    EXPECT_EQ(0u, text(0).find("Connected to")) << text(0);
    EXPECT_EQ("WYSE60", text(5));
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "\x1b=\x24\x29x", 5000, &error)) << error;   // row 4, column 9, one letter
    EXPECT_EQ("5  11", text(7));
}

TEST(WyseSession, TypedCharactersReachTheHost)
{
    WyseSession s;
    ASSERT_NE(nullptr, s.view);
    for (char c : std::string("ls\r"))
        s.view->SendMessage(WM_CHAR, WPARAM(BYTE(c)), 1);
    ILoopbackControl* loop = sessionpipe::LoopbackOf(s.doc);
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(S_OK, loop->WaitSent(3, 3000));
    loop->Release();
    EXPECT_EQ("ls\r", s.Sent());
}

TEST(WyseSession, PaintedCellsShowTheAttributeColours)
{
    const std::string bytes = ReadFile(WYEMUL_FIXTURES "/session.wy");
    WyseSession s;
    ASSERT_NE(nullptr, s.view);
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, bytes, 10000, &error)) << error;
    s.view->GetParentFrame()->MoveWindow(0, 0, 900, 600);

    // The cell size of the view's fixed font.
    HDC screenDc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screenDc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA tm = {};
    GetTextMetricsA(screenDc, &tm);
    SelectObject(screenDc, old);
    ReleaseDC(nullptr, screenDc);
    SIZE cell = {tm.tmAveCharWidth, tm.tmHeight};

    EngineScreen expected(bytes);
    auto findCell = [&](uint16_t want, char ch, int* row, int* column) {
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 80; ++c) {
                const SCREEN_CELL* p = expected.Screen().GetCellAt(r, c);
                if (p && (p->attr & (CA_DIM | CA_REVERSE)) == want && p->ch == BYTE(ch)) {
                    *row = r;
                    *column = c;
                    return true;
                }
            }
        return false;
    };
    const COLORREF black = RGB(0, 0, 0), normal = RGB(0xE0, 0xE0, 0xE0), dim = RGB(0x80, 0x80, 0x80);
    s.view->UpdateWindow();
    sessionpipe::PumpUntil(200, [] { return false; });
    for (bool fromWindow : {false, true}) {
        SCOPED_TRACE(fromWindow ? "window on the display" : "painted bitmap");
        Painted painted(s.view, fromWindow);
        int row = 0, column = 0;
        // A normal letter: light on black. A reversed one: black on light, the
        // light pixels the most. A dimmed letter: grey on black, no light pixel.
        ASSERT_TRUE(findCell(0, 'A', &row, &column));
        auto normalCell = painted.Cell(row, column, cell);
        EXPECT_GT(normalCell[black], normalCell[normal]);
        EXPECT_GT(normalCell[normal], 0);
        ASSERT_TRUE(findCell(CA_REVERSE, 'R', &row, &column));
        auto reverseCell = painted.Cell(row, column, cell);
        EXPECT_GT(reverseCell[normal], reverseCell[black]);
        EXPECT_GT(reverseCell[black], 0);
        ASSERT_TRUE(findCell(CA_DIM, 'D', &row, &column));
        auto dimCell = painted.Cell(row, column, cell);
        EXPECT_GT(dimCell[dim], 0);
        EXPECT_EQ(0, dimCell[normal]);
        // Past the last row the view is black.
        auto below = painted.Cell(expected.Screen().Rows() + 1, 0, cell);
        EXPECT_EQ(1u, below.size());
        EXPECT_EQ(black, below.begin()->first);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (int reg = RunProgram("regsvr32 /s orvasvc.dll")) {
        fprintf(stderr, "regsvr32 orvasvc.dll failed: %d\n", reg);
        return 1;
    }
    if (GetFileAttributesA("orvacomp.dll") != INVALID_FILE_ATTRIBUTES)
        RunProgram("regsvr32 /s orvacomp.dll");
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    InitCommonControls();
    g_module.handle = LoadLibraryA("wyemul.dll");
    auto entry = g_module.handle
                     ? reinterpret_cast<PersonalityEntry>(GetProcAddress(g_module.handle, "IsOrvanelPersonalityDLL"))
                     : nullptr;
    if (!entry || !entry(&g_module.doc, &g_module.frame, &g_module.view, &g_module.id)) {
        fprintf(stderr, "wyemul.dll is not a usable personality module\n");
        return 1;
    }
    g_module.tmpl = new CMultiDocTemplate(g_module.id, g_module.doc, g_module.frame, g_module.view);
    theApp.AddDocTemplate(g_module.tmpl);
    CMDIFrameWnd* main = new CMDIFrameWnd;
    if (!main->Create(nullptr, "wyemul test")) {
        fprintf(stderr, "main window not created\n");
        return 1;
    }
    theApp.m_pMainWnd = main;
    main->ShowWindow(SW_SHOWNORMAL);
    g_hMainStatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                       main->m_hWnd, nullptr, GetModuleHandleA(nullptr), nullptr);
    AfxTestHook::Install();
    int r = RUN_ALL_TESTS();
    AfxTestHook::Uninstall();
    DestroyWindow(g_hMainStatusBar);
    g_hMainStatusBar = nullptr;
    main->DestroyWindow();
    CoUninitialize();
    return r;
}

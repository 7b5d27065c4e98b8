// wyemul.dll as the host uses it: the module's template classes, a session
// opened from a .cvw file on the loopback method, host data through the
// whole pipeline into the Wyse engine, the screen read back through the
// host's document interface and the view's painted cells.
#include <glyphbits.h>
#include <gtest/gtest.h>

#include <afxwin.h>
#include <afx/testhook.h>
#include <commctrl.h>
#include <host/cvutil32.h>
#include <host/configstore.h>
#include <host/inventory.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include <allemdoc.h>

#include "../../tests/terminfo_fixture.h"
#include "session_pipeline.h"
#include "textdoc.h"
#include "textview.h"
#include <popupkbd.h>
#include "text_screen.h"
#include "text_selection.h"
#include "wyse_engine.h"
#include "charset.h"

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
    std::string Sent() { return sessionpipe::Sent(doc); }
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
    // The colours inside one cell of the view, with how many pixels have each.
    std::map<COLORREF, int> Cell(CTextDispView* view, int row, int column) const
    {
        std::map<COLORREF, int> seen;
        CPoint at = view->CellToPoint(row, column);
        CSize cell = view->CellSize();
        for (int y = at.y; y < at.y + cell.cy && y < height; ++y)
            for (int x = at.x; x < at.x + cell.cx && x < width; ++x)
                ++seen[pixels[size_t(y) * width + x]];
        return seen;
    }
    // The pixels of one cell, row by row.
    std::vector<COLORREF> CellPixels(CTextDispView* view, int row, int column) const
    {
        std::vector<COLORREF> out;
        CPoint at = view->CellToPoint(row, column);
        CSize cell = view->CellSize();
        for (int y = at.y; y < at.y + cell.cy; ++y)
            for (int x = at.x; x < at.x + cell.cx; ++x)
                out.push_back(y < height && x < width ? pixels[size_t(y) * width + x] : CLR_INVALID);
        return out;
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

// The session file the document writes, as text.
std::string SavedSession(CBaseDocInfo* doc)
{
    const std::string saved = TempPath("saved.cvw");
    IConfigReadWrite* store = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                                reinterpret_cast<void**>(&store))) ||
        store->Open(saved.c_str(), CONFIG_WRITE, "Personality\\WYSE", nullptr) != S_OK) {
        ADD_FAILURE() << "no session file store";
        if (store)
            store->Release();
        return {};
    }
    EXPECT_TRUE(static_cast<CAllEmDoc*>(doc)->SaveDocument(store));
    store->Close();
    store->Release();
    std::string text = ReadFile(saved);
    DeleteFileA(saved.c_str());
    return text;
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
    const std::string text = SavedSession(s.doc);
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

// What the user types reaches the macro recorder only while it records.
TEST(WyseSession, TypedCharactersAreRecordedOnlyWhileRecording)
{
    WyseSession s;
    ASSERT_NE(nullptr, s.view);
    IVBAScript* sessionScript = s.doc->GetSessionScript();
    ASSERT_NE(nullptr, sessionScript) << "the script engine (orvacomp.dll) is missing";
    ISessionScript* engine = nullptr;
    ASSERT_EQ(S_OK, sessionScript->QueryInterface(IID_ISessionScript, reinterpret_cast<void**>(&engine)));
    IVBAScript* script = nullptr;
    ASSERT_TRUE(engine->LoadText("Sub Existing()\r\nEnd Sub\r\n", &script));
    IEventManager* events = s.doc->GetEventManager();
    auto fire = [&](const char* name, EVENTWORD param) {
        DWORD cookie = 0;
        EVENTWORD block[2] = {0, param};
        if (SUCCEEDED(events->RegisterEvent(&cookie, name)))
            events->FireEvent(cookie, 0, block);
        return block[0];
    };
    auto type = [&](const std::string& text) {
        for (char c : text)
            s.view->SendMessage(WM_CHAR, WPARAM(BYTE(c)), 1);
    };
    type("before");
    struct { EVENTWORD script, name, description; } start = {EVENTWORD(script), EVENTWORD("Typed"), EVENTWORD("")};
    ASSERT_EQ(0, fire("RecordStartRecordingEvent", EVENTWORD(&start)));
    type("user\r");
    EXPECT_EQ(0, fire("RecordPauseRecordingEvent", 1));
    type("secret\r");
    EXPECT_EQ(0, fire("RecordPauseRecordingEvent", 0));
    type("ls\r");
    ASSERT_EQ(0, fire("RecordStopRecordingEvent", 0));
    CString text;
    EXPECT_TRUE(script->GetMacroText("Typed", text));
    // The recorder notes each piece sent on a line of its own.
    std::string sent, lines = (LPCSTR)text;
    const std::string mark = "\t' sent: ";
    for (size_t at = 0; (at = lines.find(mark, at)) != std::string::npos;) {
        size_t end = lines.find("\r\n", at);
        sent += lines.substr(at + mark.size(), end - at - mark.size());
        at = end;
    }
    EXPECT_EQ("user<0D>ls<0D>", sent) << lines;
    script->Release();
    engine->Release();
}

// A Wyse session whose view window is placed on the display and has the focus.
struct ShownSession : WyseSession {
    CTextDispView* text = nullptr;
    explicit ShownSession(const std::string& moreSettings = "") : WyseSession(moreSettings)
    {
        if (!view)
            return;
        text = static_cast<CTextDispView*>(view);
        view->GetParentFrame()->MoveWindow(0, 0, 900, 600);
        view->SetFocus();
        view->UpdateWindow();
    }
    bool Feed(const std::string& bytes)
    {
        std::string error;
        bool ok = sessionpipe::Feed(doc, bytes, 10000, &error);
        EXPECT_TRUE(ok) << error;
        view->UpdateWindow();
        return ok;
    }
};

TEST(WyseView, CellSizeFitsTheWindowWithinItsProportions)
{
    struct Case {
        int width, height, rows, columns;
        CSize want;
    };
    for (const Case& c : {Case{800, 400, 25, 80, CSize(10, 16)},     // ratio 160
                          Case{800, 1000, 25, 80, CSize(10, 24)},    // at most 2.4 times as high as wide
                          Case{1320, 2000, 25, 132, CSize(10, 35)},  // 3.5 from 91 columns
                          Case{1600, 400, 25, 80, CSize(10, 16)},    // too wide: width from the height
                          Case{100, 50, 25, 80, CSize(5, 6)}}) {     // never below the minimums
        CSize got = CalcCellSizeForWindow(c.width, c.height, c.rows, c.columns, 5, 6);
        EXPECT_EQ(c.want.cx, got.cx) << c.width << "x" << c.height;
        EXPECT_EQ(c.want.cy, got.cy) << c.width << "x" << c.height;
    }
}

TEST(WyseView, PaintedCellsShowTheAttributeSelectionAndHistoryColours)
{
    const std::string bytes = ReadFile(WYEMUL_FIXTURES "/session.wy");
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    ASSERT_TRUE(s.Feed(bytes));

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
    const COLORREF black = RGB(0, 0, 0), white = RGB(0xFF, 0xFF, 0xFF), grey = RGB(0x80, 0x80, 0x80);
    int normalRow = 0, normalColumn = 0, reverseRow = 0, reverseColumn = 0, dimRow = 0, dimColumn = 0;
    ASSERT_TRUE(findCell(0, 'A', &normalRow, &normalColumn));
    ASSERT_TRUE(findCell(CA_REVERSE, 'R', &reverseRow, &reverseColumn));
    ASSERT_TRUE(findCell(CA_DIM, 'D', &dimRow, &dimColumn));
    sessionpipe::PumpUntil(200, [] { return false; });
    for (bool fromWindow : {false, true}) {
        SCOPED_TRACE(fromWindow ? "window on the display" : "painted bitmap");
        Painted painted(s.view, fromWindow);
        // A normal letter: white on black. A reversed one: black on white, the
        // white pixels the most. A dimmed letter: grey on black, no white pixel.
        auto normalCell = painted.Cell(s.text, normalRow, normalColumn);
        EXPECT_GT(normalCell[black], normalCell[white]);
        EXPECT_GT(normalCell[white], 0);
        auto reverseCell = painted.Cell(s.text, reverseRow, reverseColumn);
        EXPECT_GT(reverseCell[white], reverseCell[black]);
        EXPECT_GT(reverseCell[black], 0);
        auto dimCell = painted.Cell(s.text, dimRow, dimColumn);
        EXPECT_GT(dimCell[grey], 0);
        EXPECT_EQ(0, dimCell[white]);
    }

    // The selected letter turns black on white; its neighbour outside stays as it was.
    CTextSelection* selection = s.text->Selection();
    ASSERT_NE(nullptr, selection);
    selection->Select(SCREEN_POS{normalRow, normalColumn, 0}, SCREEN_POS{normalRow, normalColumn, 0});
    {
        Painted painted(s.view, false);
        auto selected = painted.Cell(s.text, normalRow, normalColumn);
        EXPECT_GT(selected[white], selected[black]);
        EXPECT_GT(selected[black], 0);
        EXPECT_EQ(0, selected[grey]);
    }
    // Host text written over the page clears the selection.
    ASSERT_TRUE(s.Feed("\x1b=" + std::string(1, char(0x20 + 20)) + std::string(1, char(0x20)) + "x"));
    EXPECT_FALSE(selection->HasSelection());

    // Lines that scroll off the top go to the history, shown in their own colours.
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "\r\nline " + std::to_string(i);
    ASSERT_TRUE(s.Feed(lines));
    s.text->ScrollVert(SB_LINEUP, 0);
    s.text->ScrollVert(SB_LINEUP, 0);
    ASSERT_EQ(2, s.text->HistoryShown());
    SCROLLINFO si = {sizeof si, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(s.view->m_hWnd, SB_VERT, &si));
    EXPECT_EQ(si.nMax - int(si.nPage) + 1 - 2, si.nPos);
    // While history is shown the host's data wait.
    EXPECT_TRUE(static_cast<CAllEmDoc*>(s.doc)->GetHoldState());
    {
        Painted painted(s.view, false);
        auto history = painted.Cell(s.text, 0, 0);   // the "l" of a line in the history
        EXPECT_GT(history[grey], history[black]);
        EXPECT_GT(history[black], 0);
        auto live = painted.Cell(s.text, 2, 0);      // the first live row
        EXPECT_GT(live[black], live[white]);
        EXPECT_EQ(0, live[grey]);
    }
    // The rows scrolled back are what the host wrote two lines above the top.
    const std::vector<std::string> screen = sessionpipe::ScreenText(s.doc);
    const int topLine = std::stoi(screen[0].substr(5));
    EXPECT_EQ("line " + std::to_string(topLine - 2),
              selection->BuildText(SCREEN_POS{-2, 0, 0}, SCREEN_POS{-2, 9, 0}, false, false).substr(0, 7));
    // A key for the host brings the live screen back and lets data flow.
    s.view->SendMessage(WM_CHAR, 'k', 1);
    EXPECT_EQ(0, s.text->HistoryShown());
    EXPECT_FALSE(static_cast<CAllEmDoc*>(s.doc)->GetHoldState());
    ASSERT_TRUE(s.Feed("\r\nafter"));
    EXPECT_EQ(0u, sessionpipe::ScreenText(s.doc)[23].find("after")) << sessionpipe::ScreenText(s.doc)[23];
}

// The glyph of a code drawn by a face in a memory bitmap of one cell, white on black.
std::vector<COLORREF> ReferenceGlyph(const char* face, BYTE code, CSize cell)
{
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof bi.bmiHeader, cell.cx, -cell.cy, 1, 32};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    HFONT font = CreateFontA(cell.cy, cell.cx, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, 0, 0, face);
    HGDIOBJ oldFont = SelectObject(mem, font);
    SetTextColor(mem, RGB(0xFF, 0xFF, 0xFF));
    SetBkColor(mem, RGB(0, 0, 0));
    RECT box = {0, 0, cell.cx, cell.cy};
    char ch = char(code);
    INT advance = cell.cx;
    ExtTextOutA(mem, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, &ch, 1, &advance);
    GdiFlush();
    std::vector<COLORREF> out;
    const BYTE* p = static_cast<const BYTE*>(bits);
    for (int i = 0; i < cell.cx * cell.cy; ++i)
        out.push_back(RGB(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]));
    SelectObject(mem, oldFont);
    DeleteObject(font);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    return out;
}

TEST(WyseView, CellsAreDrawnWithTheScreenFacesLineDrawingIncluded)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    // Text, then line drawing as curses writes it for wy60 (smacs, a horizontal
    // line, a corner and a vertical line, rmacs).
    const std::string graphics = "\x1b" "cEDZ3\x1b" "cD";
    ASSERT_TRUE(s.Feed("Hg" + graphics));
    EngineScreen expected("Hg" + graphics);
    Painted painted(s.view, false);
    const CSize cell = s.text->CellSize();
    int drawnLines = 0;
    for (int column = 0; column < 5; ++column) {
        const SCREEN_CELL* c = expected.Screen().GetCellAt(0, column);
        ASSERT_NE(nullptr, c);
        const char* face = ScreenFaceOfSet(c->set);
        ASSERT_NE(nullptr, face) << "set " << int(c->set) << " at column " << column;
        std::vector<COLORREF> want = ReferenceGlyph(face, c->ch, cell);
        std::vector<COLORREF> got = painted.CellPixels(s.text, 0, column);
        // Lines meet their neighbours at the cell's edges: the columns inside must agree.
        for (int y = 0; y < cell.cy; ++y)
            for (int x = 1; x + 1 < cell.cx; ++x)
                ASSERT_EQ(want[size_t(y * cell.cx + x)], got[size_t(y * cell.cx + x)])
                    << "column " << column << " face " << face << " pixel " << x << "," << y;
        // Every glyph puts light on its cell; the line-drawing ones come from the PC face.
        EXPECT_NE(std::count(got.begin(), got.end(), RGB(0, 0, 0)), std::ptrdiff_t(got.size())) << column;
        if (std::string(face) == "OvfPCAscii")
            ++drawnLines;
    }
    EXPECT_EQ(3, drawnLines);
}

// The column of the first cell of row holding ch whose attribute bits in mask
// are want, as the engine puts the bytes on its screen; -1 when there is none.
static int ColumnOf(const std::string& bytes, int row, char ch, uint16_t mask, uint16_t want)
{
    EngineScreen expected(bytes);
    for (int c = 0; c < 80; ++c) {
        const SCREEN_CELL* p = expected.Screen().GetCellAt(row, c);
        if (p && p->ch == BYTE(ch) && (p->attr & mask) == want)
            return c;
    }
    return -1;
}

TEST(WyseView, BlinkingCellsLoseTheirTextEverySecondWhileShown)
{
    const std::string bytes = "\x1b=" + std::string(1, char(0x20 + 2)) + std::string(1, char(0x20)) +
                              "\x1bG2BLINK\x1bG0 STEADY";
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    ASSERT_TRUE(s.Feed(bytes));
    const int blinkColumn = ColumnOf(bytes, 2, 'B', CA_BLINK, CA_BLINK);
    const int steadyColumn = ColumnOf(bytes, 2, 'S', CA_BLINK, 0);
    ASSERT_GE(blinkColumn, 0);
    ASSERT_GE(steadyColumn, 0);
    const COLORREF white = RGB(0xFF, 0xFF, 0xFF);
    auto lit = [&](const Painted& painted, int column) { return painted.Cell(s.text, 2, column)[white] > 0; };
    // The view's timer turns the phase; the steady text stays through both.
    for (bool phase : {true, false}) {
        SCOPED_TRACE(phase ? "blink phase 1" : "blink phase 0");
        ASSERT_TRUE(sessionpipe::PumpUntil(5000, [&] { return s.text->BlinkPhase() == phase; }));
        s.view->UpdateWindow();
        for (bool fromWindow : {false, true}) {
            Painted painted(s.view, fromWindow);
            EXPECT_EQ(!phase, lit(painted, blinkColumn)) << (fromWindow ? "on the display" : "painted");
            EXPECT_TRUE(lit(painted, steadyColumn)) << (fromWindow ? "on the display" : "painted");
        }
    }
    // With no blinking cell left on the screen the timer stops in phase 0.
    ASSERT_TRUE(s.Feed("\x1b+"));
    EXPECT_FALSE(s.text->BlinkPhase());
    EXPECT_FALSE(KillTimer(s.view->m_hWnd, CTextDispView::TIMER_BLINK));
}

TEST(WyseView, ColoursComeFromTheSessionFilesColourTable)
{
    // Keys are fixed by pair index: the reverse pair (8) is stored as "RGBBlinkUnd".
    // Dim off paints dimmed cells with the normal pair.
    const COLORREF red = RGB(0xFF, 0, 0), navy = RGB(0, 0, 0x80), green = RGB(0, 0xFF, 0), black = RGB(0, 0, 0);
    ShownSession s("[TextColors]\r\nRGBNormalF=" + std::to_string(red) + "\r\nRGBNormalB=" + std::to_string(navy) +
                   "\r\nRGBBlinkUndF=" + std::to_string(black) + "\r\nRGBBlinkUndB=" + std::to_string(green) +
                   "\r\nEnableDim=0\r\n");
    ASSERT_NE(nullptr, s.text);
    const std::string bytes = "\x1b=" + std::string(1, char(0x20 + 3)) + std::string(1, char(0x20)) +
                              "N \x1bG4R\x1bG0 \x1bGpD\x1bG0";
    ASSERT_TRUE(s.Feed(bytes));
    const int normal = ColumnOf(bytes, 3, 'N', CA_DIM | CA_REVERSE, 0);
    const int reverse = ColumnOf(bytes, 3, 'R', CA_DIM | CA_REVERSE, CA_REVERSE);
    const int dim = ColumnOf(bytes, 3, 'D', CA_DIM | CA_REVERSE, CA_DIM);
    ASSERT_GE(normal, 0);
    ASSERT_GE(reverse, 0);
    ASSERT_GE(dim, 0);
    Painted painted(s.view, false);
    // Each cell holds only its pair's two colours (anti-aliasing aside, both present).
    struct Case {
        int column;
        COLORREF fg, bg;
    };
    for (const Case& c : {Case{normal, red, navy}, Case{reverse, black, green}, Case{dim, red, navy}}) {
        auto cell = painted.Cell(s.text, 3, c.column);
        EXPECT_GT(cell[c.bg], cell[c.fg]) << "column " << c.column;
        EXPECT_GT(cell[c.fg], 0) << "column " << c.column;
    }
    // Blank rows below and the margin around the text take the normal pair's background.
    EXPECT_GT(painted.Cell(s.text, 10, 40)[navy], 0);
    EXPECT_EQ(navy, painted.pixels.back());
}

TEST(WyseView, HostColouredCellsTakeTheHostColourTable)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    ASSERT_TRUE(s.Feed("\x1b=" + std::string(1, char(0x20 + 4)) + std::string(1, char(0x20)) + "ABCDE"));
    CTextScreen* screen = static_cast<CTextDispDoc*>(s.doc)->GetEngine()->Screen();
    ASSERT_NE(nullptr, screen);
    // Cells of one attribute word whose colour bytes differ: each keeps its own colours.
    struct Case {
        int column;
        uint16_t attr;
        uint8_t colours;
        COLORREF fg, bg;
    };
    const COLORREF red = RGB(0xAA, 0, 0), yellow = RGB(0xFF, 0xFF, 0), blue = RGB(0, 0, 0xAA),
                   brightGreen = RGB(0, 0xE1, 0), green = RGB(0, 0xAA, 0), white = RGB(0xFF, 0xFF, 0xFF),
                   black = RGB(0, 0, 0);
    const uint16_t both = CA_HOSTFG | CA_HOSTBG;
    const Case cases[] = {
        {0, both, 0x4B, yellow, blue},
        {1, both, 0x21, red, green},
        {2, both | CA_BOLD, 0x22, brightGreen, green},   // bold brightens the foreground
        {3, CA_HOSTBG, 0x1F, white, red},                // the pair's foreground, the host's background
        {4, both | CA_REVERSE | CA_SELECTED, 0x4B, black, white},  // a selected cell shows the selection pair
    };
    for (const Case& c : cases) {
        SCREEN_CELL cell = *screen->GetCellAt(4, c.column);
        cell.attr = c.attr;
        cell.xlat = c.colours;
        ASSERT_TRUE(screen->PutCell(SCREEN_POS{4, c.column, 0}, cell, false));
    }
    s.view->Invalidate();
    s.view->UpdateWindow();
    for (bool fromWindow : {false, true}) {
        SCOPED_TRACE(fromWindow ? "window on the display" : "painted bitmap");
        Painted painted(s.view, fromWindow);
        for (const Case& c : cases) {
            auto cell = painted.Cell(s.text, 4, c.column);
            EXPECT_GT(cell[c.bg], cell[c.fg]) << "column " << c.column;
            EXPECT_GT(cell[c.fg], 0) << "column " << c.column;
        }
    }
}

// A session with one switch of the session file's Dec section, its window too
// wide for its height: margins left and right of the text.
struct WideSession : ShownSession {
    WideSession(const char* key, bool on) : ShownSession(std::string("[Dec]\r\n") + key + (on ? "=1\r\n" : "=0\r\n"))
    {
        if (view)
            view->GetParentFrame()->MoveWindow(0, 0, 1400, 400);
    }
};

TEST(WyseView, BorderShadingFramesTheTextInASunkenBand)
{
    for (bool shading : {true, false}) {
        SCOPED_TRACE(shading ? "border shading on" : "border shading off");
        WideSession s("BorderShading", shading);
        ASSERT_NE(nullptr, s.text);
        sessionpipe::PumpUntil(200, [] { return false; });
        Painted painted(s.view, false);
        const CPoint text = s.text->CellToPoint(0, 0);
        ASSERT_GT(text.x, 8);
        const int y = text.y + s.text->CellSize().cy * 3;
        auto pixel = [&](int x) { return painted.pixels[size_t(y) * painted.width + x]; };
        // Outward from the text's left edge: inner frame line, outer one, the band, the margin.
        const COLORREF want[4] = {shading ? GetSysColor(COLOR_WINDOWFRAME) : RGB(0, 0, 0),
                                  shading ? GetSysColor(COLOR_BTNSHADOW) : RGB(0, 0, 0),
                                  shading ? GetSysColor(COLOR_BTNFACE) : RGB(0, 0, 0), RGB(0, 0, 0)};
        const int offsets[4] = {1, 2, 4, 7};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(want[i], pixel(text.x - offsets[i])) << offsets[i] << " pixels left of the text";
        // Right of the text the outer line is the highlight.
        const int right = text.x + 80 * s.text->CellSize().cx;
        EXPECT_EQ(shading ? GetSysColor(COLOR_BTNHIGHLIGHT) : RGB(0, 0, 0), pixel(right + 1));
    }
}

TEST(WyseView, DoubleWidthAndDoubleHeightRowsDrawTheirGlyphsLarger)
{
    auto at = [](int row) { return "\x1b=" + std::string(1, char(0x20 + row)) + std::string(1, char(0x20)); };
    // Row 2 double width, rows 6 and 7 the two halves of a double-size line, row 4 normal.
    const std::string bytes = at(2) + "\x1bGAHI" + at(4) + "H I" + at(6) + "\x1bGDH" + at(7) + "\x1bGEH";
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    ASSERT_TRUE(s.Feed(bytes));
    Painted painted(s.view, false);
    const COLORREF black = RGB(0, 0, 0);
    const CSize cell = s.text->CellSize();
    auto litIn = [&](int row, int column) {
        std::vector<COLORREF> px = painted.CellPixels(s.text, row, column);
        return std::ptrdiff_t(px.size()) - std::count(px.begin(), px.end(), black);
    };
    // Lit pixels in the first or last two pixel rows of a cell.
    auto litAtEdge = [&](int row, int column, bool bottom) {
        std::vector<COLORREF> px = painted.CellPixels(s.text, row, column);
        const size_t from = bottom ? size_t(cell.cx) * size_t(cell.cy - 2) : 0;
        return std::count_if(px.begin() + std::ptrdiff_t(from), px.begin() + std::ptrdiff_t(from + size_t(cell.cx) * 2),
                             [&](COLORREF c) { return c != black; });
    };
    // A normal H stays in its cell; a double-width one covers two, the I the next two.
    EXPECT_GT(litIn(4, 0), 0);
    EXPECT_EQ(0, litIn(4, 1));
    EXPECT_GT(litIn(2, 0), 0);
    EXPECT_GT(litIn(2, 1), 0);
    EXPECT_GT(litIn(2, 2) + litIn(2, 3), 0);
    // The halves of a tall H: its strokes run through the upper row's bottom and the
    // lower row's top, where a normal H has the blank above and below its letter.
    EXPECT_EQ(0, litAtEdge(4, 0, true));
    EXPECT_EQ(0, litAtEdge(4, 0, false));
    EXPECT_GT(litAtEdge(6, 0, true), 0);
    EXPECT_GT(litAtEdge(7, 0, false), 0);
    EXPECT_GT(litIn(6, 1), 0) << "a double-size line is double width too";
}

TEST(WyseView, AnOutsideClientGetsTheScreenFacesAsGlyphBitmaps)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    auto ask = [&](WGFontRequest* r) {
        return s.view->SendMessage(RegisterWindowMessageA("WM_WGGETFONT"), 0, LPARAM(INT_PTR(r)));
    };
    // A glyph's rows: is any bit set?
    auto inked = [](const WGFontRequest& r, int ch) {
        const BYTE* glyph = r.glyphBits + size_t(ch - r.firstChar) * size_t(r.bytesPerRow) * size_t(r.cellHeight);
        return std::any_of(glyph, glyph + size_t(r.bytesPerRow) * size_t(r.cellHeight), [](BYTE b) { return b != 0; });
    };
    struct Case {
        BYTE set;
        short count;
        int letter;   // a code with ink in the set's face
    };
    for (const Case& c : {Case{1, 95, 'H'}, Case{6, 95, 0x44}, Case{8, 224, 'H'}}) {
        WGFontRequest r = {};
        r.charset = c.set;
        r.cellWidth = 10;
        r.cellHeight = 20;
        ASSERT_EQ(0, ask(&r)) << "set " << int(c.set);
        ASSERT_NE(nullptr, r.glyphBits);
        EXPECT_EQ(2, r.bytesPerRow);
        EXPECT_EQ(32, r.firstChar);
        EXPECT_EQ(c.count, r.glyphCount);
        EXPECT_EQ(32, r.limitCode);
        EXPECT_GT(r.ascent, 0);
        if (c.set != 6)   // the PC face draws its own glyph at 0x20
            EXPECT_FALSE(inked(r, ' ')) << "set " << int(c.set);
        EXPECT_TRUE(inked(r, c.letter)) << "set " << int(c.set);
        GlobalFree(r.glyphBits);
    }
    // Requests out of bounds are refused and get no memory.
    EXPECT_EQ(1, ask(nullptr));
    for (WGFontRequest r : {WGFontRequest{1, {}, 0, 0, 20}, WGFontRequest{1, {}, 0, 10, 1000},
                            WGFontRequest{200, {}, 0, 10, 20}}) {
        EXPECT_EQ(1, ask(&r));
        EXPECT_EQ(nullptr, r.glyphBits);
    }
}

TEST(WyseView, AutoSizeShrinksTheFrameToTheText)
{
    for (bool autoSize : {true, false}) {
        SCOPED_TRACE(autoSize ? "auto size on" : "auto size off");
        WideSession s("AutoSizeWindow", autoSize);
        ASSERT_NE(nullptr, s.text);
        auto textFills = [&] {
            CRect client;
            s.view->GetClientRect(&client);
            return client.Width() - 80 * s.text->CellSize().cx <= 1 && client.Height() - 25 * s.text->CellSize().cy <= 1;
        };
        s.view->Invalidate();
        EXPECT_EQ(autoSize, sessionpipe::PumpUntil(autoSize ? 5000 : 500, textFills));
    }
}

TEST(WyseView, AutoSizeFitsTheFrameOnceTheUserEndsSizingIt)
{
    WideSession s("AutoSizeWindow", true);
    ASSERT_NE(nullptr, s.text);
    auto textFills = [&] {
        CRect client;
        s.view->GetClientRect(&client);
        return client.Width() - 80 * s.text->CellSize().cx <= 1 && client.Height() - 25 * s.text->CellSize().cy <= 1;
    };
    ASSERT_TRUE(sessionpipe::PumpUntil(5000, textFills));
    // The system's sizing loop holds the mouse: the frame keeps the size the user gives it.
    CFrameWnd* frame = s.view->GetParentFrame();
    frame->SetCapture();
    CRect r;
    frame->GetWindowRect(&r);
    frame->MoveWindow(0, 0, r.Width() + 200, r.Height() + 100);
    sessionpipe::PumpUntil(300, [] { return false; });
    EXPECT_FALSE(textFills()) << "no fit while sizing";
    ReleaseCapture();
    frame->SendMessage(WM_EXITSIZEMOVE);
    EXPECT_TRUE(sessionpipe::PumpUntil(5000, textFills));
}

TEST(WyseView, CaretFollowsTheCursorAndGoesWithTheFocus)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    auto caret = [&](HWND* window, POINT* at) {
        GUITHREADINFO info = {sizeof info};
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        *window = info.hwndCaret;
        at->x = info.rcCaret.left;
        at->y = info.rcCaret.top;
    };
    // The view's caret once the view holds the focus. Other programs on the
    // display may take it at any time (their focus changes arrive as messages),
    // so the focus is given back until it stays through a round of dispatching.
    auto focusedCaret = [&](HWND* window, POINT* at) {
        sessionpipe::PumpUntil(5000, [&] {
            if (GetFocus() != s.view->m_hWnd) {
                s.view->SetFocus();
                return false;
            }
            caret(window, at);
            return *window == s.view->m_hWnd;
        });
        caret(window, at);
    };
    HWND window = nullptr;
    POINT at = {};
    ASSERT_TRUE(s.Feed("\x1b=" + std::string(1, char(0x20 + 4)) + std::string(1, char(0x20 + 9))));   // row 4, column 9
    focusedCaret(&window, &at);
    EXPECT_EQ(s.view->m_hWnd, window);
    EXPECT_EQ(s.text->CellToPoint(4, 9), CPoint(at));
    ASSERT_TRUE(s.Feed("abc"));
    focusedCaret(&window, &at);
    EXPECT_EQ(s.view->m_hWnd, window);
    EXPECT_EQ(s.text->CellToPoint(4, 12), CPoint(at));
    // Another window takes the focus: no caret in the view; back: it is at the cursor again.
    HWND other = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 40, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    SetFocus(other);
    caret(&window, &at);
    EXPECT_NE(s.view->m_hWnd, window);
    DestroyWindow(other);
    focusedCaret(&window, &at);
    EXPECT_EQ(s.view->m_hWnd, window);
    EXPECT_EQ(s.text->CellToPoint(4, 12), CPoint(at));
}

TEST(WyseView, KeysTypedInTheViewReachTheHostAsTheTerminfoEntrySays)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    struct Case {
        UINT vk;
        bool extended, shift;
        const char* cap;
    };
    // The Wyse keyboard on a PC one: Insert Char on Num Lock, Delete Char on the
    // keypad's slash, Page Down on End and Page Up on Shift+End, F13 on Print
    // Screen and F16 on Insert.
    const Case cases[] = {{VK_UP, true, false, "kcuu1"},     {VK_DOWN, true, false, "kcud1"},
                          {VK_LEFT, true, false, "kcub1"},   {VK_RIGHT, true, false, "kcuf1"},
                          {VK_HOME, true, false, "khome"},   {VK_NUMLOCK, true, false, "kich1"},
                          {VK_DIVIDE, true, false, "kdch1"}, {VK_END, true, false, "knp"},
                          {VK_END, true, true, "kpp"},       {VK_F1, false, false, "kf1"},
                          {VK_F5, false, false, "kf5"},      {VK_F11, false, false, "kf11"},
                          {VK_F12, false, false, "kf12"},    {VK_SNAPSHOT, false, false, "kf13"},
                          {VK_INSERT, true, false, "kf16"},  {VK_BACK, false, false, "kbs"}};
    const TerminfoEntry* wy60 = FindTerminfoEntry("wy60");
    ASSERT_NE(nullptr, wy60);
    ILoopbackControl* loop = sessionpipe::LoopbackOf(s.doc);
    ASSERT_NE(nullptr, loop);
    BYTE state[256] = {};
    for (const Case& c : cases) {
        loop->ClearSent();
        memset(state, 0, sizeof state);
        if (c.shift)
            state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
        SetKeyboardState(state);
        const UINT scan = MapVirtualKeyA(c.vk, 0);
        const LPARAM lp = 1 | (LPARAM(scan) << 16) | (c.extended ? LPARAM(1) << 24 : 0);
        s.view->SendMessage(WM_KEYDOWN, c.vk, lp);
        // Backspace's character follows its key, as the message loop makes it.
        if (c.vk == VK_BACK)
            s.view->SendMessage(WM_CHAR, 8, lp);
        s.view->SendMessage(WM_KEYUP, c.vk, lp | (LPARAM(3) << 30));
        const std::string want = TerminfoString(*wy60, c.cap);
        ASSERT_FALSE(want.empty()) << c.cap;
        loop->WaitSent(DWORD(want.size()), 3000);
        EXPECT_EQ(want, s.Sent()) << c.cap;
    }
    memset(state, 0, sizeof state);
    SetKeyboardState(state);
    // Typed characters go out as they are.
    loop->ClearSent();
    for (char ch : std::string("ls -l\r"))
        s.view->SendMessage(WM_CHAR, WPARAM(BYTE(ch)), 1);
    loop->WaitSent(6, 3000);
    EXPECT_EQ("ls -l\r", s.Sent());
    // Keys as the message loop delivers them (key down, its character, key up) go out once.
    loop->ClearSent();
    for (auto key : {std::array<UINT, 2>{'A', 'a'}, {VK_SPACE, ' '}, {VK_RETURN, '\r'}, {'1', '1'}}) {
        const LPARAM lp = 1 | (LPARAM(MapVirtualKeyA(key[0], 0)) << 16);
        s.view->SendMessage(WM_KEYDOWN, key[0], lp);
        s.view->SendMessage(WM_CHAR, key[1], lp);
        s.view->SendMessage(WM_KEYUP, key[0], lp | (LPARAM(3) << 30));
    }
    loop->WaitSent(4, 3000);
    sessionpipe::PumpUntil(100, [] { return false; });
    EXPECT_EQ("a \r1", s.Sent());
    loop->Release();
}

TEST(WyseView, KeyboardMapFromTheSessionFileAndABadOneFallsBack)
{
    // A file that is no keyboard map is refused with a message; the built-in map gives kf1.
    const std::string bad = TempPath("bad.kbo");
    std::ofstream(bad, std::ios::binary) << "not a keyboard map";
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    ShownSession s("[Keymap]\r\nAuxiliaryMap=" + bad + "\r\n");
    ASSERT_NE(nullptr, s.text);
    bool told = false;
    for (auto& r : AfxTestHook::Records())
        told = told || r.text.find("built-in keyboard map") != std::string::npos;
    EXPECT_TRUE(told) << "no message about the refused map";
    ILoopbackControl* loop = sessionpipe::LoopbackOf(s.doc);
    ASSERT_NE(nullptr, loop);
    loop->ClearSent();
    s.view->SendMessage(WM_KEYDOWN, VK_F1, 1 | (LPARAM(MapVirtualKeyA(VK_F1, 0)) << 16));
    loop->WaitSent(3, 3000);
    loop->Release();
    EXPECT_EQ(std::string("\x01@\r"), s.Sent());
    DeleteFileA(bad.c_str());
}

// What the X clipboard holds, read with xclip on the display of this Wine.
std::string XClipboard()
{
    const std::string out = "/tmp/wyemul_xclip_" + std::to_string(GetCurrentProcessId());
    std::string windowsOut = "Z:" + out;
    for (char& c : windowsOut)
        if (c == '/')
            c = '\\';
    DeleteFileA(windowsOut.c_str());
    std::string cmd = "/bin/sh -c \"xclip -o -selection clipboard > " + out + ".part 2>&1; mv " + out + ".part " + out +
                      "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessA("Z:\\bin\\sh", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "xclip not started: " << GetLastError();
        return {};
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The clipboard owner answers xclip from its message loop.
    bool done = sessionpipe::PumpUntil(10000, [&] { return GetFileAttributesA(windowsOut.c_str()) != INVALID_FILE_ATTRIBUTES; });
    EXPECT_TRUE(done) << "xclip gave no answer";
    std::string text = ReadFile(windowsOut);
    DeleteFileA(windowsOut.c_str());
    return text;
}

// The X side of the clipboard ends lines with LF alone.
std::string XLines(std::string text)
{
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

TEST(WyseView, CopyAndCopyTableReachTheXClipboard)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    auto at = [](int row, int column) {
        return "\x1b=" + std::string(1, char(0x20 + row)) + std::string(1, char(0x20 + column));
    };
    std::string row1(80, 'r'), row2(80, 's'), row3(80, 't');
    ASSERT_TRUE(s.Feed(at(0, 0) + "  a   b" + at(2, 0) + row1 + at(3, 0) + row2 + at(4, 0) + row3.substr(0, 79)));
    CTextSelection* selection = s.text->Selection();
    ASSERT_NE(nullptr, selection);

    // Nothing selected: nothing is copied.
    EXPECT_FALSE(s.text->CopyToClipboard(false));

    struct Case {
        SCREEN_POS from, to;
        bool table;
        std::string want;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 6, 0}, true, "a\tb"},
        {{0, 0, 0}, {0, 6, 0}, false, "  a   b"},
        {{2, 70, 0}, {4, 5, 0}, false, row1.substr(70) + "\r\n" + row2 + "\r\n" + row3.substr(0, 6)},
    };
    for (const Case& c : cases) {
        selection->Select(c.from, c.to);
        s.view->SendMessage(WM_COMMAND, c.table ? ID_TEXT_COPY_TABLE : ID_TEXT_COPY, 0);
        EXPECT_EQ(XLines(c.want), XClipboard()) << c.from.row << "," << c.from.column << (c.table ? " table" : "");
    }

    // A drag with the mouse selects from the press to the release (a press on
    // the selection would start a drag of its text).
    selection->Clear(true);
    const CPoint press = s.text->CellToPoint(2, 75) + CPoint(2, 2), release = s.text->CellToPoint(3, 3) + CPoint(2, 2);
    s.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    s.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(release.x, release.y));
    s.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    ASSERT_TRUE(selection->HasSelection());
    s.view->SendMessage(WM_COMMAND, ID_TEXT_COPY, 0);
    EXPECT_EQ(XLines(row1.substr(75) + "\r\n" + row2.substr(0, 4)), XClipboard());

    // Select Screen takes every data row.
    s.view->SendMessage(WM_COMMAND, ID_TEXT_SELECT_SCREEN, 0);
    s.view->SendMessage(WM_COMMAND, ID_TEXT_COPY, 0);
    std::string all = XClipboard();
    EXPECT_EQ(0u, all.find("  a   b")) << all.substr(0, 20);
    EXPECT_NE(std::string::npos, all.find(row2));
}

TEST(WyseView, PopupKeyboardOpensClosesAndSendsItsKeysToTheHost)
{
    for (auto c : {std::array<int, 2>{0x0407, 3}, {0x040A, 7}, {0x0C0A, 7}, {0x040C, 5}, {0x0409, 1}, {0x0411, 1}})
        EXPECT_EQ(c[1], CPopupKeyboard::LanguageCode(LANGID(c[0]))) << std::hex << c[0];

    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    CPopupKeyboard* popup = static_cast<CTextDispDoc*>(static_cast<CDocument*>(s.doc))->GetPopupKeyboard();
    ASSERT_NE(nullptr, popup) << "no on-screen keyboard component";
    EXPECT_EQ(-1, popup->Handle());
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN) > 900 ? 3 : 2, popup->Size());
    s.view->SendMessage(WM_COMMAND, ID_TEXT_POPUP_KEYBOARD, 0);
    ASSERT_NE(-1, popup->Handle());
    EXPECT_TRUE(popup->VisibleFlag());
    const EVENTWORD mine = EVENTWORD(popup->Handle() & 0xFFFF);

    // Clicked keys: a letter, shifted, with Ctrl, a function key; with Caps Lock
    // the first and last letters are upper case, and a digit is not shifted; a key
    // of another keyboard window is not this session's.
    struct Key {
        int code, flags;
        EVENTWORD window;
        std::string sent;
    };
    ILoopbackControl* loop = sessionpipe::LoopbackOf(s.doc);
    ASSERT_NE(nullptr, loop);
    for (const Key& k : {Key{19, 0, mine, "a"}, Key{19, 0x1, mine, "A"}, Key{21, 0x10, mine, "\x03"},
                         Key{1, 0, mine, "\x01@\r"}, Key{45, 0, mine, "1"}, Key{19, 0x400, mine, "A"},
                         Key{44, 0x400, mine, "Z"}, Key{45, 0x400, mine, "1"}, Key{46, 0x400, mine, "2"},
                         Key{19, 0x401, mine, "a"}, Key{19, 0, mine + 1, ""}}) {
        loop->ClearSent();
        EXPECT_EQ(0, sessionpipe::FireBlock(s.doc, "VKPressed", k.window | (EVENTWORD(k.flags) << 16), EVENTWORD(k.code)));
        if (!k.sent.empty())
            loop->WaitSent(DWORD(k.sent.size()), 3000);
        EXPECT_EQ(k.sent, s.Sent()) << "key " << k.code << " flags " << k.flags;
    }
    loop->Release();

    // The window moved and was resized by the user; closed and opened again it
    // comes back there.
    int place[2] = {123, 45};
    sessionpipe::FireBlock(s.doc, "VKUpdateLoc", EVENTWORD(place), EVENTWORD(popup->Handle()));
    sessionpipe::FireBlock(s.doc, "VKUpdateSize", 2, EVENTWORD(popup->Handle()));
    sessionpipe::FireBlock(s.doc, "VKUpdateLoc", EVENTWORD(place + 1), EVENTWORD(popup->Handle() + 1));   // another window's
    EXPECT_EQ(123, popup->Left());
    EXPECT_EQ(45, popup->Top());
    EXPECT_EQ(2, popup->Size());
    s.view->SendMessage(WM_COMMAND, ID_TEXT_POPUP_KEYBOARD, 0);
    EXPECT_EQ(-1, popup->Handle());
    EXPECT_FALSE(popup->VisibleFlag());
    s.view->SendMessage(WM_COMMAND, ID_TEXT_POPUP_KEYBOARD, 0);
    ASSERT_NE(-1, popup->Handle());

    // Another session's frame becomes active: the keyboard hides; this one again: it shows.
    CWnd* frame = s.view->GetParentFrame();
    CWnd* other = AfxGetMainWnd();
    MDIActivateArgs away = {FALSE, other, frame}, back = {TRUE, frame, other};
    sessionpipe::FireBlock(s.doc, "MDIActivate", 0, EVENTWORD(&away));
    EXPECT_FALSE(popup->VisibleFlag());
    sessionpipe::FireBlock(s.doc, "MDIActivate", 0, EVENTWORD(&back));
    EXPECT_TRUE(popup->VisibleFlag());
    // Minimized the session hides its keyboard; restored (the active session) it shows it.
    frame->ShowWindow(SW_MINIMIZE);
    EXPECT_FALSE(popup->VisibleFlag());
    frame->ShowWindow(SW_RESTORE);
    EXPECT_TRUE(popup->VisibleFlag());

    // Saved with its window shown, the session opens it again where it was.
    const std::string text = SavedSession(s.doc);
    const size_t section = text.find("[Popup Keyboard]");
    ASSERT_NE(std::string::npos, section) << text;
    for (const char* line : {"Visible=1", "Left=123", "Top=45", "Size=2"})
        EXPECT_NE(std::string::npos, text.find(line, section)) << line << "\n" << text.substr(section);

    // The user closed the keyboard window.
    sessionpipe::FireBlock(s.doc, "VKDestroyed", EVENTWORD(popup->Handle()), 0);
    EXPECT_EQ(-1, popup->Handle());

    ShownSession again("[Popup Keyboard]\r\nVisible=1\r\nLeft=77\r\nTop=66\r\nSize=3\r\n");
    ASSERT_NE(nullptr, again.text);
    CPopupKeyboard* reopened = static_cast<CTextDispDoc*>(static_cast<CDocument*>(again.doc))->GetPopupKeyboard();
    ASSERT_NE(nullptr, reopened);
    EXPECT_NE(-1, reopened->Handle());
    EXPECT_EQ(77, reopened->Left());
    EXPECT_EQ(66, reopened->Top());
    EXPECT_EQ(3, reopened->Size());
}

// A session at a fixed cell size of 8x16 in a window with room for about 40x15 cells.
struct SmallSession : ShownSession {
    explicit SmallSession(const std::string& more = "")
        : ShownSession("[Dec]\r\nUseDefaultFontSize=0\r\nUserPreferredFontWidth=8\r\nUserPreferredFontHeight=16\r\n" +
                       more)
    {
        if (view)
            Resize(340, 270);
    }
    void Resize(int width, int height)
    {
        view->GetParentFrame()->MoveWindow(0, 0, width, height);
        view->UpdateWindow();
    }
    CTextScreen* Screen() { return static_cast<CTextDispDoc*>(static_cast<CDocument*>(doc))->GetEngine()->Screen(); }
    // A bar's range beyond its page (0 for a bar not shown).
    int Range(int bar)
    {
        SCROLLINFO si = {sizeof si, SIF_ALL};
        if (!(view->GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) || !GetScrollInfo(view->m_hWnd, bar, &si))
            return 0;
        return si.nMax - si.nMin + 1 - int(si.nPage);
    }
    int Pos(int bar) { return GetScrollPos(view->m_hWnd, bar); }
    CRect Client()
    {
        CRect r;
        view->GetClientRect(&r);
        return r;
    }
    // The cell at a view row and page column is inside the client area.
    bool Shown(int row, int column)
    {
        const CPoint at = text->CellToPoint(row, column);
        const CSize cell = text->CellSize();
        return Client().PtInRect(at) && Client().PtInRect(at + cell - CSize(1, 1));
    }
};

TEST(WyseView, ASmallWindowHidesRowsAndColumnsBehindScrollBarsUntilThereIsRoom)
{
    SmallSession s;
    ASSERT_NE(nullptr, s.text);
    ASSERT_EQ(CSize(8, 16), s.text->CellSize());
    const int columns = s.Screen()->Columns(), rows = s.Screen()->Rows();
    const CRect client = s.Client();
    // Every column that does not fit whole is hidden, and no more.
    EXPECT_EQ((columns * 8 - client.Width() + 7) / 8, s.text->HiddenColumns()) << client.Width();
    EXPECT_EQ((rows * 16 - client.Height() + 15) / 16, s.text->HiddenRows()) << client.Height();
    ASSERT_GT(s.text->HiddenColumns(), 30);
    ASSERT_GT(s.text->HiddenRows(), 5);
    EXPECT_EQ(s.text->HiddenColumns(), s.Range(SB_HORZ));
    EXPECT_EQ(s.Screen()->Page().HistoryRows() + s.text->HiddenRows(), s.Range(SB_VERT));
    EXPECT_EQ(0, s.Pos(SB_HORZ));
    EXPECT_EQ(s.Screen()->Page().HistoryRows(), s.Pos(SB_VERT)) << "the live screen is shown";

    // History rows join the vertical range; the position stays at the live screen.
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(s.Feed(lines));
    const int history = s.Screen()->Page().HistoryRows();
    ASSERT_GT(history, 0);
    EXPECT_EQ(history + s.text->HiddenRows(), s.Range(SB_VERT));
    EXPECT_EQ(history, s.Pos(SB_VERT));
    EXPECT_EQ(0, s.text->HistoryShown());

    // The wide screen hides more columns in the same window.
    s.view->SendMessage(WM_COMMAND, ID_TEXT_WIDE_MODE, 0);
    s.view->UpdateWindow();
    ASSERT_EQ(132, s.Screen()->Columns());
    EXPECT_EQ((132 * 8 - s.Client().Width() + 7) / 8, s.text->HiddenColumns());
    EXPECT_EQ(s.text->HiddenColumns(), s.Range(SB_HORZ));
    s.view->SendMessage(WM_COMMAND, ID_TEXT_WIDE_MODE, 0);
    s.view->UpdateWindow();
    EXPECT_EQ((columns * 8 - s.Client().Width() + 7) / 8, s.text->HiddenColumns());

    // Room for the whole text removes both bars.
    s.Resize(1200, 800);
    EXPECT_EQ(0, s.text->HiddenColumns());
    EXPECT_EQ(0, s.text->HiddenRows());
    EXPECT_FALSE(s.view->GetStyle() & WS_HSCROLL);
    EXPECT_EQ(history, s.Range(SB_VERT)) << "the history stays on the bar";
    EXPECT_TRUE(s.Shown(0, 0) && s.Shown(rows - 1, columns - 1));
}

TEST(WyseView, ScrollingShowsTheHiddenPartOfTheScreenAndTheCaretFollows)
{
    SmallSession s;
    ASSERT_NE(nullptr, s.text);
    const int columns = s.Screen()->Columns(), hidden = s.text->HiddenColumns();
    ASSERT_GT(hidden, 0);
    // Text at the right end of row 1, the cursor on row 2 near it.
    ASSERT_TRUE(s.Feed("\x1b=!" + std::string(1, char(0x20 + columns - 4)) + "####\x1b=\"" +
                       std::string(1, char(0x20 + columns - 3))));
    EXPECT_FALSE(s.Shown(1, columns - 1));
    // A cell with a glyph has pixels of another colour than the blank background.
    auto lit = [&](int row, int column) {
        Painted painted(s.view, false);
        return painted.Cell(s.text, row, column).size() > 1;
    };
    // Line right, page right and the thumb move by their amounts; the right end shows the last column.
    s.view->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(1, s.text->FirstShownColumn());
    EXPECT_EQ(1, s.Pos(SB_HORZ));
    s.view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(5, s.text->FirstShownColumn());
    s.view->SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(std::min(hidden, 5 + columns - hidden), s.text->FirstShownColumn());
    s.view->SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(hidden, s.text->FirstShownColumn());
    EXPECT_EQ(hidden, s.Pos(SB_HORZ));
    s.view->UpdateWindow();
    ASSERT_TRUE(s.Shown(1, columns - 1));
    EXPECT_EQ(s.Client().right, s.text->CellToPoint(1, columns - 1).x + 8) << "the last column ends at the edge";
    EXPECT_TRUE(lit(1, columns - 1)) << "the text is painted where its cells are shown";
    EXPECT_FALSE(lit(1, columns - 5));

    // The caret stands at the cursor in the scrolled view.
    sessionpipe::PumpUntil(5000, [&] {
        if (GetFocus() != s.view->m_hWnd)
            s.view->SetFocus();
        GUITHREADINFO info = {sizeof info};
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        return info.hwndCaret == s.view->m_hWnd;
    });
    POINT caret = {};
    GetCaretPos(&caret);
    EXPECT_EQ(s.text->CellToPoint(2, columns - 3), CPoint(caret));

    // Down to the bottom rows and back; left again.
    const int rows = s.Screen()->Rows();
    s.view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(0, s.text->HistoryShown()) << "hidden rows are no history";
    EXPECT_EQ(s.Screen()->DataRows(), s.text->PointToCell(s.text->CellToPoint(rows - s.text->HiddenRows() - 1, 0)).row)
        << "the status row stays at the bottom";
    EXPECT_EQ(s.text->HiddenRows(), s.text->PointToCell(s.text->CellToPoint(0, hidden) + CSize(2, 2)).row)
        << "the top view row shows the first row not scrolled past";
    s.view->SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(s.text->HiddenRows() - 1, s.text->PointToCell(s.text->CellToPoint(0, hidden) + CSize(2, 2)).row);
    s.view->SendMessage(WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(0, s.text->FirstShownColumn());
    EXPECT_TRUE(s.Shown(0, 0));
    // Codes a bar does not know change nothing.
    s.view->SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(0, s.text->FirstShownColumn());
}

TEST(WyseView, AutoPanScrollsTheHiddenColumnsToTheCursor)
{
    SmallSession s;
    ASSERT_NE(nullptr, s.text);
    const int columns = s.Screen()->Columns();
    auto to = [](int row, int column) { return "\x1b=" + std::string(1, char(0x20 + row)) + char(0x20 + column); };
    ASSERT_TRUE(s.Feed(to(3, columns - 2)));
    EXPECT_EQ(0, s.text->FirstShownColumn()) << "auto pan is off";
    s.Screen()->autoPan = true;
    ASSERT_TRUE(s.Feed(to(3, 0) + to(3, columns - 2)));
    EXPECT_TRUE(s.Shown(3, columns - 2)) << s.text->FirstShownColumn();
    const int first = s.text->FirstShownColumn();
    EXPECT_TRUE(first % 10 == 0 || first == s.text->HiddenColumns()) << "right in steps of ten: " << first;
    ASSERT_TRUE(s.Feed(to(3, 12)));
    EXPECT_EQ(10, s.text->FirstShownColumn()) << "left: to the column rounded down to ten";
    ASSERT_TRUE(s.Feed("\r"));
    EXPECT_EQ(0, s.text->FirstShownColumn());
}

TEST(WyseView, APannedScreenIsPaintedAndHitFromThePanOffset)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    CTextScreen* screen = static_cast<CTextDispDoc*>(static_cast<CDocument*>(s.doc))->GetEngine()->Screen();
    ASSERT_GT(screen->AllocColumns(), screen->Columns() + 10);
    ASSERT_TRUE(s.Feed("\x1b= *#"));   // row 0, column 10
    const CPoint left = s.text->CellToPoint(0, 0);
    screen->PanBy(10);
    s.view->Invalidate(FALSE);
    s.view->UpdateWindow();
    EXPECT_EQ(10, s.text->FirstShownColumn());
    EXPECT_EQ(left, s.text->CellToPoint(0, 10));
    Painted painted(s.view, false);
    EXPECT_GT(painted.Cell(s.text, 0, 10).size(), 1u) << "column 10 is painted at the left edge";
    EXPECT_EQ(10, s.text->PointToCell(left + CPoint(2, 2)).column);
    const CPoint last = s.text->CellToPoint(0, 10 + screen->Columns() - 1) + CPoint(2, 2);
    EXPECT_EQ(9 + screen->Columns(), s.text->PointToCell(last + CPoint(50, 0)).column) << "right of the text";
    screen->PanBy(-20);
    EXPECT_EQ(0, s.text->FirstShownColumn());
}

TEST(WyseView, AMouseSelectionInAScrolledViewTakesTheCellsUnderThePointer)
{
    SmallSession s;
    ASSERT_NE(nullptr, s.text);
    const int columns = s.Screen()->Columns();
    const int row = s.Screen()->DataRows() - 2;   // a row among the hidden ones
    ASSERT_TRUE(s.Feed("\x1b=" + std::string(1, char(0x20 + row)) + char(0x20 + columns - 10) + "0123456789"));
    s.view->SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    s.view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    const int viewRow = row - s.text->HiddenRows();
    ASSERT_TRUE(s.Shown(viewRow, columns - 8));
    const CPoint press = s.text->CellToPoint(viewRow, columns - 8) + CPoint(2, 2);
    const CPoint release = s.text->CellToPoint(viewRow, columns - 4) + CPoint(2, 2);
    EXPECT_EQ(row, s.text->PointToCell(press).row);
    EXPECT_EQ(columns - 8, s.text->PointToCell(press).column);
    s.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    s.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(release.x, release.y));
    s.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    int length = 0;
    HGLOBAL memory = s.text->GetSelectedText(length);
    ASSERT_NE(nullptr, memory);
    std::string selected(static_cast<const char*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    GlobalFree(memory);
    EXPECT_EQ("23456", selected);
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

namespace {

// The Ctrl letters and Ctrl+Shift letters an accelerator table holds.
struct CtrlKeys {
    std::string plain, shifted;
};
CtrlKeys AcceleratorCtrlKeys(HACCEL table)
{
    CtrlKeys keys;
    const int count = table ? CopyAcceleratorTableA(table, nullptr, 0) : 0;
    std::vector<ACCEL> entries(size_t(std::max(count, 0)));
    if (count > 0)
        CopyAcceleratorTableA(table, entries.data(), count);
    for (const ACCEL& a : entries)
        if ((a.fVirt & FCONTROL) && !(a.fVirt & FALT) && a.key >= 'A' && a.key <= 'Z')
            ((a.fVirt & FSHIFT) ? keys.shifted : keys.plain) += char(a.key);
    std::sort(keys.plain.begin(), keys.plain.end());
    std::sort(keys.shifted.begin(), keys.shifted.end());
    return keys;
}

HACCEL FrameAccelerators(CView* view)
{
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    return frame ? frame->GetDefaultAccelerator() : nullptr;
}

// The text a command's update handlers give its menu item.
struct MenuText : CCmdUI {
    std::string text;
    void SetText(LPCTSTR t) override { text = t ? t : ""; }
    void Enable(BOOL) override {}
};
std::string ItemText(CView* view, UINT id)
{
    MenuText ui;
    ui.m_nID = id;
    ui.m_nIndexMax = 1;
    ui.DoUpdate(view, FALSE);
    return ui.text;
}

}  // namespace

// With "UseWinStdKeys" the Ctrl letters belong to the terminal: the session
// opens, changes language and is set up with the table of Ctrl+Shift letters only,
// the menu names those, and Ctrl+C goes to the host as ETX.
TEST(WyseDocument, TerminalTakesTheCtrlLettersWithTheWindowsKeysSetting)
{
    struct Case {
        const char* setting;
        const char* plain;
        const char* copyText;
        const char* newText;
    };
    for (const Case& c : {Case{"0", "ACNOPSV", "&Copy\tCtrl+C", "&New...\tCtrl+N"},
                          Case{"1", "", "&Copy\tCtrl+Shift+C", "&New...\tCtrl+Shift+N"}}) {
        ShownSession s(std::string("[Dec]\r\nUseWinStdKeys=") + c.setting + "\r\n");
        ASSERT_NE(nullptr, s.text);
        auto* doc = static_cast<CTextDispDoc*>(static_cast<CAllEmDoc*>(s.doc));
        CtrlKeys keys = AcceleratorCtrlKeys(FrameAccelerators(s.view));
        EXPECT_EQ(c.plain, keys.plain) << c.setting;
        EXPECT_EQ("ACNOPSV", keys.shifted) << c.setting;
        doc->LangChangeCommand(0x409);
        keys = AcceleratorCtrlKeys(FrameAccelerators(s.view));
        EXPECT_EQ(c.plain, keys.plain) << "after the language change, " << c.setting;
        EXPECT_EQ("ACNOPSV", keys.shifted) << c.setting;
        EXPECT_EQ(c.copyText, ItemText(s.view, 57634));
        EXPECT_EQ(c.newText, ItemText(s.view, 57600));
        const std::string paste = c.setting[0] == '1' ? "&Paste\tCtrl+Shift+V" : "&Paste\tCtrl+V";
        EXPECT_EQ(paste, ItemText(s.view, 57637));
    }

    ShownSession s("[Dec]\r\nUseWinStdKeys=1\r\n");
    ASSERT_NE(nullptr, s.text);
    ILoopbackControl* loop = sessionpipe::LoopbackOf(s.doc);
    ASSERT_NE(nullptr, loop);
    loop->ClearSent();
    BYTE state[256] = {};
    state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    SetKeyboardState(state);
    const LPARAM lp = 1 | (LPARAM(MapVirtualKeyA('C', 0)) << 16);
    MSG down = {s.view->m_hWnd, WM_KEYDOWN, 'C', lp};
    EXPECT_TRUE(s.view->PreTranslateMessage(&down)) << "Ctrl+C was left to the accelerators";
    MSG up = {s.view->m_hWnd, WM_KEYUP, 'C', lp | (LPARAM(3) << 30)};
    s.view->PreTranslateMessage(&up);
    // Ctrl+Shift+C stays the Copy accelerator.
    state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    SetKeyboardState(state);
    MSG shifted = {s.view->m_hWnd, WM_KEYDOWN, 'C', lp};
    EXPECT_FALSE(s.view->PreTranslateMessage(&shifted));
    memset(state, 0, sizeof state);
    SetKeyboardState(state);
    loop->WaitSent(1, 3000);
    EXPECT_EQ("\x03", s.Sent());
    loop->Release();
}
// Pane 3 shows the trace and capture state the document reports (its click acts
// on that code), pane 4 "Hold" while the session holds the host's data.
TEST(WyseDocument, TraceCaptureAndHoldPanesFollowTheDocument)
{
    WyseSession s;
    ASSERT_NE(nullptr, s.view);
    auto* doc = static_cast<CTextDispDoc*>(static_cast<CAllEmDoc*>(s.doc));
    CTextStatBarChild* group = static_cast<CTextDispFrameWnd*>(s.view->GetParentFrame())->GetStatBarChild();
    ASSERT_NE(nullptr, group);
    auto* trace = static_cast<CPaneTraceCap*>(group->Pane(3));
    for (int code : {2, 3, 0, 1}) {
        doc->OnTraceCap(TRACEACT_TYPE(code));
        EXPECT_EQ(code, trace->LastCode());
    }
    CPaneCtrl* hold = group->Pane(4);
    EXPECT_TRUE(hold->IsDimmed());
    doc->OnHoldState(TRUE);
    EXPECT_FALSE(hold->IsDimmed());
    EXPECT_TRUE(doc->GetHoldState()) << "the pane shows a hold the session does not have";
    doc->OnHoldState(FALSE);
    EXPECT_TRUE(hold->IsDimmed());
    EXPECT_FALSE(doc->GetHoldState());
}

// A transfer with character conversion hands its blocks to the session
// ("XlateBufferEvent"): PC files are in the OEM code page, the host's text is not.
TEST(WyseDocument, TransferBlocksAreConvertedThroughTheSession)
{
    struct Case {
        const char* settings;
        std::string toHost, fromHost;   // "caf\x82" (OEM) going out, "caf\xE9" coming in
    };
    for (const Case& c : {Case{"[CharacterTranslation]\r\nPCFileFormat=1\r\n", "caf\xE9", "caf\x82"},
                          Case{"", "caf\x82", "caf\xE9"}}) {
        WyseSession s(c.settings);
        ASSERT_NE(nullptr, s.doc);
        std::string out = "caf\x82", in = "caf\xE9";
        XlateBufferArgs send = {reinterpret_cast<BYTE*>(&out[0]), EVENTWORD(out.size()), 1, 0};
        XlateBufferArgs receive = {reinterpret_cast<BYTE*>(&in[0]), EVENTWORD(in.size()), 0, 0};
        IEventManager* events = s.doc->GetEventManager();
        DWORD cookie = 0;
        ASSERT_TRUE(SUCCEEDED(events->RegisterEvent(&cookie, "XlateBufferEvent")));
        for (XlateBufferArgs* args : {&send, &receive}) {
            EVENTWORD block[2] = {EVENTWORD(-7), EVENTWORD(args)};
            events->FireEvent(cookie, 0, block);
            EXPECT_EQ(EVENTWORD(0), block[0]);
        }
        events->UnregisterEvent(cookie);
        EXPECT_EQ(c.toHost, out) << c.settings;
        EXPECT_EQ(c.fromHost, in) << c.settings;
    }
}

// ESC e& and ESC e' switch the keyboard's Caps Lock on and off.
TEST(WyseDocument, HostSwitchesCapsLock)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    auto capsOn = [] { return (GetKeyState(VK_CAPITAL) & 1) != 0; };
    const bool before = capsOn();
    for (bool on : {!before, before}) {
        s.Feed(on ? "\x1b" "e&" : "\x1b" "e'");
        EXPECT_TRUE(sessionpipe::PumpUntil(10000, [&] { return capsOn() == on; })) << "Caps Lock not " << on;
    }
}

namespace {
ORVA_EVENT_HANDLER(CSetTermTypeSeen, OnSetTermType, COMM_TERMTYPE*, EVENTWORD);
struct TermTypes : CSetTermTypeSeen {
    std::vector<int> seen;
    EVENTWORD OnSetTermType(COMM_TERMTYPE* type) override
    {
        seen.push_back(type ? int(*type) : -1);
        return 0;
    }
};
}  // namespace

// The terminal type between the session and its communication method: the
// method starts with the session file's model, is told a model changed
// offline, and a type the method announces becomes the terminal's model.
TEST(WyseDocument, TerminalTypeGoesBetweenTheSessionAndItsMethod)
{
    struct Open {
        const char* settings;
        COMM_TERMTYPE type;
    };
    for (const Open& o : {Open{"", COMM_TERM_WY60}, Open{"[WYSE]\r\nOperLevel=48\r\n", COMM_TERM_WY50}}) {
        WyseSession s(o.settings);
        ASSERT_NE(nullptr, s.doc);
        EXPECT_EQ(o.type, static_cast<COrvaBaseDoc*>(static_cast<CAllEmDoc*>(s.doc))->GetTermType()) << o.settings;
    }

    WyseSession s;
    ASSERT_NE(nullptr, s.view);
    auto* doc = static_cast<CTextDispDoc*>(static_cast<CAllEmDoc*>(s.doc));
    CTextStatBarChild* group = static_cast<CTextDispFrameWnd*>(s.view->GetParentFrame())->GetStatBarChild();
    ASSERT_NE(nullptr, group);
    auto model = [&] { return doc->GetEngine()->Emulator()->GetTerminalModel(); };
    auto pane = [&] { return std::string(static_cast<LPCSTR>(group->Pane(5)->GetText())); };
    struct Told {
        COMM_TERMTYPE type;
        int model;
        const char* pane;
    };
    // A type the terminal does not emulate leaves the model as it is.
    for (const Told& t : {Told{COMM_TERM_WY50, '0', "WYSE50"}, Told{COMM_TERM_VT100, '0', "WYSE50"},
                          Told{COMM_TERM_WY60, '1', "WYSE60"}}) {
        COMM_TERMTYPE type = t.type;
        sessionpipe::FireBlock(s.doc, "CommNotifyTermType", 0, EVENTWORD(&type));
        EXPECT_EQ(t.model, model()) << int(t.type);
        EXPECT_EQ(t.pane, pane()) << int(t.type);
    }

    TermTypes seen;
    CEventSubscription subscription(s.doc->GetEventManager(), "CommSetTermType", &seen);
    ASSERT_TRUE(subscription.IsValid());
    doc->GetEngine()->Emulator()->SetTerminalModel('0');
    doc->GetEngine()->ApplySettings();   // online: the method's type stays
    EXPECT_TRUE(seen.seen.empty());
    doc->SetOnline(FALSE);
    doc->GetEngine()->Emulator()->SetTerminalModel('1');
    doc->GetEngine()->ApplySettings();
    EXPECT_EQ(std::vector<int>{COMM_TERM_WY60}, seen.seen);
    EXPECT_EQ(COMM_TERM_WY60, doc->GetTermType());
}

// Automation: the cell under the mouse pointer, and the font's cell size.
TEST(WyseDocument, MousePositionAndFontSizeForAutomation)
{
    ShownSession s;
    ASSERT_NE(nullptr, s.text);
    auto* doc = static_cast<CTextDispDoc*>(static_cast<CAllEmDoc*>(s.doc));
    auto pointAt = [&](int row, int column) {
        CPoint p = s.text->CellToPoint(row, column) + CSize(s.text->CellSize().cx / 2, s.text->CellSize().cy / 2);
        s.view->ClientToScreen(&p);
        SetCursorPos(p.x, p.y);
    };
    int row = 0, column = 0;
    for (auto cell : {std::array<int, 2>{4, 9}, {0, 0}, {23, 79}}) {
        pointAt(cell[0], cell[1]);
        EXPECT_TRUE(sessionpipe::PumpUntil(5000, [&] {
            doc->GetMousePosition(&row, &column);
            return row == cell[0] + 1 && column == cell[1] + 1;
        })) << cell[0] << "," << cell[1] << " read " << row << "," << column;
    }
    // Beyond the window the nearest cell is answered.
    CRect box;
    s.view->GetWindowRect(&box);
    SetCursorPos(box.right + 50, box.top + 30);
    sessionpipe::PumpUntil(200, [] { return false; });
    doc->GetMousePosition(&row, &column);
    EXPECT_EQ(doc->GetTotalColumns(), column);

    doc->SetFontSize(10, 20, FALSE);
    EXPECT_EQ(10, doc->GetFontWidth());
    EXPECT_EQ(20, doc->GetFontHeight());
    EXPECT_FALSE(doc->GetFontAutoSize());
    EXPECT_EQ(CSize(10, 20), s.text->CellSize());
    // Sizes beyond the font's range keep the preferred size.
    doc->SetFontSize(0, 40, FALSE);
    doc->SetFontSize(99, -3, FALSE);
    EXPECT_EQ(CSize(10, 20), s.text->CellSize());
    doc->SetFontSize(0, 40, TRUE);
    EXPECT_TRUE(doc->GetFontAutoSize());
    const std::string text = SavedSession(s.doc);
    EXPECT_NE(std::string::npos, text.find("UseDefaultFontSize=1")) << text;
    EXPECT_NE(std::string::npos, text.find("UserPreferredFontWidth=10")) << text;
    EXPECT_NE(std::string::npos, text.find("UserPreferredFontHeight=20")) << text;
}

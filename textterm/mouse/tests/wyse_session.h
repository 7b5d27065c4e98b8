// Wyse sessions of wyemul.dll for the tests of this folder: opened from a
// session file on the loopback method through the module's template, with the
// bytes they sent, their commands and clicks at screen cells.
#pragma once

#include <afxwin.h>
#include <host/commmethod.h>
#include <host/inventory.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <basedoc.h>

#include <string>
#include <vector>

#include "session_pipeline.h"
#include "textview.h"

namespace wysetest {

// The template of wyemul.dll's classes, made by SetUpModule.
inline CMultiDocTemplate*& Template()
{
    static CMultiDocTemplate* t = nullptr;
    return t;
}

// The personality the sessions name ("wyemul" unless SetUpModule loaded another).
inline std::string& Personality()
{
    static std::string name = "wyemul";
    return name;
}

// A Wyse session from a session file, connected on the loopback method unless told.
struct Session {
    CBaseDocInfo* doc = nullptr;
    CView* view = nullptr;
    std::string path;

    explicit Session(const std::string& moreSettings = "", const std::string& method = "Loopback")
    {
        static int count = 0;
        path = orvatest::TempPath("commands" + std::to_string(++count) + ".cvw");
        orvatest::WriteFile(path, "[Session Settings]\r\nPersonality=" + Personality() +
                                      "\r\nCommunication Method=" + method + "\r\n" +
                                      moreSettings);
        CDocument* opened = Template()->CreateNewDocument();
        if (!opened)
            return;
        doc = static_cast<CBaseDocInfo*>(opened);  // the module's session document
        orvatest::GiveInventory(doc);
        CFrameWnd* frame = Template()->CreateNewFrame(doc, nullptr);
        if (!frame || !doc->OnOpenDocument(path.c_str())) {
            ADD_FAILURE() << "the session did not open";
            doc = nullptr;
            return;
        }
        Template()->InitialUpdateFrame(frame, doc, TRUE);
        POSITION pos = doc->GetFirstViewPosition();
        view = pos ? doc->GetNextView(pos) : nullptr;
        orvatest::PumpFor(300);
        doc->SetStartupMode(2, TRUE);
        auto* session = static_cast<COrvaBaseDoc*>(opened);
        EXPECT_TRUE(orvatest::PumpUntil([&] { return session->IsOnline() != FALSE; }, 5000)) << "not connected";
    }
    ~Session() { Close(); DeleteFileA(path.c_str()); }
    void Close()
    {
        if (doc)
            doc->OnCloseDocument();
        doc = nullptr;
    }
    std::string Sent() { return sessionpipe::Sent(doc); }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    // The state the command's update handler gives: enabled, and its check mark.
    bool Enabled(UINT id, int* check = nullptr)
    {
        struct Probe : CCmdUI {
            bool enabled = false;
            int check = 0;
            void Enable(BOOL on) override { enabled = on != FALSE; }
            void SetCheck(int state) override { check = state; }
        } probe;
        probe.m_nID = id;
        probe.DoUpdate(view, FALSE);
        if (check)
            *check = probe.check;
        return probe.enabled;
    }
};

// A session with a known screen, clicked through real mouse messages to its view.
struct ClickSession : Session {
    explicit ClickSession(const std::string& settings = "") : Session(settings)
    {
        std::string error;
        // "LOGIN F1 x" from column 2 of row 0; the cursor ends at row 2, column 10.
        EXPECT_TRUE(sessionpipe::Feed(doc, "\x1b=    LOGIN F1 x\x1b=\"*", 5000, &error)) << error;
        // The module's view class (its runtime class is not exported).
        if (view && lstrcmpA(view->GetRuntimeClass()->m_lpszClassName, "CWyseView") == 0)
            text = static_cast<CTextDispView*>(view);
        EXPECT_NE(nullptr, text);
    }
    // Sends message at the middle of a cell; what the host got from it.
    std::string Click(UINT message, WPARAM flags, int row, int column, DWORD waitMs = 800)
    {
        size_t before = Sent().size();
        CSize cell = text->CellSize();
        CPoint at = text->CellToPoint(row, column) + CSize(cell.cx / 2, cell.cy / 2);
        view->SendMessage(message, flags, MAKELPARAM(at.x, at.y));
        orvatest::PumpFor(waitMs);
        return Sent().substr(before);
    }
    // A left-button drag along a row.
    void Drag(int row, int fromColumn, int toColumn)
    {
        Click(WM_LBUTTONDOWN, 0, row, fromColumn, 0);
        Click(WM_MOUSEMOVE, MK_LBUTTON, row, toColumn, 0);
        Click(WM_LBUTTONUP, 0, row, toColumn, 0);
    }
    // The view's selected text; "(none)" without a selection.
    std::string SelectedText()
    {
        int length = 0;
        HGLOBAL memory = text->GetSelectedText(length);
        if (!memory)
            return "(none)";
        std::string out(static_cast<const char*>(GlobalLock(memory)));
        GlobalUnlock(memory);
        GlobalFree(memory);
        return out;
    }
    CTextDispView* text = nullptr;
};

// The items of the pop-up menu a right click at a cell shows, as "<command> <text>"
// without the shortcut the frame may add, read while it is up and then closed.
inline std::vector<std::string>& PopupItems()
{
    static std::vector<std::string> items;
    return items;
}
inline void CALLBACK ReadPopupMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    // This thread's menu window: other programs may show menus at the same time.
    HWND menuWindow = nullptr;
    while ((menuWindow = FindWindowExA(nullptr, menuWindow, "#32768", nullptr)) != nullptr)
        if (GetWindowThreadProcessId(menuWindow, nullptr) == GetCurrentThreadId() && IsWindowVisible(menuWindow))
            break;
    HMENU menu = menuWindow ? reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0)) : nullptr;
    if (!menu)
        return;  // not up yet: the next tick
    KillTimer(nullptr, id);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        std::string label = text;
        PopupItems().push_back(std::to_string(GetMenuItemID(menu, i)) + " " + label.substr(0, label.find('\t')));
    }
    EndMenu();
}
inline std::vector<std::string> PopupItemsAt(ClickSession& s, int row, int column)
{
    PopupItems().clear();
    UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadPopupMenu);
    s.Click(WM_RBUTTONDOWN, 0, row, column, 100);
    KillTimer(nullptr, timer);
    return PopupItems();
}

// Loads the personality's module (wyemul.dll unless told), adds its template to
// app and opens an MDI main window.
inline bool SetUpModule(CWinApp& app, const char* personality = "wyemul")
{
    Personality() = personality;
    Template() = orvatest::AddPersonalityTemplate(app, (Personality() + ".dll").c_str());
    if (!Template())
        return false;
    CMDIFrameWnd* main = new CMDIFrameWnd;
    return main->Create(nullptr, "Wyse session test") && orvatest::ShowMainWindow(main);
}

// The main of a test program over these sessions.
inline int RunSessionTests(int argc, char** argv, CWinApp& app, const char* personality = "wyemul")
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    options.optionalServers = {"orvacomp.dll"};
    options.winInit = true;
    options.setUp = [&app, personality] { return SetUpModule(app, personality); };
    options.tearDown = orvatest::CloseMainWindow;
    return orvatest::RunTests(argc, argv, options);
}

}  // namespace wysetest

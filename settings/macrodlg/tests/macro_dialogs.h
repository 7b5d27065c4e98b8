// Sessions and dialogs of the macro dialogs' tests: a host program with
// macro folders of the process's own, sessions of a personality module with
// macro files in them, and the dialogs of the test's thread worked through
// real messages to their controls while they are up.
#pragma once

#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <basedoc.h>
#include <host/hostapp.h>
#include <host/script.h>
#include <testsupport/macrofolders.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "wyse_session.h"

extern orvatest::CMacroFoldersHostApp theApp;   // each test program has one

namespace macrotest {

const UINT kMacrosCommand = 32783;
enum {
    kDescription = 1401, kBrowse = 1406, kFile = 1407, kRecord = 1411, kCreate = 1412, kEdit = 1413, kSource = 1417,
    kName = 1420, kDebug = 1421, kNewName = 1422, kClose = 1426, kRun = 1427, kInfo = 1429,
    kExistingInfo = 1446, kInsertCopy = 1448, kInsertCall = 1449, kExistingCancel = 1445,
};
enum { kUser = 0, kWorkgroup = 1, kOther = 2, kPredefined = 3, kCompatible = 4 };

// A macro folder of this process, with the trailing backslash.
inline std::string Folder(const char* tag) { return orvatest::MakeTempFolder(std::string("macrodlg_") + tag) + "\\"; }

inline std::string SendMacro(const std::string& name, const std::string& bytes, const std::string& description = "")
{
    return (description.empty() ? "" : "' " + description + "\r\n") + "Sub " + name + "()\r\n  Session.Send \"" +
           bytes + "\"\r\nEnd Sub\r\n";
}

// A dialog of the process, found by its caption, worked through messages to its controls.
struct Dlg {
    HWND h = nullptr;
    HWND Item(int id) const { return GetDlgItem(h, id); }
    std::string Text(int id) const
    {
        char text[2048] = "";
        GetWindowTextA(Item(id), text, sizeof text);
        return text;
    }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
    void Click(int id) const { SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(Item(id))); }
    void Notify(int id, int code) const { SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(Item(id))); }
    void Source(int index) const
    {
        SendMessageA(Item(kSource), CB_SETCURSEL, index, 0);
        Notify(kSource, CBN_SELCHANGE);
    }
    void Type(int id, const std::string& text, int code) const
    {
        SetWindowTextA(Item(id), text.c_str());
        if (code)
            Notify(id, code);
    }
    void TypeName(const std::string& text) const { Type(kName, text, CBN_EDITCHANGE); }
    void SelectName(const std::string& text) const
    {
        int index = int(SendMessageA(Item(kName), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str())));
        EXPECT_GE(index, 0) << text << " is not in the list";
        SendMessageA(Item(kName), CB_SETCURSEL, index, 0);
        Notify(kName, CBN_SELCHANGE);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        int count = int(SendMessageA(Item(kName), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = "";
            SendMessageA(Item(kName), CB_GETLBTEXT, i, LPARAM(text));
            names.push_back(text);
        }
        return names;
    }
    // Up: an ended dialog is hidden until its modal loop returns.
    bool Open() const { return IsWindow(h) && IsWindowVisible(h); }
};

struct FindCaption {
    const char* caption;
    HWND found;
};

inline BOOL CALLBACK MatchCaption(HWND w, LPARAM p)
{
    auto* f = reinterpret_cast<FindCaption*>(p);
    char cls[32] = "", text[128] = "";
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, text, sizeof text);
    if (!lstrcmpA(cls, "#32770") && !lstrcmpA(text, f->caption) && IsWindowVisible(w)) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of this thread with that caption.
inline HWND FindDialog(const char* caption)
{
    FindCaption find = {caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchCaption, LPARAM(&find));
    return find.found;
}

// Work queued for the next dialog of a caption, run from the modal loop.
struct Pending {
    std::string caption;
    std::function<void(Dlg&)> work;
    bool ran = false;
};
inline std::vector<Pending*>& Queue()
{
    static std::vector<Pending*> queue;
    return queue;
}

inline void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD)
{
    for (Pending* p : Queue()) {
        if (p->ran)
            continue;
        Dlg d{FindDialog(p->caption.c_str())};
        if (!d.h)
            continue;
        p->ran = true;
        p->work(d);
        return;
    }
}

// Runs command (or action) with work to be done in each dialog of the given
// captions as it comes up; each piece of work ends its dialog.
inline void WithDialogs(const std::function<void()>& action, std::vector<Pending> steps)
{
    std::vector<Pending*> saved = Queue();
    Queue().clear();
    for (Pending& p : steps)
        Queue().push_back(&p);
    UINT_PTR timer = SetTimer(nullptr, 0, 30, OnTick);
    action();
    KillTimer(nullptr, timer);
    Queue() = saved;
    for (const Pending& p : steps)
        EXPECT_TRUE(p.ran) << "the dialog \"" << p.caption << "\" did not show";
}

struct MacroSession : wysetest::Session {
    static std::string Settings(const std::string& user, const std::string& workgroup)
    {
        return "[Macro]\r\nUserFileName=" + user + "\r\nWorkgroupFileName=" + workgroup + "\r\n";
    }
    MacroSession(const std::string& userText, const std::string& workgroupText, const char* user = "mine.cvm",
                 const char* workgroup = "team.cvm")
        : Session((Prepare(userText, workgroupText, user, workgroup), Settings(user, workgroup)))
    {
    }
    static bool Prepare(const std::string& userText, const std::string& workgroupText, const char* user,
                        const char* workgroup)
    {
        theApp.user = Folder("user");
        theApp.workgroup = Folder("team");
        if (!userText.empty())
            orvatest::WriteFile(theApp.user + user, userText);
        if (!workgroupText.empty())
            orvatest::WriteFile(theApp.workgroup + workgroup, workgroupText);
        return true;
    }
    ~MacroSession()
    {
        if (doc)
            doc->SetModifiedFlag(FALSE);
        Close();
        orvatest::RemoveFolder(theApp.user);
        orvatest::RemoveFolder(theApp.workgroup);
    }
    COrvaBaseDoc* Doc() { return static_cast<COrvaBaseDoc*>(doc); }
    std::string UserFile() { return theApp.user + "mine.cvm"; }
    // Opens the Macros dialog and does work in it (and in the dialogs that follow).
    void Macros(std::function<void(Dlg&)> work, std::vector<Pending> more = {})
    {
        more.insert(more.begin(), Pending{"Macros", std::move(work)});
        WithDialogs([this] { Command(kMacrosCommand); }, std::move(more));
        EXPECT_EQ(nullptr, FindDialog("Macros")) << "the dialog stayed open";
        EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "a queued answer was not used";
        AfxTestHook::Reset();
    }
    // Bytes sent since the last call.
    std::string NewlySent()
    {
        std::string all = Sent();
        std::string fresh = all.substr(std::min(seen, all.size()));
        seen = all.size();
        return fresh;
    }
    // Waits for the loopback method to have sent text.
    bool SentSoon(const std::string& text)
    {
        bool found = orvatest::PumpUntil([&] { return Sent().find(text, seen) != std::string::npos; }, 10000);
        seen = Sent().size();
        return found;
    }
    size_t seen = 0;
};

// While it lives, the editor stand-in's notes go under a key of this process,
// not the one other test programs share.
class EditorNotes {
public:
    EditorNotes() : m_path("Software\\OrvanelTests\\macrodlg" + std::to_string(GetCurrentProcessId()))
    {
        RegCreateKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
        EXPECT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, m_key));
    }
    ~EditorNotes()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(m_key);
        RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
    }
    // The macro the editor was last asked for ("" for none); the notes end.
    std::string Last()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        char value[512] = "";
        DWORD size = sizeof value;
        if (RegGetValueA(m_key, MACRO_EDITOR_STANDIN_KEY, "LastMacro", RRF_RT_REG_SZ, nullptr, value, &size))
            return "";
        return value;
    }

private:
    std::string m_path;
    HKEY m_key = nullptr;
};

}  // namespace macrotest

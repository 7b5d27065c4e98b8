// The session menu of a personality module (SESSION_MODULE: wyemul or vtemul):
// every command in its popup, accelerator texts that the accelerator table
// carries, one mnemonic per letter in each popup, the transfer method's own
// items in a session's menu, commands reaching their handlers from the main
// window, and the German module's menu.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <allemdoc.h>
#include <xferclient.h>

#include <cctype>
#include <string>
#include <vector>

#include "wyse_session.h"

#ifndef SESSION_MODULE
// A build that defines nothing tests wyemul. The value must stay a string literal, because Module
// joins it to ".dll" by literal concatenation.
#define SESSION_MODULE "wyemul"
#endif

namespace {

// MFC expects one application object that exists before main runs; SetUpModule adds the module's
// document template to it.
CWinApp theApp("session menus test");

// Every expectation that differs between the modules hangs on this flag, and any name other than
// exactly "wyemul" takes the VT side.
const bool kWyse = std::string(SESSION_MODULE) == "wyemul";
// The menu and the accelerator table share this resource id.
const UINT kMenuId = kWyse ? 1799 : 1599;

// Finds the DLL only once it is loaded, which the setUp step in main does before the tests run.
// The handle adds no reference, so callers don't free it.
HMODULE Module() { return GetModuleHandleA(SESSION_MODULE ".dll"); }

// The flag decides how item is read: MF_BYPOSITION counts within this menu alone, while
// MF_BYCOMMAND also searches its sub-menus. An item that isn't found leaves the zeroed buffer, so
// the result is "".
std::string ItemText(HMENU menu, UINT item, UINT flag)
{
    char text[256] = {};
    GetMenuStringA(menu, item, text, sizeof text, flag);
    return text;
}

// The top-level popup (its English title) that holds command id, searched
// through sub-menus; "" when the menu has no such command.
std::string PopupOf(HMENU bar, UINT id)
{
    struct Walk {
        static bool Has(HMENU menu, UINT id)
        {
            for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
                HMENU sub = GetSubMenu(menu, i);
                // A popup has no command id of its own, so it is searched instead of compared.
                // Separators report 0, so 0 is no use as an id to look for.
                if (sub ? Has(sub, id) : GetMenuItemID(menu, i) == id)
                    return true;
            }
            return false;
        }
    };
    // The first popup that holds the id wins, so a second copy elsewhere goes unnoticed here.
    // Items placed directly on the bar are skipped.
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
        if (HMENU sub = GetSubMenu(bar, i); sub && Walk::Has(sub, id))
            return ItemText(bar, UINT(i), MF_BYPOSITION);
    return "";
}

// Command ids in menu order, sub-menus included; sub-menus as -1 and separators as 0.
void Layout(HMENU menu, std::vector<int>& out)
{
    // A popup with New, a separator and Open gives -1, 57600, 0, 57601, so two menus compare equal
    // only if nesting, order and separators agree too.
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            out.push_back(-1);
            Layout(sub, out);
        } else {
            out.push_back(int(GetMenuItemID(menu, i)));
        }
    }
}

// Owns a menu loaded straight from a module's resources. No window is attached to it, so nothing
// else would destroy it. A failed load leaves null, which the tests assert on first.
struct MenuResource {
    HMENU menu = nullptr;
    explicit MenuResource(HMODULE module) : menu(LoadMenuA(module, MAKEINTRESOURCEA(kMenuId))) {}
    ~MenuResource()
    {
        if (menu)
            DestroyMenu(menu);
    }
};

TEST(SessionMenu, EveryCommandIsInItsPopup)
{
    MenuResource owner(Module());
    ASSERT_NE(nullptr, owner.menu);
    struct Row { UINT id; const char* popup; };
    const Row common[] = {
        {57600, "&File"}, {57601, "&File"}, {57603, "&File"}, {57604, "&File"}, {57602, "&File"},
        {57607, "&File"}, {57612, "&File"}, {57665, "&File"},
        {57634, "&Edit"}, {13787, "&Edit"}, {32802, "&Edit"}, {57637, "&Edit"}, {32803, "&Edit"},
        {32780, "&Edit"}, {57642, "&Edit"}, {32761, "&Edit"}, {32762, "&Edit"}, {32760, "&Edit"},
        {13792, "&View"},
        {3501, "&Connection"}, {3771, "&Connection"}, {3505, "&Connection"}, {3503, "&Connection"},
        {3778, "&Connection"}, {3510, "&Connection"}, {3511, "&Connection"},
        {1101, "&Tools"}, {1106, "&Tools"}, {11101, "&Tools"}, {11102, "&Tools"}, {13512, "&Tools"},
        {13798, "&Tools"}, {32783, "&Tools"}, {13788, "&Tools"}, {13793, "&Tools"}, {13791, "&Tools"},
        {32764, "&Settings"}, {32906, "&Settings"}, {32907, "&Settings"}, {32905, "&Settings"},
        {1103, "&Settings"}, {1104, "&Settings"}, {32796, "&Settings"}, {32795, "&Settings"},
        {57650, "&Window"},
    };
    for (const Row& row : common)
        EXPECT_EQ(row.popup, PopupOf(owner.menu, row.id)) << "command " << row.id;
    // The terminal keyboard is a View item of the Wyse menu, a Settings item of the VT one.
    EXPECT_EQ(kWyse ? "&View" : "&Settings", PopupOf(owner.menu, 3785));
    // Each command once.
    std::vector<int> ids;
    Layout(owner.menu, ids);
    // Separators and popup markers repeat by nature, so only ids above 0 are compared.
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            if (ids[i] > 0)
                EXPECT_NE(ids[i], ids[j]) << "command " << ids[i] << " twice";
}

// "\tAlt+S" on an item promises an accelerator of that key for its command.
TEST(SessionMenu, ShortcutTextsAreAcceleratorsOfTheirCommands)
{
    MenuResource owner(Module());
    ASSERT_NE(nullptr, owner.menu);
    HACCEL table = LoadAcceleratorsA(Module(), MAKEINTRESOURCEA(kMenuId));
    ASSERT_NE(nullptr, table);
    // The first call, with no buffer, returns the number of entries; the second fills the vector.
    std::vector<ACCEL> keys(size_t(CopyAcceleratorTableA(table, nullptr, 0)));
    CopyAcceleratorTableA(table, keys.data(), int(keys.size()));
    struct Walk {
        std::vector<ACCEL>& keys;
        int checked = 0;
        // A failed ASSERT returns from this call only, so it ends the current popup while the
        // callers go on with their remaining items.
        void Check(HMENU menu)
        {
            for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
                if (HMENU sub = GetSubMenu(menu, i)) {
                    Check(sub);
                    continue;
                }
                std::string text = ItemText(menu, UINT(i), MF_BYPOSITION);
                size_t tab = text.find('\t');
                if (tab == std::string::npos)
                    continue;
                // For "Alt+S", the loop below matches only "Alt+", giving mods FVIRTKEY | FALT and
                // at 4. One character is left of the five, and the key is 'S'.
                std::string shortcut = text.substr(tab + 1);
                BYTE mods = FVIRTKEY;
                size_t at = 0;
                // Each modifier is tried once, in this order, at the point reached so far.
                // "Ctrl+Shift+S" is read whole, but "Alt+Ctrl+S" stops after "Alt+" and fails the
                // length check.
                for (auto [name, flag] : {std::pair<const char*, BYTE>{"Ctrl+", FCONTROL}, {"Shift+", FSHIFT}, {"Alt+", FALT}})
                    if (shortcut.compare(at, strlen(name), name) == 0) {
                        mods |= flag;
                        at += strlen(name);
                    }
                // Exactly one character must follow the modifiers, which also makes shortcut[at]
                // valid. A named key such as "F5" fails here.
                ASSERT_EQ(at + 1, shortcut.size()) << text;
                // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so
                // the character can be compared with an FVIRTKEY entry.
                const WORD key = WORD(toupper(static_cast<unsigned char>(shortcut[at])));
                const WORD id = WORD(GetMenuItemID(menu, i));
                bool found = false;
                // Modifiers must match exactly: an entry with an extra Shift doesn't count.
                // FNOINVERT is masked out because it doesn't affect which keys trigger the entry.
                for (const ACCEL& a : keys)
                    found = found || (a.key == key && a.cmd == id && (a.fVirt & ~FNOINVERT) == mods);
                EXPECT_TRUE(found) << "\"" << text << "\" (" << id << ") has no such accelerator";
                ++checked;
            }
        }
    } walk{keys};
    walk.Check(owner.menu);
    // Without a minimum, a menu that had lost its shortcut texts would pass with nothing checked.
    EXPECT_GE(walk.checked, 12);
    DestroyAcceleratorTable(table);
}

// Alt with the letter after "&" picks one item of a popup: two items with the
// same letter leave one of them unreachable.
void ExpectOwnMnemonics(HMENU menu, const std::string& where)
{
    // The set is new for each call, so letters may repeat between popups but not within one. A
    // popup's own letter counts in the menu that holds it.
    std::string seen;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        std::string text = ItemText(menu, UINT(i), MF_BYPOSITION);
        size_t amp = text.find('&');
        if (amp != std::string::npos && amp + 1 < text.size()) {
            // Menu letters ignore case, so "&Send" and "&settings" would clash.
            char letter = char(tolower(static_cast<unsigned char>(text[amp + 1])));
            EXPECT_EQ(std::string::npos, seen.find(letter)) << where << ": \"" << text << "\" repeats &" << letter;
            seen += letter;
        }
        if (HMENU sub = GetSubMenu(menu, i))
            ExpectOwnMnemonics(sub, text);
    }
}

TEST(SessionMenu, EachPopupGivesALetterToOneItem)
{
    MenuResource owner(Module());
    ASSERT_NE(nullptr, owner.menu);
    ExpectOwnMnemonics(owner.menu, "menu bar");
}

TEST(SessionMenu, TheGermanModuleHasTheSameItemsTranslated)
{
    std::string path = std::string(SESSION_MODULE) + "_de.dll";
    // As a data file the DLL gives up its resources without running its code.
    HMODULE german = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, german) << path;
    {
        // Both menus are destroyed at the end of this block, before FreeLibrary unloads the German
        // module.
        MenuResource owner(Module()), translated(german);
        ASSERT_NE(nullptr, translated.menu);
        std::vector<int> english, deutsch;
        Layout(owner.menu, english);
        Layout(translated.menu, deutsch);
        EXPECT_EQ(english, deutsch);
        EXPECT_EQ("E&xtras", PopupOf(translated.menu, 1101));
        // The literal is split because a hex escape takes every hex digit after it: "\xFCbe" would
        // be read as one character.
        EXPECT_EQ("Datei\xFC" "bertragung &senden...\tAlt+S", ItemText(translated.menu, 1101, MF_BYCOMMAND));
        EXPECT_EQ("Sitzung speichern &unter...", ItemText(translated.menu, 57604, MF_BYCOMMAND));
        EXPECT_EQ("&Teilweise zur\xFC" "cksetzen", ItemText(translated.menu, 3510, MF_BYCOMMAND));
    }
    FreeLibrary(german);
}

// A session that closes without the question to save its changes.
struct Session : wysetest::Session {
    using wysetest::Session::Session;
    // Runs before the base destructor, whose Close closes the document; the flag must be cleared
    // by then. doc is null if the session failed to open.
    ~Session()
    {
        if (doc)
            doc->SetModifiedFlag(FALSE);
    }
};

HMENU MainMenu() { return ::GetMenu(AfxGetMainWnd()->GetSafeHwnd()); }

TEST(SessionMenu, TheTransferMethodNamesItsItemsInTheSessionsMenu)
{
    // Texts are compared whole, so the space before the tab in the XMODEM items and the differing
    // case of "files" matter.
    struct Case { const char* method; const char* send; const char* receive; const char* properties; };
    const Case cases[] = {
        {"ZMODEM", "&Send Files using ZMODEM...\tAlt+S", "&Receive files using ZMODEM...\tAlt+G", "ZMODEM &Properties..."},
        {"XMODEM", "&Send Files using XMODEM... \tAlt+S", "&Receive Files using XMODEM... \tAlt+G", "XMODEM &Properties..."},
    };
    for (const Case& c : cases) {
        Session s(std::string("Xfer Method=") + c.method + "\r\n");
        ASSERT_NE(nullptr, s.doc);
        // These casts are unchecked and hold only while the module's template creates documents of
        // this class.
        auto* doc = static_cast<CAllEmDoc*>(static_cast<COrvaBaseDoc*>(s.doc));
        CTransferClient* client = doc->GetTransferClient();
        ASSERT_NE(nullptr, client);
        ASSERT_NE(nullptr, client->GetMethod()) << c.method << " not loaded, name " << (LPCSTR)client->GetName();
        HMENU menu = MainMenu();
        ASSERT_NE(nullptr, menu);
        EXPECT_EQ(doc->GetDefaultMenu(), menu) << "the main window shows the session's menu";
        EXPECT_EQ(c.send, ItemText(menu, 1101, MF_BYCOMMAND)) << c.method;
        EXPECT_EQ(c.receive, ItemText(menu, 1106, MF_BYCOMMAND)) << c.method;
        EXPECT_EQ(c.properties, ItemText(menu, 1104, MF_BYCOMMAND)) << c.method;
        // The menu resource has 11101 and 11102 under Tools for both modules, so "" shows they are
        // gone from this session's menu.
        EXPECT_EQ("", PopupOf(menu, 11101)) << c.method << " has no drag and drop";
        EXPECT_EQ("", PopupOf(menu, 11102)) << c.method << " has no command mode";
        // The rest of the menu stays.
        EXPECT_EQ("&Settings", PopupOf(menu, 1103));
        EXPECT_EQ("&Tools", PopupOf(menu, 13512));
        EXPECT_EQ("&Connection", PopupOf(menu, 3771));
    }
}

// The commands go to the main window, as the menu's own do, and reach the
// session's view through the active frame.
void MenuCommand(UINT id) { AfxGetMainWnd()->SendMessage(WM_COMMAND, id, 0); }

TEST(SessionMenu, ResetsFromTheMenuReachTheTerminal)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    auto* doc = static_cast<CAllEmDoc*>(static_cast<COrvaBaseDoc*>(s.doc));
    // Cursor positions count from this base, so home is (base, base) and not necessarily (0, 0).
    const int base = s.doc->GetCoordinateBase();
    std::string error;
    // The VT text ends in insert mode, which its soft reset ends.
    ASSERT_TRUE(sessionpipe::Feed(s.doc, kWyse ? "kept text\r\n\r\nmore" : "kept text\r\n\r\nmore\x1b[4h", 10000, &error))
        << error;
    EXPECT_TRUE(s.Enabled(3510));
    EXPECT_TRUE(s.Enabled(3511));
    MenuCommand(3510);
    EXPECT_EQ(0u, sessionpipe::ScreenText(s.doc)[0].find("kept text")) << "a soft reset keeps the screen";
    if (kWyse) {
        int row = 0, column = 0, page = 0;
        doc->GetCursorPosition(&row, &column, &page);
        EXPECT_EQ(base, row) << "the cursor goes home";
        EXPECT_EQ(base, column);
    } else {
        // Z is written at the home position. It replaces the k, giving "Zept text"; with insert
        // mode still on, the row would read "Zkept text".
        ASSERT_TRUE(sessionpipe::Feed(s.doc, "\x1b[1;1HZ", 10000, &error)) << error;
        EXPECT_EQ(0u, sessionpipe::ScreenText(s.doc)[0].find("Zept text")) << "insert mode ended";
    }
    MenuCommand(3511);
    // "ept text" is the part common to the Wyse row "kept text" and the VT row "Zept text".
    EXPECT_EQ(std::string::npos, sessionpipe::ScreenText(s.doc)[0].find("ept text")) << "a hard reset clears the screen";
}

TEST(SessionMenu, CopyToFileIsOfferedWithASelection)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "selected words", 10000, &error)) << error;
    EXPECT_FALSE(s.Enabled(32802)) << "nothing is selected";
    MenuCommand(32780);   // Select Screen
    EXPECT_TRUE(s.Enabled(32802));
    // The command itself writes the selection to the file the dialog names.
    std::string path = orvatest::TempPath("menu-copy.txt");
    // A file left by an earlier run could otherwise satisfy the content check below.
    DeleteFileA(path.c_str());
    // The answer must be queued first, because the dialog opens while MenuCommand is still
    // sending.
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({path});
    MenuCommand(32802);
    EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "no file dialog";
    AfxTestHook::Reset();
    EXPECT_EQ(0u, orvatest::ReadFile(path).find("selected words")) << orvatest::ReadFile(path);
    DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    // zmodem.dll and xmodem.dll are listed for the transfer method test, which needs both methods
    // to load.
    options.servers = {"orvasvc.dll", "textxfer.dll", "zmodem.dll", "xmodem.dll"};
    options.optionalServers = {"orvacomp.dll"};
    options.winInit = true;
    options.setUp = [] { return wysetest::SetUpModule(theApp, SESSION_MODULE); };
    options.tearDown = orvatest::CloseMainWindow;
    return orvatest::RunTests(argc, argv, options);
}

// The New Session dialog over an inventory read from a registry tree of this
// program's own (the machine key overridden in this process only): hidden
// methods, names in the session's language, the preselected method, Next,
// double click and Back, an inventory without methods, and the host's
// default method that ends the dialog by itself.
#include "newsession.h"
#include "newsessionres.h"

#include <basedoc.h>
#include <host/hostapp.h>

#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shown_window.h"

ORVA_GUID(CLSID_NewSessionTestModule, 0x3E9B5D12, 0x7C44, 0x4A0E, 0x9F, 0x61, 0x2D, 0x8A, 0xC3, 0x57, 0x0B, 0xE6);
// The dialog's constructor reads moduleKey from this object, so the test program has to define it.
// The extern is needed because a const at namespace scope would otherwise be private to this
// source file.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_NewSessionTestModule, "NEWSESSIONTEST",
                                                    "Personality\\NEWSESSIONTEST", "New session test", -1,
                                                    "Personality\\NEWSESSIONTEST", 0};

namespace {

class CNewSessionHostApp : public CHostApp {
public:
    CNewSessionHostApp() : CHostApp("New session test") {}
    BOOL GetDefaultCommMethod(CString& out) override
    {
        // An empty preset returns FALSE, and the dialog then waits for the user. That is the state
        // for all tests but the last.
        out = preset.c_str();
        return !out.IsEmpty();
    }
    std::string preset;
};

}  // namespace

CNewSessionHostApp theApp;

namespace {

const char kTelnetClsid[] = "{9AAB7B5A-2E8F-4837-ABD7-86ABB29D51B9}";
const char kSerialClsid[] = "{2F4C1A77-90B3-4E5D-8C21-6A0D3B9E7F15}";

// Creates the keys along the path as needed. The size passed for a REG_SZ value counts the
// terminating null, hence strlen + 1.
void SetText(HKEY root, const std::string& path, const char* value, const char* text)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
    RegCloseKey(key);
}

// The inventory of a private machine key: Telnet (named for 0409), MSSNA
// (hidden) and Serial (named for 0407), or no methods at all.
struct Inventory {
    IInventoryManager2* inventory = nullptr;
    // The process id keeps two runs at the same time from sharing, or deleting, one tree.
    std::string root = "Software\\OrvaTest\\NewSession" + std::to_string(GetCurrentProcessId());
    HKEY machine = nullptr;
    explicit Inventory(bool withMethods)
    {
        // The manager is created while the real machine key is still in place. Refresh is called
        // after the override, so that it reads the private tree.
        inventory = orvatest::Create<IInventoryManager2>(CLSID_InventoryManager, IID_IInventoryManager2);
        RegCreateKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine, nullptr);
        const std::string methods = "Software\\Orvanel\\Modules\\CommMethod\\";
        if (withMethods) {
            // MSSNA gets the same values as Telnet, and a display name below, so its name alone
            // can keep it off the list.
            for (const char* item : {"Telnet", "MSSNA"}) {
                SetText(machine, methods + item, "CLSID", kTelnetClsid);
                SetText(machine, methods + item, "Description", item);
            }
            SetText(machine, methods + "Serial", "CLSID", kSerialClsid);
            SetText(machine, methods + "Telnet\\0409", "Name", "Network Telnet");
            SetText(machine, methods + "MSSNA\\0409", "Name", "SNA Server");
            SetText(machine, methods + "Serial\\0407", "Name", "Serielle Leitung");
        } else {
            // Another category is filled instead, so the inventory is not empty but has no
            // CommMethod category.
            SetText(machine, "Software\\Orvanel\\Modules\\TransferMethod\\ZMODEM", "CLSID", kSerialClsid);
        }
        EXPECT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine));
        if (inventory)
            inventory->Refresh();
    }
    ~Inventory()
    {
        // The override is undone first, before the key behind it is closed and its tree deleted.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(machine);
        RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
        if (inventory)
            inventory->Release();
    }
};

std::string ListText(HWND list, int index)
{
    char text[128] = {};
    // An index of -1, which LB_GETCURSEL gives when nothing is selected, reads as an empty string.
    if (index >= 0)
        SendMessageA(list, LB_GETTEXT, index, LPARAM(text));
    return text;
}

struct Shown {
    std::string items, selected;
};

// Runs the dialog; act (on its list) ends it.
int Prompt(IInventoryManager2* inventory, LANGID language, CCommMethod** out, Shown* shown,
           const std::function<void(HWND dialog, HWND list)>& act, bool* appeared = nullptr)
{
    // The list is read before act runs, because act ends the dialog. The watcher must be set up
    // before the prompt, which returns only when the dialog is over.
    shown::WhileShown run("New Session", [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_NEWSESSION_LIST);
        // Rows are appended, so a Shown used for a second prompt would hold both lists.
        for (int i = 0, n = int(SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
            shown->items += ListText(list, i) + "\n";
        shown->selected = ListText(list, int(SendMessageA(list, LB_GETCURSEL, 0, 0)));
        act(dialog, list);
    });
    int answer = PromptForNewSessionMethod(inventory, language, out);
    // A caller that passes appeared judges for itself whether the dialog should have shown. For
    // the others a dialog that did not show is a failure.
    if (appeared)
        *appeared = run.Ran();
    else
        EXPECT_TRUE(run.Ran()) << "the dialog did not show";
    return answer;
}

void Press(HWND dialog, int id)
{
    // Posted, so that act returns before the dialog begins to close.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

TEST(NewSessionDialog, ListsTheUsableMethodsUnderTheSessionLanguagesNames)
{
    // Telnet has a name for 0409 only and Serial for 0407 only, so each falls back to its item
    // name elsewhere, and 0x40c shows both plain. Rows are sorted by the text shown, yet the
    // Telnet row is the selected one in each case, be it first or second.
    struct Case {
        LANGID language;
        const char* items;
        const char* selected;
    } cases[] = {{0x409, "Network Telnet\nSerial\n", "Network Telnet"},
                 {0x407, "Serielle Leitung\nTelnet\n", "Telnet"},
                 {0x40c, "Serial\nTelnet\n", "Telnet"}};
    Inventory inv(true);
    ASSERT_NE(nullptr, inv.inventory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        CCommMethod* out = nullptr;
        Shown shown;
        int answer = Prompt(inv.inventory, c.language, &out, &shown,
                            [](HWND dialog, HWND) { Press(dialog, IDC_NEWSESSION_NEXT); });
        EXPECT_EQ(c.items, shown.items);
        EXPECT_EQ(c.selected, shown.selected);
        EXPECT_EQ(IDC_NEWSESSION_NEXT, answer);
        ASSERT_NE(nullptr, out);
        // The result carries the inventory name even when the row read "Network Telnet".
        EXPECT_EQ("Telnet", std::string(out->name));
        EXPECT_EQ("CommMethod\\Telnet", std::string(out->texts[2]));
        CLSID telnet;
        CLSIDFromString(L"{9AAB7B5A-2E8F-4837-ABD7-86ABB29D51B9}", &telnet);
        EXPECT_TRUE(IsEqualCLSID(telnet, out->clsid));
        // The prompt hands the record over, so the caller deletes it.
        delete out;
    }
}

TEST(NewSessionDialog, DoubleClickChoosesAndBackLeavesTheResultAlone)
{
    Inventory inv(true);
    ASSERT_NE(nullptr, inv.inventory);
    CCommMethod* out = nullptr;
    Shown shown;
    int answer = Prompt(inv.inventory, 0x409, &out, &shown, [](HWND dialog, HWND list) {
        // Selecting by message tells the dialog nothing, but OnNext reads the current selection
        // when the double click arrives, so no LBN_SELCHANGE is needed.
        SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Serial")), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_NEWSESSION_LIST, LBN_DBLCLK), LPARAM(list));
    });
    EXPECT_EQ(IDC_NEWSESSION_NEXT, answer);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ("Serial", std::string(out->name));
    delete out;

    // A pointer to a local object shows whether Back writes to *out: it must come back unchanged.
    CCommMethod keep;
    CCommMethod* untouched = &keep;
    answer = Prompt(inv.inventory, 0x409, &untouched, &shown,
                    [](HWND dialog, HWND) { Press(dialog, IDC_NEWSESSION_BACK); });
    // IDC_NEWSESSION_BACK is 2, the value of IDCANCEL, so Back runs MFC's normal cancel and no
    // result is taken.
    EXPECT_EQ(IDCANCEL, answer);
    EXPECT_EQ(&keep, untouched);
}

TEST(NewSessionDialog, WithoutMethodsNextEndsWithNoResult)
{
    Inventory inv(false);
    ASSERT_NE(nullptr, inv.inventory);
    CCommMethod* out = nullptr;
    Shown shown;
    int answer = Prompt(inv.inventory, 0x409, &out, &shown,
                        [](HWND dialog, HWND) { Press(dialog, IDC_NEWSESSION_NEXT); });
    EXPECT_EQ("", shown.items);
    EXPECT_EQ(IDC_NEWSESSION_NEXT, answer);
    EXPECT_EQ(nullptr, out);
    // A null inventory behaves like an empty one, since both OnInitDialog and OnOK test the
    // pointer before using it.
    answer = Prompt(nullptr, 0x409, &out, &shown, [](HWND dialog, HWND) { Press(dialog, IDC_NEWSESSION_NEXT); });
    EXPECT_EQ(IDC_NEWSESSION_NEXT, answer);
    EXPECT_EQ(nullptr, out);
}

// An installed default method ends the dialog at once; one not installed leaves it to the user.
TEST(NewSessionDialog, TheHostsDefaultMethodEndsTheDialogByItself)
{
    Inventory inv(true);
    ASSERT_NE(nullptr, inv.inventory);
    // "serial" matches Serial without regard to case, so the dialog ends unseen. MSSNA is in the
    // inventory but hidden, and Modem is not there at all, so neither is found in the list. The
    // dialog then shows with Telnet selected, and Next takes that.
    struct Case {
        const char* preset;
        bool appears;
        const char* chosen;
    } cases[] = {{"serial", false, "Serial"}, {"MSSNA", true, "Telnet"}, {"Modem", true, "Telnet"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        theApp.preset = c.preset;
        CCommMethod* out = nullptr;
        Shown shown;
        bool appeared = false;
        // The button press runs only if the dialog shows, so in the "serial" case the answer and
        // the result come from the preset alone.
        int answer = Prompt(inv.inventory, 0x409, &out, &shown,
                            [](HWND dialog, HWND) { Press(dialog, IDC_NEWSESSION_NEXT); }, &appeared);
        EXPECT_EQ(c.appears, appeared);
        EXPECT_EQ(IDC_NEWSESSION_NEXT, answer);
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(c.chosen, std::string(out->name));
        delete out;
    }
    // theApp is shared by all tests, and a preset left behind could end the dialog of a later one
    // by itself.
    theApp.preset.clear();
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.module = &g_moduleDescriptor;
    options.winInit = true;
    return orvatest::RunTests(argc, argv, options);
}

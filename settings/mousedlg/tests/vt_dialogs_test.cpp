// The same commands in VT420 sessions of vtemul.dll on the loopback method:
// Clickwise edits the VT view's mouse actions, Session Options shows its
// four pages, and a new session takes its method from the New Session
// dialog; all from the module's own resources.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <allemview.h>
#include <basedoc.h>
#include <host/hostapp.h>
#include <host/inventory.h>
#include <mouseactions.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <mousedlgres.h>
#include <newsessionres.h>

#include <string>

#include "shown_window.h"

// The host program without a default method, so the New Session dialog waits for the user.
class CVtDialogsHostApp : public CHostApp {
public:
    CVtDialogsHostApp() : CHostApp("VT dialogs test") {}
    BOOL GetDefaultCommMethod(CString& out) override
    {
        out.Empty();
        return FALSE;
    }
};

CVtDialogsHostApp theApp;

namespace {

// Filled by setUp in main before the tests run. Each VtSession makes its document and frame from
// it.
CMultiDocTemplate* g_template = nullptr;

// A VT session from a session file on the loopback method, or (fromFile
// false) a new one whose method the New Session dialog gives.
struct VtSession {
    CBaseDocInfo* doc = nullptr;
    CView* view = nullptr;
    std::string path = orvatest::TempPath("vtdialogs.cvw");
    // Takes the steps of MFC's OpenDocumentFile one by one, so that the document can be given its
    // inventory between its creation and the open. With fromFile false the New Session dialog runs
    // inside this constructor, so its answers must be prepared beforehand. When a step fails, doc
    // or view stays null, and the tests assert on that.
    explicit VtSession(bool fromFile = true)
    {
        if (fromFile)
            orvatest::WriteFile(path, "[Session Settings]\r\nPersonality=vtemul\r\nCommunication Method=Loopback\r\n");
        CDocument* opened = g_template->CreateNewDocument();
        if (!opened)
            return;
        doc = static_cast<CBaseDocInfo*>(opened);
        IInventoryManager2* inventory = nullptr;
        CoCreateInstance(CLSID_InventoryManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInventoryManager2,
                         reinterpret_cast<void**>(&inventory));
        doc->SetInventoryManager(inventory);
        // Drops the constructor's own reference, and only after the document has been handed the
        // pointer.
        if (inventory)
            inventory->Release();
        CFrameWnd* frame = g_template->CreateNewFrame(doc, nullptr);
        if (!frame || !(fromFile ? doc->OnOpenDocument(path.c_str()) : doc->OnNewDocument())) {
            ADD_FAILURE() << "the session did not open";
            doc = nullptr;
            return;
        }
        g_template->InitialUpdateFrame(frame, doc, TRUE);
        POSITION pos = doc->GetFirstViewPosition();
        view = pos ? doc->GetNextView(pos) : nullptr;
        doc->SetStartupMode(2, TRUE);
        auto* session = static_cast<COrvaBaseDoc*>(opened);
        // Waits up to 5000 ms while messages are pumped, so that a connection made through window
        // messages can complete.
        EXPECT_TRUE(orvatest::PumpUntil([&] { return session->IsOnline() != FALSE; }, 5000)) << "not connected";
    }
    // The flag is cleared so that closing has nothing to save. OnCloseDocument destroys the
    // frames, and in MFC normally the document too, so neither doc nor view may be used after it.
    ~VtSession()
    {
        if (doc) {
            doc->SetModifiedFlag(FALSE);
            doc->OnCloseDocument();
        }
        DeleteFileA(path.c_str());
    }
    // Null for a missing view or one not named CVT420View, so the cast is not reached with another
    // class.
    CMouseActionMap* Map()
    {
        bool vt = view && lstrcmpA(view->GetRuntimeClass()->m_lpszClassName, "CVT420View") == 0;
        return vt ? static_cast<CAllEmView*>(view)->GetMouseActions() : nullptr;
    }
};

// Posted so that the callback can return before the dialog handles the button.
void Press(HWND window, int id) { PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

TEST(VtDialogs, ClickwiseStoresTheChoiceInTheVtMap)
{
    VtSession s;
    ASSERT_NE(nullptr, s.Map());
    s.Map()->SetMouseButtons(2);
    // A precondition: if the default were already Type Selected Word, finding it after OK would
    // prove nothing.
    ASSERT_NE(MA_TYPE_WORD, s.Map()->Entry(MOUSE_CTL_RIGHT_DBLCLK).action);
    int rows = 0;
    shown::WhileShown act("Clickwise", [&](HWND dialog) {
        // The combo belongs to the list, so it is looked up there, and its notification below goes
        // to the list while the list's own goes to the dialog. Setting a selection by message
        // notifies nobody, hence both are sent by hand.
        HWND list = GetDlgItem(dialog, IDC_MOUSE_LIST), combo = GetDlgItem(list, IDC_MOUSE_ACTION_COMBO);
        rows = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Control Right Double Click")), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_MOUSE_LIST, LBN_SELCHANGE), LPARAM(list));
        SendMessageA(combo, CB_SETCURSEL, SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Type Selected Word")), 0);
        SendMessageA(list, WM_COMMAND, MAKEWPARAM(IDC_MOUSE_ACTION_COMBO, CBN_SELCHANGE), LPARAM(combo));
        Press(dialog, IDOK);
    });
    // Returns after the modal dialog has ended, so act must already be waiting, and what it stored
    // can be read from here on.
    s.view->SendMessage(WM_COMMAND, ID_MOUSE_ACTIONS_COMMAND, 0);
    ASSERT_TRUE(act.Ran()) << "the dialog did not show";
    // With two buttons there are 2 left and 8 right events, and no middle ones.
    EXPECT_EQ(10, rows);
    EXPECT_EQ(MA_TYPE_WORD, s.Map()->Entry(MOUSE_CTL_RIGHT_DBLCLK).action);
    EXPECT_TRUE(s.doc->IsModified());
    s.Map()->SetMouseButtons(3);
}

TEST(VtDialogs, SessionOptionsShowsItsFourPages)
{
    VtSession s;
    ASSERT_NE(nullptr, s.doc);
    std::string pages;
    shown::WhileShown act("Session Options", [&](HWND sheet) {
        HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
        for (int i = 0, n = int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
            char text[64] = {};
            TCITEMA item = {};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(tabs, TCM_GETITEMA, i, LPARAM(&item));
            // Every title is followed by a bar, so the expected text ends in one too, and a page
            // too many or out of order shows.
            pages += std::string(text) + "|";
        }
        // Cancel ends the sheet, and the document must then still be unmodified.
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    s.view->SendMessage(WM_COMMAND, 32796, 0);
    ASSERT_TRUE(act.Ran()) << "the sheet did not show";
    EXPECT_EQ("Capture|Paste|Character Conversion|Macros|", pages);
    EXPECT_FALSE(s.doc->IsModified());
}

TEST(VtDialogs, ANewSessionTakesTheMethodChosenInTheNewSessionDialog)
{
    AfxTestHook::Reset();
    // Queued before the session is made, because the dialog comes up while VtSession is being
    // constructed. No pending answer afterwards means that the dialog took this one.
    AfxTestHook::Expect(AfxTestKind::Dialog)
        .Template(IDD_NEW_SESSION)
        .Select(IDC_NEWSESSION_LIST, "Loopback")
        .Press(IDC_NEWSESSION_NEXT);
    VtSession s(false);
    EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "the dialog did not show";
    ASSERT_NE(nullptr, s.doc);
    const CCommMethod* method = static_cast<COrvaBaseDoc*>(static_cast<CDocument*>(s.doc))->GetCommMethod();
    ASSERT_NE(nullptr, method);
    EXPECT_EQ("Loopback", std::string(method->name));
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    options.optionalServers = {"orvacomp.dll"};
    options.winInit = true;
    options.setUp = [] {
        g_template = orvatest::AddPersonalityTemplate(theApp, "vtemul.dll");
        if (!g_template)
            return false;
        // Made with new and not deleted here, since an MFC frame window deletes itself when its
        // window is destroyed. A failed Create makes setUp return false without showing anything.
        CMDIFrameWnd* main = new CMDIFrameWnd;
        return main->Create(nullptr, "VT dialogs test") && orvatest::ShowMainWindow(main);
    };
    options.tearDown = orvatest::CloseMainWindow;
    return orvatest::RunTests(argc, argv, options);
}

// The host services of CHostApp driven in-process: callbacks on the UI
// thread, quiet answers, directories, language modules, the FTP utility
// present and absent, the personality loader and the host's objects.
#include <gtest/gtest.h>

#include "app/hostint.h"
#include "app/resource.h"
#include "app/toolbarsres.h"

#include <commctrl.h>

#include <host/cvutil32.h>
#include <host/inventory.h>

#include "afx/testhook.h"
#include "components/ftp.h"
#include "hostrun.h"

#include <testsupport/wintest.h>

// Calls the host's services directly on one application object in the test's own process. main()
// starts the framework, OLE and the host services, runs the tests and takes these down again in
// reverse. The tests run on the thread of main(), which is the UI thread, so a test that waits for
// posted work has to handle messages with Pump(). They share theApp and parts of the registry, so
// much of the code removes or puts back what a test has changed. The windowed tests come last and
// build real main windows.
COrvaHostApp theApp;

namespace {

// Handles this thread's window messages for about the given time. The loop body runs at least
// once, even for 0.
void Pump(DWORD ms)
{
    // The end is tested with a signed difference, which holds when the tick count wraps: with end
    // at 5 and the count at 0xFFFFFFFB the difference is -10, and the loop goes on.
    DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Keeps the loop from using a whole processor while the queue is empty.
        Sleep(2);
    } while ((LONG)(GetTickCount() - end) < 0);
}

TEST(HostApp, IsFoundAsTheHostApplication)
{
    EXPECT_EQ(OrvaGetHostApp(), &theApp);
    EXPECT_TRUE(theApp.IsKindOf(RUNTIME_CLASS(CHostApp)));
}

// Which thread ran the callback and how often. A thread of 0 means that it has not run.
struct CallbackRecord {
    DWORD thread = 0;
    int runs = 0;
};

void RecordCallback(void* p)
{
    CallbackRecord* r = static_cast<CallbackRecord*>(p);
    r->thread = GetCurrentThreadId();
    ++r->runs;
}

// Shared by the test and its worker thread. It lives on the test's stack, so the test has to wait
// for the worker before it returns.
struct CallbackJob {
    CallbackRecord record;
    // -1 means nothing stored yet; 0 would mean that PostCallback came back before the callback
    // had run.
    int runsSeenAfterReturn = -1;
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

DWORD WINAPI CallbackWorker(void* p)
{
    CallbackJob* j = static_cast<CallbackJob*>(p);
    theApp.PostCallback(RecordCallback, &j->record);
    // Taken before anything else can happen in this thread, so a 1 shows that PostCallback waited
    // for the callback and did not just queue it.
    j->runsSeenAfterReturn = j->record.runs;
    SetEvent(j->done);
    return 0;
}

TEST(HostApp, PostCallbackRunsOnceOnTheUiThreadBeforeReturning)
{
    CallbackRecord onUi;
    // No messages are pumped between this call and the checks, so the callback cannot have been
    // left in a queue.
    theApp.PostCallback(RecordCallback, &onUi);   // from the UI thread: at once
    EXPECT_EQ(onUi.runs, 1);
    EXPECT_EQ(onUi.thread, GetCurrentThreadId());

    CallbackJob job;
    HANDLE worker = CreateThread(nullptr, 0, CallbackWorker, &job, 0, nullptr);
    // The UI thread has to go on handling messages here, since it is the one that must run the
    // worker's callback; a plain wait would hold up both. The zero timeout only looks at the
    // event, and after 500 rounds of at least 10 ms the test gives up.
    for (int i = 0; i < 500 && WaitForSingleObject(job.done, 0) != WAIT_OBJECT_0; ++i)
        Pump(10);
    // The event is set just before the worker returns, so the thread itself has to be waited for
    // before job goes away.
    WaitForSingleObject(worker, 5000);
    CloseHandle(worker);
    CloseHandle(job.done);
    EXPECT_EQ(job.runsSeenAfterReturn, 1);
    EXPECT_EQ(job.record.thread, GetCurrentThreadId());
}

TEST(HostApp, QuietModeAnswersTheDefaultButton)
{
    // The answer is the button that the MB_DEFBUTTON flag picks, counted in the order of the box:
    // the second of Abort, Retry, Ignore is Retry. Without such a flag it is the first, and an
    // icon flag changes nothing.
    struct Case {
        UINT flags;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_ICONSTOP, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON4, IDYES},   // no fourth button: the first
    };
    // Set on the shared object, so it is switched off again at the end for the tests that follow.
    theApp.State().quiet = TRUE;
    for (const Case& c : cases) {
        EXPECT_EQ(QuietMessageBoxAnswer(c.flags), c.answer) << std::hex << c.flags;
        // The service has to give the same answer as the bare function, without waiting for a
        // user.
        EXPECT_EQ(theApp.MessageBoxWnd(nullptr, "question", nullptr, c.flags), c.answer);
    }
    CString path = "x.cvw";
    EXPECT_EQ(theApp.SaveSessionAsDialog(path, nullptr, nullptr), 0);   // no dialog while quiet
    theApp.State().quiet = FALSE;
}

TEST(HostApp, DirectoriesAndSwitches)
{
    CString dir;
    EXPECT_TRUE(theApp.GetDirectory(dir, HOSTDIR_KEYMAP, nullptr));
    EXPECT_EQ(dir, ".");
    EXPECT_TRUE(theApp.GetDirectory(dir, HOSTDIR_KEYMAP_ALT, nullptr));
    EXPECT_EQ(dir, "<NONE>");
    EXPECT_TRUE(theApp.GetDirectory(dir, HOSTDIR_USER_MACROS, nullptr));
    // This is the default, with no choice stored. The test of the location dialog stores another
    // directory and removes it again at its end.
    EXPECT_EQ(std::string((LPCSTR)dir), BinDir());   // ends in a backslash
    // An unknown number returns FALSE but still fills in the fallback, so a caller can use dir
    // either way.
    EXPECT_FALSE(theApp.GetDirectory(dir, 99, "fallback"));
    EXPECT_EQ(dir, "fallback");
    EXPECT_FALSE(theApp.AreHostCommandsEnabled());   // off until the user allows them
    EXPECT_EQ(theApp.GetViewRegistryCookie(), -1);
    int urls = 0, mail = 0;
    EXPECT_TRUE(theApp.GetHotlinkOptions(&urls, &mail));
    CString text;
    theApp.GetDefaultMacroFile(text, 0);
    EXPECT_FALSE(text.IsEmpty());
    // With 1 as the second argument the text passed in stays, while 0 above filled an empty one.
    CString kept = "mine";
    theApp.GetDefaultMacroFile(kept, 1);
    EXPECT_EQ(kept, "mine");
}

// Registers two languages for a module name of its own, one with a file that exists and one
// without. The keys are under HKEY_LOCAL_MACHINE, so the test needs the right to write there.
TEST(HostApp, LanguageModuleMustBeRegisteredAndPresent)
{
    // Each language is a subkey named by its id in four hex digits: 0x407 is looked up as 0407 and
    // 0x40C as 040C.
    const char* key = "Software\\Orvanel\\Modules\\Personality\\HOSTTEST";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(key) + "\\Languages\\0407").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    std::string present = BinDir() + "orvacomp.dll";
    // The size of a REG_SZ value includes the closing zero, which size() leaves out.
    RegSetValueExA(h, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(present.c_str()), (DWORD)present.size() + 1);
    RegCloseKey(h);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(key) + "\\Languages\\040C").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const char gone[] = "C:\\nowhere\\lang_fr.dll";
    // sizeof of the array already counts the closing zero, so nothing is added here.
    RegSetValueExA(h, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(gone), sizeof gone);
    RegCloseKey(h);

    EXPECT_TRUE(theApp.CheckLanguageModule("Personality\\HOSTTEST", 0x407));
    EXPECT_FALSE(theApp.CheckLanguageModule("Personality\\HOSTTEST", 0x40C));   // registered, file gone
    EXPECT_FALSE(theApp.CheckLanguageModule("Personality\\HOSTTEST", 0x410));   // not registered
    // Folded like a file path, this name would lead to the registered module; it must be turned
    // down all the same.
    EXPECT_FALSE(theApp.CheckLanguageModule("Personality\\HOSTTEST\\..\\HOSTTEST", 0x407));
    EXPECT_FALSE(theApp.CheckLanguageModule("", 0x407));
    // Takes both language subkeys along; RegDeleteKey would fail on a key that still has subkeys.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
}

// Reads back a string the FTP utility has left for the current user. A missing value gives an
// empty string, because the buffer starts as zeros, and the size passed leaves its last byte as
// the closing zero.
std::string ReadStateString(const char* name)
{
    char value[256] = {};
    DWORD size = sizeof value - 1;
    RegGetValueA(HKEY_CURRENT_USER, FTP_STANDIN_STATE_KEY, name, RRF_RT_REG_SZ, nullptr, value, &size);
    return value;
}

TEST(HostApp, FtpUtilityStartsWhenInstalledAndIsAbsentOtherwise)
{
    ASSERT_TRUE(RegisterServer("orvacomp.dll"));
    ASSERT_TRUE(theApp.IsUtilityInstalled("FTP"));
    EXPECT_FALSE(theApp.IsUtilityInstalled("Kermit"));

    // What a session leaves for the utility while it starts.
    HKEY h = nullptr;
    // A volatile key is gone after a restart, even if the test stops before it deletes it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, FTP_HANDOVER_KEY, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    const char host[] = "ftp.example.test";
    DWORD mode = 1;
    RegSetValueExA(h, "DefaultHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(host), sizeof host);
    RegSetValueExA(h, "DefaultMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
    RegCloseKey(h);
    // Clears what an earlier run left, so the values read below come from this start.
    RegDeleteTreeA(HKEY_CURRENT_USER, FTP_STANDIN_STATE_KEY);
    // The hand-over key is deleted right after this call, so the utility has to take the values
    // over before StartUtility returns.
    EXPECT_TRUE(theApp.StartUtility("FTP", nullptr, 0x407, 0));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, FTP_HANDOVER_KEY);
    EXPECT_EQ(ReadStateString("DefaultHost"), host);
    DWORD lang = 0, size = sizeof lang;
    RegGetValueA(HKEY_CURRENT_USER, FTP_STANDIN_STATE_KEY, "Language", RRF_RT_REG_DWORD, nullptr, &lang, &size);
    EXPECT_EQ(lang, 0x407u);

    // Without its class the utility is absent, and starting it fails cleanly.
    // The class is hidden from this program only: the classes root is a private
    // empty key and COM's own lookup meets a factory that refuses.
    {
        // The process id keeps test programs that run at the same time apart.
        const std::string privateRoot = "Software\\OrvaHostAppNoClasses" + std::to_string(GetCurrentProcessId());
        HKEY empty = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, privateRoot.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &empty, nullptr),
                  ERROR_SUCCESS);
        // Declared inside the block, so the refusal ends with it and the last check of the test
        // finds the class again.
        orvatest::ClassFailsHere refused(CLSID_FtpUtility);
        ASSERT_TRUE(refused.Registered());
        // From here until the root is put back no ASSERT may stand: it would return early and
        // leave the classes root redirected for the later tests. The two results are therefore
        // kept in variables and checked afterwards.
        ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, empty), ERROR_SUCCESS);
        BOOL installed = theApp.IsUtilityInstalled("FTP");
        BOOL started = theApp.StartUtility("FTP", nullptr, 0x409, 0);
        // A null key gives this process the real classes root back. The private key can be closed
        // and deleted only after that.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(empty);
        RegDeleteKeyA(HKEY_CURRENT_USER, privateRoot.c_str());
        EXPECT_FALSE(installed);
        EXPECT_FALSE(started);
    }
    // Shows that the hiding is undone and the utility is found as before.
    EXPECT_TRUE(theApp.IsUtilityInstalled("FTP"));
}

TEST(HostApp, PersonalityLoaderMakesOneTemplatePerModule)
{
    CString error;
    CString path = CPersonalityLoader::FindModule("orvatestpers", error);
    ASSERT_FALSE(path.IsEmpty()) << (LPCSTR)error;
    CMultiDocTemplate* first = CPersonalityLoader::Load(path, error);
    ASSERT_TRUE(first) << (LPCSTR)error;
    CString lower = path;
    // Despite its name the variable holds the path in capitals. Windows file names do not differ
    // by case, so both spellings must lead to the one template.
    lower.MakeUpper();
    EXPECT_EQ(CPersonalityLoader::Load(lower, error), first);   // the same module, named differently
    CString name;
    EXPECT_TRUE(first->GetDocString(name, CDocTemplate::docName));
    EXPECT_EQ(name, "Test session");

    EXPECT_TRUE(CPersonalityLoader::FindModule("nothere", error).IsEmpty());
    EXPECT_NE(error.Find("nothere.dll not found"), -1);
    // This module can be loaded but lacks the export, while the file below cannot be loaded at
    // all; each has a reason of its own.
    EXPECT_FALSE(CPersonalityLoader::Load(CString(BinDir().c_str()) + "orvacomp.dll", error));
    EXPECT_NE(error.Find("no IsOrvanelPersonalityDLL"), -1);
    EXPECT_FALSE(CPersonalityLoader::Load("C:\\nowhere\\x.dll", error));
    EXPECT_NE(error.Find("cannot be loaded"), -1);
}

TEST(HostApp, InventoryComesFromTheServices)
{
    if (GetFileAttributesA((BinDir() + "orvasvc.dll").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "orvasvc.dll is not built in this tree";
    ASSERT_TRUE(RegisterServer("orvasvc.dll"));
    IInventoryManager2* inventory = theApp.GetInventoryManager();
    ASSERT_TRUE(inventory);
    EXPECT_EQ(theApp.GetInventoryManager(), inventory);   // one object, kept by the host
    HANDLE methods = nullptr;
    // A null parent stands for the top level. The handle that comes back is the parent for the
    // next call.
    EXPECT_EQ(inventory->OpenItem(nullptr, "commmethod", &methods), S_OK);
    HANDLE telnet = nullptr;
    EXPECT_EQ(inventory->OpenItem(methods, "Telnet", &telnet), S_OK);
    CString name;
    EXPECT_TRUE(theApp.GetDefaultCommMethod(name));
    EXPECT_EQ(name, "Telnet");
}

TEST(HostApp, LanguageAndLocationDialogsKeepTheChoice)
{
    AfxTestHook::Install();
    // The answer has to be queued before the dialog is opened, because LanguageDialog returns only
    // once the dialog is closed.
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_LANGUAGE).Select(IDC_LANGUAGE_LIST, "German (0407)").Press(IDOK);
    theApp.LanguageDialog();
    EXPECT_EQ(GetDefaultLangID(), 0x407);   // new sessions start in German
    // The choice has to be in the stored options as well as in the running program.
    EXPECT_EQ(theApp.GetProfileInt("Options", "Language", 0), 0x407u);
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_LANGUAGE).Select(IDC_LANGUAGE_LIST, "French (040C)").Press(IDCANCEL);
    theApp.LanguageDialog();
    EXPECT_EQ(GetDefaultLangID(), 0x407);   // cancelled: unchanged

    AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_OPTIONS_LOCATIONS).SetText(IDC_USER_MACROS, "C:\\macros\\").Press(IDOK);
    theApp.OptionsDialog(nullptr, 1);
    CString dir;
    theApp.GetDirectory(dir, HOSTDIR_USER_MACROS, nullptr);
    EXPECT_EQ(dir, "C:\\macros\\");
    // An answer still waiting would mean that one of the three dialogs never opened.
    EXPECT_EQ(AfxTestHook::PendingAnswers(), 0u);
    AfxTestHook::Uninstall();
    // A null value deletes the entry, so the user macro directory is the default again.
    theApp.WriteProfileString("Directories", "UserMacros", nullptr);
    // The default language is shared state, and later tests start new sessions.
    SetDefaultLangID(0x409);
}

TEST(HostApp, ViewRegistryAndApplicationObject)
{
    IViewRegistry* views = theApp.GetViewRegistry();
    ASSERT_TRUE(views);
    // A message-only window gives a real handle without showing anything.
    HWND wnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // A null window is refused, and the number 3 stays free for the next call.
    EXPECT_EQ(views->AddView(nullptr, 3), E_INVALIDARG);
    EXPECT_EQ(views->AddView(wnd, 3), S_OK);
    EXPECT_EQ(theApp.State().viewRegistry.FindView(3), wnd);
    EXPECT_EQ(views->RemoveView(3), S_OK);
    // Removing a view that is not there is no error: S_FALSE still counts as success, so a caller
    // who cares has to compare with S_OK.
    EXPECT_EQ(views->RemoveView(3), S_FALSE);
    DestroyWindow(wnd);

    // Reads the name as a script would, late bound: first the id for "Name", then a property get
    // with that id.
    IDispatch* app = theApp.GetApplicationDispatch();
    ASSERT_TRUE(app);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Name")};
    DISPID id = 0;
    ASSERT_EQ(app->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none = {};
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(app->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_STREQ(v.bstrVal, L"Orvanel Host");
    // The string in the result belongs to the caller and is freed here.
    VariantClear(&v);
    app->Release();
}

// Joins the texts of one menu level, each followed by a bar, for searching and for failure
// messages. Items are read by position, as submenus have no command id. A separator adds an empty
// text, and text beyond 63 characters is cut off.
std::string MenuTexts(HMENU menu)
{
    std::string all;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        all += std::string(text) + "|";
    }
    return all;
}

// The name has to include the & of the access key, as in "&Window". The result is null if no item
// matches, and also if the matching item opens no submenu.
HMENU SubMenuNamed(HMENU bar, const char* name)
{
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char text[64] = {};
        GetMenuStringA(bar, i, text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == name)
            return GetSubMenu(bar, i);
    }
    return nullptr;
}

// The main window's toolbars: their buttons, the stored choice, their tips and
// prompts, and the Toolbars dialog that shows and hides them (Cancel keeps all).
TEST(HostWindowed, ToolbarsTheirTipsAndTheirChoice)
{
    const std::string store = "HostToolbarTest" + std::to_string(GetCurrentProcessId());
    // Written before the frame is loaded, since the bars take up the stored choice when they are
    // made. Standard gets no entry and so shows its default, which is visible.
    COptionsStore(store.c_str()).WriteInt("Toolbars", "Windows", 0);
    // Not deleted here: a frame window deletes its own object when the window is destroyed.
    CMainFrame* main = new CMainFrame;
    main->m_toolbars.SetStoreName(store.c_str());
    ASSERT_TRUE(main->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW));
    CToolbarManager& bars = main->m_toolbars;
    // Lists the ids of a bar in order, separators included. A bar without a window gives an empty
    // list, as the test of m_hWnd comes before the message is sent.
    auto ids = [](CToolBar& bar) {
        std::vector<UINT> out;
        for (int i = 0; bar.m_hWnd && i < int(bar.SendMessage(TB_BUTTONCOUNT)); ++i)
            out.push_back(bar.GetItemID(i));
        return out;
    };
    EXPECT_EQ((std::vector<UINT>{ID_FILE_NEW_SESSION, ID_FILE_OPEN, ID_SEPARATOR, ID_TOOLS_OPTIONS, ID_TOOLS_LANGUAGE,
                                 ID_SEPARATOR, ID_APP_ABOUT}),
              ids(bars.Bar(CToolbarManager::kStandard)));
    EXPECT_EQ((std::vector<UINT>{ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}),
              ids(bars.Bar(CToolbarManager::kWindows)));
    auto images = HIMAGELIST(bars.Bar(CToolbarManager::kStandard).SendMessage(TB_GETIMAGELIST));
    // Seven entries less two separators make five buttons.
    EXPECT_EQ(5, images ? ImageList_GetImageCount(images) : 0) << "one image per button of the bitmap";
    CString name;
    bars.Bar(CToolbarManager::kWindows).GetWindowText(name);
    EXPECT_STREQ("Windows", name);
    EXPECT_TRUE(bars.IsShown(CToolbarManager::kStandard));
    EXPECT_FALSE(bars.IsShown(CToolbarManager::kWindows)) << "the stored choice";

    // A tip asked for by a button's id, and the prompt in the status bar.
    TOOLTIPTEXTA tip = {};
    // Built by hand as a tooltip control would send it; the frame answers by setting lpszText.
    tip.hdr.hwndFrom = bars.Bar(CToolbarManager::kStandard).m_hWnd;
    tip.hdr.idFrom = ID_FILE_OPEN;
    tip.hdr.code = TTN_NEEDTEXTA;
    main->SendMessage(WM_NOTIFY, ID_FILE_OPEN, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ("Open Session", tip.lpszText);
    CString prompt;
    main->GetMessageString(ID_WINDOW_CASCADE, prompt);
    EXPECT_STREQ("Arrange the session windows so they overlap", prompt);
    main->GetMessageString(AFX_IDS_IDLEMESSAGE, prompt);
    EXPECT_STREQ("Ready", prompt) << "the host's own texts stay";

    AfxTestHook::Install();
    // Drops earlier records, so the count of two further down covers just the dialogs of this
    // test.
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_TOOLBARS).Check(IDC_TOOLBARS_STANDARD, BST_UNCHECKED)
        .Check(IDC_TOOLBARS_WINDOWS).Press(IDCANCEL);
    // SendMessage returns after the dialog has closed, so the result can be checked at once.
    main->SendMessage(WM_COMMAND, ID_VIEW_TOOLBARS);
    EXPECT_TRUE(bars.IsShown(CToolbarManager::kStandard));
    EXPECT_FALSE(bars.IsShown(CToolbarManager::kWindows));
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_TOOLBARS).Check(IDC_TOOLBARS_STANDARD, BST_UNCHECKED)
        .Check(IDC_TOOLBARS_WINDOWS).Press(IDOK);
    main->SendMessage(WM_COMMAND, ID_VIEW_TOOLBARS);
    EXPECT_EQ(AfxTestHook::PendingAnswers(), 0u);
    std::vector<AfxTestRecord> shown = AfxTestHook::Records();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Toolbars", shown[0].caption);
    AfxTestHook::Uninstall();
    EXPECT_FALSE(bars.IsShown(CToolbarManager::kStandard));
    EXPECT_TRUE(bars.IsShown(CToolbarManager::kWindows));
    // The default -1 tells a missing entry from a stored 0. Standard had no entry before, so OK
    // must have written it.
    EXPECT_EQ(0, COptionsStore(store.c_str()).GetInt("Toolbars", "Standard", -1));
    EXPECT_EQ(1, COptionsStore(store.c_str()).GetInt("Toolbars", "Windows", -1));
    main->DestroyWindow();
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Orvanel\\" + store).c_str());
}

// Runs last: the windowed start-up with the personality of the command line.
TEST(HostWindowed, MainWindowMenusAndWindowList)
{
    // Starts from fresh options, so the personality is the one thing the command line would have
    // given.
    theApp.m_options = HostOptions();
    theApp.m_options.personality = "orvatestpers";
    ASSERT_TRUE(theApp.StartWindowed());
    // Lets the messages posted during start-up be handled before the window and its menus are
    // looked at.
    Pump(300);
    CMainFrame* main = static_cast<CMainFrame*>(theApp.m_pMainWnd);
    ASSERT_TRUE(main && main->m_hWnd);
    EXPECT_TRUE(main->m_wndStatusBar.m_hWnd);
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->GetActiveDocument());
    // The session's menu is in front and the window list names the session.
    HMENU bar = ::GetMenu(main->m_hWnd);
    HMENU window = SubMenuNamed(bar, "&Window");
    ASSERT_TRUE(window) << MenuTexts(bar);
    EXPECT_NE(MenuTexts(window).find("Test session"), std::string::npos) << MenuTexts(window);
    // A second session joins the list; closing them leaves the host's own menu.
    theApp.OnFileNewSession();
    Pump(200);
    EXPECT_EQ(theApp.GetOpenDocumentCount(), 2);
    theApp.CloseAllDocuments(FALSE);
    Pump(200);

    // A session file opens with the personality it names; bad ones open nothing.
    theApp.State().quiet = TRUE;
    std::string good = WriteTempFile("orva_open.cvw", "[Session Settings]\r\nPersonality=orvatestpers\r\n");
    CDocument* doc = theApp.OpenDocumentFile(good.c_str());
    ASSERT_TRUE(doc);
    // The class name shows that the document was made by the personality named in the file.
    EXPECT_STREQ(doc->GetRuntimeClass()->m_lpszClassName, "CTestPersDoc");
    std::string missing = WriteTempFile("orva_open2.cvw", "[Session Settings]\r\nPersonality=vtemul\r\n");
    EXPECT_FALSE(theApp.OpenDocumentFile(missing.c_str()));
    std::string bad = WriteTempFile("orva_open3.cvw", "not a session\r\n");
    EXPECT_FALSE(theApp.OpenDocumentFile(bad.c_str()));
    // Both earlier sessions were closed and the two bad files opened nothing, which leaves the
    // good one.
    EXPECT_EQ(theApp.GetOpenDocumentCount(), 1);
    theApp.CloseAllDocuments(FALSE);
    Pump(100);
    theApp.State().quiet = FALSE;
    // With no session left, the bar is the host's own again, with its Tools menu.
    EXPECT_NE(MenuTexts(::GetMenu(main->m_hWnd)).find("&Tools"), std::string::npos);
    main->DestroyWindow();
    // The frame object is gone after DestroyWindow, and main() still works with theApp, so the
    // pointer must not stay.
    theApp.m_pMainWnd = nullptr;
}

}  // namespace

// The order matters. The framework and OLE have to be up before the host services start, and the
// registry key is set before them so that options are kept apart from those of an installed host.
// The host's objects are released while OLE is still running, because COM objects must not be
// released after OleUninitialize.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_HIDE);
    OleInitialize(nullptr);
    theApp.SetRegistryKey("OrvanelTest");
    theApp.InitHostServices();
    int rc = RUN_ALL_TESTS();
    theApp.ReleaseHostObjects();
    OleUninitialize();
    return rc;
}

/*
 * Runs a GoogleTest program with COM, the registered servers and, where asked for, MFC set up
 * around it, and offers helpers for tests that need a document template or a main window. RunTests
 * brings the environment up before the caller's setUp and takes it down after tearDown, so test
 * code runs with all of it in place. ShowMainWindow and CloseMainWindow belong together, sharing
 * the application's main window pointer and g_hMainStatusBar.
 */
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <afxwin.h>
#include <afx/testhook.h>
#include <commctrl.h>

#include <cstdio>

namespace orvatest {

int RunTests(int argc, char** argv, const TestMainOptions& options)
{
    testing::InitGoogleTest(&argc, argv);
    // A crash is reported by the test run, not by a debugger dialog nobody answers.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Unbuffered output keeps the lines printed before a crash.
    setvbuf(stdout, nullptr, _IONBF, 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const std::string& dll : options.servers)
        if (int code = RegisterServer(dll)) {
            fprintf(stderr, "regsvr32 %s failed: %d\n", dll.c_str(), code);
            return 1;
        }
    // An optional server is registered only if its file lies beside the program, and a failure is
    // let pass.
    for (const std::string& dll : options.optionalServers)
        if (GetFileAttributesA((ProgramDir() + dll).c_str()) != INVALID_FILE_ATTRIBUTES)
            RegisterServer(dll);
    if (options.winInit) {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
        InitCommonControls();
    }
    HINSTANCE self = GetModuleHandleA(nullptr);
    if (options.module)
        RegisterModule(1, options.module, self);
    if (options.testHook)
        AfxTestHook::Install();
    // Stays 1 when setUp fails, so the run reports failure; tearDown is then skipped as well.
    int r = 1;
    if (!options.setUp || options.setUp()) {
        r = RUN_ALL_TESTS();
        if (options.tearDown)
            options.tearDown();
    } else {
        fprintf(stderr, "test set-up failed\n");
    }
    if (options.testHook)
        AfxTestHook::Uninstall();
    if (options.module)
        UnregisterModule(1, options.module, self);
    // TerminateProcess does not flush the C streams and runs no static destructors or DLL detach
    // code.
    fflush(stdout);
    fflush(stderr);
    if (options.exitAtOnce)
        TerminateProcess(GetCurrentProcess(), UINT(r));
    CoUninitialize();
    return r;
}

// The library is not freed here, as the template goes on using the runtime classes inside it. The
// application owns the template once it is added. Null means the library, its entry point or the
// entry call failed.
CMultiDocTemplate* AddPersonalityTemplate(CWinApp& app, const char* module)
{
    typedef BOOL (*Entry)(CRuntimeClass**, CRuntimeClass**, CRuntimeClass**, UINT*);
    HMODULE handle = LoadLibraryA(module);
    Entry entry = handle ? reinterpret_cast<Entry>(GetProcAddress(handle, "IsOrvanelPersonalityDLL")) : nullptr;
    CRuntimeClass *doc = nullptr, *frame = nullptr, *view = nullptr;
    UINT id = 0;
    if (!entry || !entry(&doc, &frame, &view, &id))
        return nullptr;
    CMultiDocTemplate* added = new CMultiDocTemplate(id, doc, frame, view);
    app.AddDocTemplate(added);
    return added;
}

bool ShowMainWindow(CFrameWnd* main)
{
    if (!main || !main->GetSafeHwnd()) {
        fprintf(stderr, "main window not created\n");
        return false;
    }
    AfxGetApp()->m_pMainWnd = main;
    main->ShowWindow(SW_SHOWNORMAL);
    // Zeros will do for place and size: a status bar fits itself to its parent.
    g_hMainStatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                       main->m_hWnd, nullptr, GetModuleHandleA(nullptr), nullptr);
    return true;
}

void CloseMainWindow()
{
    // Goes first, as destroying the main window would take this child along and leave a stale
    // handle.
    DestroyWindow(g_hMainStatusBar);
    g_hMainStatusBar = nullptr;
    if (CWinApp* app = AfxGetApp())
        if (CWnd* main = app->m_pMainWnd) {
            main->DestroyWindow();
            // A frame window may delete itself while being destroyed, so the object is not touched
            // again.
            app->m_pMainWnd = nullptr;
        }
}

}  // namespace orvatest

// The view tests run as the host runs sessions: the services module
// registered, COM on the UI thread, an MDI main window with a status bar,
// the module's strings found by its module key.
#include <afx/testhook.h>
#include <commctrl.h>
#include <host/configstore.h>
#include <host/cvutil32.h>

#include <fstream>

#include "view_fixture.h"
#include "view_test_ids.h"

ORVA_GUID(CLSID_ViewTestPersonality, 0x2C61B0A4, 0x7E1D, 0x4F52, 0x8A, 0x33, 0x5D, 0x10, 0x6E, 0x24, 0x9B, 0x07);

extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_ViewTestPersonality, "VTEST", "Personality\\VTEST", "View test personality", -1, "Personality\\VTEST", 0};

IMPLEMENT_DYNCREATE(CKeyView, CAllEmView)

namespace {
CWinApp theApp("view test");

int RunProgram(const char* commandLine) {
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi;
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}
}  // namespace

CTestMainFrame* MainFrame() { return static_cast<CTestMainFrame*>(theApp.m_pMainWnd); }

ViewSession::ViewSession(BOOL initialUpdate, CDocTemplate* docTemplate) : tmpl(docTemplate) {
    doc = new CKeyDoc;
    if (tmpl) tmpl->AddDocument(doc);
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CKeyView);
    context.m_pCurrentDoc = doc;
    frame = new COrvaBaseFrame;
    if (!frame->LoadFrame(IDR_VIEWTEST_SESSION, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, MainFrame(), &context)) {
        ADD_FAILURE() << "session frame not created";
        return;
    }
    view = static_cast<CKeyView*>(frame->GetActiveView());
    if (initialUpdate) frame->InitialUpdateFrame(doc, TRUE);
}

ViewSession::~ViewSession() {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();  // frame and view delete themselves
    if (tmpl) tmpl->RemoveDocument(doc);
    delete doc;
}

std::string TempPath(const std::string& name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "orvaview_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

IConfigReadWrite* OpenStore(const std::string& path, int mode) {
    IConfigReadWrite* store = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                                reinterpret_cast<void**>(&store))))
        return nullptr;
    if (FAILED(store->Open(path.c_str(), mode, g_moduleDescriptor.moduleKey, nullptr))) {
        store->Release();
        return nullptr;
    }
    return store;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (int reg = RunProgram("regsvr32 /s orvasvc.dll")) {
        fprintf(stderr, "regsvr32 orvasvc.dll failed: %d\n", reg);
        return 1;
    }
    // The optional components (keymap engine and the rest), when built.
    if (GetFileAttributesA("orvacomp.dll") != INVALID_FILE_ATTRIBUTES) RunProgram("regsvr32 /s orvacomp.dll");
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    RegisterModule(1, &g_moduleDescriptor, GetModuleHandleA(nullptr));
    InitCommonControls();
    CTestMainFrame* main = new CTestMainFrame;
    if (!main->LoadFrame(IDR_VIEWTEST_MAIN)) {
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
    UnregisterModule(1, &g_moduleDescriptor, GetModuleHandleA(nullptr));
    CoUninitialize();
    return r;
}

// The view tests run as the host runs sessions: the services module
// registered, COM on the UI thread, an MDI main window with a status bar,
// the module's strings found by its module key.
#include <testsupport/testmain.h>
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
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.optionalServers = {"orvacomp.dll"};   // the keymap engine and the rest, when built
    options.winInit = true;
    options.module = &g_moduleDescriptor;
    options.setUp = [] {
        CTestMainFrame* main = new CTestMainFrame;
        return main->LoadFrame(IDR_VIEWTEST_MAIN) && orvatest::ShowMainWindow(main);
    };
    options.tearDown = orvatest::CloseMainWindow;
    return orvatest::RunTests(argc, argv, options);
}

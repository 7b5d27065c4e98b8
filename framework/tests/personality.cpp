/*
 * Builds a session window of frame, view and document, records what reaches each of them, and
 * tears the three down again. A test constructs a TestSession, normally gives it the inventory,
 * then opens or creates a session and reads the records. Host blocks are appended under the lock
 * that Runs() also takes, so a test may poll while blocks arrive.
 */
#include "personality.h"

#include <host/inventory.h>
#include <host/cvutil32.h>
#include <afx/testhook.h>

#include <fstream>
#include <sstream>

void CTestEmDoc::ProcessHostData(void* buffer, int length)
{
    int now = ++inside;
    int seen = maxInside;
    // A failed exchange reloads seen, so the loop retries until maxInside is at least now. With
    // now 2 and seen 1 it stores 2; if another thread stored 3 first, it stops.
    while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
    }
    Run run = {std::string(static_cast<char*>(buffer), size_t(length)), GetTickCount(), 0};
    SetPrintableCount(printablePerBlock);
    run.end = GetTickCount();
    {
        std::lock_guard<std::mutex> g(lock);
        runs.push_back(run);
    }
    // Overlap is counted for the recording only; the base call below runs outside both the count
    // and the lock.
    --inside;
    CAllEmDoc::ProcessHostData(buffer, length);
}

LRESULT CTestView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OrvaMsgReconnect())
        ++reconnects;
    if (message == OrvaMsgAsynchConnect())
        ++asynchConnects;
    if (message == WM_COMMAND) {
        commands.push_back(UINT(LOWORD(wParam)));
        return 77;   // a result the sender can recognise
    }
    return CAllEmView::WindowProc(message, wParam, lParam);
}

LRESULT CTestFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE && keepOnClose) {
        ++closes;
        return 0;
    }
    if (message == WM_COMMAND)
        commands.push_back(UINT(LOWORD(wParam)));
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

TestSession::TestSession()
{
    frame = new CTestFrame;
    frame->Create(nullptr, "Test session", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300));
    view = new CTestView;
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame, AFX_IDW_PANE_FIRST, nullptr);
    doc = new CTestEmDoc;
    doc->AddView(view);
}

void TestSession::DropView()
{
    if (view && view->GetSafeHwnd())
        view->DestroyWindow();   // the view deletes itself and leaves the document
    view = nullptr;
}

DWORD TestSession::CloseDocument()
{
    // Handles are taken before the close because the view and frame objects delete themselves with
    // their windows; IsWindow needs no object.
    HWND frameWnd = frame ? frame->GetSafeHwnd() : nullptr, viewWnd = view ? view->GetSafeHwnd() : nullptr;
    DWORD start = GetTickCount();
    doc->OnCloseDocument();
    DWORD took = GetTickCount() - start;
    if (!IsWindow(viewWnd))
        view = nullptr;
    if (!IsWindow(frameWnd))
        frame = nullptr;
    return took;
}

TestSession::~TestSession()
{
    DropView();
    // Auto-delete is off for this document, so it is freed here and not when its last view goes.
    delete doc;
    if (frame && frame->GetSafeHwnd()) {
        frame->keepOnClose = FALSE;
        frame->DestroyWindow();
    }
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    std::string path = TempFile(name);
    // The qualifier is needed: a plain WriteFile would find this function again and recurse.
    orvatest::WriteFile(path, text);
    return path;
}

IInventoryManager2* CreateInventory()
{
    IInventoryManager2* inv = nullptr;
    CoCreateInstance(CLSID_InventoryManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInventoryManager2,
                     reinterpret_cast<void**>(&inv));
    return inv;
}

ILoopbackControl* LoopbackOf(IEventManager* events)
{
    ILoopbackControl* control = nullptr;
    // The handler writes through the address passed; control stays null if nothing answers.
    FireNamedEvent(events, LOOPBACK_EVENT_GETCONTROL, EVENTWORD(&control));
    return control;
}

void UseInventory(TestSession& s)
{
    IInventoryManager2* inv = CreateInventory();
    s.doc->SetInventoryManager(inv);
    if (inv)
        inv->Release();
}

std::vector<std::string> MessageBoxTexts()
{
    std::vector<std::string> texts;
    for (auto& r : AfxTestHook::Records())
        if (r.kind == AfxTestKind::MessageBox)
            texts.push_back(r.text);
    return texts;
}

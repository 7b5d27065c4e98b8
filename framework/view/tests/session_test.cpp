// A whole session through the real document and the loopback method: the
// file opens, the view connects it, host data reach the emulator through the
// view, typed characters reach the host, and the frame keeps its placement.
#include <host/commmethod.h>
#include <host/inventory.h>

#include <fstream>
#include <mutex>

#include "view_fixture.h"
#include "view_test_ids.h"

namespace {

// The emulator half of the smallest personality: it keeps what it is given.
class CPlainDoc : public CAllEmDoc {
public:
    CPlainDoc() { m_bAutoDelete = FALSE; }
    std::string received;
    void ProcessHostData(void* buffer, int length) override {
        received.append(static_cast<char*>(buffer), size_t(length));
        CAllEmDoc::ProcessHostData(buffer, length);
    }
    BSTR GetEmulationName() override { return SysAllocString(L"Plain"); }
    BSTR GetTerminalModelName() override { return SysAllocString(L"Plain"); }
};

TEST(Session, LoopbackSessionConnectsReceivesAndSendsThroughTheView) {
    const std::string path = TempPath("loop.cvw");
    std::ofstream(path, std::ios::binary)
        << "[Session Settings]\r\nCommunication Method=Loopback\r\nPlacement=0,1,-1,-1,-1,-1,20,30,420,330\r\n";

    auto* doc = new CPlainDoc;
    IInventoryManager2* inventory = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_InventoryManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInventoryManager2,
                                     reinterpret_cast<void**>(&inventory)));
    doc->SetInventoryManager(inventory);
    inventory->Release();

    // As the host's template does it: frame and view, then the file, then the initial update.
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CAllEmView);
    context.m_pCurrentDoc = doc;
    auto* frame = new COrvaBaseFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_VIEWTEST_SESSION, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, MainFrame(),
                                 &context));
    // The session connects when its view gets the focus (the startup mode
    // becomes "connect now").
    doc->SetStartupMode(STARTUP_CONNECT_ON_FOCUS, FALSE);
    ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsAsynchConnectPending(); }, 3000));  // the posted connect ran
    frame->InitialUpdateFrame(doc, TRUE);
    EXPECT_EQ(DOCSTATE_OPEN, doc->GetDocState());
    CView* view = frame->GetActiveView();
    ASSERT_NE(nullptr, view);
    view->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return doc->IsConnected() != FALSE; }, 5000));
    EXPECT_EQ(STARTUP_CONNECT, doc->GetStartupMode());

    // The session file's placement reached the frame through its settings event.
    WINDOWPLACEMENT wp = {sizeof wp};
    frame->GetWindowPlacement(&wp);
    EXPECT_EQ(20, wp.rcNormalPosition.left);
    EXPECT_EQ(330, wp.rcNormalPosition.bottom);

    ILoopbackControl* loop = nullptr;
    FireNamedEvent(doc->GetEventManager(), LOOPBACK_EVENT_GETCONTROL, EVENTWORD(&loop));
    ASSERT_NE(nullptr, loop);
    const std::string data = "login: ";
    loop->Feed(reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
    ASSERT_TRUE(PumpUntil([&] { return doc->received == data; }, 5000)) << doc->received;

    for (char c : std::string("me\r")) view->SendMessage(WM_CHAR, WPARAM(BYTE(c)), 1);
    EXPECT_EQ(S_OK, loop->WaitSent(3, 3000));
    BYTE sent[16] = {};
    DWORD total = 0;
    loop->GetSent(sent, sizeof sent, &total);
    EXPECT_EQ("me\r", std::string(reinterpret_cast<char*>(sent), total));
    loop->Release();

    doc->OnCloseDocument();
    if (frame->GetSafeHwnd()) frame->DestroyWindow();
    delete doc;
    DeleteFileA(path.c_str());
}

}  // namespace

// Data blocks, message-pumping waits, the options store and the export
// object that stands for an owner before scripts.
#include <host/cvutil32.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(DataBlocks, AllocatedZeroedAndFreedOnce)
{
    CommDataBlock* b = AllocCommDataBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->length, 0u);
    EXPECT_EQ(b->lastBlock, 0u);
    EXPECT_EQ(b->session, 0u);
    EXPECT_EQ(b->data[0], 0);
    EXPECT_EQ(b->data[COMM_BLOCK_PAYLOAD - 1], 0);
    FreeCommDataBlock(b);
    // A second free, a null and a block the library did not make do nothing.
    FreeCommDataBlock(b);
    FreeCommDataBlock(nullptr);
    CommDataBlock local = {};
    FreeCommDataBlock(&local);
}

UINT_PTR g_timerFired = 0;
HANDLE g_timerEvent = nullptr;
void CALLBACK SetOnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    g_timerFired = id;
    SetEvent(g_timerEvent);
}

TEST(Waits, ThreadTimersRunDuringTheWait)
{
    // The event is set only by a thread timer of this thread, so the wait
    // ends only if it dispatches it.
    g_timerEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    UINT_PTR id = SetTimer(nullptr, 0, 30, SetOnTimer);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(WaitWithMessageLoop(1, &g_timerEvent, FALSE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(g_timerFired, id);
    KillTimer(nullptr, id);
    CloseHandle(g_timerEvent);
}

TEST(Waits, TimeOutWaitAllAndQuit)
{
    // Nothing to wait for: the time passes while messages are dispatched.
    DWORD start = GetTickCount();
    EXPECT_EQ(WaitWithMessageLoop(0, nullptr, FALSE, 120), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 100u);

    HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    SetEvent(events[1]);
    EXPECT_EQ(WaitWithMessageLoop(2, events, FALSE, 1000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitWithMessageLoop(2, events, TRUE, 100), WAIT_TIMEOUT);   // only one is set
    std::thread setter([&] {
        Sleep(50);
        SetEvent(events[0]);
    });
    EXPECT_EQ(WaitWithMessageLoop(2, events, TRUE, 5000), WAIT_OBJECT_0);
    setter.join();

    // WM_QUIT ends the wait and stays queued for the caller's own loop.
    ResetEvent(events[0]);
    PostQuitMessage(3);
    EXPECT_EQ(WaitWithMessageLoop(1, events, FALSE, 5000), CVU_WAIT_QUIT);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(WaitWithMessageLoop(MAXIMUM_WAIT_OBJECTS, events, FALSE, 0), WAIT_FAILED);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

// A window that keeps its own queue full: each message posts the next, and
// the tenth sets an auto-reset event.
LONG g_flood = 0;
HANDLE g_floodEvent = nullptr;
LRESULT CALLBACK FloodProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_APP)
        return DefWindowProcA(hwnd, msg, wp, lp);
    if (++g_flood == 10)
        SetEvent(g_floodEvent);
    if (g_flood < 100000)
        PostMessageA(hwnd, WM_APP, 0, 0);
    return 0;
}

TEST(Waits, EndWhileMessagesKeepComing)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FloodProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WaitFloodWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    g_floodEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    PostMessageA(hwnd, WM_APP, 0, 0);
    // The wait ends with the event it took, not once the queue runs dry.
    EXPECT_EQ(WaitWithMessageLoop(1, &g_floodEvent, FALSE, 30000), WAIT_OBJECT_0);
    EXPECT_LT(g_flood, 50000);
    DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    CloseHandle(g_floodEvent);
}

TEST(Waits, ScriptStopAndInhibit)
{
    HANDLE stop = GetScriptStopEvent(nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(GetScriptStopEvent(&stop), stop);   // one per process
    SetScriptStop(TRUE);
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
    SetScriptStop(FALSE);
    EXPECT_EQ(WaitForSingleObject(stop, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_FALSE(IsWaitInhibited(0));
    SetWaitInhibited(TRUE);
    EXPECT_TRUE(IsWaitInhibited(0));
    SetWaitInhibited(FALSE);
}

TEST(Options, RoundTripAndDefaults)
{
    COptionsStore store("OptionsTest");
    EXPECT_EQ(store.GetInt("Section", "Missing", 17), 17);
    EXPECT_TRUE(store.WriteInt("Section", "Count", -5));
    EXPECT_EQ(store.GetInt("Section", "Count", 0), -5);
    EXPECT_TRUE(store.WriteString("Section", "Name", "alpha"));
    EXPECT_EQ(std::string(store.GetString("Section", "Name", "")), "alpha");
    // A value of the other type answers the default.
    EXPECT_EQ(store.GetInt("Section", "Name", 9), 9);
    EXPECT_EQ(std::string(COptionsStore("OptionsTest").GetString("Other", "Name", "dflt")), "dflt");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Orvanel\\OptionsTest");
}

// An owner with one method, DISPID 1, answering 42, and the owner link.
class Owner : public IDispatch, public IScriptOwnerLink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == IID_IScriptOwnerLink)
            *ppv = static_cast<IScriptOwnerLink*>(this);
        else
            return *ppv = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override
    {
        return ids[0] = 1, S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override
    {
        if (id != 1 || !result)
            return DISP_E_MEMBERNOTFOUND;
        V_VT(result) = VT_I4;
        V_I4(result) = 42;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLink(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLink(IUnknown* p) override
    {
        linkCleared += p == nullptr;
        return S_OK;
    }
    LONG refs = 1;
    int linkCleared = 0;
};

TEST(ExportDispatch, ForwardsToItsOwnerUntilDetached)
{
    Owner owner;
    IExportDispatch* exp = CreateExportDispatch();
    ASSERT_NE(exp, nullptr);
    IDispatch* disp = QueryDispatch(exp);
    ASSERT_NE(disp, nullptr);
    DISPPARAMS none = {};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &v, nullptr, nullptr), CO_E_OBJNOTCONNECTED);

    ASSERT_EQ(exp->SetOwner(&owner), S_OK);
    EXPECT_EQ(owner.refs, 2);
    ASSERT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(V_I4(&v), 42);

    exp->SetOwner(nullptr);
    EXPECT_EQ(owner.refs, 1);
    EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &v, nullptr, nullptr), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(owner.linkCleared, 0);
    disp->Release();
    exp->Release();
}

TEST(ExportDispatch, FinalReleaseDetachesFromTheOwner)
{
    Owner owner;
    IExportDispatch* exp = CreateExportDispatch();
    exp->SetOwner(&owner);
    exp->Release();
    EXPECT_EQ(owner.linkCleared, 1);
    EXPECT_EQ(owner.refs, 1);
    EXPECT_EQ(QueryDispatch(nullptr), nullptr);
    EXPECT_EQ(GetCmdTargetDispatch(nullptr), nullptr);
}

TEST(Documents, CountFollowsTheNotifications)
{
    const int before = GetDocumentCount();
    NotifyDocumentCreated();
    NotifyDocumentCreated();
    EXPECT_EQ(GetDocumentCount(), before + 2);
    NotifyDocumentDestroyed();
    NotifyDocumentDestroyed();
    NotifyDocumentDestroyed();   // one too many never goes below zero
    EXPECT_EQ(GetDocumentCount(), before > 0 ? before - 1 : 0);
}

}  // namespace

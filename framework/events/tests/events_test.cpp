// Registrations, subscriptions and handler bases over the host's event
// manager: results through word 0, unsubscribing (also from inside a
// firing), firing on a second thread, and the manager's lifetime.
#include <events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

typedef HRESULT(STDAPICALLTYPE* GETCLASSOBJECT)(REFCLSID, REFIID, void**);

// Loads the service DLL once per interface type, since each instantiation has its own static, and
// never frees it. The result carries the reference CreateInstance gave, which the caller must
// release; it is null when the DLL, its entry point, the class or the interface is unavailable.
template <class I>
I* CreateService(REFCLSID clsid, REFIID iid)
{
    static HMODULE svc = LoadLibraryA("orvasvc.dll");
    auto get = svc ? (GETCLASSOBJECT)GetProcAddress(svc, "DllGetClassObject") : nullptr;
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(clsid, IID_IClassFactory, (void**)&factory)))
        return nullptr;
    I* p = nullptr;
    factory->CreateInstance(nullptr, iid, (void**)&p);
    factory->Release();
    return p;
}

// Forwards to the real manager and counts what the classes call.
class CountingManager : public IEventManager {
public:
    // Takes over the caller's reference on real without adding one; the destructor gives it back.
    explicit CountingManager(IEventManager* real) : m_real(real) {}
    ~CountingManager() { m_real->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IID_IUnknown && riid != IID_IEventManager)
            return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Only counts: reaching 0 deletes nothing, because the fixture's unique_ptr owns this object.
    // Tests can therefore still read refs after the last release.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE RegisterEvent(DWORD* c, const CString& n) override { return m_real->RegisterEvent(c, n); }
    HRESULT STDMETHODCALLTYPE UnregisterEvent(DWORD c) override { return m_real->UnregisterEvent(c); }
    HRESULT STDMETHODCALLTYPE Advise(DWORD* c, const CString& n, DWORD_PTR x, CEventHandlerBase* h) override
    {
        return m_real->Advise(c, n, x, h);
    }
    HRESULT STDMETHODCALLTYPE GetHandlerCount(const CString& n, int* c) override { return m_real->GetHandlerCount(n, c); }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD c, CEventHandlerBase* h) override
    {
        unadvised++;
        return m_real->Unadvise(c, h);
    }
    HRESULT STDMETHODCALLTYPE FireEvent(DWORD c, DWORD f, void* b) override { return m_real->FireEvent(c, f, b); }

    // Starts at 1 for the test's own reference. Atomic because one test takes and drops references
    // on a second thread.
    std::atomic<LONG> refs{1};
    std::atomic<int> unadvised{0};

private:
    IEventManager* m_real;
};

// One object handling two events through two bases.
class CSessionPart : public CLangChangeEventHandler, public CMiscGetHostNameEventHandler {
public:
    int LangChangeCommand(DWORD lang) override
    {
        lastLang = lang;
        langThread = GetCurrentThreadId();
        return answer;
    }
    EVENTWORD GetHostName(char* buffer) override
    {
        // The limit equals the 261-byte array the test passes. Only a pointer arrives here, so the
        // caller must supply at least that much room.
        snprintf(buffer, 261, "%s", "host.example");
        return 1;
    }
    DWORD lastLang = 0;
    DWORD langThread = 0;
    int answer = 5;
};

class NamedEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        IEventManager* real = CreateService<IEventManager>(CLSID_EventManager, IID_IEventManager);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with an
        // empty m_mgr.
        ASSERT_NE(real, nullptr) << "orvasvc.dll's event manager";
        m_mgr = std::make_unique<CountingManager>(real);
    }
    std::unique_ptr<CountingManager> m_mgr;
};

TEST_F(NamedEvents, ResultComesBackInWordZero)
{
    // Nobody handles it: word 0 stays 0.
    EXPECT_EQ(FireNamedEvent(m_mgr.get(), "LangChangeEvent", 0x407), 0);

    CSessionPart part;
    {
        // The cast picks one of the two CEventHandlerBase subobjects; a plain &part would be
        // ambiguous. It also decides which Invoke, and so which typed method, the event reaches.
        CEventSubscription sub(m_mgr.get(), "LangChangeEvent", static_cast<CLangChangeEventHandler*>(&part));
        CEventSubscription host(m_mgr.get(), "MiscGetHostNameEvent", static_cast<CMiscGetHostNameEventHandler*>(&part));
        EXPECT_EQ(FireNamedEvent(m_mgr.get(), "LangChangeEvent", 0x407), 5);
        EXPECT_EQ(part.lastLang, 0x407u);
        char name[261] = {0};
        EXPECT_EQ(FireNamedEvent(m_mgr.get(), "MiscGetHostNameEvent", (EVENTWORD)name), 1);
        EXPECT_STREQ(name, "host.example");
    }
    // Destroyed: a later firing no longer reaches the handler.
    part.lastLang = 0;
    EXPECT_EQ(FireNamedEvent(m_mgr.get(), "LangChangeEvent", 0x40C), 0);
    EXPECT_EQ(part.lastLang, 0u);
    // One for each subscription with a handler; the temporary sources made by FireNamedEvent add
    // none.
    EXPECT_EQ(m_mgr->unadvised, 2);
}

TEST_F(NamedEvents, SourceRegistrationNeverUnadvisesAndHoldsTheManager)
{
    {
        CEventSubscription source(m_mgr.get(), "CommClearPort", nullptr);
        // One reference from the test plus one from the registration. The count then falls to 1
        // with the test's own release and to 0 at the closing brace.
        EXPECT_EQ(m_mgr->refs, 2);
        EXPECT_EQ(source.Fire(0), 0);
        // The owner lets go of the manager; the registration keeps it.
        m_mgr->Release();
        EXPECT_EQ(m_mgr->refs, 1);
    }
    EXPECT_EQ(m_mgr->refs, 0);
    EXPECT_EQ(m_mgr->unadvised, 0);
    // A registration without a manager does nothing and does not fault.
    CEventSubscription none(nullptr, "X", nullptr);
    // Without a manager m_bValid stays FALSE, so Fire answers its default result, 0, and not the
    // parameter.
    EXPECT_EQ(none.Fire(3), 0);
    // Restores the reference given up above, so the count again matches the owner.
    m_mgr->refs = 1;
}

TEST_F(NamedEvents, FiringOnASecondThreadRunsTheHandlerThere)
{
    CSessionPart part;
    CEventSubscription sub(m_mgr.get(), "LangChangeEvent", static_cast<CLangChangeEventHandler*>(&part));
    DWORD firingThread = 0;
    EVENTWORD result = -1;
    std::thread t([&] {
        firingThread = GetCurrentThreadId();
        CEventRegistration source(m_mgr.get());
        source.RegisterEvent("LangChangeEvent");
        result = source.Fire(0x40A);   // synchronous: the handler has run when Fire returns
    });
    // The other thread writes result and firingThread without a lock; the join orders those writes
    // before the reads below.
    t.join();
    EXPECT_EQ(result, 5);
    EXPECT_EQ(part.lastLang, 0x40Au);
    EXPECT_EQ(part.langThread, firingThread);
    EXPECT_NE(part.langThread, GetCurrentThreadId());
}

// Deletes another subscription from inside its own handler.
class CRemover : public CToggleSRToolbarEventHandler {
public:
    EVENTWORD ToggleSRToolbar(int) override
    {
        calls++;
        // Destroys the subscription, and so calls Unadvise, while the manager is still inside
        // FireEvent. On the second call victim is already empty and the reset does nothing.
        victim.reset();
        return 1;
    }
    std::unique_ptr<CEventSubscription> victim;
    int calls = 0;
};
class CCounter : public CToggleSRToolbarEventHandler {
public:
    EVENTWORD ToggleSRToolbar(int) override { return ++calls; }
    int calls = 0;
};

TEST_F(NamedEvents, AHandlerThatUnsubscribesAnotherStopsItAtOnce)
{
    CRemover remover;
    CCounter counter;
    // Subscribed before the victim, so the remover's turn comes first; the 0 expected for counter
    // depends on that order.
    CEventSubscription first(m_mgr.get(), "RecordToggleSRToolbarEvent", &remover);
    remover.victim = std::make_unique<CEventSubscription>(m_mgr.get(), "RecordToggleSRToolbarEvent", &counter);
    FireNamedEvent(m_mgr.get(), "RecordToggleSRToolbarEvent", 1);
    FireNamedEvent(m_mgr.get(), "RecordToggleSRToolbarEvent", 1);
    EXPECT_EQ(remover.calls, 2);
    EXPECT_EQ(counter.calls, 0);   // removed before its turn in the first firing
}

TEST_F(NamedEvents, EveryHandlerSeesTheSameBlock)
{
    CCounter a, b;
    CEventSubscription sa(m_mgr.get(), "RecordToggleSRToolbarEvent", &a);
    CEventSubscription sb(m_mgr.get(), "RecordToggleSRToolbarEvent", &b);
    // Three words, where Fire builds only two, so FireBlock is used to hand the array over as it
    // is.
    EVENTWORD block[3] = {0, 1, 0x1234};
    CEventRegistration source(m_mgr.get());
    source.RegisterEvent("RecordToggleSRToolbarEvent");
    EXPECT_EQ(source.FireBlock(block), S_OK);
    EXPECT_EQ(a.calls + b.calls, 2);
    // Each counter returns its own count, 1 after one call, so the check holds whichever runs
    // last.
    EXPECT_EQ(block[0], 1);        // the last handler's answer
    EXPECT_EQ(block[2], 0x1234);   // further words untouched
}

// Writes one key, reads it back.
class CConfigPart : public CConfigUsingFileHandler {
public:
    BOOL WriteConfigToFile(IConfigReadWrite* store) override
    {
        writes++;
        // The result becomes DoConfig's answer and then word 0, which the test compares with TRUE.
        return SUCCEEDED(store->WriteString("Part", "Value", "written"));
    }
    BOOL ReadConfigFromFile(IConfigReadWrite* store) override
    {
        reads++;
        store->GetString("Part", "Value", "", read, 0);
        return TRUE;
    }
    int writes = 0, reads = 0;
    CString read;
};

TEST_F(NamedEvents, ConfigHandlerFollowsTheStoreDirection)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "cfg", 0, path);
    CConfigPart part;
    CEventSubscription sub(m_mgr.get(), CONFIG_EVENT_USINGFILE, &part);
    // The order matters: the write pass fills the file and closes its store, then a fresh store
    // reads the same path back. The handler is not told the mode; DoConfig asks the store through
    // IsWriting.
    for (int mode : {CONFIG_WRITE, CONFIG_READ}) {
        IConfigReadWrite* store = CreateService<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(store->Open(path, mode, "", nullptr), S_OK);
        EXPECT_EQ(FireNamedEvent(m_mgr.get(), CONFIG_EVENT_USINGFILE, (EVENTWORD)store), TRUE);
        store->Close();
        store->Release();
    }
    EXPECT_EQ(part.writes, 1);
    EXPECT_EQ(part.reads, 1);
    EXPECT_EQ(std::string(part.read), "written");
    // No store: nothing is called and the answer is FALSE.
    EXPECT_EQ(FireNamedEvent(m_mgr.get(), CONFIG_EVENT_USINGFILE, 0), FALSE);
    DeleteFileA(path);
}

}  // namespace

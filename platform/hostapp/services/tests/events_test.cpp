// The event manager: the firing protocol, threads, and handlers that change
// the subscriptions while an event fires.
#include "svc_fixture.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A handler whose typed part is a function of word 1.
class FnHandler : public CEventHandlerBase {
public:
    // Checks the event manager with handlers built from lambdas. FnHandler passes the block's
    // parameter word to its function and stores the answer in the result word; Fire looks up the
    // cookie for a name, fires a fresh block and returns that result. The fixture creates a
    // manager for each test and releases it afterwards. The manager calls handlers that belong to
    // the test, mostly on its stack, so they are unsubscribed before they go away.
    explicit FnHandler(std::function<EVENTWORD(EVENTWORD)> fn) : fn_(std::move(fn)) {}
    int Invoke(void** args) override
    {
        // *args is the block seen as words: [0] is the result and [1] the parameter, in the order
        // of EVENTBLOCK{0, param}.
        auto* block = static_cast<EVENTWORD*>(*args);
        ++calls;
        block[0] = fn_(block[1]);
        return 1;
    }
    std::atomic<int> calls{0};

private:
    std::function<EVENTWORD(EVENTWORD)> fn_;
};

class EventsTest : public testing::Test {
protected:
    void SetUp() override { em = Create<IEventManager>(CLSID_EventManager, IID_IEventManager); }
    void TearDown() override
    {
        if (em)
            em->Release();
    }
    EVENTWORD Fire(const char* name, EVENTWORD param, HRESULT* hr = nullptr)
    {
        DWORD cookie = 0;
        // Registering a known name gives its existing cookie, so this reaches the handlers
        // subscribed under that name.
        em->RegisterEvent(&cookie, name);
        EVENTBLOCK block{0, param};
        HRESULT r = em->FireEvent(cookie, 0, &block);
        if (hr)
            *hr = r;
        return block.result;
    }
    IEventManager* em = nullptr;
};

TEST_F(EventsTest, FiringProtocol)
{
    HRESULT hr;
    EXPECT_EQ(Fire("Nobody", 7, &hr), 0);
    EXPECT_EQ(hr, S_FALSE);

    // The -1 for any other parameter makes the 5 below prove that the 7 arrived.
    FnHandler five([](EVENTWORD p) { return p == 7 ? 5 : -1; });
    DWORD cookie = 0;
    ASSERT_EQ(em->Advise(&cookie, "Answer", 0, &five), S_OK);
    EXPECT_EQ(Fire("Answer", 7), 5);
    EXPECT_EQ(five.calls, 1);

    // Same name, same cookie; another name, another cookie.
    DWORD again = 0, other = 0;
    em->RegisterEvent(&again, "Answer");
    em->RegisterEvent(&other, "answer");
    // Unlike the names in the settings store, event names are case-sensitive.
    EXPECT_EQ(again, cookie);
    EXPECT_NE(other, cookie);

    ASSERT_EQ(em->Unadvise(cookie, &five), S_OK);
    EXPECT_EQ(Fire("Answer", 7), 0);
    EXPECT_EQ(five.calls, 1);
    EXPECT_EQ(em->Unadvise(cookie, &five), E_INVALIDARG);

    EVENTBLOCK block{0, 0};
    EXPECT_EQ(em->FireEvent(9999, 0, &block), E_INVALIDARG);
    // The cookie stays registered after its last handler has gone, so the null block is the only
    // thing wrong here.
    EXPECT_EQ(em->FireEvent(cookie, 0, nullptr), E_POINTER);
}

TEST_F(EventsTest, EveryHandlerSeesTheSameBlock)
{
    std::vector<EVENTWORD> seen;
    FnHandler a([&](EVENTWORD p) { seen.push_back(p); return 1; });
    FnHandler b([&](EVENTWORD p) { seen.push_back(p); return 2; });
    DWORD ca, cb;
    em->Advise(&ca, "Two", 0, &a);
    em->Advise(&cb, "Two", 0, &b);
    int count = 0;
    em->GetHandlerCount("Two", &count);
    EXPECT_EQ(count, 2);
    // Both handlers write the same result word, so 1 or 2 may remain depending on the order; only
    // a non-zero result is required.
    EXPECT_NE(Fire("Two", 42), 0);
    EXPECT_EQ(seen, (std::vector<EVENTWORD>{42, 42}));
    em->Unadvise(ca, &a);
    em->Unadvise(cb, &b);
}

TEST_F(EventsTest, HandlerRunsOnTheFiringThread)
{
    std::atomic<DWORD> handlerThread{0};
    FnHandler h([&](EVENTWORD) { handlerThread = GetCurrentThreadId(); return 1; });
    DWORD cookie;
    em->Advise(&cookie, "Threaded", 0, &h);
    DWORD firingThread = 0;
    EVENTWORD result = 0;
    std::thread t([&] {
        // These two variables need no atomics, as the test reads them only after join.
        firingThread = GetCurrentThreadId();
        result = Fire("Threaded", 0);
    });
    t.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(handlerThread.load(), firingThread);
    EXPECT_NE(firingThread, GetCurrentThreadId());
    em->Unadvise(cookie, &h);
}

TEST_F(EventsTest, HandlerUnsubscribesAnotherDuringTheFiring)
{
    DWORD cookie = 0;
    auto* victim = new FnHandler([](EVENTWORD) { return 99; });
    bool victimGone = false;
    FnHandler killer([&](EVENTWORD) {
        em->Unadvise(cookie, victim);
        delete victim;   // gone for good: a later call would crash
        victimGone = true;
        return 3;
    });
    // killer subscribes ahead of victim, so victim may still be due when killer deletes it. A
    // later call to it would crash or turn the result from 3 into 99.
    em->Advise(&cookie, "Kill", 0, &killer);
    em->Advise(&cookie, "Kill", 0, victim);
    EXPECT_EQ(Fire("Kill", 0), 3);
    EXPECT_TRUE(victimGone);
    int count = 0;
    em->GetHandlerCount("Kill", &count);
    EXPECT_EQ(count, 1);

    // A handler may also unsubscribe itself while it runs.
    FnHandler* self = nullptr;
    // The lambda goes through self because quitter does not exist yet when the lambda is built.
    // Unadvise must not wait for the call it is made from, or this would hang.
    FnHandler quitter([&](EVENTWORD) { em->Unadvise(cookie, self); return 4; });
    self = &quitter;
    em->Unadvise(cookie, &killer);
    em->Advise(&cookie, "Kill", 0, &quitter);
    EXPECT_EQ(Fire("Kill", 0), 4);
    EXPECT_EQ(Fire("Kill", 0), 0);
    EXPECT_EQ(quitter.calls, 1);
}

// While another thread fires as fast as it can, Unadvise returning means no
// call is left inside the handler, so its object may be destroyed at once.
TEST_F(EventsTest, UnadviseWaitsForCallsOnOtherThreads)
{
    // alive is read on both sides of Sleep(0), which gives other threads a chance to run in
    // mid-call. The count lives outside the handler so that it outlasts each round's object.
    struct Checked : CEventHandlerBase {
        std::atomic<bool> alive{true};
        std::atomic<int> inside{0};
        std::atomic<int>* violations;
        int Invoke(void** args) override
        {
            ++inside;
            if (!alive)
                ++*violations;
            Sleep(0);
            if (!alive)
                ++*violations;
            --inside;
            static_cast<EVENTWORD*>(*args)[0] = 1;
            return 1;
        }
    };
    std::atomic<int> violations{0};
    std::atomic<bool> stop{false};
    DWORD cookie;
    em->RegisterEvent(&cookie, "Busy");
    std::thread firer([&] {
        while (!stop) {
            EVENTBLOCK b{0, 0};
            em->FireEvent(cookie, 0, &b);
        }
    });
    for (int round = 0; round < 200; ++round) {
        Checked h;
        h.violations = &violations;
        em->Advise(&cookie, "Busy", 0, &h);
        // Waits of 0, 1 and 2 ms in turn let Unadvise meet the firing thread at different points
        // of a call.
        Sleep(round % 3);
        ASSERT_EQ(em->Unadvise(cookie, &h), S_OK);
        EXPECT_EQ(h.inside, 0);
        // From here on h counts as destroyed: a call still running or starting now would see alive
        // false and add a violation.
        h.alive = false;
    }
    // The firing goes on until the last round is over; the join then makes the final count
    // complete.
    stop = true;
    firer.join();
    EXPECT_EQ(violations, 0);
}

}  // namespace

// Block queues: order, put-back, the capacity limit, notifications and the
// splicing of a pair between the two ends.
#include "svc_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class QueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        queue = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
        producer = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
        consumer = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
        ASSERT_EQ(queue->Init(128), S_OK);
        ASSERT_EQ(consumer->Init(0), S_OK);
        ASSERT_EQ(queue->Connect(producer, consumer), S_OK);
    }
    void TearDown() override
    {
        queue->Disconnect();
        for (IUnknown* p : {static_cast<IUnknown*>(queue), static_cast<IUnknown*>(producer),
                            static_cast<IUnknown*>(consumer)})
            p->Release();
    }
    std::string Take(IBlockReader* r)
    {
        CommDataBlock* b = nullptr;
        if (r->GetBlock(&b) != S_OK)
            return "<none>";
        std::string s = BlockText(b);
        FreeTestBlock(b);
        return s;
    }
    int Count(IBlockReader* r)
    {
        int n = -1;
        r->GetCount(&n);
        return n;
    }
    IBlockQueue* queue = nullptr;
    IBlockWriter* producer = nullptr;
    IBlockReader* consumer = nullptr;
};

TEST_F(QueueTest, OrderKeptAndPutBackAtTheHead)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(producer->PutBlock(TextBlock("b" + std::to_string(i))), S_OK);
    EXPECT_EQ(Count(consumer), 5);
    EXPECT_EQ(Take(consumer), "b0");

    CommDataBlock* b = nullptr;
    ASSERT_EQ(consumer->GetBlock(&b), S_OK);
    EXPECT_EQ(BlockText(b), "b1");
    ASSERT_EQ(consumer->PutBack(b), S_OK);   // partly consumed: back to the head
    for (const char* want : {"b1", "b2", "b3", "b4"})
        EXPECT_EQ(Take(consumer), want);
    EXPECT_EQ(consumer->GetBlock(&b), BLOCKQ_E_EMPTY);
    EXPECT_EQ(b, nullptr);
}

TEST_F(QueueTest, CapacityLimitIsReported)
{
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(producer->PutBlock(TextBlock("x")), S_OK) << i;
    EXPECT_EQ(producer->PutBlock(TextBlock("over")), BLOCKQ_E_FULL);
    int pending = 0;
    producer->GetPending(&pending);
    EXPECT_EQ(pending, 128);

    // A waiting put goes in as soon as the consumer makes room, and a put-back
    // is accepted even at the limit.
    CommDataBlock* late = TextBlock("late");
    std::thread drain([&] {
        Sleep(100);
        CommDataBlock* b;
        consumer->GetBlock(&b);
        consumer->PutBack(TextBlock("again"));
        FreeTestBlock(b);
        consumer->GetBlock(&b);
        FreeTestBlock(b);
    });
    EXPECT_EQ(producer->PutBlockWait(late, 5000, nullptr), S_OK);
    drain.join();
    EXPECT_EQ(Count(consumer), 128);

    CommDataBlock* stays = TextBlock("stays");
    EXPECT_EQ(producer->PutBlockWait(stays, 50, nullptr), HRESULT_FROM_WIN32(WAIT_TIMEOUT));
    HANDLE abort = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(producer->PutBlockWait(stays, INFINITE, abort), E_ABORT);
    CloseHandle(abort);
    FreeTestBlock(stays);   // refused waits leave the block with the caller
}

// A producer and a consumer on two threads, waiting on each other through a
// small reader: every block arrives once, in order, whether the two run in
// step, the consumer waits for data or the producer for room.
TEST_F(QueueTest, StreamingThroughWaitsKeepsEveryBlockInOrder)
{
    IBlockQueue* small = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
    IBlockWriter* w = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
    IBlockReader* r = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
    ASSERT_EQ(small->Init(4), S_OK);
    ASSERT_EQ(small->Connect(w, r), S_OK);
    const int kBlocks = 20000;
    std::thread produce([&] {
        for (int i = 0; i < kBlocks; ++i) {
            CommDataBlock* b = TextBlock(std::to_string(i));
            if (w->PutBlockWait(b, 10000, nullptr) != S_OK) {
                FreeTestBlock(b);
                return;
            }
            if (i % 1000 == 999)
                Sleep(20);   // the consumer goes to sleep on an empty reader
        }
    });
    int next = 0;
    for (; next < kBlocks; ++next) {
        CommDataBlock* b = nullptr;
        if (r->WaitBlock(&b, 10000, nullptr) != S_OK)
            break;
        std::string text = BlockText(b);
        FreeTestBlock(b);
        if (text != std::to_string(next))
            break;
        if (next % 4000 == 3999)
            Sleep(20);   // the producer goes to sleep on a full one
    }
    produce.join();
    EXPECT_EQ(next, kBlocks);
    CommDataBlock* none = nullptr;
    EXPECT_EQ(r->WaitBlock(&none, 50, nullptr), HRESULT_FROM_WIN32(WAIT_TIMEOUT));
    small->Disconnect();
    for (IUnknown* p : {static_cast<IUnknown*>(small), static_cast<IUnknown*>(w), static_cast<IUnknown*>(r)})
        p->Release();
}

// A waiting taker: woken by a put from another thread, ended by its abort
// event (bounded), timed out without either. The reader's event, asked for
// while blocks wait, is set at once and follows the blocks from then on.
TEST_F(QueueTest, WaitersWakeOnPutAndAbortAndTheEventFollowsBlocks)
{
    HANDLE abort = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CommDataBlock* b = nullptr;
    std::thread late([&] {
        Sleep(50);
        producer->PutBlock(TextBlock("late"));
    });
    ASSERT_EQ(consumer->WaitBlock(&b, 10000, abort), S_OK);
    late.join();
    EXPECT_EQ(BlockText(b), "late");
    FreeTestBlock(b);

    std::thread stopper([&] {
        Sleep(50);
        SetEvent(abort);
    });
    DWORD start = GetTickCount();
    EXPECT_EQ(consumer->WaitBlock(&b, INFINITE, abort), E_ABORT);
    EXPECT_LT(GetTickCount() - start, 5000u);
    stopper.join();
    ResetEvent(abort);
    EXPECT_EQ(consumer->WaitBlock(&b, 60, abort), HRESULT_FROM_WIN32(WAIT_TIMEOUT));

    ASSERT_EQ(producer->PutBlock(TextBlock("x")), S_OK);
    HANDLE event = nullptr;
    ASSERT_EQ(consumer->GetEvent(&event), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Take(consumer), "x");
    EXPECT_EQ(Take(consumer), "<none>");
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_EQ(producer->PutBlock(TextBlock("y")), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Take(consumer), "y");
    CloseHandle(abort);
}

TEST_F(QueueTest, UnconnectedWriterRefuses)
{
    IBlockWriter* lone = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
    EXPECT_EQ(lone->PutBlock(TextBlock("lost")), BLOCKQ_E_NOTCONNECTED);
    lone->Release();
    EXPECT_EQ(queue->Connect(producer, consumer), E_UNEXPECTED);
}

struct RecordingCallback : CBlockReaderCallback {
    std::atomic<int> calls{0};
    std::atomic<DWORD> thread{0};
    HANDLE called = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ~RecordingCallback() override { CloseHandle(called); }
    void OnDataAvailable(BOOL) override
    {
        thread = GetCurrentThreadId();
        ++calls;
        SetEvent(called);
    }
};

TEST_F(QueueTest, NotificationRunsOnTheProducersThread)
{
    RecordingCallback cb;
    consumer->SetNotify(&cb);
    DWORD producerThread = 0;
    std::thread t([&] {
        producerThread = GetCurrentThreadId();
        producer->PutBlock(TextBlock("data"));
    });
    t.join();
    EXPECT_EQ(cb.calls, 1);
    EXPECT_EQ(cb.thread.load(), producerThread);

    HANDLE ev = nullptr;
    consumer->GetEvent(&ev);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);   // set while blocks wait
    EXPECT_EQ(Take(consumer), "data");
    EXPECT_EQ(Take(consumer), "<none>");   // the look that finds it empty clears it
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);

    // Notify asks for another call, made off the caller's thread (a UI thread
    // that kicks must not run the receive path itself).
    ResetEvent(cb.called);
    ASSERT_EQ(consumer->Notify(), S_OK);
    ASSERT_EQ(WaitForSingleObject(cb.called, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(cb.calls, 2);
    EXPECT_NE(cb.thread.load(), GetCurrentThreadId());
    consumer->SetNotify(nullptr);
}

// A transfer splices its pair in and out; nothing is lost or reordered.
TEST_F(QueueTest, AttachedPairSitsBetweenTheEnds)
{
    IBlockWriter* w = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
    IBlockReader* r = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
    producer->PutBlock(TextBlock("before"));
    ASSERT_EQ(queue->Attach(w, r), S_OK);
    EXPECT_EQ(queue->Attach(w, r), E_UNEXPECTED);

    producer->PutBlock(TextBlock("to-transfer"));
    EXPECT_EQ(Count(r), 1);
    EXPECT_EQ(Take(r), "to-transfer");
    w->PutBlock(TextBlock("from-transfer"));
    producer->PutBlock(TextBlock("held"));   // still in the transfer's reader at detach

    ASSERT_EQ(queue->Detach(w, r), S_OK);
    EXPECT_EQ(queue->Detach(w, r), E_INVALIDARG);
    producer->PutBlock(TextBlock("after"));
    for (const char* want : {"before", "from-transfer", "held", "after"})
        EXPECT_EQ(Take(consumer), want);
    EXPECT_EQ(w->PutBlock(TextBlock("x")), BLOCKQ_E_NOTCONNECTED);
    w->Release();
    r->Release();
}

TEST_F(QueueTest, DisconnectUndoesSplices)
{
    IBlockWriter* w = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
    IBlockReader* r = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
    ASSERT_EQ(queue->Attach(w, r), S_OK);
    producer->PutBlock(TextBlock("kept"));
    ASSERT_EQ(queue->Disconnect(), S_OK);
    EXPECT_EQ(Take(consumer), "kept");
    EXPECT_EQ(producer->PutBlock(TextBlock("x")), BLOCKQ_E_NOTCONNECTED);
    EXPECT_EQ(queue->Attach(w, r), BLOCKQ_E_NOTCONNECTED);
    w->Release();
    r->Release();
}

// The ends may go before the queue does: the queue's own references are then
// the last ones, and letting them go must not wait on itself.
TEST(QueueLifetime, EndsReleasedBeforeTheQueue)
{
    for (bool spliced : {false, true}) {
        IBlockQueue* q = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
        IBlockWriter* p = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
        IBlockReader* c = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
        q->Init(4);
        ASSERT_EQ(q->Connect(p, c), S_OK);
        if (spliced) {
            IBlockWriter* w = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
            IBlockReader* r = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
            ASSERT_EQ(q->Attach(w, r), S_OK);
            w->Release();
            r->Release();
        }
        p->PutBlock(TextBlock("left in the queue"));
        p->Release();
        c->Release();
        q->Release();   // disconnects, frees the held block
    }
}

}  // namespace

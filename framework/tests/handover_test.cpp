// The hand-over of received blocks to the UI thread: each block once, in
// order, one at a time, paced; only its own processing releases a waiter;
// closing wakes it; a failed post does not wait.
#include "personality.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

std::string Pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = char('A' + (i * 7 + i / 1024) % 26);
    return s;
}

// Opens a loopback session from a session file and waits until it is connected.
bool OpenLoopback(TestSession& s, const char* fileName = "loop.cvw")
{
    std::string path = WriteFile(fileName, "[Session Settings]\r\nCommunication Method=Loopback\r\n");
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    if (!s.doc->OnOpenDocument(path.c_str()))
        return false;
    return PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 5000);
}

}  // namespace

TEST(Handover, LoopbackBlocksReachTheEmulatorOnceInOrderOneAtATimePaced)
{
    TestSession s;
    ASSERT_TRUE(OpenLoopback(s));
    ILoopbackControl* loop = LoopbackOf(s.doc->GetEventManager());
    ASSERT_NE(loop, nullptr);
    std::string data = Pattern(5000);
    ASSERT_EQ(loop->Feed(reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size())), S_OK);
    std::string seen;
    ASSERT_TRUE(PumpUntil([&] {
        seen.clear();
        for (auto& r : s.doc->Runs())
            seen += r.bytes;
        return seen.size() >= data.size();
    }, 10000));
    PumpFor(100);
    auto runs = s.doc->Runs();
    std::string all;
    for (auto& r : runs) {
        EXPECT_LE(r.bytes.size(), 1024u);
        all += r.bytes;
    }
    EXPECT_EQ(all, data);   // nothing twice, nothing skipped, in order
    EXPECT_GE(runs.size(), 5u);
    EXPECT_EQ(s.doc->maxInside.load(), 1);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_GE(runs[i].start - runs[i - 1].end, 20u) << "block " << i << " came before the pause ended";
    loop->Release();
}

TEST(Handover, EchoAndForeignMessagesDoNotReleaseAWaitingBlock)
{
    TestSession s;
    std::string block = "host data";
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        s.doc->CommReceive(&block[0], DWORD(block.size()));
        returned = true;
    });
    // The block is posted; this thread does not dispatch it yet.
    DWORD start = GetTickCount();
    while (s.doc->GetHandover().PendingCount() == 0 && GetTickCount() - start < 5000)
        Sleep(1);
    ASSERT_EQ(s.doc->GetHandover().PendingCount(), 1);

    char echo[] = "typed";
    s.doc->ProcessHostData(echo, 5);                        // local echo straight to the emulator
    s.doc->HandleCommReceive(WPARAM(3), LPARAM(&block[0]));  // right buffer, wrong length
    s.doc->HandleCommReceive(WPARAM(5), LPARAM(echo));      // a message for another buffer
    Sleep(150);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(s.doc->GetHandover().PendingCount(), 1);

    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }, 5000));
    sender.join();
    auto runs = s.doc->Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].bytes, "typed");
    EXPECT_EQ(runs[1].bytes, "host data");
}

TEST(Handover, ClosingWakesTheWaiterAndItsLateMessageIsDropped)
{
    TestSession s;
    auto* block = new std::string("soon freed");
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        s.doc->CommReceive(&(*block)[0], DWORD(block->size()));
        returned = true;
    });
    DWORD start = GetTickCount();
    while (s.doc->GetHandover().PendingCount() == 0 && GetTickCount() - start < 5000)
        Sleep(1);
    s.doc->GetHandover().Close();
    start = GetTickCount();
    while (!returned && GetTickCount() - start < 2000)
        Sleep(1);
    ASSERT_TRUE(returned.load());
    sender.join();
    EXPECT_EQ(s.doc->GetHandover().PendingCount(), 0);
    delete block;   // the sender owns its block again
    PumpFor(100);   // the posted message arrives now and must not touch it
    EXPECT_TRUE(s.doc->Runs().empty());
    // Later deliveries do not wait at all.
    char more[] = "x";
    s.doc->CommReceive(more, 1);
    EXPECT_EQ(s.doc->GetHandover().PendingCount(), 0);
}

TEST(Handover, AFailedPostDoesNotWait)
{
    CBlockHandover handover;
    char data[] = "abc";
    DWORD start = GetTickCount();
    EXPECT_EQ(handover.Deliver(nullptr, OrvaMsgCommReceive(), data, 3), CBlockHandover::PostFailed);
    HWND gone = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(handover.Deliver(gone, OrvaMsgCommReceive(), data, 3), CBlockHandover::PostFailed);
    EXPECT_LT(GetTickCount() - start, 500u);
    EXPECT_EQ(handover.PendingCount(), 0);
}

TEST(Handover, FrameFlashesOnlyForBlocksWithTenDisplayableCharacters)
{
    TestSession s;
    struct Case {
        int printable;
        int flashes;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {80, 1}};
    for (const Case& c : cases) {
        s.frame->flashes = 0;
        s.doc->printablePerBlock = c.printable;
        std::atomic<bool> done{false};
        char data[] = "0123456789";
        std::thread sender([&] {
            s.doc->CommReceive(data, 10);
            done = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 5000));
        sender.join();
        EXPECT_EQ(s.frame->flashes.load(), c.flashes) << c.printable << " displayable characters";
    }
}

TEST(Handover, ClosingDuringABlockedHandOverEndsPromptly)
{
    auto s = std::make_unique<TestSession>();
    ASSERT_TRUE(OpenLoopback(*s, "close.cvw"));
    ILoopbackControl* loop = LoopbackOf(s->doc->GetEventManager());
    ASSERT_NE(loop, nullptr);
    std::string data = Pattern(3000);
    loop->Feed(reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
    // The method's thread is now waiting in the hand-over: nothing is dispatched.
    DWORD start = GetTickCount();
    while (s->doc->GetHandover().PendingCount() == 0 && GetTickCount() - start < 5000)
        Sleep(1);
    ASSERT_EQ(s->doc->GetHandover().PendingCount(), 1);
    loop->Release();
    EXPECT_LT(s->CloseDocument(), 3000u);
    EXPECT_EQ(s->doc->GetConnection(), nullptr);
    EXPECT_EQ(s->doc->GetHandover().PendingCount(), 0);
    PumpFor(100);
    EXPECT_TRUE(s->doc->Runs().empty());
}

TEST(Handover, TwoSendersAreEachReleasedOnlyByTheirOwnBlock)
{
    TestSession s;   // the receive thread and a replay thread hand over at once
    std::string a = "from the host", b = "from a replay";
    std::atomic<bool> aDone{false}, bDone{false};
    std::thread ta([&] {
        s.doc->CommReceive(&a[0], DWORD(a.size()));
        aDone = true;
    });
    DWORD start = GetTickCount();
    while (s.doc->GetHandover().PendingCount() < 1 && GetTickCount() - start < 5000)
        Sleep(1);
    std::thread tb([&] {
        s.doc->CommReceive(&b[0], DWORD(b.size()));
        bDone = true;
    });
    while (s.doc->GetHandover().PendingCount() < 2 && GetTickCount() - start < 5000)
        Sleep(1);
    ASSERT_EQ(s.doc->GetHandover().PendingCount(), 2);
    MSG msg;   // dispatch the first block's message only
    ASSERT_TRUE(PeekMessageA(&msg, s.view->GetSafeHwnd(), OrvaMsgCommReceive(), OrvaMsgCommReceive(), PM_REMOVE));
    DispatchMessageA(&msg);
    Sleep(150);
    EXPECT_TRUE(aDone.load());
    EXPECT_FALSE(bDone.load());
    ASSERT_TRUE(PumpUntil([&] { return bDone.load(); }, 5000));
    ta.join();
    tb.join();
    auto runs = s.doc->Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].bytes, a);
    EXPECT_EQ(runs[1].bytes, b);
}

/*
 * Exercises the class library's locks across real threads: a critical section, auto-reset and
 * manual-reset events, a mutex and a semaphore. Events fix the order of the threads' steps, so
 * contention does not depend on luck. Waits have time limits, so a lost signal fails a check
 * instead of hanging.
 */
#include <afxmt.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(SyncTest, CriticalSectionKeepsACounterExact)
{
    CCriticalSection cs;
    long counter = 0;  // deliberately not atomic: the lock must protect it
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            CSingleLock lock(&cs, TRUE);
            ASSERT_TRUE(lock.IsLocked());
            long v = counter;
            // Yields between the read and the write at i = 0, 1024, 2048 and so on, so an
            // ineffective lock would lose increments.
            if ((i & 1023) == 0)
                ::Sleep(0);
            counter = v + 1;
        }  // the lock's destructor releases
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);

    // While another thread holds it, a timed lock gives up.
    CEvent held, release;
    // Another thread must hold it, since a critical section lets its owner enter again.
    std::thread holder([&] {
        CSingleLock lock(&cs, TRUE);
        held.SetEvent();
        release.Lock(5000);
    });
    ASSERT_TRUE(held.Lock(5000));
    CSingleLock mine(&cs);
    EXPECT_FALSE(mine.Lock(50));
    release.SetEvent();
    holder.join();
    EXPECT_TRUE(mine.Lock(1000));
    EXPECT_TRUE(mine.Unlock());
    EXPECT_FALSE(mine.IsLocked());
}

TEST(SyncTest, EventsHandOverBetweenThreads)
{
    CEvent ready;                        // auto reset
    CEvent go(FALSE, TRUE);              // manual reset
    std::atomic<int> stage{ 0 };
    std::thread worker([&] {
        stage = 1;
        // Set after stage = 1; the worker then waits for go, so the test reads a stable 1.
        ready.SetEvent();
        CSingleLock wait(&go);
        if (wait.Lock(5000))
            stage = 2;
    });
    ASSERT_TRUE(ready.Lock(5000));
    EXPECT_EQ(stage.load(), 1);
    EXPECT_FALSE(ready.Lock(0));  // an auto-reset event resets on release of one waiter
    go.SetEvent();
    worker.join();
    EXPECT_EQ(stage.load(), 2);
    EXPECT_TRUE(go.Lock(0));      // a manual-reset event stays set
    go.ResetEvent();
    EXPECT_FALSE(go.Lock(0));

    CEvent initially(TRUE, TRUE);
    EXPECT_TRUE(initially.Lock(0));
}

TEST(SyncTest, MutexAndSemaphore)
{
    CMutex mutex;
    // Starts true, so false below proves the attempt ran and failed.
    std::atomic<bool> gotIt{ true };
    {
        CSingleLock lock(&mutex, TRUE);
        ASSERT_TRUE(lock.IsLocked());
        std::thread other([&] { gotIt = mutex.Lock(50) != FALSE; });
        other.join();
        EXPECT_FALSE(gotIt.load());
    }
    std::thread other([&] {
        CSingleLock lock(&mutex);
        gotIt = lock.Lock(1000) != FALSE;
    });
    other.join();
    EXPECT_TRUE(gotIt.load());

    // The count goes 2, 1, 0, so the third Lock fails; Unlock(2) reports the old 0 and restores 2.
    CSemaphore sem(2, 2);
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_FALSE(sem.Lock(0));
    LONG previous = -1;
    EXPECT_TRUE(sem.Unlock(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(sem.Unlock(1));  // above the maximum
}

// The re-entrant lock and the auto-reset event, with a second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync.h"
#include "platform/thread.h"

namespace {

struct Shared {
    CCritSec lock;
    CEvent ready;
    CEvent go;
    int value = 0;
};

TEST(CritSec, IsReentrantAndExcludesOtherThreads) {
    Shared s;
    s.lock.Lock();
    s.lock.Lock();  // a second Lock on the owning thread must not block
    CThread t;
    ASSERT_TRUE(t.Start(
        [](void* p) {
            Shared* s = static_cast<Shared*>(p);
            s->ready.Set();
            CAutoLock lock(&s->lock);
            s->value = 2;
        },
        &s));
    ASSERT_TRUE(s.ready.Wait(5000));
    SleepMilliseconds(50);
    s.value = 1;  // the other thread is blocked on the lock
    s.lock.Unlock();
    EXPECT_EQ(s.value, 1);
    s.lock.Unlock();
    t.Join();
    EXPECT_EQ(s.value, 2);
}

// TryLock takes a free lock and re-enters the owner's, and never waits for a
// lock another thread holds.
TEST(CritSec, TryLockTakesAFreeOrOwnLockOnly) {
    Shared s;
    ASSERT_TRUE(s.lock.TryLock());
    ASSERT_TRUE(s.lock.TryLock());
    EXPECT_TRUE(s.lock.IsHeldByCurrentThread());
    CThread t;
    ASSERT_TRUE(t.Start(
        [](void* p) {
            Shared* s = static_cast<Shared*>(p);
            s->value = s->lock.TryLock() ? 1 : 2;  // held by the main thread
            s->ready.Set();
            s->go.Wait(5000);
            s->value += s->lock.TryLock() ? 10 : 20;  // free by now
            s->lock.Unlock();
        },
        &s));
    ASSERT_TRUE(s.ready.Wait(5000));
    EXPECT_EQ(s.value, 2);
    s.lock.Unlock();
    s.lock.Unlock();
    s.go.Set();
    t.Join();
    EXPECT_EQ(s.value, 12);
}

// Threads that keep taking the lock (once re-entered) against each other, now and
// then holding it across a yield so that the others sleep on it: a plain counter
// loses no update (under ThreadSanitizer an ordering fault shows as a race), and
// every thread that had to wait is woken (a lost wake-up hangs here).
TEST(CritSec, ContendingThreadsLoseNoUpdateAndNoWakeUp) {
    struct Contended {
        CCritSec lock;
        long count = 0;
    } c;
    const int kThreads = 8, kRounds = 20000;
    CThread threads[kThreads];
    for (CThread& t : threads)
        ASSERT_TRUE(t.Start(
            [](void* p) {
                Contended* c = static_cast<Contended*>(p);
                for (int i = 0; i < 20000; ++i) {
                    CAutoLock outer(&c->lock);
                    CAutoLock inner(&c->lock);
                    c->count = c->count + 1;
                    if (i % 256 == 0) std::this_thread::yield();
                }
            },
            &c));
    for (CThread& t : threads) t.Join();
    EXPECT_EQ(c.count, static_cast<long>(kThreads) * kRounds);
}

// Threads that wait on one event at once: each Set of an auto-reset event releases
// one of them (a lost wake-up leaves a thread waiting until its time-out), a Set
// of a manual-reset event releases them all.
TEST(Event, ReleasesWaitingThreadsOnePerSetOrAllAtOnce) {
    for (const bool bManualReset : {false, true}) {
        struct Waiters {
            explicit Waiters(bool bManual) : event(bManual) {}
            CEvent event;
            std::atomic<int> nReleased{0};
            std::atomic<int> nTimedOut{0};
        } w(bManualReset);
        const int kThreads = 3;
        CThread threads[kThreads];
        for (CThread& t : threads)
            ASSERT_TRUE(t.Start(
                [](void* p) {
                    Waiters* w = static_cast<Waiters*>(p);
                    (w->event.Wait(20000) ? w->nReleased : w->nTimedOut).fetch_add(1);
                },
                &w));
        SleepMilliseconds(30);  // let them wait
        w.event.Set();
        for (int i = 0; i < 500 && w.nReleased.load() == 0; ++i) SleepMilliseconds(10);
        SleepMilliseconds(50);
        EXPECT_EQ(w.nReleased.load(), bManualReset ? kThreads : 1) << "manual reset: " << bManualReset;
        for (int i = 1; i < kThreads; ++i) {
            w.event.Set();
            if (!bManualReset)
                for (int n = 0; n < 500 && w.nReleased.load() <= i; ++n) SleepMilliseconds(10);
        }
        for (CThread& t : threads) t.Join();
        EXPECT_EQ(w.nReleased.load(), kThreads);
        EXPECT_EQ(w.nTimedOut.load(), 0);
    }
}

TEST(Event, AutoResetReleasesOneWaitAndTimesOut) {
    CEvent e;
    EXPECT_FALSE(e.Wait(0));  // not signalled at creation
    e.Set();
    EXPECT_TRUE(e.Wait(0));   // a signal set before the wait makes it return at once
    EXPECT_FALSE(e.Wait(20)); // and is consumed by it
    e.Set();
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));  // two sets before a wait still release one wait
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
    CEvent e(true);
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, WakesAWaitingThread) {
    Shared s;
    CThread t;
    ASSERT_TRUE(t.Start(
        [](void* p) {
            Shared* s = static_cast<Shared*>(p);
            s->value = s->go.Wait(10000) ? 1 : -1;
        },
        &s));
    SleepMilliseconds(20);
    s.go.Set();
    t.Join();
    EXPECT_EQ(s.value, 1);
}

#ifndef NDEBUG
// The lock knows its owner: held by the locking thread through nested locks, by no
// other thread; a method that expects its caller to hold it stops the program.
TEST(CritSec, TracksTheOwningThread) {
    Shared s;
    EXPECT_FALSE(s.lock.IsHeldByCurrentThread());
    s.lock.Lock();
    s.lock.Lock();
    s.lock.Unlock();
    EXPECT_TRUE(s.lock.IsHeldByCurrentThread());
    CThread t;
    ASSERT_TRUE(t.Start(
        [](void* p) {
            Shared* s = static_cast<Shared*>(p);
            s->value = s->lock.IsHeldByCurrentThread() ? 1 : 2;
            s->ready.Set();
        },
        &s));
    ASSERT_TRUE(s.ready.Wait(5000));
    t.Join();
    EXPECT_EQ(s.value, 2);
    CheckLockHeld(&s.lock, "Held");  // returns
    s.lock.Unlock();
    EXPECT_FALSE(s.lock.IsHeldByCurrentThread());
#ifdef TM_DEATH_TESTS
    EXPECT_DEATH(CheckLockHeld(&s.lock, "CExample::Method"), "CExample::Method: called without the lock");
    EXPECT_DEATH(s.lock.Unlock(), "unlocked by a thread that does not hold it");
#endif
}
#endif

}  // namespace

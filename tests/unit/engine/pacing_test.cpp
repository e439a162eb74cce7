// Pacing in pass-through mode, with real threads: the 100 ms wait, the receive
// lock released while waiting, the wake-up, and the pass-through position.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "muxharness.h"
#include "platform/thread.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class Pacing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // A
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // B
        ASSERT_EQ(h.ConnectOutput(), S_OK);
        ASSERT_EQ(h.SetPassThrough(true), S_OK);
        ASSERT_EQ(h.Run(), S_OK);
    }
    // Sends one sample on input i and returns how long Receive took.
    long long TimedSend(size_t i, REFERENCE_TIME tStart) {
        const Clock::time_point t0 = Clock::now();
        EXPECT_EQ(h.Send(i, tStart), S_OK);
        return MillisecondsSince(t0);
    }
    MuxHarness h;
};

TEST_F(Pacing, LeadOfExactlyTheLimitDoesNotWait) {
    EXPECT_LT(TimedSend(0, MUX_MAX_LEAD), 80);  // 2,000,000 - 0 is not greater than the lead
    EXPECT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{MUX_MAX_LEAD}));
}

struct WaitContext {
    MuxHarness* pHarness;
    std::atomic<long long> elapsed{-1};
    std::atomic<HRESULT> hr{E_FAIL};
};

TEST_F(Pacing, WaitReleasesTheReceiveLockAndTimesOut) {
    WaitContext ctx;
    ctx.pHarness = &h;
    CThread a;
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(a.Start(
        [](void* p) {
            WaitContext* c = static_cast<WaitContext*>(p);
            const Clock::time_point start = Clock::now();
            c->hr = c->pHarness->Send(0, 3000000);  // B is at 0: A leads by 0.3 s and waits
            c->elapsed = MillisecondsSince(start);
        },
        &ctx));
    SleepMilliseconds(20);
    // B delivers while A waits: the wait holds no lock.
    EXPECT_EQ(h.Send(1, 0), S_OK);
    const long long bDone = MillisecondsSince(t0);
    a.Join();
    EXPECT_EQ(ctx.hr.load(), S_OK);
    EXPECT_GE(ctx.elapsed.load(), 95);  // one wait of MUX_WAIT_TIMEOUT, not woken: B is still behind
    EXPECT_LT(bDone, ctx.elapsed.load());
    // B's packet went down before A's, which was delivered after its wait anyway.
    EXPECT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{0, 3000000}));
}

TEST_F(Pacing, WakeUpMakesTheNextWaitReturnAtOnce) {
    EXPECT_GE(TimedSend(0, 3000000), 95);  // A waits for 3,000,000; B is at 0: times out
    EXPECT_GE(TimedSend(1, 3100000), 95);  // B waits for 3,100,000 (minimum still 0); minimum -> 3,000,000
    EXPECT_LT(TimedSend(1, 3200000), 80);  // 0.2 s ahead of 3,000,000: no wait
    // A's step raises the minimum to 3,200,000, past both wake times: both are signalled.
    EXPECT_LT(TimedSend(0, 3300000), 80);
    // A is 2.8 s ahead, but its event is still signalled: the wait returns at once...
    EXPECT_LT(TimedSend(0, 6000000), 80);
    // ...once: the next wait runs to its time-out again.
    EXPECT_GE(TimedSend(0, 9000000), 95);
    EXPECT_EQ(h.ReceivedStarts().size(), 6u);
}

TEST_F(Pacing, MinimumEqualToTheWakeTimeDoesNotWake) {
    EXPECT_GE(TimedSend(0, 3000000), 95);  // A waits for 3,000,000
    EXPECT_GE(TimedSend(1, 3000000), 95);  // B waits too; then the minimum becomes 3,000,000: equal
    EXPECT_GE(TimedSend(0, 5100000), 95);  // A was not woken: 2.1 s ahead of 3,000,000, it waits
}

TEST_F(Pacing, PassThroughPositionIsTheSlowestInput) {
    LONGLONG pos = -1;
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 0);
    ASSERT_EQ(h.Send(0, 1000000), S_OK);
    ASSERT_EQ(h.Send(1, 1500000), S_OK);
    ASSERT_EQ(h.Send(0, 2000000), S_OK);
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 1500000);
    EXPECT_EQ(h.Input(0)->LastStart(), 2000000);
    // Running again sets every connected input's latest start to 0.
    ASSERT_EQ(h.Stop(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 0);
}

// The slowest input is the slowest of those connected now: one connected while
// stopped holds the others back as soon as samples flow again (paused, before
// Run sets the latest starts to 0 once more), and one disconnected no longer does.
TEST_F(Pacing, SlowestInputFollowsConnectionsMadeWhileStopped) {
    ASSERT_EQ(h.Stop(), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // C
    for (bool bWithC : {true, false}) {
        SCOPED_TRACE(bWithC ? "C connected" : "C disconnected");
        if (!bWithC) {
            ASSERT_EQ(h.Graph()->Disconnect(static_cast<IPin*>(h.Input(2))), S_OK);
        }
        ASSERT_EQ(h.Pause(), S_OK);
        EXPECT_LT(TimedSend(0, 0), 80);
        EXPECT_LT(TimedSend(1, 2000000), 80);
        EXPECT_LT(TimedSend(0, 2000000), 80);
        // 0.4 s: 0.2 s ahead of A and B, 0.4 s ahead of C, which has sent nothing.
        const long long waited = TimedSend(0, 4000000);
        if (bWithC) {
            EXPECT_GE(waited, 95);
        } else {
            EXPECT_LT(waited, 80);
        }
        ASSERT_EQ(h.Stop(), S_OK);
    }
}

// A run after a stop starts its pacing afresh: the minimum the stopped run
// reached no longer stands in the way of the new run's wake-ups.
TEST_F(Pacing, WakeUpsOfARunAfterAStopStartFromZero) {
    for (REFERENCE_TIME t = 0; t <= 10000000; t += 1000000) {  // both inputs to 1 s
        ASSERT_EQ(h.Send(0, t), S_OK);
        ASSERT_EQ(h.Send(1, t), S_OK);
    }
    ASSERT_EQ(h.Stop(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    EXPECT_GE(TimedSend(0, 3000000), 95);  // A waits for 3,000,000; B is at 0
    EXPECT_LT(TimedSend(1, 2000000), 80);
    EXPECT_LT(TimedSend(1, 3100000), 80);
    // A's step raises the minimum to 3,100,000, past A's wake time, though far
    // below the 1 s the stopped run reached: A is woken...
    EXPECT_LT(TimedSend(0, 3200000), 80);
    // ...so its next wait returns at once although it is 2.9 s ahead.
    EXPECT_LT(TimedSend(0, 6000000), 80);
}

// An input that has ended holds nobody back: the others pace only against the
// inputs still streaming (a lone one against its own previous sample, as a single
// input does), and an end of flush makes the ended input count again.
TEST_F(Pacing, EndedInputNoLongerHoldsBack) {
    ASSERT_EQ(h.Send(0, 0), S_OK);
    ASSERT_EQ(h.SendEndOfStream(0), S_OK);  // A ends at 0
    const Clock::time_point t0 = Clock::now();
    for (REFERENCE_TIME t = 1000000; t <= 10000000; t += 1000000)
        EXPECT_LT(TimedSend(1, t), 80) << "B at " << t;  // up to 1 s ahead of A's last
    EXPECT_LT(MillisecondsSince(t0), 500);  // waits would take 100 ms each from 0.3 s on
    EXPECT_GE(TimedSend(1, 13000000), 95);  // 0.3 s after B's own previous sample
    // A's end of flush clears its end: A, still at 0, holds B back again.
    CFeedSourcePin* pFeedA = h.Feed(0)->OutputPin();
    ASSERT_EQ(pFeedA->DeliverBeginFlush(), S_OK);
    ASSERT_EQ(pFeedA->DeliverEndFlush(), S_OK);
    EXPECT_GE(TimedSend(1, 13500000), 95);
    EXPECT_EQ(h.ReceivedStarts().size(), 13u);
}

// A stop during a pacing wait ends the sample's run: it is refused as one that
// came while stopped, and leaves nothing of itself in the next run's pacing.
TEST_F(Pacing, StopDuringTheWaitRefusesTheSample) {
    WaitContext ctx;
    ctx.pHarness = &h;
    CThread a;
    ASSERT_TRUE(a.Start(
        [](void* p) {
            WaitContext* c = static_cast<WaitContext*>(p);
            c->hr = c->pHarness->Send(0, 3000000);  // B is at 0: A waits
        },
        &ctx));
    SleepMilliseconds(30);
    ASSERT_EQ(h.Stop(), S_OK);
    a.Join();
    EXPECT_EQ(ctx.hr.load(), VFW_E_WRONG_STATE);
    EXPECT_EQ(h.Input(0)->LastStart(), 0);
    EXPECT_TRUE(h.ReceivedStarts().empty());
}

TEST(PacingPosition, NoConnectedInputIsZero) {
    MuxHarness h;
    ASSERT_EQ(h.SetPassThrough(true), S_OK);
    LONGLONG pos = -1;
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 0);
}

}  // namespace

// The lead gate's rules on participants driven by hand: who waits, who wakes them
// (a start, a leave, the others coming within half the lead), and cancelling; and
// threads streaming through one gate at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

#include "source/leadgate.h"

namespace {

const REFERENCE_TIME kLead = 1000;

// WaitTurn on a thread of its own.
std::future<bool> WaitTurnAsync(CLeadGate* pGate, int id, REFERENCE_TIME tNext) {
    return std::async(std::launch::async, [=] { return pGate->WaitTurn(id, tNext); });
}

// Starts participants a and b at 0 (each holds the other back until it starts).
void StartBoth(CLeadGate* pGate, int a, int b) {
    std::future<bool> waitA = WaitTurnAsync(pGate, a, 0);
    EXPECT_TRUE(pGate->WaitTurn(b, 0));
    EXPECT_TRUE(waitA.get());
}

// True when the wait has not ended after a short while.
bool StillWaiting(std::future<bool>& wait) {
    return wait.wait_for(std::chrono::milliseconds(30)) == std::future_status::timeout;
}

TEST(LeadGate, ParticipantThatHasNotStartedHoldsTheOthersBack) {
    CLeadGate gate(kLead);
    const int a = gate.Join(), b = gate.Join();
    std::future<bool> waitA = WaitTurnAsync(&gate, a, 0);
    EXPECT_TRUE(StillWaiting(waitA));
    EXPECT_TRUE(gate.WaitTurn(b, 0));  // b's start releases a
    EXPECT_TRUE(waitA.get());
}

TEST(LeadGate, ParticipantAheadWaitsUntilTheOthersAreWithinHalfTheLead) {
    CLeadGate gate(kLead);
    const int a = gate.Join(), b = gate.Join();
    StartBoth(&gate, a, b);
    EXPECT_TRUE(gate.WaitTurn(b, kLead));  // exactly the lead ahead: no wait
    std::future<bool> waitB = WaitTurnAsync(&gate, b, 2 * kLead + 1);
    EXPECT_TRUE(StillWaiting(waitB));
    EXPECT_TRUE(gate.WaitTurn(a, kLead + kLead / 2));  // b is still more than half the lead ahead
    EXPECT_TRUE(StillWaiting(waitB));
    EXPECT_TRUE(gate.WaitTurn(a, kLead + kLead / 2 + 1));
    EXPECT_TRUE(waitB.get());
    EXPECT_EQ(gate.LargestLead(), kLead);
}

// Waiters due at different positions are woken one by one, each when the slowest
// of the others reaches its start less half the lead, by whichever participant
// moves the slowest position there.
TEST(LeadGate, EachWaiterIsWokenWhenTheSlowestOtherReachesIt) {
    CLeadGate gate(kLead);
    const int a = gate.Join(), b = gate.Join(), c = gate.Join();
    std::future<bool> startA = WaitTurnAsync(&gate, a, 0), startB = WaitTurnAsync(&gate, b, 0);
    EXPECT_TRUE(gate.WaitTurn(c, 0));
    EXPECT_TRUE(startA.get() && startB.get());
    std::future<bool> waitC = WaitTurnAsync(&gate, c, 3 * kLead);  // due once the others are at 2.5 leads
    std::future<bool> waitB = WaitTurnAsync(&gate, b, 2 * kLead);  // due once a is at 1.5 leads
    EXPECT_TRUE(StillWaiting(waitB) && StillWaiting(waitC));
    EXPECT_TRUE(gate.WaitTurn(a, kLead + kLead / 2));
    EXPECT_TRUE(waitB.get());
    EXPECT_TRUE(StillWaiting(waitC));  // b, at 2 leads, is still the slowest other
    EXPECT_TRUE(gate.WaitTurn(a, 2 * kLead + kLead / 2));
    EXPECT_TRUE(StillWaiting(waitC));
    EXPECT_TRUE(gate.WaitTurn(b, 2 * kLead + kLead / 2));  // b's own move wakes c
    EXPECT_TRUE(waitC.get());
    EXPECT_EQ(gate.LargestLead(), kLead / 2);
}

TEST(LeadGate, ParticipantThatLeftHoldsNobodyBack) {
    CLeadGate gate(kLead);
    const int a = gate.Join(), b = gate.Join(), c = gate.Join();
    std::future<bool> waitC = WaitTurnAsync(&gate, c, 10 * kLead);
    EXPECT_TRUE(StillWaiting(waitC));
    StartBoth(&gate, a, b);
    EXPECT_TRUE(StillWaiting(waitC));
    gate.Leave(a);
    EXPECT_TRUE(StillWaiting(waitC));  // b is still far behind
    gate.Leave(b);
    EXPECT_TRUE(waitC.get());
}

TEST(LeadGate, CancelEndsTheWaitUntilReset) {
    CLeadGate gate(kLead);
    const int a = gate.Join(), b = gate.Join();
    std::future<bool> waitA = WaitTurnAsync(&gate, a, 0);
    EXPECT_TRUE(StillWaiting(waitA));
    gate.Cancel(a);
    EXPECT_FALSE(waitA.get());
    EXPECT_FALSE(gate.WaitTurn(a, 0));  // still cancelled
    gate.Reset(a);  // not started again: b waits for a
    std::future<bool> waitB = WaitTurnAsync(&gate, b, 0);
    EXPECT_TRUE(StillWaiting(waitB));
    EXPECT_TRUE(gate.WaitTurn(a, 0));
    EXPECT_TRUE(waitB.get());
}

// Threads stream through one gate at once, with steps of their own (some longer
// than the lead, so that they wait often) and ends at different times. Every wait
// must end (a lost wake-up stops a thread for ever: after a generous time the
// participants are cancelled and the test fails) and no sample passes more than
// the lead ahead. Under ThreadSanitizer, an ordering fault shows as a race.
TEST(LeadGate, StreamingThreadsLoseNoWakeUp) {
    const int kThreads = 4, kSamples = 20000;
    CLeadGate gate(kLead);
    std::vector<int> ids;
    for (int i = 0; i < kThreads; ++i) ids.push_back(gate.Join());
    std::vector<std::future<bool>> streams;
    for (int i = 0; i < kThreads; ++i) {
        streams.push_back(std::async(std::launch::async, [&gate, id = ids[i], i] {
            uint32_t seed = 12345u + static_cast<uint32_t>(i);
            REFERENCE_TIME tNext = 0;
            const int nSamples = kSamples - i * (kSamples / 8);
            for (int n = 0; n < nSamples; ++n) {
                if (!gate.WaitTurn(id, tNext)) return false;
                seed = seed * 1664525u + 1013904223u;
                const uint32_t r = seed >> 16;
                tNext += r % 16 == 0 ? 2 * kLead : static_cast<REFERENCE_TIME>(r % (kLead / 4));
            }
            gate.Leave(id);
            return true;
        }));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool bAllEnded = true;
    for (auto& stream : streams) bAllEnded = bAllEnded && stream.wait_until(deadline) == std::future_status::ready;
    if (!bAllEnded)
        for (int id : ids) gate.Cancel(id);
    EXPECT_TRUE(bAllEnded) << "a participant waited for ever";
    for (auto& stream : streams) EXPECT_TRUE(stream.get());
    EXPECT_LE(gate.LargestLead(), kLead);
    EXPECT_GT(gate.LargestLead(), kLead / 2);  // the steps did run participants ahead
}

}  // namespace

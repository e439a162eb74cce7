// The lead gate's rules on participants driven by hand: who waits, who wakes them
// (a start, a leave, the others coming within half the lead), and cancelling.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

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

}  // namespace

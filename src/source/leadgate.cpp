// The gate's positions, waits and wake-ups.
//
// Every position store, position read and due-position publish is sequentially
// consistent, which is what rules out a lost wake-up: a waiter publishes its due
// position and then reads the positions again, a mover stores its position and
// then reads the published due position, so either the waiter sees the new
// position (and goes on) or the mover sees the waiter (and wakes it).
#include "source/leadgate.h"

#include <algorithm>
#include <limits>

namespace {
// Positions of a participant that has not started (below every start) and of one
// that has left (above every start).
const REFERENCE_TIME kNotStarted = std::numeric_limits<REFERENCE_TIME>::min();
const REFERENCE_TIME kLeft = std::numeric_limits<REFERENCE_TIME>::max();
const REFERENCE_TIME kNobodyDue = std::numeric_limits<REFERENCE_TIME>::max();
}  // namespace

// On a cache line of its own: each streaming thread writes its position for
// every sample, and the others read it.
struct alignas(64) CLeadGate::Participant {
    std::atomic<REFERENCE_TIME> tPosition{kNotStarted};  // the start of its next sample
    std::atomic<bool> bCancelled{false};
    // Written under m_csWaiters; read without it by the participant's own thread.
    std::atomic<bool> bWaiting{false};
    // Guarded by m_csWaiters; while bWaiting: wake once the slowest position reaches it.
    REFERENCE_TIME tDue = 0;
    CEvent wake;  // auto-reset; set to end a wait
};

CLeadGate::CLeadGate(REFERENCE_TIME tLead) : m_tLead(tLead), m_tEarliestDue(kNobodyDue) {}
CLeadGate::~CLeadGate() = default;

int CLeadGate::Join() {
    m_Participants.push_back(std::make_unique<Participant>());
    return static_cast<int>(m_Participants.size() - 1);
}

void CLeadGate::Reset(int id) {
    Participant& self = *m_Participants[id];
    MarkNotWaiting(&self);
    self.bCancelled.store(false);
    self.tPosition.store(kNotStarted);
    self.wake.Reset();
}

bool CLeadGate::WaitTurn(int id, REFERENCE_TIME tNext) {
    Participant& self = *m_Participants[id];
    self.tPosition.store(tNext);
    const REFERENCE_TIME tSlowest = SlowestOther(id);
    // This participant may have been the slowest: moving on may make waiters due.
    WakeDue(std::min(tNext, tSlowest));
    if (self.bCancelled.load()) return false;
    if (MayPass(tNext, tSlowest)) {
        NoteLead(tNext, tSlowest);
        return true;
    }
    return WaitForTurn(id, tNext);
}

void CLeadGate::Leave(int id) {
    m_Participants[id]->tPosition.store(kLeft);
    WakeDue(SlowestOther(id));
}

void CLeadGate::Cancel(int id) {
    Participant& self = *m_Participants[id];
    self.bCancelled.store(true);
    MarkNotWaiting(&self);
    self.wake.Set();
}

REFERENCE_TIME CLeadGate::SlowestOther(size_t self) const {
    REFERENCE_TIME tSlowest = kLeft;
    for (size_t i = 0; i < m_Participants.size(); ++i) {
        if (i != self) tSlowest = std::min(tSlowest, m_Participants[i]->tPosition.load());
    }
    return tSlowest;
}

bool CLeadGate::MayPass(REFERENCE_TIME tNext, REFERENCE_TIME tSlowest) const {
    return tSlowest != kNotStarted && (tSlowest == kLeft || tNext - tSlowest <= m_tLead);
}

void CLeadGate::NoteLead(REFERENCE_TIME tNext, REFERENCE_TIME tSlowest) {
    if (tSlowest == kLeft) return;
    const REFERENCE_TIME tLead = tNext - tSlowest;
    REFERENCE_TIME tLargest = m_tLargestLead.load();
    while (tLead > tLargest && !m_tLargestLead.compare_exchange_weak(tLargest, tLead)) {
    }
}

// The waiter's own position is its sample's start, above the slowest other's, so
// the slowest of all positions is the slowest other's: the waiter is due when
// that reaches its start less half the lead, or when all others have left (then
// the slowest of all is its own start). Each wake-up is checked against the full
// rule again; a wake-up that finds it still ahead marks it waiting once more.
bool CLeadGate::WaitForTurn(size_t id, REFERENCE_TIME tNext) {
    Participant& self = *m_Participants[id];
    bool bMarked = false;
    for (;;) {
        const REFERENCE_TIME tSlowest = SlowestOther(id);
        const bool bCancelled = self.bCancelled.load();
        if (bCancelled || MayPass(tNext, tSlowest)) {
            if (bMarked) MarkNotWaiting(&self);
            if (bCancelled) return false;
            NoteLead(tNext, tSlowest);
            return true;
        }
        if (!bMarked) {
            MarkWaiting(&self, tNext - m_tLead / 2);
            bMarked = true;
            continue;  // read the positions again, now that movers see the mark
        }
        self.wake.Wait(INFINITE);
        // A waker or Cancel takes the mark off; a signal left from an earlier wait
        // leaves it on (and published), and the loop checks again.
        bMarked = self.bWaiting.load();
    }
}

void CLeadGate::MarkWaiting(Participant* pSelf, REFERENCE_TIME tDue) {
    CAutoLock lock(&m_csWaiters);
    pSelf->bWaiting.store(true);
    pSelf->tDue = tDue;
    PublishEarliestDue();
}

void CLeadGate::MarkNotWaiting(Participant* pSelf) {
    CAutoLock lock(&m_csWaiters);
    if (!pSelf->bWaiting.load()) return;
    pSelf->bWaiting.store(false);
    PublishEarliestDue();
}

// The events are set after the lock is let go, so that a woken waiter does not
// find it taken; a late signal that meets a waiter already on its way costs it one
// more look at the positions.
void CLeadGate::WakeDue(REFERENCE_TIME tSlowest) {
    if (m_tEarliestDue.load() > tSlowest) return;
    std::vector<Participant*> due;
    {
        CAutoLock lock(&m_csWaiters);
        for (const auto& pWaiter : m_Participants) {
            if (pWaiter->bWaiting.load() && pWaiter->tDue <= tSlowest) {
                pWaiter->bWaiting.store(false);
                due.push_back(pWaiter.get());
            }
        }
        PublishEarliestDue();
    }
    for (Participant* pWaiter : due) pWaiter->wake.Set();
}

void CLeadGate::PublishEarliestDue() {
    REFERENCE_TIME tEarliest = kNobodyDue;
    for (const auto& pWaiter : m_Participants) {
        if (pWaiter->bWaiting.load()) tEarliest = std::min(tEarliest, pWaiter->tDue);
    }
    m_tEarliestDue.store(tEarliest);
}

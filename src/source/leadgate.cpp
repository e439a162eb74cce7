// The gate's positions, waits and wake-ups.
#include "source/leadgate.h"

#include <algorithm>
#include <limits>

namespace {
const REFERENCE_TIME kNoPosition = std::numeric_limits<REFERENCE_TIME>::max();
}

CLeadGate::CLeadGate(REFERENCE_TIME tLead) : m_tLead(tLead) {}

int CLeadGate::Join() {
    CAutoLock lock(&m_csGate);
    Participant participant;
    participant.pWake = std::make_unique<CEvent>();
    m_Participants.push_back(std::move(participant));
    return static_cast<int>(m_Participants.size() - 1);
}

void CLeadGate::Reset(int id) {
    CAutoLock lock(&m_csGate);
    Participant& self = m_Participants[id];
    self.state = State::NotStarted;
    self.bWaiting = false;
    self.bCancelled = false;
    self.pWake->Reset();
}

bool CLeadGate::WaitTurn(int id, REFERENCE_TIME tNext) {
    m_csGate.Lock();
    Participant& self = m_Participants[id];
    self.state = State::Streaming;
    self.tPosition = tNext;
    WakeWaiters();
    for (;;) {
        if (self.bCancelled) break;
        const REFERENCE_TIME tSlowest = SlowestOther(id);
        if (!OthersNotStarted(id) && (tSlowest == kNoPosition || tNext - tSlowest <= m_tLead)) {
            if (tSlowest != kNoPosition) m_tLargestLead = std::max(m_tLargestLead, tNext - tSlowest);
            m_csGate.Unlock();
            return true;
        }
        self.bWaiting = true;
        self.tWaitFor = tNext;
        CEvent* pWake = self.pWake.get();
        m_csGate.Unlock();
        pWake->Wait(INFINITE);
        m_csGate.Lock();
    }
    self.bWaiting = false;
    m_csGate.Unlock();
    return false;
}

void CLeadGate::Leave(int id) {
    CAutoLock lock(&m_csGate);
    m_Participants[id].state = State::Left;
    WakeWaiters();
}

void CLeadGate::Cancel(int id) {
    CAutoLock lock(&m_csGate);
    Participant& self = m_Participants[id];
    self.bCancelled = true;
    self.bWaiting = false;
    self.pWake->Set();
}

REFERENCE_TIME CLeadGate::LargestLead() const {
    CAutoLock lock(&m_csGate);
    return m_tLargestLead;
}

bool CLeadGate::OthersNotStarted(size_t self) const {
    for (size_t i = 0; i < m_Participants.size(); ++i) {
        if (i != self && m_Participants[i].state == State::NotStarted) return true;
    }
    return false;
}

REFERENCE_TIME CLeadGate::SlowestOther(size_t self) const {
    REFERENCE_TIME tSlowest = kNoPosition;
    for (size_t i = 0; i < m_Participants.size(); ++i) {
        const Participant& other = m_Participants[i];
        if (i != self && other.state == State::Streaming) tSlowest = std::min(tSlowest, other.tPosition);
    }
    return tSlowest;
}

void CLeadGate::WakeWaiters() {
    for (size_t i = 0; i < m_Participants.size(); ++i) {
        Participant& waiter = m_Participants[i];
        if (!waiter.bWaiting || OthersNotStarted(i)) continue;
        const REFERENCE_TIME tSlowest = SlowestOther(i);
        if (tSlowest == kNoPosition || waiter.tWaitFor - tSlowest <= m_tLead / 2) {
            waiter.bWaiting = false;
            waiter.pWake->Set();
        }
    }
}

// CLeadGate: keeps the streaming threads of the file sources in step. Each
// thread is a participant that says where it stands (the start of the next sample
// it delivers) and waits while that is more than the lead ahead of the slowest
// other participant that has not left. The participant furthest behind never
// waits, so the participants cannot hold each other up for ever; a waiter resumes
// once the slowest participant has come within half the lead of it, so that a
// thread that is ahead runs a stretch of samples at a time instead of one sample
// per wake-up.
//
// A sample that may pass costs no lock: the positions are atomics, each thread
// stores its own and reads the others'. A waiter records the position at which it
// is due (its sample's start less half the lead) under the gate's lock and
// publishes the earliest such position; a thread that moves the slowest position
// to or past it takes the lock and wakes the waiters that are due, and only them.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/sync.h"

// How far (100 ns units) a sample may start ahead of the slowest other source:
// 0.1 second, half the multiplexer's pacing lead, so that a source's last start
// (the one the multiplexer compares) trails its next start by less than a frame
// and the multiplexer's 0.2 second never runs out while all sources stream.
inline constexpr REFERENCE_TIME SOURCE_MAX_LEAD = 1000000;

class CLeadGate {
public:
    explicit CLeadGate(REFERENCE_TIME tLead = SOURCE_MAX_LEAD);
    ~CLeadGate();
    CLeadGate(const CLeadGate&) = delete;
    CLeadGate& operator=(const CLeadGate&) = delete;

    REFERENCE_TIME Lead() const { return m_tLead; }

    // A new participant, not started: until its first WaitTurn it holds back every
    // other participant (its position is not known yet). Returns its id. Called
    // before the participants stream: not while another method runs.
    int Join();
    // Back to not started, and a Cancel forgotten: before a new run, while the
    // participant's own thread is not in WaitTurn.
    void Reset(int id);
    // The participant's next sample starts at tNext. Returns true once tNext is at
    // most the lead ahead of every other participant that has not left (at once
    // when it is), false when the participant was cancelled. Each participant's
    // WaitTurn runs on one thread at a time.
    bool WaitTurn(int id, REFERENCE_TIME tNext);
    // The participant delivers nothing more in this run: it holds nobody back.
    void Leave(int id);
    // Makes the participant's WaitTurn (a pending one or the next) return false,
    // until Reset.
    void Cancel(int id);

    // The largest amount by which a sample passed the gate ahead of the slowest
    // other participant (0 when none was ahead), since the gate was made.
    REFERENCE_TIME LargestLead() const { return m_tLargestLead.load(); }

private:
    struct Participant;

    // The smallest position of the participants other than self: kNotStarted when
    // one has not started, kLeft when all have left (or there is none).
    REFERENCE_TIME SlowestOther(size_t self) const;
    // Whether a sample at tNext may pass with the others' slowest at tSlowest.
    bool MayPass(REFERENCE_TIME tNext, REFERENCE_TIME tSlowest) const;
    // Records tNext - tSlowest when it is a new largest lead.
    void NoteLead(REFERENCE_TIME tNext, REFERENCE_TIME tSlowest);
    // The participant waits for its turn at tNext (its position is stored).
    bool WaitForTurn(size_t id, REFERENCE_TIME tNext);
    // Marks the participant waiting, due once the slowest position reaches tDue,
    // or not waiting. Take the lock.
    void MarkWaiting(Participant* pSelf, REFERENCE_TIME tDue);
    void MarkNotWaiting(Participant* pSelf);
    // Wakes the waiters that are due with the slowest of all positions at
    // tSlowest; takes the lock only when the published earliest due position says
    // some may be.
    void WakeDue(REFERENCE_TIME tSlowest);
    // Publishes the earliest due position of the waiters. Lock held.
    void PublishEarliestDue();

    const REFERENCE_TIME m_tLead;
    // Filled by Join only; each participant's position and cancel flag are atomics,
    // its waiting mark and due position are written under m_csWaiters.
    std::vector<std::unique_ptr<Participant>> m_Participants;
    CCritSec m_csWaiters;
    // The smallest due position of the waiting participants (the largest value
    // when none waits): written under m_csWaiters, read without it.
    std::atomic<REFERENCE_TIME> m_tEarliestDue;
    std::atomic<REFERENCE_TIME> m_tLargestLead{0};
};

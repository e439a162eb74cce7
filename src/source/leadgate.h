// CLeadGate: keeps the streaming threads of the file sources in step. Each
// thread is a participant that says where it stands (the start of the next sample
// it delivers) and waits while that is more than the lead ahead of the slowest
// other participant that has not left. The participant furthest behind never
// waits, so the participants cannot hold each other up for ever; a waiter resumes
// once the others have come within half the lead, so that a thread that is ahead
// runs a stretch of samples at a time instead of one sample per wake-up.
// Every method takes the gate's one lock; WaitTurn lets go of it while it waits.
#pragma once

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
    CLeadGate(const CLeadGate&) = delete;
    CLeadGate& operator=(const CLeadGate&) = delete;

    REFERENCE_TIME Lead() const { return m_tLead; }

    // A new participant, not started: until its first WaitTurn it holds back every
    // other participant (its position is not known yet). Returns its id.
    int Join();
    // Back to not started, and a Cancel forgotten: before a new run.
    void Reset(int id);
    // The participant's next sample starts at tNext. Returns true once tNext is at
    // most the lead ahead of every other participant that has not left (at once
    // when it is), false when the participant was cancelled.
    bool WaitTurn(int id, REFERENCE_TIME tNext);
    // The participant delivers nothing more in this run: it holds nobody back.
    void Leave(int id);
    // Makes the participant's WaitTurn (a pending one or the next) return false,
    // until Reset.
    void Cancel(int id);

    // The largest amount by which a sample passed the gate ahead of the slowest
    // other participant (0 when none was ahead), since the gate was made.
    REFERENCE_TIME LargestLead() const;

private:
    enum class State { NotStarted, Streaming, Left };
    struct Participant {
        State state = State::NotStarted;
        REFERENCE_TIME tPosition = 0;   // the start of its next sample, while streaming
        REFERENCE_TIME tWaitFor = 0;    // the start it waits to deliver, while bWaiting
        bool bWaiting = false;
        bool bCancelled = false;
        std::unique_ptr<CEvent> pWake;  // auto-reset; set to end a wait
    };

    // Whether any other participant has not started, and the smallest position of
    // the others that stream (the largest value when none does). Lock held.
    bool OthersNotStarted(size_t self) const;
    REFERENCE_TIME SlowestOther(size_t self) const;
    // Wakes each waiter that the others have come within half the lead of. Lock held.
    void WakeWaiters();

    const REFERENCE_TIME m_tLead;
    mutable CCritSec m_csGate;  // guards everything below
    std::vector<Participant> m_Participants;
    REFERENCE_TIME m_tLargestLead = 0;
};

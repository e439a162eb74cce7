// CEngineInput: one input's state in the engine: its queue of framed packets
// (queued mode), its end-of-stream mark, and its pacing state (pass-through mode).
// The engine makes and destroys it; the input pin holds a pointer to it.
#pragma once

#include <atomic>

#include "engine/muxinputstream.h"
#include "engine/queuedsample.h"
#include "platform/sync.h"

class TrackInfo;

class CEngineInput {
public:
    explicit CEngineInput(IMuxInputStream* pSource) : m_pSource(pSource) {}
    // Disposes of every queued packet.
    ~CEngineInput();
    CEngineInput(const CEngineInput&) = delete;
    CEngineInput& operator=(const CEngineInput&) = delete;

    IMuxInputStream* Source() const { return m_pSource; }
    bool IsConnected() const { return m_pSource->HasPeer(); }

    // End of stream was taken on this input. Set under both locks, cleared under
    // either; read without a lock by the intake.
    bool IsEndOfStream() const { return m_bEndOfStream.load(); }
    void SetEndOfStream(bool bEnded) { m_bEndOfStream.store(bEnded); }

    // The queue; caller holds the receive lock. Append takes ownership.
    QueuedSample* QueueHead() const { return m_pQueueHead; }
    void Append(QueuedSample* pSample);
    // Takes the oldest packet off and destroys it (nothing when empty); its block
    // may be kept for the input's next record.
    void RemoveQueueHead();
    // A record for a packet of cbPacket bytes, from the kept block when it is large
    // enough; null when none can be allocated. Caller holds the receive lock.
    QueuedSample* NewRecord(LONG cbPacket) { return NewQueuedSample(cbPacket, &m_pSpare); }
    // Gives back a record that never entered the queue.
    void DropRecord(QueuedSample* pRecord) { RecycleQueuedSample(pRecord, &m_pSpare); }
    // Takes off the oldest packet, which did not leave: a type change it carried
    // goes with the next queued packet (framed with it) unless that one has its
    // own, or, when none is queued, with the input's next packet.
    void DropQueueHead();
    // Destroys every queued packet; a type change only they carried is owed to
    // the input's next packet.
    void DisposeQueue();
    // True while a queued packet carries a type change; DepartTrack is then the
    // description of the packets ahead of the first such one (null: no track).
    bool HasQueuedChange() const { return m_nQueuedChanges > 0; }
    const TrackInfo* DepartTrack() const { return m_pDepartTrack; }
    // Takes ownership of pTrack as the description of the packets queued so far.
    void SetDepartTrack(TrackInfo* pTrack);
    // The input's format holds a type change that no packet has carried yet (a
    // refused sample's, or one that only packets that did not leave carried): its
    // next packet carries it. Caller holds the receive lock.
    bool IsTypeUnannounced() const { return m_bTypeUnannounced; }
    void SetTypeUnannounced(bool bUnannounced) { m_bTypeUnannounced = bUnannounced; }

    // Pacing (pass-through mode): the latest start that passed the pacing step.
    // Written under the receive lock (or the filter lock while the filter changes
    // state); read under either or alone for a value, so no ordering is needed.
    REFERENCE_TIME LastStart() const { return m_tLastStart.load(std::memory_order_relaxed); }
    void SetLastStart(REFERENCE_TIME tStart) { m_tLastStart.store(tStart, std::memory_order_relaxed); }
    // A new run's pacing state: latest start 0, no wake-up marked or signalled.
    // Caller holds the receive lock and the filter lock, with the filter stopped.
    void ResetPacing();
    // Marks tStart as the start this input waits for; caller holds the receive lock.
    // True when no start was marked before.
    bool ExpectWake(REFERENCE_TIME tStart) { return m_tWakeTime.exchange(tStart) == -1; }
    // Waits at most dwMilliseconds for the wake-up; the caller has let go of the
    // receive lock. One wait, whatever ends it.
    void WaitForWake(DWORD dwMilliseconds) { m_hWakeEvent.Wait(dwMilliseconds); }
    // Signals the wake-up event when tMinimum has passed the start this input
    // waits for, and clears the mark. Caller holds the receive lock. True when it
    // signalled.
    bool WakeIfPassed(REFERENCE_TIME tMinimum);
    // Ends a pacing wait in progress at once (or makes the next one return at
    // once), whatever the minimum: the input is being detached. Any thread.
    void WakeNow() { m_hWakeEvent.Set(); }

    // Whether the engine's array of connected inputs (CMuxEngine::m_Connected)
    // holds this input, and so its cached minimum counts it. Under the receive lock.
    bool IsListedConnected() const { return m_bListedConnected; }
    void SetListedConnected(bool bListed) { m_bListedConnected = bListed; }

private:
    IMuxInputStream* const m_pSource;             // the input pin; outlives this object
    std::atomic<bool> m_bEndOfStream{false};
    QueuedSample* m_pQueueHead = nullptr;         // owned chain, oldest first
    QueuedSample* m_pQueueTail = nullptr;
    int m_nQueuedChanges = 0;                     // queued packets that carry a type change
    bool m_bTypeUnannounced = false;              // see IsTypeUnannounced
    TrackInfo* m_pDepartTrack = nullptr;          // owned; see DepartTrack
    QueuedSample* m_pSpare = nullptr;             // owned: a record block kept for reuse
    bool m_bListedConnected = false;              // see IsListedConnected
    std::atomic<REFERENCE_TIME> m_tLastStart{0};
    CEvent m_hWakeEvent;                          // auto-reset: the pacing wait
    std::atomic<REFERENCE_TIME> m_tWakeTime{-1};  // start waited for; -1 when none
};

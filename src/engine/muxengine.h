// CMuxEngine: the sample path of the multiplexer as one object. It owns what the
// path needs: one CEngineInput per input (queue, end mark, pacing state), the
// receive lock, the mode, the interleaving drain, the pacing and the multiplexing
// position. It frames each input sample as a packet and hands it to the output
// through IMuxOutput; it learns of an input's connection and framing through
// IMuxInputStream. Nothing else of the filter is reached from here.
//
// Locks (see the filter's header for the whole order): the receive lock is the
// engine's own; the filter lock is the filter's, handed in, and guards the list
// of inputs. The receive lock is taken before the filter lock, never after it.
// The sample path walks its own array of the connected inputs (m_Connected),
// refreshed from the list under both locks when the list changed, so that a
// packet takes no filter lock.
//
// Three minimums of the latest starts (CEngineInput::LastStart) of the connected
// inputs that have not ended (an input that has ended holds nobody back):
//   GetMinimumTime       computed now from the list of inputs, under the filter
//                        lock: for callers off the sample path.
//   CachedMinimumTime    the same value kept between packets over m_Connected,
//                        under the receive lock: what the pacing compares with.
//   m_tLastMinimum       the cached minimum as AdvanceMinimumTime last stored it
//                        (only when it grew): the bar a wake-up must pass.
#pragma once

#include <atomic>
#include <vector>

#include "engine/engineinput.h"
#include "engine/mediatypeptr.h"
#include "engine/muxoutput.h"
#include "engine/muxstatistics.h"
#include "engine/outputpacket.h"
#include "platform/sync.h"

class COutputMediaType;

inline constexpr REFERENCE_TIME MUX_MAX_LEAD = 2000000;  // 0.2 second ahead of the slowest input
inline constexpr DWORD MUX_WAIT_TIMEOUT = 100;           // milliseconds of one pacing wait

class CMuxEngine {
public:
    // The filter lock and the output belong to the caller and outlive the engine.
    CMuxEngine(CCritSec* pFilterLock, IMuxOutput* pOutput);
    // Destroys the inputs still listed, with their queues.
    ~CMuxEngine();
    CMuxEngine(const CMuxEngine&) = delete;
    CMuxEngine& operator=(const CMuxEngine&) = delete;

    // The receive lock: the queues, the drain, the pacing and the deliveries.
    CCritSec* ReceiveLock() { return &m_csReceive; }
    // The payload sums and the application's callback, which the sample path
    // feeds. No lock.
    CMuxStatistics& Statistics() { return m_Statistics; }

    // ---- inputs; caller holds the filter lock ---------------------------------------
    // A new input at the end of the list, for pSource (which outlives it); null
    // when it cannot be allocated.
    CEngineInput* AddInput(IMuxInputStream* pSource);
    // Takes the input out of the list; it is destroyed with its queued packets once
    // the sample path no longer lists it (its next refresh under the receive lock)
    // or with the engine. Never allocates: AddInput keeps the room.
    void RemoveInput(CEngineInput* pInput);
    // Sets every connected input's latest start to 0 (the filter runs).
    void ResetLastStarts();
    // The filter has stopped: every input's queue is disposed of (a type change
    // only its packets carried goes with the input's next packet, as after an end
    // of flush), and the pacing state and the position start afresh for the next
    // run. A sample whose pacing wait spans this is refused. Caller holds the
    // receive lock and the filter lock (checked).
    void EndRun();
    // The inputs, their connections or their latest starts may have changed: the
    // sample path refreshes its array of connected inputs and works the cached
    // minimum out again at its next use. Any thread, caller holds the filter lock;
    // called on every change of the list, of a connection and of the filter's state.
    void InputsChanged() { m_bInputsChanged.store(true, std::memory_order_release); }

    // ---- the mode --------------------------------------------------------------------
    // Read without a lock; changed only while the filter is stopped, and the caller
    // of SetPassThrough holds the filter lock, under which the state changes.
    bool IsPassThrough() const { return m_bPassThrough.load() != 0; }
    BYTE PassThrough() const { return m_bPassThrough.load(); }
    void SetPassThrough(BYTE bPassThrough) {
        CheckLockHeld(m_pFilterLock, "CMuxEngine::SetPassThrough");
        m_bPassThrough.store(bPassThrough);
    }

    // ---- the sample path ------------------------------------------------------------
    // Takes one input sample that the pin's base step accepted: frames it and
    // queues it (then drains) or paces and delivers it. S_OK, or the failure of
    // reading the sample (its pointer or times), VFW_E_BUFFER_OVERFLOW for a packet
    // longer than the output buffer, E_OUTOFMEMORY; in pass-through mode also a
    // failure of taking its type change or of getting and filling the output
    // sample. When a sample that carries a type change is refused, the input's
    // next packet carries the change (the base step has applied it already).
    // Caller holds the receive lock (the pacing wait lets go of it). pmt is the
    // media type change the pin's base step took from the sample (or null); the
    // engine owns it from here on, whatever the result.
    HRESULT Receive(CEngineInput* pInput, IMediaSample* pSample, AM_MEDIA_TYPE* pmt);
    // Queued mode: sends the earliest queued packet over all inputs while every
    // connected input that has not ended has one. Takes the receive lock, and the
    // filter lock for each walk of the inputs (never across a delivery).
    void DrainQueues();
    // S_OK while a connected input has not ended; otherwise the statistics
    // callback hears of it and the result of end of stream downstream. Takes the
    // filter lock for the walk only; caller holds the receive lock.
    HRESULT DeliverEndOfStreamIfAllEnded();
    // Disposes of the input's queue, passes end of flush downstream (its result is
    // not used) and clears the end mark. Caller holds the receive lock.
    void EndFlush(CEngineInput* pInput);
    // Marks the input as ended: from now on it holds back neither the drain nor the
    // pacing of the others. Caller holds the receive lock and the filter lock.
    void SetEndOfStream(CEngineInput* pInput);

    // ---- pacing and position --------------------------------------------------------
    // The smallest latest start of the connected inputs that have not ended,
    // computed now from the list of inputs; the largest time when there is none.
    // Takes the filter lock.
    REFERENCE_TIME GetMinimumTime();
    // When the cached minimum has grown past m_tLastMinimum: wakes every connected
    // input whose wait it has passed and stores it there. Caller holds the receive
    // lock (checked); takes the filter lock only to refresh the connected inputs.
    void AdvanceMinimumTime();
    // The last delivered start (queued mode); the smallest latest start of the
    // connected inputs, 0 without any (pass-through mode). Takes the filter lock
    // in pass-through mode only.
    REFERENCE_TIME GetMuxPosition();

private:
    // Reads what the packet needs of the sample (its bytes, times, media time and
    // sync point) and of the input (its framing) into out; the statistics callback
    // hears of the sample. S_OK, the failure of reading its pointer or times, or
    // VFW_E_BUFFER_OVERFLOW when its packet would not fit into an output buffer.
    HRESULT ReadSample(CEngineInput* pInput, IMediaSample* pSample, OutgoingPacket& out);
    // The two modes' steps after ReadSample. spType is the sample's type change (or
    // null); whatever the result, it is freed or travels on with the packet.
    HRESULT ReceiveQueued(CEngineInput* pInput, MediaTypePtr spType, OutgoingPacket& out);
    HRESULT ReceivePassThrough(CEngineInput* pInput, MediaTypePtr spType, OutgoingPacket& out);
    // DrainQueues for a caller that already holds the receive lock (the intake).
    void DrainQueuesUnderReceiveLock();
    // When the inputs changed: fills m_Connected again with the connected inputs,
    // in list order, under the filter lock (without allocating), destroys the
    // removed inputs and lets the cached minimum be worked out again. Caller holds
    // the receive lock.
    void RefreshConnectedInputs();
    // AdvanceMinimumTime without its check of the receive lock, for the pacing
    // step, which runs on every packet with the lock held.
    void AdvanceMinimumTimeUnchecked();
    // GetMinimumTime's value, kept between packets: worked out over m_Connected
    // only when the inputs changed or the last input at the minimum moved on,
    // otherwise the kept value. Caller holds the receive lock.
    REFERENCE_TIME CachedMinimumTime();
    // Keeps the cached minimum in step with an input's latest start going from
    // tOld to tNew. Caller holds the receive lock.
    void UpdateCachedMinimum(CEngineInput* pInput, REFERENCE_TIME tOld, REFERENCE_TIME tNew);
    // The payload is counted and the statistics callback hears that it is packed.
    void CountPacked(REFERENCE_TIME tStart, size_t cbPayload);
    // One wait of at most MUX_WAIT_TIMEOUT when tStart leads the slowest input by
    // more than MUX_MAX_LEAD, with the receive lock let go; then the input's latest
    // start is tStart and the minimum advances. *pbWaited tells whether it waited
    // (the receive lock was let go). S_OK, or VFW_E_WRONG_STATE when the run
    // ended during the wait (nothing of the pacing state changed then).
    HRESULT Pace(CEngineInput* pInput, REFERENCE_TIME tStart, bool* pbWaited);
    // Sends the input's head packet and takes it off; false when no output buffer
    // could be had (the packet is lost all the same, see DropQueueHead).
    bool SendQueuedSample(CEngineInput* pInput);
    // Pass-through mode: sends the packets the input still has queued from a
    // queued run, oldest first, so that they leave before its next packet and
    // with the track table they were framed for; stops at one that could not be
    // sent (it is lost, as in the drain). A stop disposes of the queues, so they
    // are left only when another thread started the filter again before the
    // stop got to them. Caller holds the receive lock.
    void SendLeftoverQueue(CEngineInput* pInput);
    // The output type with the track table that describes the output from a
    // packet of pSender on, pTrack being its description (null: no entry).
    HRESULT BuildOutputType(CEngineInput* pSender, const TrackInfo* pTrack, COutputMediaType* pType);
    // A copy of the registered track of streamId, or null.
    TrackInfo* CopyTrack(LONG streamId);
    // The smallest latest start of the connected inputs, of those that have not
    // ended only when bStreamingOnly (GetMinimumTime's value), for a caller that
    // holds the filter lock; *pbAny (when not null) tells whether an input counted,
    // from the same walk.
    REFERENCE_TIME MinimumTimeUnderFilterLock(bool bStreamingOnly, bool* pbAny) const;

    CCritSec* const m_pFilterLock;
    IMuxOutput* const m_pOutput;
    CCritSec m_csReceive;                          // the receive lock
    CMuxStatistics m_Statistics;
    std::vector<CEngineInput*> m_Inputs;           // owned, creation order; under the filter lock
    std::vector<CEngineInput*> m_Retired;          // owned, removed from m_Inputs; under the filter lock;
                                                   // its room holds every input of both lists
    // Always empty; room for m_Inputs.size() entries, kept by AddInput, that
    // RefreshConnectedInputs swaps into m_Connected when m_Connected has less.
    // Under the filter lock.
    std::vector<CEngineInput*> m_ConnectedRoom;
    // The connected inputs of m_Inputs, in its order (not owned): the array the
    // sample path walks. Under the receive lock; written by RefreshConnectedInputs
    // with the filter lock held as well.
    std::vector<CEngineInput*> m_Connected;
    std::atomic<BYTE> m_bPassThrough{0};           // 0 queued mode, non-zero pass-through; written under
                                                   // the filter lock while stopped, read without one
    // The last minimum AdvanceMinimumTime stored; only grows within a run, 0 again
    // when the filter stops. Under the receive lock.
    REFERENCE_TIME m_tLastMinimum = 0;
    // Counts the runs that EndRun ended: a pacing wait that sees it change was
    // overtaken by a stop. Under the receive lock.
    unsigned m_nEndedRuns = 0;
    // The cached minimum (CachedMinimumTime): its value, how many inputs of
    // m_Connected sit at it, and whether it holds. Under the receive lock.
    REFERENCE_TIME m_tCachedMinimum = 0;
    int m_nAtCachedMinimum = 0;
    bool m_bCachedMinimumValid = false;
    // Set by InputsChanged under the filter lock, cleared by RefreshConnectedInputs
    // under both locks; read without a lock first.
    std::atomic<bool> m_bInputsChanged{true};
    int m_nWakeMarks = 0;  // inputs with a marked wake-up start; under the receive lock
    // The packet of the sample being taken in queued mode while the drain runs: its
    // record is queued before its bytes are copied, and a drain that sends it
    // frames it straight from the sample. Under the receive lock.
    QueuedSample* m_pPending = nullptr;
    OutgoingPacket m_PendingPacket;
    std::atomic<REFERENCE_TIME> m_tLastDelivered{0};  // start of the last packet the drain sent in this
                                                      // run, 0 before one; written under the receive
                                                      // lock, read without one
};

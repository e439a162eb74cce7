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
#pragma once

#include <atomic>
#include <vector>

#include "engine/engineinput.h"
#include "engine/muxoutput.h"
#include "engine/muxstatistics.h"
#include "engine/outputpacket.h"
#include "platform/sync.h"

class COutputMediaType;

inline constexpr REFERENCE_TIME MUX_MAX_LEAD = 2000000;  // 0.2 second ahead of the slowest input
inline constexpr DWORD MUX_WAIT_TIMEOUT = 100;           // milliseconds of one pacing wait

class CMuxEngine {
public:
    // The filter lock, the output and the statistics belong to the caller and
    // outlive the engine.
    CMuxEngine(CCritSec* pFilterLock, IMuxOutput* pOutput, CMuxStatistics* pStatistics);
    // Destroys the inputs still listed, with their queues.
    ~CMuxEngine();
    CMuxEngine(const CMuxEngine&) = delete;
    CMuxEngine& operator=(const CMuxEngine&) = delete;

    // The receive lock: the queues, the drain, the pacing and the deliveries.
    CCritSec* ReceiveLock() { return &m_csReceive; }

    // ---- inputs; caller holds the filter lock ---------------------------------------
    // A new input at the end of the list, for pSource (which outlives it); null
    // when it cannot be allocated.
    CEngineInput* AddInput(IMuxInputStream* pSource);
    // Takes the input out of the list and destroys it with its queued packets.
    void RemoveInput(CEngineInput* pInput);
    // Sets every connected input's latest start to 0 (the filter runs).
    void ResetLastStarts();

    // ---- the mode; no lock ----------------------------------------------------------
    bool IsPassThrough() const { return m_bPassThrough.load() != 0; }
    BYTE PassThrough() const { return m_bPassThrough.load(); }
    void SetPassThrough(BYTE bPassThrough) { m_bPassThrough.store(bPassThrough); }

    // ---- the sample path ------------------------------------------------------------
    // Takes one input sample that the pin's base step accepted: frames it and
    // queues it (then drains) or paces and delivers it. S_OK, or the failure of
    // reading the sample (its pointer or times), VFW_E_BUFFER_OVERFLOW for a packet
    // longer than the output buffer, E_OUTOFMEMORY; in pass-through mode also a
    // failure of taking its type change or of getting and filling the output
    // sample. When a sample that carries a type change is refused, the input's
    // next packet carries the change (the base step has applied it already).
    // Caller holds the receive lock (the pacing wait lets go of it).
    HRESULT Receive(CEngineInput* pInput, IMediaSample* pSample);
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

    // ---- pacing and position --------------------------------------------------------
    // The smallest latest start of the connected inputs; the largest time when
    // none is connected. Takes the filter lock.
    REFERENCE_TIME GetMinimumTime();
    // Wakes every connected input whose wait the new minimum has passed, when the
    // minimum has grown. Takes the filter lock; caller holds the receive lock.
    void AdvanceMinimumTime();
    // The last delivered start (queued mode); the smallest latest start of the
    // connected inputs, 0 without any (pass-through mode). Takes the filter lock
    // in pass-through mode only.
    REFERENCE_TIME GetMuxPosition();

private:
    // Receive without the record of a refused sample's type change.
    HRESULT TakeSample(CEngineInput* pInput, IMediaSample* pSample);
    HRESULT ReceiveQueued(CEngineInput* pInput, IMediaSample* pSample, OutgoingPacket out);
    HRESULT ReceivePassThrough(CEngineInput* pInput, IMediaSample* pSample, OutgoingPacket out);
    // The payload is counted and the statistics callback hears that it is packed.
    void CountPacked(REFERENCE_TIME tStart, size_t cbPayload);
    // One wait of at most MUX_WAIT_TIMEOUT when tStart leads the slowest input by
    // more than MUX_MAX_LEAD, with the receive lock let go; then the input's latest
    // start is tStart and the minimum advances.
    void Pace(CEngineInput* pInput, REFERENCE_TIME tStart);
    // Sends the input's head packet and takes it off; false when no output buffer
    // could be had (the packet is lost all the same, see DropQueueHead).
    bool SendQueuedSample(CEngineInput* pInput);
    // Pass-through mode: sends the packets the input still has queued from a
    // queued run, oldest first, so that they leave before its next packet and
    // with the track table they were framed for; stops at one that could not be
    // sent (it is lost, as in the drain). Caller holds the receive lock.
    void SendLeftoverQueue(CEngineInput* pInput);
    // The output type with the track table that describes the output from a
    // packet of pSender on, pTrack being its description (null: no entry).
    HRESULT BuildOutputType(CEngineInput* pSender, const TrackInfo* pTrack, COutputMediaType* pType);
    // A copy of the registered track of streamId, or null.
    TrackInfo* CopyTrack(LONG streamId);
    // The smallest latest start of the connected inputs, the largest time without
    // any. Caller holds the filter lock.
    REFERENCE_TIME SmallestLastStart() const;

    CCritSec* const m_pFilterLock;
    IMuxOutput* const m_pOutput;
    CMuxStatistics* const m_pStatistics;
    CCritSec m_csReceive;                          // the receive lock
    std::vector<CEngineInput*> m_Inputs;           // owned, creation order; under the filter lock
    std::atomic<BYTE> m_bPassThrough{0};           // 0 queued mode, non-zero pass-through
    REFERENCE_TIME m_tLastMinimum = 0;             // the minimum last stored; under the receive lock
    std::atomic<REFERENCE_TIME> m_tLastDelivered{0};  // start of the last packet the drain sent
};

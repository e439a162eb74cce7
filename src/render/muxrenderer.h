// CMuxRenderer: the renderer at the multiplexer's output. Its input pin ("Input")
// accepts MEDIATYPE_Stream / MEDIASUBTYPE_Mpeg4MuxStream / FORMAT_Mpeg4MuxTrackTable
// and keeps the track table of the media type it last received. Every sample is
// one packet: it is split (the time block told from its bytes; a packet of a
// stream the table lacks, or with a reserved byte other than 0, is a failure)
// and handed with the sample's times and sync point to a CPacketSink; end of
// stream ends the sink and, while running, sends EC_COMPLETE. A failure is kept
// as an error line, the sink is abandoned, the graph hears EC_ERRORABORT, and the
// pin takes no more samples (S_FALSE). Each run (pause from stopped) starts
// afresh: the sink is begun again with the track table. A stop after the sink
// began and before its end tells the sink to stop (it completes or drops its
// output, CPacketSink::Stop); a failure there is recorded and sent as
// EC_ERRORABORT like any other. Once stopped, a sample or end of stream that
// passed the pin's state check before the stop is dropped without touching the
// sink or posting an event. Packets still on their way to the renderer at the
// stop (queued upstream) are not in the output.
//
// Presentation times: only when told that the upstream follows the convention
// (SetOffsetsInMediaTimes) is a sample's media time read as its
// composition offset (stream/compositionoffset.h); by default media times are
// ignored and each packet is presented at its start time.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/basefilter.h"
#include "base/inputpin.h"
#include "mp4/packetsink.h"

class CMuxRenderer;

class CMuxRendererPin : public CBaseInputPin {
public:
    CMuxRendererPin(CMuxRenderer* pRenderer, CCritSec* pLock);

    // S_OK for the multiplexer's output type; VFW_E_TYPE_NOT_ACCEPTED otherwise.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Keeps the type and its track table.
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // The base step, then the packet goes to the sink: S_OK, or S_FALSE once a
    // failure has been recorded.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    // Asks for one buffer that holds the renderer's largest packet.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

private:
    CMuxRenderer* m_pRenderer;
};

class CMuxRenderer : public CBaseFilter, public IAMFilterMiscFlags {
public:
    // pSink receives the output; it is not owned and must outlive the renderer's
    // runs. Created with no reference: the creator AddRefs it.
    explicit CMuxRenderer(CPacketSink* pSink);
    ~CMuxRenderer() override;
    // For filters built on the renderer: their name, outer unknown and class id.
    CMuxRenderer(const WCHAR* pName, IUnknown* pUnk, REFCLSID clsid, CPacketSink* pSink);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // AM_FILTER_MISC_FLAGS_IS_RENDERER.
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    CMuxRendererPin* InputPin() { return &m_InputPin; }
    // The longest packet the multiplexer may send (the largest sample its sources
    // send and the packet head): the buffer size the pin asks for. Before connecting.
    void SetLargestPacket(LONG cbPacket) { m_cbLargestPacket = cbPacket; }
    // Whether media times carry composition offsets (off by default). Read as
    // each packet arrives; set it before the run.
    void SetOffsetsInMediaTimes(bool bOffsets) { m_bOffsetsInMediaTimes = bOffsets; }
    bool OffsetsInMediaTimes() const { return m_bOffsetsInMediaTimes; }

    // Run reports an end of stream that came while paused.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    // Pause from stopped clears the last run's state (failure, end, packet count).
    STDMETHODIMP Pause() override;
    // Stop, then, under the receive lock, marks the run stopped and stops a sink
    // that began and did not end (see the file comment). The base Stop's result.
    STDMETHODIMP Stop() override;

    // The first failure, as an error line; empty when there was none.
    std::string Error() const;
    // True once the sink has ended at the end of the stream without a failure (a
    // stop before the end of the stream does not count).
    bool Completed() const;
    long PacketCount() const;

private:
    friend class CMuxRendererPin;
    void KeepTrackTable(const CMediaType& mt);
    // Sends one sample's packet to the sink (beginning it first if need be); false
    // after a failure, which is recorded. The *Locked steps throw MediaError.
    bool TakeSample(IMediaSample* pSample);
    void BeginSinkLocked();
    void SendPacketLocked(IMediaSample* pSample);
    void EndOfStreamReceived();
    // Records the failure (the first one wins) and abandons the sink; true when
    // it was the first, which the caller then sends as EC_ERRORABORT.
    bool RecordFailureLocked(const std::string& message);

    CCritSec m_csFilter;
    mutable CCritSec m_csReceive;  // guards everything below; taken before no other lock
    CMuxRendererPin m_InputPin;
    CPacketSink* m_pSink;
    std::vector<BYTE> m_Table;          // the block of the last media type
    std::vector<MuxTrack> m_Tracks;     // the tracks the sink began with
    bool m_bStopped = true;             // stopped: samples and end of stream are dropped
    bool m_bBegun = false;
    bool m_bEnded = false;              // the sink has ended at the end of the stream
    bool m_bClosed = false;             // the sink has ended, stopped or been abandoned
    bool m_bCompleteSent = false;
    std::string m_strError;
    long m_nPackets = 0;
    LONG m_cbLargestPacket = 0;  // 0: no request
    std::atomic<bool> m_bOffsetsInMediaTimes{false};
};

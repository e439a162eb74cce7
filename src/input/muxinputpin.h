// CMpeg4MuxInputPin: one input stream of the multiplexer, "Input<n>" with stream id
// n. It judges and analyses its media type (CInputFormat), puts its track into the
// filter's registry, queues its packets (queued mode) or paces and delivers them
// (pass-through mode), and counts its own references so that surplus unconnected
// inputs disappear when released. An input still referenced from outside when the
// filter is destroyed lives on detached from it until its last release.
#pragma once

#include <atomic>
#include <memory>

#include "base/inputpin.h"
#include "engine/queuedsample.h"
#include "input/inputformat.h"
#include "platform/sync.h"

class CMpeg4Mux;
class TrackInfo;

class CMpeg4MuxInputPin : public CBaseInputPin {
public:
    // Made by the filter's CreateInputPin with the pin's name and stream id; the
    // base class reports a failure through phr.
    CMpeg4MuxInputPin(const WCHAR* pObjectName, CMpeg4Mux* pMux, HRESULT* phr, const WCHAR* pName, int streamId);
    // Closes the event, frees the format records and the queued samples.
    ~CMpeg4MuxInputPin() override;

    // The pin's own reference count, under the filter lock; a reference does not
    // keep the filter alive, but the pin keeps the filter lock alive, so that the
    // count stays under the same lock while the filter is destroyed. The last
    // release removes the pin from the filter, and so does a release to 1 while
    // another unconnected input exists; a detached pin (see DetachFromFilter)
    // deletes itself at 0.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // Media types: accepted by (major type, subtype); the agreed type analysed.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // Proposes nothing: S_FALSE for every position.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

    // The base check, refused with VFW_E_CANNOT_CONNECT when the pin's number is
    // above the largest stream id (its packets would carry another stream's id byte
    // and it could have no track).
    HRESULT CheckConnect(IPin* pPin) override;
    // Connection: the track goes into the registry, the output is reconnected and a
    // new free input is added when needed; Disconnect takes the track out (S_FALSE
    // on a detached pin, which has no peer).
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Disconnect() override;

    // Leaving the stopped state clears the end-of-stream mark.
    HRESULT Active() override;

    // Streaming, on the upstream streaming thread; VFW_E_NOT_CONNECTED once detached.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;

    // Connection requests and the pin's description; a detached pin answers
    // E_UNEXPECTED (Connect, ReceiveConnection, QueryPinInfo with a null filter).
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    // VFW_E_NOT_CONNECTED on a detached pin; otherwise the base answer.
    STDMETHODIMP ReceiveCanBlock() override;

    // The filter is being destroyed and gives up the list's reference (the caller
    // holds the filter lock). True when that was the last one: the caller deletes
    // the pin. Otherwise the pin is detached: it no longer refers to the filter
    // (its lock, which the pin holds alive, stays its lock), has no peer (the
    // peer's reference moves to *ppPeer, for the caller to release), answers every
    // call that would reach the filter with an error (VFW_E_NOT_CONNECTED for data
    // and flushes, E_UNEXPECTED for connections), and deletes itself at its last
    // release.
    bool DetachFromFilter(IPin** ppPeer);
    // Set under the filter lock by DetachFromFilter; read without it by calls that
    // refuse to reach a filter that is gone.
    bool IsDetached() const { return m_bDetached.load(); }

    // Puts this input's description into the filter's track registry; S_OK.
    HRESULT UpdateTrack();
    // Signals the wake-up event when the minimum has passed the start time this
    // input waits for.
    void WakeIfPassed(REFERENCE_TIME tMinimum);

    int StreamId() const { return m_StreamId; }
    bool IsEndOfStream() const { return m_bEndOfStream.load() != FALSE; }
    bool IsSeekingPin() const { return m_bSeekingPin != FALSE; }
    void SetSeekingPin(bool bSeeking) { m_bSeekingPin = bSeeking; }
    REFERENCE_TIME LastStart() const { return m_tLastStart.load(); }
    void ResetLastStart() { m_tLastStart.store(0); }
    const CInputFormat& Format() const { return m_Format; }

    // The queue, under the receive lock: the oldest packet (or null), taking it off.
    QueuedSample* QueueHead() const { return m_pQueueHead; }
    void RemoveQueueHead();
    // Takes off the oldest packet, which did not leave: a type change it carried
    // goes with the next queued packet (framed with it) unless that one has its
    // own, or, when none is queued, with the input's next packet.
    void DropQueueHead();
    // True while a queued packet carries a type change; DepartTrack is then the
    // description the packets before the first such one were framed with (or null).
    bool HasQueuedChange() const { return m_nQueuedChanges > 0; }
    const TrackInfo* DepartTrack() const { return m_pDepartTrack; }

private:
    // NonDelegatingRelease of a pin still in the filter, with the filter lock held
    // and the count already lowered: the count, or 0 when the pin was removed.
    ULONG ReleaseInFilter();
    // Receive after the base step: the checks, the statistics and the mode's road.
    HRESULT TakeSample(IMediaSample* pSample);
    static bool CarriesTypeChange(IMediaSample* pSample);
    HRESULT ReceiveQueued(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME tStop, const BYTE* pData,
                          LONG cbData);
    HRESULT ReceivePassThrough(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                               const BYTE* pData, LONG cbData);
    HRESULT FrameIntoSample(IMediaSample* pOut, IMediaSample* pIn, REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                            const BYTE* pData, LONG cbData, bool bTypeChange);
    void Pace(REFERENCE_TIME tStart);
    LONGLONG TimeValue(REFERENCE_TIME tStart) const;
    LONG HeaderLength() const;
    // A queued sample's type change: the input and its track take it at once.
    void ApplyQueuedChange(const CMediaType* pmt);
    // A copy of this input's registered track, or null.
    TrackInfo* CopyOwnTrack();
    void AppendQueued(QueuedSample* pSample);
    void DisposeQueue();

    CMpeg4Mux* m_pMux;              // the owning filter; no reference; null once detached
    std::atomic<BOOL> m_bEndOfStream{FALSE};  // end of stream taken on this input (read unlocked by Receive)
    BOOL m_bSeekingPin = FALSE;     // the seeking pass-through is bound to this input
    const int m_StreamId;           // stream id, the number in the pin's name
    LONG m_cPinRef = 0;             // the pin's own reference count
    CInputFormat m_Format;          // m_StreamType, m_bTimeBlock, the records, the configuration
    std::atomic<REFERENCE_TIME> m_tLastStart{0};  // latest start passed on in pass-through mode
    QueuedSample* m_pQueueHead = nullptr;         // owned chain of queued packets
    QueuedSample* m_pQueueTail = nullptr;
    bool m_bTypeUnannounced = false;              // the format holds a type change of a refused sample
                                                  // that no packet has carried yet (receive lock)
    int m_nQueuedChanges = 0;                     // queued packets that carry a type change
    TrackInfo* m_pDepartTrack = nullptr;          // owned; see DepartTrack
    CEvent m_hWakeEvent;                          // auto-reset: the pacing wait
    REFERENCE_TIME m_tWakeTime = -1;              // start time waited for; -1 when none
    std::atomic<bool> m_bDetached{false};         // the filter is gone (DetachFromFilter)
    std::shared_ptr<CCritSec> m_spFilterLock;     // keeps m_pLock, the filter lock, alive with the pin
};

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
#include "engine/engineinput.h"
#include "engine/muxinputstream.h"
#include "input/inputformat.h"
#include "input/muxinputowner.h"
#include "platform/callgate.h"
#include "platform/sync.h"

class TrackInfo;

class CMpeg4MuxInputPin : public CBaseInputPin, public IMuxInputStream {
public:
    // Made by the filter's CreateInputPin (pFilter, reached as pOwner) with the
    // pin's name and stream id; a failure is reported through phr.
    CMpeg4MuxInputPin(const WCHAR* pObjectName, CBaseFilter* pFilter, IMuxInputOwner* pOwner, HRESULT* phr,
                      const WCHAR* pName, int streamId);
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

    // Streaming, on the upstream streaming thread; each passes the gate of calls
    // that reach the filter (m_FilterCalls), so the filter's destruction waits for
    // it, and answers VFW_E_NOT_CONNECTED once the gate is closed (the filter is
    // going or gone). Receive takes the receive lock and hands the sample to the
    // engine; a refusal with a failure while streaming is posted to the graph
    // (ReportRefusal) once the lock is let go.
    // EndOfStream takes the receive lock for the whole call (ends of stream one
    // after the other) and the filter lock for the state check and the mark only,
    // then has the engine drain and send end of stream downstream when every
    // connected input has ended. BeginFlush takes the filter lock for its scan and
    // calls the downstream pin without it. EndFlush takes the receive lock; its
    // base step takes the filter lock.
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
    // VFW_E_NOT_CONNECTED once the gate is closed; otherwise the base answer
    // (which walks the filter's pins).
    STDMETHODIMP ReceiveCanBlock() override;

    // The filter is being destroyed and gives up the list's reference (the caller
    // holds the filter lock). True when that was the last one: the caller deletes
    // the pin. Otherwise the pin is detached: it no longer refers to the filter
    // (its lock, which the pin holds alive, stays its lock), has no peer (the
    // peer's reference moves to *ppPeer, for the caller to release), answers every
    // call that would reach the filter with an error (VFW_E_NOT_CONNECTED for data
    // and flushes, E_UNEXPECTED for connections), and deletes itself at its last
    // release.
    // The gate must be closed and idle (CloseToFilterCalls, WaitForFilterCalls).
    bool DetachFromFilter(IPin** ppPeer);
    // The filter is going: closes the gate of calls that reach the filter and ends
    // a pacing wait of this input. Caller holds the filter lock.
    void CloseToFilterCalls();
    // True while an admitted call is still in progress. Any thread.
    bool HasFilterCallsInFlight() const { return !m_FilterCalls.IsIdle(); }
    // After CloseToFilterCalls: waits until the admitted calls have left. Caller
    // holds no lock that such a call takes (the filter lock, the receive lock).
    void WaitForFilterCalls() { m_FilterCalls.WaitUntilIdle(); }
    // Set under the filter lock by DetachFromFilter; read without it by calls that
    // refuse to reach a filter that is gone.
    bool IsDetached() const { return m_bDetached.load(); }

    // Puts this input's description into the filter's track registry; S_OK.
    HRESULT UpdateTrack();

    // IMuxInputStream, for the engine: the peer, the framing of the next packet
    // (stream id, time block, the time value's scale), taking a type change
    // (SetMediaType), a copy of the agreed type, and UpdateTrack.
    bool HasPeer() const override { return IsConnected(); }
    void GetFraming(MuxFraming* pFraming) const override;
    HRESULT TakeMediaType(const AM_MEDIA_TYPE* pmt) override;
    AM_MEDIA_TYPE* CopyMediaType() override;
    void UpdateDescription() override { UpdateTrack(); }

    int StreamId() const { return m_StreamId; }
    bool IsEndOfStream() const { return m_pStream && m_pStream->IsEndOfStream(); }
    bool IsSeekingPin() const { return m_bSeekingPin != FALSE; }
    void SetSeekingPin(bool bSeeking) { m_bSeekingPin = bSeeking; }
    REFERENCE_TIME LastStart() const { return m_pStream ? m_pStream->LastStart() : 0; }
    const CInputFormat& Format() const { return m_Format; }

    // The oldest packet queued on this input, or null; read under the receive lock.
    const QueuedSample* QueueHead() const { return m_pStream ? m_pStream->QueueHead() : nullptr; }

private:
    // A sample refused with a failure while streaming ends the run: EC_ERRORABORT
    // with hr goes to the graph. Failures that only tell of a stop, of an error
    // already reported or of a missing connection are not reported. No lock held.
    void ReportRefusal(HRESULT hr);
    // NonDelegatingRelease of a pin still in the filter, with the filter lock held
    // and the count already lowered: the count, or 0 when the pin was removed.
    ULONG ReleaseInFilter();

    IMuxInputOwner* m_pMux;         // the owning filter; no reference; null once detached
    BOOL m_bSeekingPin = FALSE;     // the seeking pass-through is bound to this input
    const int m_StreamId;           // stream id, the number in the pin's name
    LONG m_cPinRef = 0;             // the pin's own reference count
    CInputFormat m_Format;          // m_StreamType, m_bTimeBlock, the records, the configuration
    CEngineInput* m_pStream;        // the engine's state of this input (queue, end mark, pacing);
                                    // owned by the engine; null once detached
    std::atomic<bool> m_bDetached{false};         // the filter is gone (DetachFromFilter)
    CCallGate m_FilterCalls;                      // Receive, EndOfStream, the flushes and
                                                  // ReceiveCanBlock in progress; closed under the
                                                  // filter lock, passed without a lock
    std::shared_ptr<CCritSec> m_spFilterLock;     // keeps m_pLock, the filter lock, alive with the pin
};

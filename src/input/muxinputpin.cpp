// The input pin's life: construction and destruction, its own reference count,
// media types, connection and disconnection, sample intake with the report of a
// refusal, end of stream and flushing, and the detached state of a pin that
// outlives its filter.
#include "input/muxinputpin.h"

#include "base/basefilter.h"
#include "stream/packet.h"
#include "stream/trackinfo.h"

CMpeg4MuxInputPin::CMpeg4MuxInputPin(const WCHAR* pObjectName, CBaseFilter* pFilter, IMuxInputOwner* pMux,
                                     HRESULT* phr, const WCHAR* pName, int streamId)
    : CBaseInputPin(pObjectName, pFilter, pMux->FilterLock(), phr, pName),
      m_pMux(pMux),
      m_StreamId(streamId),
      m_pStream(pMux->Engine()->AddInput(this)),
      m_spFilterLock(pMux->SharedFilterLock()) {
    if (!m_pStream && phr && SUCCEEDED(*phr)) *phr = E_OUTOFMEMORY;
}

CMpeg4MuxInputPin::~CMpeg4MuxInputPin() {
    // The engine's state goes with its queued packets; a detached pin has none.
    if (m_pMux && m_pStream) m_pMux->Engine()->RemoveInput(m_pStream);
}

// ---- references -----------------------------------------------------------------------

STDMETHODIMP_(ULONG) CMpeg4MuxInputPin::NonDelegatingAddRef() {
    CAutoLock lock(m_pLock);
    return static_cast<ULONG>(++m_cPinRef);
}

STDMETHODIMP_(ULONG) CMpeg4MuxInputPin::NonDelegatingRelease() {
    {
        CAutoLock lock(m_pLock);
        --m_cPinRef;
        if (!IsDetached()) return ReleaseInFilter();
        if (m_cPinRef > 0) return static_cast<ULONG>(m_cPinRef);
    }
    delete this;  // detached: the lock is let go of first, as the pin may hold its last reference
    return 0;
}

ULONG CMpeg4MuxInputPin::ReleaseInFilter() {
    if (m_cPinRef > 1) return static_cast<ULONG>(m_cPinRef);
    // While the filter waits for the calls in progress, the list keeps its
    // reference until the pin is detached.
    if (m_cPinRef == 1 && (m_pMux->IsClosingInputs() || m_pMux->CountFreeInputs() < 2)) return 1;
    // Only the list's reference is left while another input is free, or none at all.
    m_cPinRef = 0;
    m_pMux->RemoveInputPin(this);  // destroys this pin; the filter keeps the lock alive
    return 0;
}

void CMpeg4MuxInputPin::CloseToFilterCalls() {
    m_FilterCalls.Close();
    if (m_pStream) m_pStream->WakeNow();
}

bool CMpeg4MuxInputPin::DetachFromFilter(IPin** ppPeer) {
    *ppPeer = nullptr;
    if (--m_cPinRef <= 0) return true;
    // Outside references remain: nothing of the filter may be reached from now on.
    m_pMux = nullptr;
    m_pFilter = nullptr;
    m_pStream = nullptr;  // the engine destroys it with the filter
    m_bDetached = true;
    // The peer goes, so that the pin holds nothing of the graph alive.
    *ppPeer = m_Connected;
    m_Connected = nullptr;
    return false;
}

// ---- media types ------------------------------------------------------------------------

HRESULT CMpeg4MuxInputPin::CheckMediaType(const CMediaType* pmt) { return CInputFormat::CheckMediaType(pmt); }

HRESULT CMpeg4MuxInputPin::SetMediaType(const CMediaType* pmt) {
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_Format.SetMediaType(pmt);
}

HRESULT CMpeg4MuxInputPin::GetMediaType(int /*iPosition*/, CMediaType* /*pMediaType*/) {
    CAutoLock lock(m_pLock);
    return S_FALSE;
}

HRESULT CMpeg4MuxInputPin::UpdateTrack() {
    CAutoLock lock(m_pLock);
    return m_Format.UpdateTrack(m_StreamId, m_pMux->Tracks());
}

void CMpeg4MuxInputPin::GetFraming(MuxFraming* pFraming) const {
    pFraming->streamId = m_StreamId;
    pFraming->bTimeBlock = m_Format.TimeBlock() != FALSE;
    pFraming->timeScale = m_Format.Rate();
    if (!m_Format.VideoFormat() && !m_Format.WaveFormat()) pFraming->timeScale = MUX_DEFAULT_TIME_SCALE;
}

HRESULT CMpeg4MuxInputPin::TakeMediaType(const AM_MEDIA_TYPE* pmt) {
    return SetMediaType(static_cast<const CMediaType*>(pmt));
}

AM_MEDIA_TYPE* CMpeg4MuxInputPin::CopyMediaType() {
    CAutoLock lock(m_pLock);
    return CreateMediaType(&m_mt);
}

// ---- connection -------------------------------------------------------------------------

HRESULT CMpeg4MuxInputPin::CheckConnect(IPin* pPin) {
    if (m_StreamId > TrackInfo::MAX_STREAM_ID) return VFW_E_CANNOT_CONNECT;
    return CBaseInputPin::CheckConnect(pPin);
}

STDMETHODIMP CMpeg4MuxInputPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (IsDetached()) return E_UNEXPECTED;
    return CBaseInputPin::Connect(pReceivePin, pmt);
}

STDMETHODIMP CMpeg4MuxInputPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (IsDetached()) return E_UNEXPECTED;
    return CBaseInputPin::ReceiveConnection(pConnector, pmt);
}

STDMETHODIMP CMpeg4MuxInputPin::QueryPinInfo(PIN_INFO* pInfo) {
    HRESULT hr = CBaseInputPin::QueryPinInfo(pInfo);
    if (FAILED(hr)) return hr;
    return IsDetached() ? E_UNEXPECTED : S_OK;  // a detached pin names no filter
}

STDMETHODIMP CMpeg4MuxInputPin::ReceiveCanBlock() {
    CGatedCall call(&m_FilterCalls);
    if (!call.IsAdmitted()) return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::ReceiveCanBlock();
}

HRESULT CMpeg4MuxInputPin::CompleteConnect(IPin* pReceivePin) {
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    hr = UpdateTrack();
    if (FAILED(hr)) return hr;
    m_pMux->OnInputConnected();
    m_pMux->Engine()->InputsChanged();
    return S_OK;
}

HRESULT CMpeg4MuxInputPin::BreakConnect() { return S_OK; }

STDMETHODIMP CMpeg4MuxInputPin::Disconnect() {
    if (IsDetached()) return S_FALSE;  // its peer went when it was detached
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseInputPin::Disconnect();
    if (hr == S_OK || hr == S_FALSE) m_pMux->RemoveTrack(m_StreamId);
    m_pMux->Engine()->InputsChanged();
    return hr;
}

STDMETHODIMP CMpeg4MuxInputPin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) { return E_NOTIMPL; }

// ---- streaming --------------------------------------------------------------------------

HRESULT CMpeg4MuxInputPin::Active() {
    if (m_pStream) m_pStream->SetEndOfStream(false);
    return S_OK;
}

STDMETHODIMP CMpeg4MuxInputPin::Receive(IMediaSample* pSample) {
    CGatedCall call(&m_FilterCalls);
    if (!call.IsAdmitted()) return VFW_E_NOT_CONNECTED;  // the filter is going or gone
    if (IsFlushing() || m_pStream->IsEndOfStream()) return S_FALSE;
    HRESULT hr;
    {
        CMuxEngine* pEngine = m_pMux->Engine();
        CAutoLock receiveLock(pEngine->ReceiveLock());
        // The base step asks the sample for its type change once, for the engine too.
        AM_MEDIA_TYPE* pmt = nullptr;
        hr = ReceiveStep(pSample, &pmt);
        if (hr == S_OK) hr = pEngine->Receive(m_pStream, pSample, pmt);
    }
    if (FAILED(hr)) ReportRefusal(hr);
    return hr;
}

void CMpeg4MuxInputPin::ReportRefusal(HRESULT hr) {
    // Not errors of the stream: the filter stopped (also during a pacing wait), the
    // output's buffers were decommitted for a stop, an error already reported
    // made the pin refuse data, or the pin has no connection.
    if (hr == VFW_E_WRONG_STATE || hr == VFW_E_NOT_COMMITTED || hr == VFW_E_RUNTIME_ERROR ||
        hr == VFW_E_NOT_CONNECTED)
        return;
    if (m_pFilter->IsStopped()) return;
    // The upstream filter stops delivering; the application hears why and stops
    // waiting for the run to complete.
    m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
}

STDMETHODIMP CMpeg4MuxInputPin::EndOfStream() {
    CGatedCall call(&m_FilterCalls);
    if (!call.IsAdmitted()) return VFW_E_NOT_CONNECTED;
    // The receive lock, held throughout, puts ends of stream one after the other:
    // of two inputs that end at once only the later finds every input ended. The
    // filter lock is held for the state check and the mark only: the drain and the
    // end of stream downstream may wait for the output buffer, which a paused
    // renderer can keep, and the application's calls need the filter lock meanwhile.
    CMuxEngine* pEngine = m_pMux->Engine();
    CAutoLock receiveLock(pEngine->ReceiveLock());
    {
        CAutoLock lock(m_pLock);
        if (CheckStreaming() != S_OK) return S_OK;
        pEngine->SetEndOfStream(m_pStream);
    }
    pEngine->DrainQueues();
    return pEngine->DeliverEndOfStreamIfAllEnded();
}

STDMETHODIMP CMpeg4MuxInputPin::BeginFlush() {
    CGatedCall call(&m_FilterCalls);
    if (!call.IsAdmitted()) return VFW_E_NOT_CONNECTED;
    CComRef<IPin> downstream;
    {
        CAutoLock lock(m_pLock);
        CBaseInputPin::BeginFlush();
        if (m_pMux->IsOtherInputFlushing(this)) return S_OK;  // the flush has gone downstream already
        // Held by a reference of its own: the output may be disconnected meanwhile.
        downstream = m_pMux->OutputPeer();
    }
    if (downstream) downstream->BeginFlush();
    return S_OK;
}

STDMETHODIMP CMpeg4MuxInputPin::EndFlush() {
    CGatedCall call(&m_FilterCalls);
    if (!call.IsAdmitted()) return VFW_E_NOT_CONNECTED;
    CMuxEngine* pEngine = m_pMux->Engine();
    CAutoLock receiveLock(pEngine->ReceiveLock());
    pEngine->EndFlush(m_pStream);
    return CBaseInputPin::EndFlush();
}

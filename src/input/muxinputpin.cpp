// The input pin's life: construction and destruction, its own reference count,
// media types, connection and disconnection, end of stream and flushing.
#include "input/muxinputpin.h"

#include "filter/mpeg4mux.h"

CMpeg4MuxInputPin::CMpeg4MuxInputPin(const WCHAR* pObjectName, CMpeg4Mux* pMux, HRESULT* phr, const WCHAR* pName,
                                     int streamId)
    : CBaseInputPin(pObjectName, pMux, pMux->FilterLock(), phr, pName), m_pMux(pMux), m_StreamId(streamId) {}

CMpeg4MuxInputPin::~CMpeg4MuxInputPin() { DisposeQueue(); }

// ---- references -----------------------------------------------------------------------

STDMETHODIMP_(ULONG) CMpeg4MuxInputPin::NonDelegatingAddRef() {
    CAutoLock lock(m_pLock);
    return static_cast<ULONG>(++m_cPinRef);
}

STDMETHODIMP_(ULONG) CMpeg4MuxInputPin::NonDelegatingRelease() {
    CAutoLock lock(m_pLock);
    --m_cPinRef;
    if (m_cPinRef > 1) return static_cast<ULONG>(m_cPinRef);
    if (m_cPinRef == 1 && m_pMux->CountFreeInputs() < 2) return 1;
    // Only the list's reference is left while another input is free, or none at all.
    m_cPinRef = 0;
    CMpeg4Mux* pMux = m_pMux;
    pMux->RemoveInputPin(this);  // destroys this pin
    return 0;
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

// ---- connection -------------------------------------------------------------------------

HRESULT CMpeg4MuxInputPin::CompleteConnect(IPin* pReceivePin) {
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    hr = UpdateTrack();
    if (FAILED(hr)) return hr;
    m_pMux->CreateSeekingPassThru();
    m_pMux->ReconnectOutput();
    if (m_pMux->CountFreeInputs() != 1 && m_pMux->InputPinCount() < MUX_MAX_INPUT_PINS) {
        if (m_pMux->AddInputPin()) m_pMux->IncrementPinVersion();
    }
    return S_OK;
}

HRESULT CMpeg4MuxInputPin::BreakConnect() { return S_OK; }

STDMETHODIMP CMpeg4MuxInputPin::Disconnect() {
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseInputPin::Disconnect();
    if (hr == S_OK || hr == S_FALSE) m_pMux->RemoveTrack(m_StreamId);
    return hr;
}

STDMETHODIMP CMpeg4MuxInputPin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) { return E_NOTIMPL; }

// ---- streaming --------------------------------------------------------------------------

HRESULT CMpeg4MuxInputPin::Active() {
    m_bEndOfStream = FALSE;
    return S_OK;
}

STDMETHODIMP CMpeg4MuxInputPin::EndOfStream() {
    CAutoLock receiveLock(m_pMux->ReceiveLock());
    CAutoLock lock(m_pLock);
    if (CheckStreaming() != S_OK) return S_OK;
    m_bEndOfStream = TRUE;
    m_pMux->DrainQueues();
    return m_pMux->DeliverEndOfStreamIfAllEnded();
}

STDMETHODIMP CMpeg4MuxInputPin::BeginFlush() {
    {
        CAutoLock lock(m_pLock);
        CBaseInputPin::BeginFlush();
        for (int i = 0; i < m_pMux->InputPinCount(); ++i) {
            CMpeg4MuxInputPin* pOther = m_pMux->GetInputPin(i);
            if (pOther->StreamId() != m_StreamId && pOther->IsConnected() && pOther->IsFlushing()) return S_OK;
        }
    }
    if (IPin* pDownstream = m_pMux->OutputPin()->GetConnected()) pDownstream->BeginFlush();
    return S_OK;
}

STDMETHODIMP CMpeg4MuxInputPin::EndFlush() {
    CAutoLock receiveLock(m_pMux->ReceiveLock());
    DisposeQueue();
    m_pMux->OutputPin()->DeliverEndFlush();
    m_bEndOfStream = FALSE;
    return CBaseInputPin::EndFlush();
}

// ---- the queue --------------------------------------------------------------------------

void CMpeg4MuxInputPin::AppendQueued(QueuedSample* pSample) {
    if (m_pQueueTail)
        m_pQueueTail->next = pSample;
    else
        m_pQueueHead = pSample;
    m_pQueueTail = pSample;
}

void CMpeg4MuxInputPin::RemoveQueueHead() {
    QueuedSample* pHead = m_pQueueHead;
    if (!pHead) return;
    m_pQueueHead = pHead->next;
    if (!m_pQueueHead) m_pQueueTail = nullptr;
    DeleteQueuedSample(pHead);
}

void CMpeg4MuxInputPin::DisposeQueue() {
    while (m_pQueueHead) RemoveQueueHead();
}

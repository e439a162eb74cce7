// The input pin's life: construction and destruction, its own reference count,
// media types, connection and disconnection, end of stream and flushing, and the
// detached state of a pin that outlives its filter.
#include "input/muxinputpin.h"

#include "filter/mpeg4mux.h"
#include "stream/trackinfo.h"

CMpeg4MuxInputPin::CMpeg4MuxInputPin(const WCHAR* pObjectName, CMpeg4Mux* pMux, HRESULT* phr, const WCHAR* pName,
                                     int streamId)
    : CBaseInputPin(pObjectName, pMux, pMux->FilterLock(), phr, pName),
      m_pMux(pMux),
      m_StreamId(streamId),
      m_spFilterLock(pMux->SharedFilterLock()) {}

CMpeg4MuxInputPin::~CMpeg4MuxInputPin() {
    DisposeQueue();
    delete m_pDepartTrack;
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
    if (m_cPinRef == 1 && m_pMux->CountFreeInputs() < 2) return 1;
    // Only the list's reference is left while another input is free, or none at all.
    m_cPinRef = 0;
    m_pMux->RemoveInputPin(this);  // destroys this pin; the filter keeps the lock alive
    return 0;
}

bool CMpeg4MuxInputPin::DetachFromFilter(IPin** ppPeer) {
    *ppPeer = nullptr;
    if (--m_cPinRef <= 0) return true;
    // Outside references remain: nothing of the filter may be reached from now on.
    m_pMux = nullptr;
    m_pFilter = nullptr;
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
    if (IsDetached()) return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::ReceiveCanBlock();
}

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
    if (IsDetached()) return S_FALSE;  // its peer went when it was detached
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
    if (IsDetached()) return VFW_E_NOT_CONNECTED;
    // The receive lock, held throughout, puts ends of stream one after the other:
    // of two inputs that end at once only the later finds every input ended. The
    // filter lock is held for the state check and the mark only: the drain and the
    // end of stream downstream may wait for the output buffer, which a paused
    // renderer can keep, and the application's calls need the filter lock meanwhile.
    CAutoLock receiveLock(m_pMux->ReceiveLock());
    {
        CAutoLock lock(m_pLock);
        if (CheckStreaming() != S_OK) return S_OK;
        m_bEndOfStream = TRUE;
    }
    m_pMux->DrainQueues();
    return m_pMux->DeliverEndOfStreamIfAllEnded();
}

STDMETHODIMP CMpeg4MuxInputPin::BeginFlush() {
    if (IsDetached()) return VFW_E_NOT_CONNECTED;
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
    if (IsDetached()) return VFW_E_NOT_CONNECTED;
    CAutoLock receiveLock(m_pMux->ReceiveLock());
    DisposeQueue();
    m_pMux->OutputPin()->DeliverEndFlush();
    m_bEndOfStream = FALSE;
    return CBaseInputPin::EndFlush();
}

// ---- the queue --------------------------------------------------------------------------

void CMpeg4MuxInputPin::AppendQueued(QueuedSample* pSample) {
    if (pSample->mediaType) ++m_nQueuedChanges;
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
    if (pHead->mediaType) {
        // Sent or lost, the packets behind it were framed with its description.
        --m_nQueuedChanges;
        delete m_pDepartTrack;
        m_pDepartTrack = pHead->track;
        pHead->track = nullptr;
    }
    DeleteQueuedSample(pHead);
}

void CMpeg4MuxInputPin::DropQueueHead() {
    QueuedSample* pHead = m_pQueueHead;
    if (!pHead) return;
    if (pHead->mediaType) {
        QueuedSample* pNext = pHead->next;
        if (!pNext) {
            m_bTypeUnannounced = true;
        } else if (!pNext->mediaType) {
            // The next packet is framed with the change: it carries it instead. The
            // count of queued changes stays; the departing description too.
            pNext->mediaType = pHead->mediaType;
            pNext->track = pHead->track;
            pHead->mediaType = nullptr;
            pHead->track = nullptr;
        }
    }
    RemoveQueueHead();
}

void CMpeg4MuxInputPin::DisposeQueue() {
    // A change that only dropped packets carried is owed to the input's next one.
    if (m_nQueuedChanges > 0) m_bTypeUnannounced = true;
    while (m_pQueueHead) RemoveQueueHead();
}

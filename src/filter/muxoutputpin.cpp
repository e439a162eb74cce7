// The output pin: its one media type, its buffer numbers, and reconnection through
// the graph when the track table has grown.
#include "filter/muxoutputpin.h"

#include "filter/mpeg4mux.h"
#include "stream/outputmediatype.h"

// Connects the filter's output to the engine's deliveries. Media type questions are answered under
// the pin's lock from the filter's current tracks, while the delivery calls run under the receive
// lock and reach allocator, input and peer only through m_Route. CompleteConnect opens that route
// and BreakConnect closes it, so the order of those two decides when a delivery finds something to
// call. DecideBufferSize records the granted size for the engine to read.
CMpeg4MuxOutputPin::CMpeg4MuxOutputPin(const WCHAR* pObjectName, CMpeg4Mux* pMux, HRESULT* phr, const WCHAR* pName)
    : CBaseOutputPin(pObjectName, pMux, pMux->FilterLock(), phr, pName), m_pMux(pMux) {}

HRESULT CMpeg4MuxOutputPin::CheckMediaType(const CMediaType* pmt) {
    CAutoLock lock(m_pLock);
    if (!pmt) return E_POINTER;
    return IsOutputMediaType(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMpeg4MuxOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CAutoLock lock(m_pLock);
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    // The position is tested first, so a null pointer at position 1 still gives
    // VFW_S_NO_MORE_ITEMS.
    if (!pMediaType) return E_POINTER;
    COutputMediaType type;
    // Built anew on each call, so a type fetched earlier does not show tracks added since.
    HRESULT hr = type.Build(m_pMux->Tracks());
    if (FAILED(hr)) return hr;
    return pMediaType->Set(type.Type());
}

// The base pin's answers, over the route's objects instead of the base's members.
// The engine delivers with its receive lock held, which the route relies on.
HRESULT CMpeg4MuxOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                              REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (!ppSample) return E_POINTER;
    *ppSample = nullptr;
    CheckLockHeld(m_pMux->ReceiveLock(), "CMpeg4MuxOutputPin::GetDeliveryBuffer");
    m_Route.BeginDelivery();
    IMemAllocator* pAllocator = m_Route.Allocator();
    // A route without an allocator gives E_NOINTERFACE, whereas the other three delivery calls
    // report VFW_E_NOT_CONNECTED.
    if (!pAllocator) return E_NOINTERFACE;
    return pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CMpeg4MuxOutputPin::Deliver(IMediaSample* pSample) {
    CheckLockHeld(m_pMux->ReceiveLock(), "CMpeg4MuxOutputPin::Deliver");
    m_Route.BeginDelivery();
    IMemInputPin* pInput = m_Route.Input();
    if (!pInput) return VFW_E_NOT_CONNECTED;
    return pInput->Receive(pSample);
}

HRESULT CMpeg4MuxOutputPin::DeliverEndOfStream() {
    CheckLockHeld(m_pMux->ReceiveLock(), "CMpeg4MuxOutputPin::DeliverEndOfStream");
    m_Route.BeginDelivery();
    IPin* pPeer = m_Route.Peer();
    if (!pPeer) return VFW_E_NOT_CONNECTED;
    return pPeer->EndOfStream();
}

HRESULT CMpeg4MuxOutputPin::DeliverEndFlush() {
    CheckLockHeld(m_pMux->ReceiveLock(), "CMpeg4MuxOutputPin::DeliverEndFlush");
    m_Route.BeginDelivery();
    IPin* pPeer = m_Route.Peer();
    if (!pPeer) return VFW_E_NOT_CONNECTED;
    return pPeer->EndFlush();
}

void CMpeg4MuxOutputPin::CopyTracks(CTrackRegistry* pCopy) {
    CAutoLock lock(m_pLock);
    pCopy->CopyFrom(m_pMux->Tracks());
}

HRESULT CMpeg4MuxOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    // A peer that takes larger packets than the default buffer holds asks for them.
    const LONG cbNeeded = pProp->cbBuffer > MUX_OUTPUT_BUFFER_SIZE ? pProp->cbBuffer : MUX_OUTPUT_BUFFER_SIZE;
    // Replaces whatever count the peer asked for.
    pProp->cBuffers = 1;
    // A request for 65,536 bytes is raised to 4,000,000; one for 5,000,000 stays as it is.
    pProp->cbBuffer = cbNeeded;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // SetProperties can succeed and still grant less, so the granted numbers decide. m_cbBuffer is
    // written only after this test, and a refused negotiation leaves it alone.
    if (actual.cBuffers < 1 || actual.cbBuffer < cbNeeded) return E_FAIL;
    m_cbBuffer = actual.cbBuffer;
    return S_OK;
}

HRESULT CMpeg4MuxOutputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    // The base step must come first: it settles the allocator and the input interface that the
    // route is given here. If it fails, the route is not opened.
    if (SUCCEEDED(hr)) m_Route.Open(m_pMux->ReceiveLock(), m_pAllocator, m_pInputPin, m_Connected);
    return hr;
}

HRESULT CMpeg4MuxOutputPin::BreakConnect() {
    // Off the route first; the base's decommit then ends a wait for the buffer.
    m_Route.Close();
    // The granted size belonged to the allocator of the connection now ending.
    m_cbBuffer = MUX_OUTPUT_BUFFER_SIZE;
    return CBaseOutputPin::BreakConnect();
}

HRESULT CMpeg4Mux::ReconnectOutput() {
    // With no connection there is nothing to renew, which counts as success.
    if (!m_OutputPin.IsConnected()) return S_OK;
    IFilterGraph* pGraph = GetFilterGraph();
    if (!pGraph) return E_FAIL;
    IFilterGraph2* pGraph2 = nullptr;
    HRESULT hr;
    // Graphs without IFilterGraph2 get the plain Reconnect call instead.
    if (SUCCEEDED(pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&pGraph2))) && pGraph2) {
        hr = pGraph2->ReconnectEx(static_cast<IPin*>(&m_OutputPin), nullptr);
        pGraph2->Release();
    } else {
        hr = pGraph->Reconnect(static_cast<IPin*>(&m_OutputPin));
    }
    return hr;
}

// The MP4 Recorder's input pins.
#include "writer/recorderpin.h"

#include <utility>

// Both references are moved in, so the pin takes over the caller's without further counting. They
// should belong to the same inner pin, since connection calls use one and sample calls the other.
CRecorderPin::CRecorderPin(CBaseFilter* pFilter, IRecorderPinOwner* pOwner, CCritSec* pLock, CComRef<IPin> spInner,
                           CComRef<IMemInputPin> spInnerMem, const WCHAR* pName)
    : CBasePin(L"CRecorderPin", pFilter, pLock, nullptr, pName, PINDIR_INPUT),
      m_pOwner(pOwner),
      m_spInner(std::move(spInner)),
      m_spInnerMem(std::move(spInnerMem)) {}

STDMETHODIMP CRecorderPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Answers with this object and not the inner pin's interface, so upstream keeps talking to the
    // recorder's pin.
    if (IsEqualGUID(riid, IID_IMemInputPin)) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

bool CRecorderPin::IsInnerConnected() const {
    CComRef<IPin> peer;
    // Success alone is not enough; the peer must also be non-null. The reference taken for the
    // test is released on return.
    return SUCCEEDED(m_spInner->ConnectedTo(peer.Out())) && peer;
}

HRESULT CRecorderPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // QueryAccept refuses a type with S_FALSE, which is a success code, so the comparison is with
    // S_OK exactly.
    return m_spInner->QueryAccept(pmt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CRecorderPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    return m_spInner->Connect(pReceivePin, pmt);
}

STDMETHODIMP CRecorderPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    CAutoLock lock(m_pLock);
    // The inner pin gets the real upstream pin as its connector, so later ConnectedTo calls on it
    // name that peer. The owner is told only after success and still under the lock, as
    // OnPinConnectionChanged requires.
    const HRESULT hr = m_spInner->ReceiveConnection(pConnector, pmt);
    if (SUCCEEDED(hr)) m_pOwner->OnPinConnectionChanged();
    return hr;
}

STDMETHODIMP CRecorderPin::Disconnect() {
    CAutoLock lock(m_pLock);
    const HRESULT hr = m_spInner->Disconnect();
    // S_FALSE means that the pin was not connected; nothing changed then, so the owner is not
    // called.
    if (hr == S_OK) m_pOwner->OnPinConnectionChanged();
    return hr;
}

// Asked of the inner pin because Connect and ReceiveConnection here bypass CBasePin, whose own
// connection fields they do not set.
STDMETHODIMP CRecorderPin::ConnectedTo(IPin** ppPin) { return m_spInner->ConnectedTo(ppPin); }
STDMETHODIMP CRecorderPin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) { return m_spInner->ConnectionMediaType(pmt); }
STDMETHODIMP CRecorderPin::QueryId(LPWSTR* Id) { return m_spInner->QueryId(Id); }
STDMETHODIMP CRecorderPin::QueryAccept(const AM_MEDIA_TYPE* pmt) { return m_spInner->QueryAccept(pmt); }
STDMETHODIMP CRecorderPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) { return m_spInner->EnumMediaTypes(ppEnum); }

STDMETHODIMP CRecorderPin::QueryInternalConnections(IPin** apPin, ULONG* nPin) {
    // The inner pins' answer would name the multiplexer's output, which the graph
    // never sees.
    if (nPin) *nPin = 0;
    (void)apPin;
    return E_NOTIMPL;
}

STDMETHODIMP CRecorderPin::EndOfStream() { return m_spInner->EndOfStream(); }
// No filter lock is taken here, so a flush can get through while a Receive is blocked.
STDMETHODIMP CRecorderPin::BeginFlush() { return m_spInner->BeginFlush(); }
STDMETHODIMP CRecorderPin::EndFlush() { return m_spInner->EndFlush(); }

STDMETHODIMP CRecorderPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return m_spInner->NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CRecorderPin::GetAllocator(IMemAllocator** ppAllocator) {
    // Upstream and the inner pin settle the allocator directly, so samples need no copying here.
    return m_spInnerMem->GetAllocator(ppAllocator);
}

STDMETHODIMP CRecorderPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    return m_spInnerMem->NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP CRecorderPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    return m_spInnerMem->GetAllocatorRequirements(pProps);
}

// The result goes back unchanged: S_FALSE tells upstream to stop sending, which a plain success
// test would miss.
STDMETHODIMP CRecorderPin::Receive(IMediaSample* pSample) { return m_spInnerMem->Receive(pSample); }

STDMETHODIMP CRecorderPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) {
    // The inner pin writes the processed count, which also tells the caller how far a batch got
    // when it ends early.
    return m_spInnerMem->ReceiveMultiple(pSamples, nSamples, nSamplesProcessed);
}

STDMETHODIMP CRecorderPin::ReceiveCanBlock() { return m_spInnerMem->ReceiveCanBlock(); }

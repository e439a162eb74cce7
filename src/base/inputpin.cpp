// CBaseInputPin: IMemInputPin and the streaming checks of an input pin.
#include "base/inputpin.h"

#include "base/basefilter.h"
#include "base/memallocator.h"

// Implements the receiving side of a connection: the peer settles an allocator through
// GetAllocator and NotifyAllocator, then delivers samples through Receive. Each sample must pass
// CheckStreaming, which looks at the connection, the filter state and the flushing and run-time
// error marks, before a media type change on it is checked and applied. BeginFlush, EndFlush and
// the allocator calls take the pin's lock; the receive path takes none itself and reads the marks
// as atomics.
CBaseInputPin::CBaseInputPin(const WCHAR* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             const WCHAR* pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator) m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMemInputPin)) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    *ppAllocator = nullptr;
    if (!m_pAllocator) {
        HRESULT hr = CreateMemAllocator(nullptr, IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator));
        if (FAILED(hr)) {
            // The member must be null after a failure, since the destructor and NotifyAllocator
            // release whatever it holds.
            m_pAllocator = nullptr;
            return hr;
        }
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    // The new reference comes before the old one is released, so being notified again with the
    // same allocator cannot drop its last reference in between.
    pAllocator->AddRef();
    if (m_pAllocator) m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly != FALSE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*pProps*/) { return E_NOTIMPL; }

HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    if (m_pFilter->IsStopped()) return VFW_E_WRONG_STATE;
    // The order decides which answer wins: a pin that is flushing and also has a run-time error
    // returns S_FALSE, not the error.
    if (m_bFlushing.load(std::memory_order_relaxed)) return S_FALSE;
    if (m_bRunTimeError.load(std::memory_order_relaxed)) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    AM_MEDIA_TYPE* pmt = nullptr;
    HRESULT hr = ReceiveStep(pSample, &pmt);
    if (pmt) DeleteMediaType(pmt);  // most samples carry no type change
    return hr;
}

HRESULT CBaseInputPin::ReceiveStep(IMediaSample* pSample, AM_MEDIA_TYPE** ppmt) {
    *ppmt = nullptr;
    if (!pSample) return E_POINTER;
    HRESULT hr = CheckStreaming();
    // S_FALSE refuses the sample too. A FAILED test here would let samples through during a flush.
    if (hr != S_OK) return hr;

    AM_MEDIA_TYPE* pmt = nullptr;
    if (pSample->GetMediaType(&pmt) != S_OK || !pmt) return S_OK;
    const CMediaType* pcmt = static_cast<const CMediaType*>(pmt);
    hr = CheckMediaType(pcmt);
    if (hr != S_OK) {
        // The mark makes CheckStreaming refuse later samples with VFW_E_RUNTIME_ERROR until
        // EndFlush or Inactive clears it.
        m_bRunTimeError = true;
        DeleteMediaType(pmt);
        return VFW_E_INVALIDMEDIATYPE;
    }
    // The pin takes the new type; what a failure to set it means is for the
    // derived pin's own handling of the sample to decide.
    SetMediaType(pcmt);
    *ppmt = pmt;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed) return E_POINTER;
    *nSamplesProcessed = 0;
    HRESULT hr = S_OK;
    while (*nSamplesProcessed < nSamples) {
        hr = Receive(pSamples[*nSamplesProcessed]);
        // The count covers accepted samples only: if the third of five is refused, it stays at 2
        // and that sample's result is returned.
        if (hr != S_OK) break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    int cPins = m_pFilter->GetPinCount();
    int cOutputPins = 0;
    for (int i = 0; i < cPins; ++i) {
        CBasePin* pPin = m_pFilter->GetPin(i);
        if (!pPin || pPin->Direction() != PINDIR_OUTPUT) continue;
        ++cOutputPins;
        IPin* pConnected = nullptr;
        // An unconnected output has been counted but cannot block, so a filter whose outputs are
        // all unconnected answers S_FALSE.
        if (FAILED(pPin->ConnectedTo(&pConnected)) || !pConnected) continue;
        IMemInputPin* pInput = nullptr;
        HRESULT hr = pConnected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInput));
        pConnected->Release();
        // A peer without IMemInputPin cannot be asked, so it is taken as one that may block.
        if (FAILED(hr) || !pInput) return S_OK;
        hr = pInput->ReceiveCanBlock();
        pInput->Release();
        // Anything but a clear S_FALSE, a failure included, counts as blocking, and one such peer
        // settles the answer.
        if (hr != S_FALSE) return S_OK;
    }
    return cOutputPins == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = false;
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // The marks are cleared before the allocator is looked at, so they are reset even when the
    // result is VFW_E_NO_ALLOCATOR.
    m_bRunTimeError = false;
    m_bFlushing = false;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

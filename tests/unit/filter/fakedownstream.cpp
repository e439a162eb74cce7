// The granting allocator and the sink filter with configurable requirements.
#include "fakedownstream.h"

namespace {
// {0C8F1E7A-36D4-4B5F-A2E1-7D9C3B6A5F10}
const GUID kSinkFilterClsid = {0x0c8f1e7a, 0x36d4, 0x4b5f, {0xa2, 0xe1, 0x7d, 0x9c, 0x3b, 0x6a, 0x5f, 0x10}};
}  // namespace

STDMETHODIMP CGrantAllocator::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IMemAllocator)) {
        *ppv = static_cast<IMemAllocator*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CGrantAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    // Recorded before the outcome is decided, so a refused request is in m_Requests too.
    m_Requests.push_back(*pRequest);
    // A failing m_hrSet leaves *pActual unwritten. A success code other than S_OK goes on: with
    // S_FALSE the grant is filled in and S_FALSE returned.
    if (FAILED(m_hrSet)) return m_hrSet;
    *pActual = m_Grant;
    return m_hrSet;
}

STDMETHODIMP CGrantAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    *pProps = m_Grant;
    return S_OK;
}

CSinkPin::CSinkPin(CSinkFilter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(L"sink pin", pFilter, pLock, phr, L"Input"), m_pSink(pFilter) {}

STDMETHODIMP CSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    *pProps = m_pSink->m_Requirements;
    return S_OK;
}

STDMETHODIMP CSinkPin::GetAllocator(IMemAllocator** ppAllocator) {
    // With m_pOffered null the base answers; otherwise the caller gets a reference of its own to
    // release.
    if (!m_pSink->m_pOffered) return CBaseInputPin::GetAllocator(ppAllocator);
    *ppAllocator = m_pSink->m_pOffered;
    (*ppAllocator)->AddRef();
    return S_OK;
}

STDMETHODIMP CSinkPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    // Noted before the base step, so an allocator the base turns down is listed as well.
    m_pSink->m_Notified.push_back(pAllocator);
    return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

// m_csFilter is declared ahead of m_Pin, so the lock is constructed before the pin and destroyed
// after it.
CSinkFilter::CSinkFilter() : CBaseFilter(L"sink", nullptr, &m_csFilter, kSinkFilterClsid), m_Pin(this, &m_csFilter, nullptr) {}

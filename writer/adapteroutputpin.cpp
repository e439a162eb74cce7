// The stream adapter's output pin.
#include "writer/adapteroutputpin.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/comref.h"
#include "writer/mpegstreamadapter.h"

namespace {
// Sends the adapted stream downstream, without copying where possible. DecideAllocator() offers
// the input pin's allocator to the peer and notes in m_bShared whether it was taken;
// DeliverSample() relies on that flag to pass samples through or copy them into buffers of the
// pin's own connection. The type offered is the adaptation's output type, so the input has to be
// connected first. Seeking requests go to a helper built on the input pin.
const LONG kDefaultBufferSize = 65536;
}

CAdapterOutputPin::CAdapterOutputPin(CMpegStreamAdapter* pAdapter, CCritSec* pLock)
    : CBaseOutputPin(L"MPEG stream adapter output", pAdapter, pLock, nullptr, L"Output"), m_pAdapter(pAdapter) {}

CAdapterOutputPin::~CAdapterOutputPin() = default;

STDMETHODIMP CAdapterOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMediaSeeking)) {
        CAutoLock lock(m_pLock);
        // Created on the first request and kept, under the lock so that two threads cannot both
        // create it.
        if (!m_spSeeking) {
            HRESULT hr = S_OK;
            m_spSeeking.reset(new (std::nothrow) CPosPassThru(nullptr, GetOwner(), &hr,
                                                              static_cast<IPin*>(m_pAdapter->InputPin())));
            if (!m_spSeeking) return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                // A half-built helper is dropped, so the next request tries again.
                m_spSeeking.reset();
                return hr;
            }
        }
        // The helper has this pin's owner as its outer object, so its own interface lookup is the
        // non-delegating one; the delegating one would lead back to the owner.
        return m_spSeeking->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAdapterOutputPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (!m_pAdapter->InputPin()->IsConnected()) return VFW_E_TYPE_NOT_ACCEPTED;
    return *pmt == m_pAdapter->Adaptation().OutputType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAdapterOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0 || !m_pAdapter->InputPin()->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return pMediaType->Set(m_pAdapter->Adaptation().OutputType());
}

HRESULT CAdapterOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    // Cleared first, so that the fallback to the base class leaves the pin in copying mode.
    m_bShared = false;
    IMemAllocator* pUpstream = m_pAdapter->InputPin()->Allocator();
    if (pUpstream && SUCCEEDED(pPin->NotifyAllocator(pUpstream, TRUE))) {
        // The caller receives a reference of its own, while the input pin keeps the one it has.
        pUpstream->AddRef();
        *ppAlloc = pUpstream;
        m_bShared = true;
        return S_OK;
    }
    return CBaseOutputPin::DecideAllocator(pPin, ppAlloc);
}

HRESULT CAdapterOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    ALLOCATOR_PROPERTIES wanted = *pProp;
    wanted.cBuffers = std::max<LONG>(wanted.cBuffers, 1);
    wanted.cbBuffer = std::max<LONG>(wanted.cbBuffer, kDefaultBufferSize);
    ALLOCATOR_PROPERTIES upstream = {};
    IMemAllocator* pUpstream = m_pAdapter->InputPin()->Allocator();
    if (pUpstream && SUCCEEDED(pUpstream->GetProperties(&upstream))) {
        // Copies must hold what upstream can deliver. If the peer asks for nothing and upstream
        // has 4 buffers of 100000 bytes, 4 of 100000 are requested; upstream buffers of 8192 bytes
        // would leave the size at 65536.
        wanted.cBuffers = std::max(wanted.cBuffers, upstream.cBuffers);
        wanted.cbBuffer = std::max(wanted.cbBuffer, upstream.cbBuffer);
    }
    wanted.cbAlign = std::max<LONG>(wanted.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    // The full size is required, but one buffer is enough, since copies go out one at a time.
    return actual.cbBuffer < wanted.cbBuffer || actual.cBuffers < 1 ? E_FAIL : S_OK;
}

HRESULT CAdapterOutputPin::BreakConnect() {
    m_bShared = false;
    return CBaseOutputPin::BreakConnect();
}

HRESULT CAdapterOutputPin::DeliverSample(IMediaSample* pSample, const AM_MEDIA_TYPE* pType) {
    if (!m_bShared) return DeliverCopy(pSample, pType);
    if (!pType) return Deliver(pSample);
    // The new type travels on the upstream sample itself, as there is no copy to carry it.
    HRESULT hr = pSample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(pType));
    if (FAILED(hr)) return hr;
    hr = Deliver(pSample);
    pSample->SetMediaType(nullptr);  // the sample goes back to its allocator without it
    return hr;
}

HRESULT CAdapterOutputPin::DeliverCopy(IMediaSample* pSample, const AM_MEDIA_TYPE* pType) {
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    // The result is kept because it decides below which times the copy gets.
    const HRESULT hrTime = pSample->GetTime(&tStart, &tStop);
    CComRef<IMediaSample> out;
    HRESULT hr = GetDeliveryBuffer(out.Out(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* pFrom = nullptr;
    BYTE* pTo = nullptr;
    const LONG cb = pSample->GetActualDataLength();
    // A sample that does not fit is refused whole, never shortened; a missing data pointer gives
    // the same error code.
    if (FAILED(pSample->GetPointer(&pFrom)) || FAILED(out->GetPointer(&pTo)) || cb < 0 || cb > out->GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    if (cb > 0) std::memcpy(pTo, pFrom, static_cast<size_t>(cb));
    out->SetActualDataLength(cb);
    // VFW_S_NO_STOP_TIME: the start time alone; a failure: no times.
    if (hrTime == S_OK) out->SetTime(&tStart, &tStop);
    else if (SUCCEEDED(hrTime)) out->SetTime(&tStart, nullptr);
    else out->SetTime(nullptr, nullptr);
    LONGLONG mStart = 0;
    LONGLONG mStop = 0;
    // Buffers are reused, so properties the input lacks are cleared explicitly; otherwise values
    // from an earlier sample could remain.
    if (SUCCEEDED(pSample->GetMediaTime(&mStart, &mStop))) out->SetMediaTime(&mStart, &mStop);
    else out->SetMediaTime(nullptr, nullptr);
    // These queries answer no with S_FALSE, which is also a success code, so they are compared
    // with S_OK.
    out->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    out->SetPreroll(pSample->IsPreroll() == S_OK);
    out->SetDiscontinuity(pSample->IsDiscontinuity() == S_OK);
    // A null type clears one left on the buffer by an earlier delivery, so a type change is
    // announced only once.
    out->SetMediaType(const_cast<AM_MEDIA_TYPE*>(pType));
    return Deliver(out.Get());
}

// CTestSource: configured media types and samples, delivered on its own thread.
#include "testsource.h"

#include <algorithm>
#include <cstring>

#include "testguids.h"

// ---- the output pin ---------------------------------------------------------------------

CTestSourcePin::CTestSourcePin(CTestSource* pSource, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(L"CTestSourcePin", pSource, pLock, phr, L"Output"),
      CSourceSeeking(AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos),
      m_pSource(pSource) {}

STDMETHODIMP CTestSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IMediaSeeking comes from the CSourceSeeking base, which the output pin's base class doesn't
    // know, so it is answered here.
    if (IsEqualGUID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTestSourcePin::CheckMediaType(const CMediaType* pmt) {
    for (const CMediaType& offered : m_pSource->m_MediaTypes) {
        // Format blocks aren't compared, so a type that differs from an offered one only in its
        // block passes. With no types configured every type is refused.
        if (IsEqualGUID(offered.majortype, pmt->majortype) && IsEqualGUID(offered.subtype, pmt->subtype) &&
            IsEqualGUID(offered.formattype, pmt->formattype))
            return S_OK;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTestSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    // Tested before the cast to size_t, which would turn -1 into a huge index and answer S_FALSE.
    if (iPosition < 0) return E_INVALIDARG;
    if (static_cast<size_t>(iPosition) >= m_pSource->m_MediaTypes.size()) return S_FALSE;
    return pMediaType->Set(m_pSource->m_MediaTypes[static_cast<size_t>(iPosition)]);
}

HRESULT CTestSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    // The floor of 1 keeps the request above zero when there are no samples or all are empty.
    LONG cbNeeded = std::max<LONG>(m_pSource->LargestSample(), 1);
    pProp->cBuffers = std::max<LONG>(pProp->cBuffers, 1);
    // Larger values already in pProp are kept: with samples of 100 and 700 bytes, a cbBuffer of
    // 512 becomes 700 and one of 1000 stays.
    pProp->cbBuffer = std::max<LONG>(pProp->cbBuffer, cbNeeded);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // SetProperties can succeed and still grant less than was asked; too small a buffer would make
    // DeliverOne fail later with VFW_E_BUFFER_OVERFLOW.
    if (actual.cBuffers < 1 || actual.cbBuffer < cbNeeded) return E_FAIL;
    return S_OK;
}

// ---- the filter -------------------------------------------------------------------------

CTestSource::CTestSource(IUnknown* pUnk)
    : CSourceFilter(L"CTestSource", pUnk, CLSID_TestSource), m_OutputPin(this, &m_csFilter, nullptr) {}

// Called here because Stream() uses m_Samples, m_OutputPin and m_evDone, which are already
// destroyed when a base destructor runs.
CTestSource::~CTestSource() { EndStreaming(); }

CBasePin* CTestSource::GetPin(int n) { return n == 0 ? &m_OutputPin : nullptr; }

void CTestSource::OnStreamStart() {
    m_nDelivered = 0;
    m_hrStream = S_OK;
    m_hrEndOfStream = S_OK;
    // An event still set from the run before would let WaitForStreamDone return at once.
    m_evDone.Reset();
}

void CTestSource::Stream() {
    for (const TestSample& sample : m_Samples) {
        if (StopRequested()) break;
        HRESULT hr = DeliverOne(sample);
        // S_FALSE ends the list as well as a failure does. If the third of five samples is
        // refused, DeliveredCount is 2, StreamResult holds the refusal and no end of stream
        // follows.
        if (hr != S_OK) {
            m_hrStream = hr;
            break;
        }
        ++m_nDelivered;
    }
    if (!m_bEndOfStream) {
        // Signalled before the wait for the stop, so a test can see that the list is finished
        // while the thread still lives.
        m_evDone.Set();
        while (!StopRequested()) SleepMilliseconds(1);
        return;
    }
    // A stop request or a failed delivery suppresses the end of stream, and m_hrEndOfStream then
    // stays S_OK. The event is set last, so a waiter that wakes can read the final results.
    if (!StopRequested() && m_hrStream == S_OK) m_hrEndOfStream = m_OutputPin.DeliverEndOfStream();
    m_evDone.Set();
}

HRESULT CTestSource::DeliverOne(const TestSample& sample) {
    REFERENCE_TIME tStart = sample.tStart;
    REFERENCE_TIME tStop = sample.tStop;
    IMediaSample* pOut = nullptr;
    // Without flags this waits for a free buffer, so samples held by a paused renderer can block
    // the thread here.
    HRESULT hr = m_OutputPin.GetDeliveryBuffer(&pOut, &tStart, &tStop, 0);
    if (FAILED(hr)) return hr;
    BYTE* pData = nullptr;
    hr = pOut->GetPointer(&pData);
    LONG cb = static_cast<LONG>(sample.bytes.size());
    // Each later step runs only while hr is a success, so this check keeps the copy inside the
    // buffer and the first failure is what gets returned.
    if (SUCCEEDED(hr) && cb > pOut->GetSize()) hr = VFW_E_BUFFER_OVERFLOW;
    if (SUCCEEDED(hr)) {
        if (cb) std::memcpy(pData, sample.bytes.data(), sample.bytes.size());
        hr = pOut->SetActualDataLength(cb);
    }
    // Three forms: start and stop, start alone (a null stop pointer), or no time at all (both
    // null).
    if (SUCCEEDED(hr)) hr = sample.bHasTime ? pOut->SetTime(&tStart, sample.bNoStopTime ? nullptr : &tStop)
                                            : pOut->SetTime(nullptr, nullptr);
    if (SUCCEEDED(hr) && sample.bHasMediaTime) {
        LONGLONG llStart = sample.llMediaStart;
        LONGLONG llStop = sample.llMediaStop;
        hr = pOut->SetMediaTime(&llStart, &llStop);
    }
    if (SUCCEEDED(hr)) hr = pOut->SetSyncPoint(sample.bSyncPoint ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = pOut->SetDiscontinuity(sample.bDiscontinuity ? TRUE : FALSE);
    if (SUCCEEDED(hr) && sample.bHasMediaType) hr = pOut->SetMediaType(const_cast<CMediaType*>(&sample.mediaType));
    if (SUCCEEDED(hr)) hr = m_OutputPin.Deliver(pOut);
    // Reached on every path once a buffer was obtained; without it the buffer would never return
    // to the allocator. A receiver that keeps the sample holds a reference of its own.
    pOut->Release();
    return hr;
}

LONG CTestSource::LargestSample() const {
    size_t cbLargest = 0;
    for (const TestSample& sample : m_Samples) cbLargest = std::max(cbLargest, sample.bytes.size());
    return static_cast<LONG>(cbLargest);
}

// The feed source's pin negotiation and its one delivery step.
#include "feedsource.h"

#include <cstring>

namespace {
// Offers one stored media type downstream, settles the buffers for it and then pushes samples on
// the caller's own thread. The pin keeps no settings itself: it reads the type and the buffer size
// from the source through its back pointer. The pin must be connected and its allocator committed
// before Send can obtain a buffer.
const GUID kFeedSourceClsid = {0x6E0C1D2A, 0x51B3, 0x4B8E, {0x9F, 0x21, 0x3A, 0x0B, 0x77, 0x10, 0xC4, 0x5D}};
}

CFeedSourcePin::CFeedSourcePin(CFeedSource* pSource, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(L"feed pin", pSource, pLock, phr, L"Output"), m_pSource(pSource) {}

// Format blocks are not compared, so a type with the same three GUIDs but, say, another picture
// size is accepted too.
HRESULT CFeedSourcePin::CheckMediaType(const CMediaType* pmt) {
    const CMediaType& mt = m_pSource->m_mt;
    return pmt->majortype == mt.majortype && pmt->subtype == mt.subtype && pmt->formattype == mt.formattype
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFeedSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition != 0) return VFW_S_NO_MORE_ITEMS;
    return pMediaType->Set(m_pSource->m_mt);
}

HRESULT CFeedSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    pProp->cBuffers = 2;
    pProp->cbBuffer = m_pSource->m_cbBuffer;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant other values than those asked for. A smaller buffer is refused here,
    // so that a sample of m_cbBuffer bytes fits when Send fills it.
    return actual.cbBuffer >= m_pSource->m_cbBuffer ? S_OK : E_FAIL;
}

CFeedSource::CFeedSource(const AM_MEDIA_TYPE& mt, LONG cbBuffer)
    : CBaseFilter(L"feed source", nullptr, &m_csFilter, kFeedSourceClsid), m_mt(mt), m_cbBuffer(cbBuffer),
      m_Pin(this, &m_csFilter, nullptr) {}

HRESULT CFeedSource::Send(const FeedSample& s) {
    IMediaSample* pSample = nullptr;
    HRESULT hr = m_Pin.GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* pBuffer = nullptr;
    pSample->GetPointer(&pBuffer);
    // Checked before the copy, which would otherwise run past the buffer. The sample is released
    // on this exit too, or its buffer would stay out of the allocator's pool.
    if (static_cast<LONG>(s.bytes.size()) > pSample->GetSize()) {
        pSample->Release();
        return E_INVALIDARG;
    }
    if (!s.bytes.empty()) std::memcpy(pBuffer, s.bytes.data(), s.bytes.size());
    // Buffers are reused, so the length is set even for an empty sample.
    pSample->SetActualDataLength(static_cast<LONG>(s.bytes.size()));
    REFERENCE_TIME tStart = s.tStart, tStop = s.tStop;
    // Null pointers mark the sample as having no times, which also clears any left from the
    // buffer's last use.
    pSample->SetTime(s.bHasTime ? &tStart : nullptr, s.bHasTime ? &tStop : nullptr);
    LONGLONG mStart = s.llMediaStart, mStop = s.llMediaStop;
    pSample->SetMediaTime(s.bHasMediaTime ? &mStart : nullptr, s.bHasMediaTime ? &mStop : nullptr);
    pSample->SetSyncPoint(s.bSyncPoint);
    if (s.pMediaType) pSample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(s.pMediaType));
    hr = m_Pin.Deliver(pSample);
    pSample->Release();
    return hr;
}

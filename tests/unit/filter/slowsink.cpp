// The slow downstream filter.
#include "slowsink.h"

namespace {
// {5B0E2C71-9A4D-4E83-B6F2-1C7D8E9A0B35}
const GUID kSlowSinkClsid = {0x5b0e2c71, 0x9a4d, 0x4e83, {0xb6, 0xf2, 0x1c, 0x7d, 0x8e, 0x9a, 0x0b, 0x35}};
}  // namespace

CSlowSinkPin::CSlowSinkPin(CSlowSink* pSink, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(L"slow sink pin", pSink, pLock, phr, L"Input"), m_pSink(pSink) {}

// The base class's Receive is not called, so none of its checks can turn a sample away.
STDMETHODIMP CSlowSinkPin::Receive(IMediaSample* pSample) {
    BYTE* pData = nullptr;
    if (FAILED(pSample->GetPointer(&pData))) return E_POINTER;
    const LONG cb = pSample->GetActualDataLength();
    unsigned sum = 0;
    // The passes make the time grow with the payload: 1000 bytes take 200000 additions. The sum is
    // unsigned, so it may wrap without undefined behaviour.
    for (int pass = 0; pass < 200; ++pass)
        for (LONG i = 0; i < cb; ++i) sum += pData[i];
    m_pSink->m_uLastSum = sum;  // the reading is kept, so it is not optimised away
    ++m_pSink->m_nReceived;
    return S_OK;
}

CSlowSink::CSlowSink() : CBaseFilter(L"slow sink", nullptr, &m_csFilter, kSlowSinkClsid), m_Pin(this, &m_csFilter, nullptr) {}

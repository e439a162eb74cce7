// The null renderer: counts packets and bytes.
#include "nullrenderer.h"

namespace {
const GUID kNullRendererClsid = {0x2B7E8F11, 0x3C4D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};

// The sum of the bytes read nReadPasses times over.
unsigned ReadOver(IMediaSample* pSample, int nReadPasses) {
    BYTE* pData = nullptr;
    if (FAILED(pSample->GetPointer(&pData))) return 0;
    const LONG cb = pSample->GetActualDataLength();
    unsigned sum = 0;
    for (int pass = 0; pass < nReadPasses; ++pass)
        for (LONG i = 0; i < cb; ++i) sum += pData[i];
    return sum;
}
}  // namespace

CNullRendererPin::CNullRendererPin(CNullRenderer* pRenderer, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(L"null pin", pRenderer, pLock, phr, L"Input"), m_pRenderer(pRenderer) {}

STDMETHODIMP CNullRendererPin::Receive(IMediaSample* pSample) {
    const NullRendererMode& mode = m_pRenderer->Mode();
    if (!mode.bAnyState) {
        const HRESULT hr = CBaseInputPin::Receive(pSample);
        if (hr != S_OK) return hr;
    }
    // The reading is kept, so that it is not optimised away.
    if (mode.nReadPasses > 0) m_pRenderer->m_uLastSum = ReadOver(pSample, mode.nReadPasses);
    // The multiplexer delivers one sample at a time (under its receive lock), so
    // the counts need no read-modify-write; they are atomic only to be read by others.
    auto& cb = m_pRenderer->m_cbReceived;
    auto& n = m_pRenderer->m_nReceived;
    cb.store(cb.load(std::memory_order_relaxed) + pSample->GetActualDataLength(), std::memory_order_relaxed);
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return S_OK;
}

CNullRenderer::CNullRenderer(NullRendererMode mode)
    : CBaseFilter(L"null renderer", nullptr, &m_csFilter, kNullRendererClsid), m_Mode(mode),
      m_Pin(this, &m_csFilter, nullptr) {}

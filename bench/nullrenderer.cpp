// The null renderer: counts packets and bytes.
#include "nullrenderer.h"

namespace {
// Ends the graph with a renderer that adds up the accepted samples and their bytes without reading
// the payload.
const GUID kNullRendererClsid = {0x2B7E8F11, 0x3C4D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
}

CNullRendererPin::CNullRendererPin(CNullRenderer* pRenderer, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(L"null pin", pRenderer, pLock, phr, L"Input"), m_pRenderer(pRenderer) {}

STDMETHODIMP CNullRendererPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // Whatever the base class answers other than S_OK, S_FALSE included, goes back to the sender
    // and leaves both totals unchanged.
    if (hr != S_OK) return hr;
    m_pRenderer->m_cbReceived += pSample->GetActualDataLength();
    ++m_pRenderer->m_nReceived;
    return S_OK;
}

CNullRenderer::CNullRenderer()
    : CBaseFilter(L"null renderer", nullptr, &m_csFilter, kNullRendererClsid), m_Pin(this, &m_csFilter, nullptr) {}

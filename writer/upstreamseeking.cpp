// Seeking requests passed to the pin or filter upstream of the writer.
#include "writer/upstreamseeking.h"

#include "platform/comref.h"

// Finds the interface that the writer's seeking requests are passed to, asking the connected pin
// first and then the filter that owns it.
CUpstreamSeeking::CUpstreamSeeking(IUnknown* pUnk, HRESULT* phr, IPin* pPin)
    : CPosPassThru(L"CUpstreamSeeking", pUnk, phr, pPin) {}

HRESULT CUpstreamSeeking::GetPeerSeeking(IMediaSeeking** ppSeeking) {
    *ppSeeking = nullptr;
    CComRef<IPin> peer;
    HRESULT hr = GetPeerPin(peer.Out());
    if (FAILED(hr)) return hr;
    if (SUCCEEDED(GetSeekingOf(peer.Get(), ppSeeking))) return S_OK;
    PIN_INFO info = {};
    if (FAILED(peer->QueryPinInfo(&info))) return E_NOTIMPL;
    const CComRef<IBaseFilter> filter(info.pFilter);  // the reference QueryPinInfo gave
    // On success the caller owns the reference that QueryInterface added; on failure *ppSeeking
    // goes back as null.
    if (!filter || FAILED(filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(ppSeeking))) ||
        !*ppSeeking) {
        *ppSeeking = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

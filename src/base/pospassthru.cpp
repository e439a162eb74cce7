// CPosPassThru: seeking requests passed to the filter upstream of an input pin.
#include "base/pospassthru.h"

namespace {

// Calls one method on the upstream seeking interface and returns its answer.
template <typename Call>
HRESULT Forward(HRESULT hrPeer, IMediaSeeking* pSeeking, Call call) {
    // On failure there is no interface to call or release, so the lookup's error goes back before
    // pSeeking is touched.
    if (FAILED(hrPeer)) return hrPeer;
    HRESULT hr = call(pSeeking);
    // The reference from GetPeerSeeking is given back only after the call, which keeps the
    // upstream interface alive while it runs.
    pSeeking->Release();
    return hr;
}

}  // namespace

// Expands to a whole method body: it declares two locals and returns, so nothing after it in the
// same method would run. The expression is called on the lambda's parameter p, so an argument that
// is itself named p would be hidden by it. Capturing by reference is sound because Forward runs
// the lambda before the method returns.
#define TM_FORWARD_SEEKING(expr)                  \
    IMediaSeeking* pSeeking = nullptr;            \
    HRESULT hrPeer = GetPeerSeeking(&pSeeking);   \
    return Forward(hrPeer, pSeeking, [&](IMediaSeeking* p) { return p->expr; })

CPosPassThru::CPosPassThru(const WCHAR* pName, IUnknown* pUnk, HRESULT* phr, IPin* pPin)
    : CUnknown(pName ? pName : L"CPosPassThru", pUnk), m_pPin(pPin) {
    // *phr is written only on this failure, so an error stored there earlier survives a good
    // construction. The object still exists with a null pin, and GetPeerPin then answers
    // E_NOTIMPL.
    if (!pPin && phr) *phr = E_POINTER;
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // The cast picks the IUnknown that belongs to the IMediaSeeking base. The reference
    // GetInterface takes through it goes to the owner, so an aggregating outer object is the one
    // counted.
    if (IsEqualGUID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Whatever error ConnectedTo gives is replaced by E_NOTIMPL, so a seeking call on an unconnected
// pin looks the same as one whose upstream cannot seek.
HRESULT CPosPassThru::GetPeerPin(IPin** ppPeer) {
    *ppPeer = nullptr;
    if (!m_pPin) return E_NOTIMPL;
    if (FAILED(m_pPin->ConnectedTo(ppPeer)) || !*ppPeer) {
        *ppPeer = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

HRESULT CPosPassThru::GetSeekingOf(IPin* pPeer, IMediaSeeking** ppSeeking) {
    *ppSeeking = nullptr;
    HRESULT hr = pPeer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(ppSeeking));
    // A success code with a null pointer counts as a failure too, so a caller that sees S_OK can
    // use the interface without another test.
    if (FAILED(hr) || !*ppSeeking) {
        *ppSeeking = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** ppSeeking) {
    *ppSeeking = nullptr;
    IPin* pPeer = nullptr;
    HRESULT hr = GetPeerPin(&pPeer);
    if (FAILED(hr)) return hr;
    hr = GetSeekingOf(pPeer, ppSeeking);
    // The pin is needed only for the query. The interface found carries its own reference, so the
    // pin's can go whether or not the query succeeded.
    pPeer->Release();
    return hr;
}

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* pCapabilities) { TM_FORWARD_SEEKING(GetCapabilities(pCapabilities)); }

STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* pCapabilities) {
    TM_FORWARD_SEEKING(CheckCapabilities(pCapabilities));
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* pFormat) { TM_FORWARD_SEEKING(IsFormatSupported(pFormat)); }

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* pFormat) { TM_FORWARD_SEEKING(QueryPreferredFormat(pFormat)); }

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* pFormat) { TM_FORWARD_SEEKING(GetTimeFormat(pFormat)); }

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* pFormat) { TM_FORWARD_SEEKING(IsUsingTimeFormat(pFormat)); }

STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* pFormat) { TM_FORWARD_SEEKING(SetTimeFormat(pFormat)); }

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* pDuration) { TM_FORWARD_SEEKING(GetDuration(pDuration)); }

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* pStop) { TM_FORWARD_SEEKING(GetStopPosition(pStop)); }

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* pCurrent) { TM_FORWARD_SEEKING(GetCurrentPosition(pCurrent)); }

STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                             const GUID* pSourceFormat) {
    TM_FORWARD_SEEKING(ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}

// The caller's pointers go upstream unchanged, so anything written back to them comes from the
// upstream filter.
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                        DWORD dwStopFlags) {
    TM_FORWARD_SEEKING(SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags));
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    TM_FORWARD_SEEKING(GetPositions(pCurrent, pStop));
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    TM_FORWARD_SEEKING(GetAvailable(pEarliest, pLatest));
}

STDMETHODIMP CPosPassThru::SetRate(double dRate) { TM_FORWARD_SEEKING(SetRate(dRate)); }

STDMETHODIMP CPosPassThru::GetRate(double* pdRate) { TM_FORWARD_SEEKING(GetRate(pdRate)); }

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* pllPreroll) { TM_FORWARD_SEEKING(GetPreroll(pllPreroll)); }

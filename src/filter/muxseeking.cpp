// The filter's IMediaSeeking: the multiplexing position as progress, media time as
// the only time format, everything about the source forwarded to the seeking
// interface upstream of the first input, which the pass-through object names.
#include "filter/mpeg4mux.h"

namespace {
bool IsMediaTime(const GUID* pFormat) { return *pFormat == TIME_FORMAT_MEDIA_TIME; }
}  // namespace

// Forwards a call to the seeking interface upstream of the first input and returns
// its answer; E_NOTIMPL when there is none.
#define FORWARD_UPSTREAM(call)                                    \
    do {                                                          \
        IMediaSeeking* pUpstream = nullptr;                       \
        HRESULT hrUpstream = GetUpstreamSeeking(&pUpstream);      \
        if (FAILED(hrUpstream)) return hrUpstream;                \
        hrUpstream = pUpstream->call;                             \
        pUpstream->Release();                                     \
        return hrUpstream;                                        \
    } while (0)

HRESULT CMpeg4Mux::GetUpstreamSeeking(IMediaSeeking** ppSeeking) {
    *ppSeeking = nullptr;
    IPin* pPeer = nullptr;
    {
        // The removal of the first input destroys it and the pass-through object
        // under the filter lock: both are used only while it is held.
        CAutoLock lock(&m_csFilter);
        CPosPassThru* pPassThru = m_spSeekPassThru.get();
        if (!pPassThru) return E_NOTIMPL;
        HRESULT hr = pPassThru->GetPeerPin(&pPeer);
        if (FAILED(hr)) return hr;
    }
    // The upstream is called without the lock, which its calls may need (a seek
    // flushes through the inputs); the peer's reference keeps it alive meanwhile.
    HRESULT hr = CPosPassThru::GetSeekingOf(pPeer, ppSeeking);
    pPeer->Release();
    return hr;
}

STDMETHODIMP CMpeg4Mux::GetCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    DWORD upstream = 0;
    IMediaSeeking* pUpstream = nullptr;
    if (SUCCEEDED(GetUpstreamSeeking(&pUpstream))) {
        if (FAILED(pUpstream->GetCapabilities(&upstream))) upstream = 0;
        pUpstream->Release();
    }
    *pCapabilities = upstream | m_dwSeekingCaps;
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::CheckCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    const DWORD asked = *pCapabilities;
    if (asked & m_dwSeekingCaps) return (asked & ~m_dwSeekingCaps) ? S_FALSE : S_OK;
    // None of the asked bits is ours: the upstream answers (and may narrow them).
    FORWARD_UPSTREAM(CheckCapabilities(pCapabilities));
}

STDMETHODIMP CMpeg4Mux::IsFormatSupported(const GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    return IsMediaTime(pFormat) ? S_OK : S_FALSE;
}

STDMETHODIMP CMpeg4Mux::QueryPreferredFormat(GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::GetTimeFormat(GUID* pFormat) { return QueryPreferredFormat(pFormat); }

STDMETHODIMP CMpeg4Mux::IsUsingTimeFormat(const GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    return IsMediaTime(pFormat) ? S_OK : S_FALSE;
}

STDMETHODIMP CMpeg4Mux::SetTimeFormat(const GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    return IsMediaTime(pFormat) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CMpeg4Mux::GetDuration(LONGLONG* pDuration) { FORWARD_UPSTREAM(GetDuration(pDuration)); }

STDMETHODIMP CMpeg4Mux::GetStopPosition(LONGLONG* pStop) { FORWARD_UPSTREAM(GetStopPosition(pStop)); }

STDMETHODIMP CMpeg4Mux::GetCurrentPosition(LONGLONG* pCurrent) {
    if (!pCurrent) return E_POINTER;
    *pCurrent = m_Engine.GetMuxPosition();
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                          const GUID* pSourceFormat) {
    FORWARD_UPSTREAM(ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}

STDMETHODIMP CMpeg4Mux::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) {
    FORWARD_UPSTREAM(SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags));
}

STDMETHODIMP CMpeg4Mux::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    if (!pCurrent || !pStop) return E_POINTER;
    *pStop = 0;
    IMediaSeeking* pUpstream = nullptr;
    if (SUCCEEDED(GetUpstreamSeeking(&pUpstream))) {
        pUpstream->GetPositions(pCurrent, pStop);
        pUpstream->Release();
    }
    return GetCurrentPosition(pCurrent);
}

STDMETHODIMP CMpeg4Mux::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    FORWARD_UPSTREAM(GetAvailable(pEarliest, pLatest));
}

STDMETHODIMP CMpeg4Mux::SetRate(double dRate) { FORWARD_UPSTREAM(SetRate(dRate)); }

STDMETHODIMP CMpeg4Mux::GetRate(double* pdRate) { FORWARD_UPSTREAM(GetRate(pdRate)); }

STDMETHODIMP CMpeg4Mux::GetPreroll(LONGLONG* pllPreroll) { FORWARD_UPSTREAM(GetPreroll(pllPreroll)); }

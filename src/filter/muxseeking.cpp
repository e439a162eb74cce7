// The filter's IMediaSeeking: the multiplexing position as progress, media time as
// the only time format, everything about the source forwarded through the
// pass-through object bound to the first input.
#include "filter/mpeg4mux.h"

namespace {
bool IsMediaTime(const GUID* pFormat) { return *pFormat == TIME_FORMAT_MEDIA_TIME; }
}  // namespace

// Forwards a call to the pass-through object; E_NOTIMPL when there is none.
#define FORWARD_TO_PASSTHRU(call)                                                \
    do {                                                                         \
        CPosPassThru* pPassThru = m_OutputPin.m_pSeekPassThru;                  \
        return pPassThru ? pPassThru->call : E_NOTIMPL;                          \
    } while (0)

STDMETHODIMP CMpeg4Mux::GetCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    DWORD upstream = 0;
    CPosPassThru* pPassThru = m_OutputPin.m_pSeekPassThru;
    if (!pPassThru || FAILED(pPassThru->GetCapabilities(&upstream))) upstream = 0;
    *pCapabilities = upstream | m_dwSeekingCaps;
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::CheckCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    const DWORD asked = *pCapabilities;
    if (asked & m_dwSeekingCaps) return (asked & ~m_dwSeekingCaps) ? S_FALSE : S_OK;
    // None of the asked bits is ours: the upstream answers (and may narrow them).
    FORWARD_TO_PASSTHRU(CheckCapabilities(pCapabilities));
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

STDMETHODIMP CMpeg4Mux::GetDuration(LONGLONG* pDuration) { FORWARD_TO_PASSTHRU(GetDuration(pDuration)); }

STDMETHODIMP CMpeg4Mux::GetStopPosition(LONGLONG* pStop) { FORWARD_TO_PASSTHRU(GetStopPosition(pStop)); }

STDMETHODIMP CMpeg4Mux::GetCurrentPosition(LONGLONG* pCurrent) {
    if (!pCurrent) return E_POINTER;
    *pCurrent = m_Engine.GetMuxPosition();
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                          const GUID* pSourceFormat) {
    FORWARD_TO_PASSTHRU(ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}

STDMETHODIMP CMpeg4Mux::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) {
    FORWARD_TO_PASSTHRU(SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags));
}

STDMETHODIMP CMpeg4Mux::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    if (!pCurrent || !pStop) return E_POINTER;
    *pStop = 0;
    if (CPosPassThru* pPassThru = m_OutputPin.m_pSeekPassThru) pPassThru->GetPositions(pCurrent, pStop);
    return GetCurrentPosition(pCurrent);
}

STDMETHODIMP CMpeg4Mux::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    FORWARD_TO_PASSTHRU(GetAvailable(pEarliest, pLatest));
}

STDMETHODIMP CMpeg4Mux::SetRate(double dRate) { FORWARD_TO_PASSTHRU(SetRate(dRate)); }

STDMETHODIMP CMpeg4Mux::GetRate(double* pdRate) { FORWARD_TO_PASSTHRU(GetRate(pdRate)); }

STDMETHODIMP CMpeg4Mux::GetPreroll(LONGLONG* pllPreroll) { FORWARD_TO_PASSTHRU(GetPreroll(pllPreroll)); }

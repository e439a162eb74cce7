// CStreamSourcePin's IMediaSeeking: the stream's duration and how far delivery
// has got, in TIME_FORMAT_MEDIA_TIME; positions are not set.
#include "tools/streamsource.h"

namespace {
// Answers seeking queries for a source that can report positions but not move. One time format is
// known, so the format methods merely compare against it and a conversion is a plain copy. Rate
// and preroll are constants, and a request that would change the position or the rate gets
// E_NOTIMPL. The mask below is what both capability methods answer from.
const DWORD kCapabilities = AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetCurrentPos;
}

STDMETHODIMP CStreamSourcePin::GetCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    *pCapabilities = kCapabilities;
    return S_OK;
}

STDMETHODIMP CStreamSourcePin::CheckCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    // The asked bits are saved before the mask overwrites them. Duration plus absolute seeking
    // leaves only the duration bit and gives S_FALSE; absolute seeking alone leaves nothing and
    // gives E_FAIL; asking for no bits at all gives S_OK.
    const DWORD dwAsked = *pCapabilities;
    *pCapabilities = dwAsked & kCapabilities;
    if (*pCapabilities == dwAsked) return S_OK;
    return *pCapabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP CStreamSourcePin::IsFormatSupported(const GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    return IsEqualGUID(*pFormat, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

STDMETHODIMP CStreamSourcePin::QueryPreferredFormat(GUID* pFormat) { return GetTimeFormat(pFormat); }

STDMETHODIMP CStreamSourcePin::GetTimeFormat(GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CStreamSourcePin::IsUsingTimeFormat(const GUID* pFormat) { return IsFormatSupported(pFormat); }

STDMETHODIMP CStreamSourcePin::SetTimeFormat(const GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    // Nothing is stored, because the only format accepted is the one already in use.
    return IsEqualGUID(*pFormat, TIME_FORMAT_MEDIA_TIME) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CStreamSourcePin::GetDuration(LONGLONG* pDuration) {
    if (!pDuration) return E_POINTER;
    *pDuration = m_pSource->m_tDuration;
    return S_OK;
}

// The stop position cannot be set, so it is the end of the stream.
STDMETHODIMP CStreamSourcePin::GetStopPosition(LONGLONG* pStop) { return GetDuration(pStop); }

STDMETHODIMP CStreamSourcePin::GetCurrentPosition(LONGLONG* pCurrent) {
    if (!pCurrent) return E_POINTER;
    *pCurrent = m_pSource->m_tCurrent;
    return S_OK;
}

STDMETHODIMP CStreamSourcePin::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                 const GUID* pSourceFormat) {
    if (!pTarget) return E_POINTER;
    // A null format pointer stands for the current format, which is media time here, so it is
    // accepted on either side.
    const bool bTargetOk = !pTargetFormat || IsEqualGUID(*pTargetFormat, TIME_FORMAT_MEDIA_TIME);
    const bool bSourceOk = !pSourceFormat || IsEqualGUID(*pSourceFormat, TIME_FORMAT_MEDIA_TIME);
    if (!bTargetOk || !bSourceOk) return E_INVALIDARG;
    *pTarget = Source;
    return S_OK;
}

STDMETHODIMP CStreamSourcePin::SetPositions(LONGLONG*, DWORD dwCurrentFlags, LONGLONG*, DWORD dwStopFlags) {
    // Masking leaves only the positioning bits, so modifier flags alone do not count as a request
    // to move. A call with no positioning on both sides succeeds without doing anything.
    const bool bCurrent = (dwCurrentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    const bool bStop = (dwStopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    return bCurrent || bStop ? E_NOTIMPL : S_OK;
}

STDMETHODIMP CStreamSourcePin::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    // Either pointer may be null when the caller wants just the other value, unlike in the
    // single-value getters, which return E_POINTER.
    if (pCurrent) *pCurrent = m_pSource->m_tCurrent;
    if (pStop) *pStop = m_pSource->m_tDuration;
    return S_OK;
}

STDMETHODIMP CStreamSourcePin::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    if (pEarliest) *pEarliest = 0;
    if (pLatest) *pLatest = m_pSource->m_tDuration;
    return S_OK;
}

STDMETHODIMP CStreamSourcePin::SetRate(double dRate) { return dRate == 1.0 ? S_OK : E_NOTIMPL; }

STDMETHODIMP CStreamSourcePin::GetRate(double* pdRate) {
    if (!pdRate) return E_POINTER;
    *pdRate = 1.0;
    return S_OK;
}

STDMETHODIMP CStreamSourcePin::GetPreroll(LONGLONG* pllPreroll) {
    if (!pllPreroll) return E_POINTER;
    *pllPreroll = 0;
    return S_OK;
}

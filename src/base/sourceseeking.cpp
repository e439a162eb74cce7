// A source pin's seeking interface over its duration and positions.
#include "base/sourceseeking.h"

namespace {

bool IsMediaTime(const GUID& format) { return IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME); }

DWORD Positioning(DWORD dwFlags) { return dwFlags & AM_SEEKING_PositioningBitsMask; }

}  // namespace

CSourceSeeking::CSourceSeeking(DWORD dwCapabilities) : m_dwCapabilities(dwCapabilities) {}

STDMETHODIMP CSourceSeeking::GetCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    *pCapabilities = m_dwCapabilities.load();
    return S_OK;
}

// If the source has bits 1 and 2, asking for 1 gives S_OK, asking for 1 and 4 leaves 1 and gives
// S_FALSE, and asking for 4 leaves 0 and gives E_FAIL. Asking for nothing gives S_OK, because 0
// equals what was asked.
STDMETHODIMP CSourceSeeking::CheckCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities) return E_POINTER;
    const DWORD dwAsked = *pCapabilities;
    *pCapabilities = dwAsked & m_dwCapabilities.load();
    if (*pCapabilities == dwAsked) return S_OK;
    return *pCapabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP CSourceSeeking::IsFormatSupported(const GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    return IsMediaTime(*pFormat) ? S_OK : S_FALSE;
}

// One format is supported, so the preferred format and the one in use are the same.
STDMETHODIMP CSourceSeeking::QueryPreferredFormat(GUID* pFormat) { return GetTimeFormat(pFormat); }

STDMETHODIMP CSourceSeeking::GetTimeFormat(GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::IsUsingTimeFormat(const GUID* pFormat) { return IsFormatSupported(pFormat); }

STDMETHODIMP CSourceSeeking::SetTimeFormat(const GUID* pFormat) {
    if (!pFormat) return E_POINTER;
    return IsMediaTime(*pFormat) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CSourceSeeking::GetDuration(LONGLONG* pDuration) {
    if (!pDuration) return E_POINTER;
    *pDuration = m_tDuration.load();
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetStopPosition(LONGLONG* pStop) {
    if (!pStop) return E_POINTER;
    *pStop = m_tStop.load();
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetCurrentPosition(LONGLONG* pCurrent) {
    if (!pCurrent) return E_POINTER;
    *pCurrent = m_tCurrent.load();
    return S_OK;
}

STDMETHODIMP CSourceSeeking::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                               const GUID* pSourceFormat) {
    if (!pTarget) return E_POINTER;
    // Only formats that are given are compared. Past this test both sides are media time, so the
    // value is copied without any arithmetic.
    if ((pTargetFormat && !IsMediaTime(*pTargetFormat)) || (pSourceFormat && !IsMediaTime(*pSourceFormat)))
        return E_INVALIDARG;
    *pTarget = Source;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                          DWORD dwStopFlags) {
    // Only the positioning bits are examined; other flags in the same words, such as a request to
    // return the time, have no effect here.
    const DWORD current = Positioning(dwCurrentFlags);
    const DWORD stop = Positioning(dwStopFlags);
    // This comes before the capability test, so a call that moves nothing succeeds even on a
    // source that cannot seek.
    if (current == AM_SEEKING_NoPositioning && stop == AM_SEEKING_NoPositioning) return S_OK;
    const bool bAbsoluteOnly = (current == AM_SEEKING_NoPositioning || current == AM_SEEKING_AbsolutePositioning) &&
                               (stop == AM_SEEKING_NoPositioning || stop == AM_SEEKING_AbsolutePositioning);
    if (!bAbsoluteOnly || !(m_dwCapabilities.load() & AM_SEEKING_CanSeekAbsolute)) return E_NOTIMPL;
    // Both pointers are checked before either store, so a call that fails leaves both positions as
    // they were. A null pointer is accepted for a position that is not to change.
    if ((current != AM_SEEKING_NoPositioning && !pCurrent) || (stop != AM_SEEKING_NoPositioning && !pStop))
        return E_POINTER;
    // The two stores are separate atomic writes, so a reader on another thread can see the new
    // current position together with the old stop position.
    if (current != AM_SEEKING_NoPositioning) m_tCurrent.store(*pCurrent);
    if (stop != AM_SEEKING_NoPositioning) m_tStop.store(*pStop);
    return S_OK;
}

// Either pointer may be null when the caller wants only one of the values.
STDMETHODIMP CSourceSeeking::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    if (pCurrent) *pCurrent = m_tCurrent.load();
    if (pStop) *pStop = m_tStop.load();
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    if (pEarliest) *pEarliest = 0;
    if (pLatest) *pLatest = m_tDuration.load();
    return S_OK;
}

STDMETHODIMP CSourceSeeking::SetRate(double dRate) {
    // Written as a negated comparison so that NaN is refused along with zero and negative rates:
    // NaN > 0.0 is false.
    if (!(dRate > 0.0)) return E_INVALIDARG;
    HRESULT hr = CheckRate(dRate);
    // Compared with S_OK rather than tested for success: an override that returns S_FALSE has its
    // answer passed on, but the old rate stays.
    if (hr == S_OK) m_dRate.store(dRate);
    return hr;
}

STDMETHODIMP CSourceSeeking::GetRate(double* pdRate) {
    if (!pdRate) return E_POINTER;
    *pdRate = m_dRate.load();
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetPreroll(LONGLONG* pllPreroll) {
    if (!pllPreroll) return E_POINTER;
    *pllPreroll = 0;
    return S_OK;
}

// Both values are overwritten, so a stop position stored earlier by SetPositions is replaced by
// the new duration.
void CSourceSeeking::SetDuration(LONGLONG tDuration) {
    m_tDuration.store(tDuration);
    m_tStop.store(tDuration);
}

HRESULT CSourceSeeking::CheckRate(double /*dRate*/) { return S_OK; }

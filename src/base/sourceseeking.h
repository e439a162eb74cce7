// CSourceSeeking: IMediaSeeking for the output pin of a source filter, in
// TIME_FORMAT_MEDIA_TIME only: the duration, the stop and current positions and
// the rate. Positions are set only when the capabilities include
// AM_SEEKING_CanSeekAbsolute, and only absolutely. The deriving COM object supplies
// the IUnknown methods. Every value is atomic: the streaming thread may move the
// current position while the graph's thread reads it.
#pragma once

#include <atomic>

#include "platform/platform.h"

class CSourceSeeking : public IMediaSeeking {
public:
    explicit CSourceSeeking(DWORD dwCapabilities);

    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    // Narrows *pCapabilities to the supported bits: S_OK all, S_FALSE some, E_FAIL none.
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    // S_OK for TIME_FORMAT_MEDIA_TIME, E_INVALIDARG for any other.
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    // Media time to media time (a null format counts as the current one).
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    // S_OK when neither position is to change; absolute positions are stored when
    // the capabilities allow it; E_NOTIMPL for relative positioning or a source
    // that cannot seek; E_POINTER for a position to set without its pointer.
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                              DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    // 0 to the duration.
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    // E_INVALIDARG for a rate not above 0; otherwise CheckRate's answer, and the
    // rate is stored when that is S_OK.
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    // Always 0.
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // The duration, which is also the stop position until one is set.
    void SetDuration(LONGLONG tDuration);
    void SetCurrentPosition(LONGLONG tCurrent) { m_tCurrent.store(tCurrent); }
    void SetSeekingCapabilities(DWORD dwCapabilities) { m_dwCapabilities.store(dwCapabilities); }
    LONGLONG Duration() const { return m_tDuration.load(); }
    LONGLONG StopPosition() const { return m_tStop.load(); }
    LONGLONG CurrentPosition() const { return m_tCurrent.load(); }
    double Rate() const { return m_dRate.load(); }

protected:
    ~CSourceSeeking() = default;
    // Whether the source plays at a rate (above 0): S_OK by default.
    virtual HRESULT CheckRate(double dRate);

private:
    std::atomic<DWORD> m_dwCapabilities;
    std::atomic<LONGLONG> m_tDuration{0};
    std::atomic<LONGLONG> m_tStop{0};
    std::atomic<LONGLONG> m_tCurrent{0};
    std::atomic<double> m_dRate{1.0};
};

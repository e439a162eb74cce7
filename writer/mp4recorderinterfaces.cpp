// The MP4 Recorder's interfaces that belong to its inner filters: the writer's
// file name, mode and settings, the multiplexer's seeking, settings, status,
// statistics and version. Each passes the call on as it is.
#include "writer/mp4recorder.h"

// m_spWriterSink is used without a test in the four file sink calls, so it must be set before a
// caller can reach them. No lock is taken and no state is checked here; whether a name may be
// changed at this moment is for the writer to decide, and its HRESULT comes back unaltered.
STDMETHODIMP CMp4Recorder::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) {
    return m_spWriterSink->SetFileName(pszFileName, pmt);
}

// The caller's own pointers go to the writer, so the name it allocates goes straight to the
// caller, who frees it with CoTaskMemFree as the interface asks. No second copy is made here that
// would need freeing.
STDMETHODIMP CMp4Recorder::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    return m_spWriterSink->GetCurFile(ppszFileName, pmt);
}

// The flags are not checked or remembered here. GetMode asks the same writer interface, so the two
// cannot disagree through a stale copy in the recorder.
STDMETHODIMP CMp4Recorder::SetMode(DWORD dwFlags) { return m_spWriterSink->SetMode(dwFlags); }

STDMETHODIMP CMp4Recorder::GetMode(DWORD* pdwFlags) { return m_spWriterSink->GetMode(pdwFlags); }

// ---- IMediaSeeking ----------------------------------------------------------------------

STDMETHODIMP CMp4Recorder::GetCapabilities(DWORD* pCapabilities) {
    // The seeking calls all go through m_spMuxSeeking without a test, so it must be set before the
    // interface is used.
    return m_spMuxSeeking->GetCapabilities(pCapabilities);
}
STDMETHODIMP CMp4Recorder::CheckCapabilities(DWORD* pCapabilities) {
    // The mask is both input and output: the capabilities asked for go in, those present come out.
    // S_FALSE means that only some are present, so the result must not be reduced to success or
    // failure.
    return m_spMuxSeeking->CheckCapabilities(pCapabilities);
}
// The answer is in the success code: S_OK for yes, S_FALSE for no. A caller testing with SUCCEEDED
// would take both for yes; the same holds for IsUsingTimeFormat.
STDMETHODIMP CMp4Recorder::IsFormatSupported(const GUID* pFormat) { return m_spMuxSeeking->IsFormatSupported(pFormat); }
STDMETHODIMP CMp4Recorder::QueryPreferredFormat(GUID* pFormat) { return m_spMuxSeeking->QueryPreferredFormat(pFormat); }
STDMETHODIMP CMp4Recorder::GetTimeFormat(GUID* pFormat) { return m_spMuxSeeking->GetTimeFormat(pFormat); }
STDMETHODIMP CMp4Recorder::IsUsingTimeFormat(const GUID* pFormat) { return m_spMuxSeeking->IsUsingTimeFormat(pFormat); }
// The format is kept behind m_spMuxSeeking and not here, so the positions and durations passed
// through the other calls need no conversion in the recorder.
STDMETHODIMP CMp4Recorder::SetTimeFormat(const GUID* pFormat) { return m_spMuxSeeking->SetTimeFormat(pFormat); }
STDMETHODIMP CMp4Recorder::GetDuration(LONGLONG* pDuration) { return m_spMuxSeeking->GetDuration(pDuration); }
STDMETHODIMP CMp4Recorder::GetStopPosition(LONGLONG* pStop) { return m_spMuxSeeking->GetStopPosition(pStop); }
STDMETHODIMP CMp4Recorder::GetCurrentPosition(LONGLONG* pCurrent) {
    return m_spMuxSeeking->GetCurrentPosition(pCurrent);
}
// A null format pointer stands for the current time format in this interface, so nulls are passed
// on and not refused.
STDMETHODIMP CMp4Recorder::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                             const GUID* pSourceFormat) {
    return m_spMuxSeeking->ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat);
}
// Both positions can be written back when the flags ask for the resulting times. Handing on the
// caller's pointers, not local copies, is what lets those values reach it.
STDMETHODIMP CMp4Recorder::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                        DWORD dwStopFlags) {
    return m_spMuxSeeking->SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags);
}
STDMETHODIMP CMp4Recorder::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    return m_spMuxSeeking->GetPositions(pCurrent, pStop);
}
STDMETHODIMP CMp4Recorder::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    return m_spMuxSeeking->GetAvailable(pEarliest, pLatest);
}
STDMETHODIMP CMp4Recorder::SetRate(double dRate) { return m_spMuxSeeking->SetRate(dRate); }
STDMETHODIMP CMp4Recorder::GetRate(double* pdRate) { return m_spMuxSeeking->GetRate(pdRate); }
STDMETHODIMP CMp4Recorder::GetPreroll(LONGLONG* pllPreroll) { return m_spMuxSeeking->GetPreroll(pllPreroll); }

// ---- the multiplexer's own interfaces ---------------------------------------------------

STDMETHODIMP CMp4Recorder::SetPassThrough(BYTE bPassThrough) { return m_spMuxSettings->SetPassThrough(bPassThrough); }
// Read from the interface that SetPassThrough writes to; the recorder holds no flag of its own to
// keep in step.
STDMETHODIMP CMp4Recorder::GetPassThrough(BYTE* pbPassThrough) {
    return m_spMuxSettings->GetPassThrough(pbPassThrough);
}
// The status is the HRESULT itself, as there is no output parameter, so replacing or normalising
// the return value here would lose it.
STDMETHODIMP CMp4Recorder::GetStatus() { return m_spMuxStatus->GetStatus(); }
STDMETHODIMP CMp4Recorder::GetStatistics(ULONGLONG* pTotalBits, ULONGLONG* pSampleCount) {
    return m_spMuxStatistics->GetStatistics(pTotalBits, pSampleCount);
}
// The pointer goes to the multiplexer as given and this method takes no reference or copy.
// GetStatisticsCallback reads it back through the same interface.
STDMETHODIMP CMp4Recorder::SetStatisticsCallback(CMuxStatisticsCallback* pCallback) {
    return m_spMuxStatistics->SetStatisticsCallback(pCallback);
}
STDMETHODIMP CMp4Recorder::GetStatisticsCallback(CMuxStatisticsCallback** ppCallback) {
    return m_spMuxStatistics->GetStatisticsCallback(ppCallback);
}
// The buffer and its size travel together, so the limit the multiplexer sees is the caller's real
// one.
STDMETHODIMP CMp4Recorder::GetVersionLabel(char* pszLabel, int cbLabel) {
    return m_spMuxVersion->GetVersionLabel(pszLabel, cbLabel);
}

// ---- IMp4WriterSettings -----------------------------------------------------------------

STDMETHODIMP CMp4Recorder::SetStopAction(DWORD action) { return m_spWriterSettings->SetStopAction(action); }
STDMETHODIMP CMp4Recorder::GetStopAction(DWORD* pAction) { return m_spWriterSettings->GetStopAction(pAction); }
// REFERENCE_TIME counts units of 100 ns, so two seconds is 20000000. The value is neither scaled
// nor limited on the way.
STDMETHODIMP CMp4Recorder::SetFragmentDuration(REFERENCE_TIME tFragment) {
    return m_spWriterSettings->SetFragmentDuration(tFragment);
}
STDMETHODIMP CMp4Recorder::GetFragmentDuration(REFERENCE_TIME* ptFragment) {
    return m_spWriterSettings->GetFragmentDuration(ptFragment);
}
STDMETHODIMP CMp4Recorder::SetFastStart(BOOL bFastStart) { return m_spWriterSettings->SetFastStart(bFastStart); }
STDMETHODIMP CMp4Recorder::GetFastStart(BOOL* pbFastStart) { return m_spWriterSettings->GetFastStart(pbFastStart); }
STDMETHODIMP CMp4Recorder::SetCompositionOffsetsInMediaTimes(BOOL bOffsets) {
    return m_spWriterSettings->SetCompositionOffsetsInMediaTimes(bOffsets);
}
STDMETHODIMP CMp4Recorder::GetCompositionOffsetsInMediaTimes(BOOL* pbOffsets) {
    return m_spWriterSettings->GetCompositionOffsetsInMediaTimes(pbOffsets);
}

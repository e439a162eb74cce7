// CMp4Recorder: "tesselmux MP4 Recorder", the multiplexer and the MP4 File Writer
// in one filter with IFileSinkFilter, for ICaptureGraphBuilder2::SetOutputFileName.
// Inside it the multiplexer (tesselmux.ax, created through COM, so it must be
// registered) feeds a CMp4FileWriter; both have joined the recorder's own small
// graph (CRecorderGraph), whose events reach the outer graph as the recorder's.
// The graph sees only the recorder: its input pins are faces of the multiplexer's
// inputs (CRecorderPin), listed as the connected ones and one free one.
//
// Interfaces: IBaseFilter; IFileSinkFilter, IFileSinkFilter2 and
// IMp4WriterSettings of the writer (its name, mode and settings); IAMFilterMiscFlags
// (a renderer); IMediaSeeking, IMpeg4MuxSettings, IMpeg4MuxStatus,
// IMpeg4MuxStatistics and IMpeg4MuxVersion of the multiplexer; each answered by
// the recorder and passed on.
//
// State changes go to the writer first and the multiplexer second, except Run,
// which runs the multiplexer first and the writer last; the clock goes to both.
//
// Lock: m_csFilter, the base filter's and the pins' lock. Guards the pin lists
// and the state changes. Taken before the inner filters' locks, never after: the
// inner filters call back (events, the inner link's reconnection) without it.
//
// References: the recorder holds the inner filters, and each of its pins one
// inner input; the inner filters hold nothing of the recorder (its graph counts
// no references). Its destructor breaks the inner link, whose pins hold each
// other's filters, before letting the filters go.
#pragma once

#include <memory>
#include <vector>

#include "base/basefilter.h"
#include "platform/comref.h"
#include "tesselmux/mp4filewriter.h"
#include "tesselmux/muxinterfaces.h"
#include "writer/recordergraph.h"
#include "writer/recorderpin.h"

class CMp4Recorder : public CBaseFilter,
                     public IFileSinkFilter2,
                     public IAMFilterMiscFlags,
                     public IMediaSeeking,
                     public IMpeg4MuxSettings,
                     public IMpeg4MuxStatus,
                     public IMpeg4MuxStatistics,
                     public IMpeg4MuxVersion,
                     public IMp4WriterSettings,
                     public IRecorderPinOwner,
                     public IRecorderEvents {
public:
    // The class factory's create function: the non-delegating unknown, or null with
    // *phr the failure: the multiplexer's creation failure (REGDB_E_CLASSNOTREG when
    // tesselmux.ax is not registered), or that of the inner link's connection.
    static CUnknown* CreateInstance(IUnknown* pUnk, HRESULT* phr);
    ~CMp4Recorder() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The listed pins: the inputs with a peer and one free input, in the
    // multiplexer's order. Caller holds the filter lock.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // IMediaFilter; each takes the filter lock. A failure of the second inner
    // filter's Pause stops the first again.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;

    const AMOVIESETUP_FILTER* GetSetupData() override;

    // IFileSinkFilter and IFileSinkFilter2, the writer's.
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP SetMode(DWORD dwFlags) override;
    STDMETHODIMP GetMode(DWORD* pdwFlags) override;

    // IAMFilterMiscFlags: AM_FILTER_MISC_FLAGS_IS_RENDERER.
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    // IMediaSeeking, the multiplexer's.
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                              DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // The multiplexer's settings, status, statistics and version.
    STDMETHODIMP SetPassThrough(BYTE bPassThrough) override;
    STDMETHODIMP GetPassThrough(BYTE* pbPassThrough) override;
    STDMETHODIMP GetStatus() override;
    STDMETHODIMP GetStatistics(ULONGLONG* pTotalBits, ULONGLONG* pSampleCount) override;
    STDMETHODIMP SetStatisticsCallback(CMuxStatisticsCallback* pCallback) override;
    STDMETHODIMP GetStatisticsCallback(CMuxStatisticsCallback** ppCallback) override;
    STDMETHODIMP GetVersionLabel(char* pszLabel, int cbLabel) override;

    // IMp4WriterSettings, the writer's.
    STDMETHODIMP SetStopAction(DWORD action) override;
    STDMETHODIMP GetStopAction(DWORD* pAction) override;
    STDMETHODIMP SetFragmentDuration(REFERENCE_TIME tFragment) override;
    STDMETHODIMP GetFragmentDuration(REFERENCE_TIME* ptFragment) override;
    STDMETHODIMP SetFastStart(BOOL bFastStart) override;
    STDMETHODIMP GetFastStart(BOOL* pbFastStart) override;
    STDMETHODIMP SetCompositionOffsetsInMediaTimes(BOOL bOffsets) override;
    STDMETHODIMP GetCompositionOffsetsInMediaTimes(BOOL* pbOffsets) override;

    // IRecorderPinOwner. Caller holds the filter lock.
    void OnPinConnectionChanged() override { SyncPins(); }
    // IRecorderEvents: the event goes to the outer graph as the recorder's
    // (EC_COMPLETE names the recorder).
    HRESULT OnInnerEvent(LONG code, LONG_PTR param1, LONG_PTR param2) override;

private:
    explicit CMp4Recorder(IUnknown* pUnk);
    // Creates the inner filters, joins them to the inner graph, connects the inner
    // link and makes the first pin.
    HRESULT Init();
    HRESULT CreateWriter();
    HRESULT QueryInnerInterfaces();
    // Makes a pin for each multiplexer input that has none yet and lists the
    // connected ones and the first free one. Caller holds the filter lock.
    void SyncPins();
    HRESULT AddPinFor(IPin* pInner);

    CCritSec m_csFilter;
    CRecorderGraph m_Graph{this};
    CComRef<IBaseFilter> m_spMux;
    CComRef<IBaseFilter> m_spWriter;
    CComRef<IPin> m_spMuxOutput, m_spWriterInput;  // the inner link
    CComRef<IMediaSeeking> m_spMuxSeeking;
    CComRef<IMpeg4MuxSettings> m_spMuxSettings;
    CComRef<IMpeg4MuxStatus> m_spMuxStatus;
    CComRef<IMpeg4MuxStatistics> m_spMuxStatistics;
    CComRef<IMpeg4MuxVersion> m_spMuxVersion;
    CComRef<IFileSinkFilter2> m_spWriterSink;
    CComRef<IMp4WriterSettings> m_spWriterSettings;
    // Every pin ever made (one per multiplexer input, kept for the recorder's
    // lifetime, since the application may hold one); the listed ones, no
    // ownership. Both under m_csFilter.
    std::vector<std::unique_ptr<CRecorderPin>> m_Pins;
    std::vector<CRecorderPin*> m_Listed;
};

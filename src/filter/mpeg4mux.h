// CMpeg4Mux: the multiplexer filter object. It holds the output pin, the inputs
// made on demand, the track registry, the filter and receive locks, the
// pass-through switch, the interleaving engine's times and the statistics, and
// offers IMediaSeeking (progress, the rest forwarded upstream of the first input)
// and its own settings, status, statistics and version interfaces.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "base/basefilter.h"
#include "filter/muxinterfaces.h"
#include "filter/muxoutputpin.h"
#include "filter/muxstatistics.h"
#include "filter/versionlabel.h"
#include "input/muxinputpin.h"
#include "platform/sync.h"
#include "stream/trackregistry.h"

inline constexpr int MUX_MAX_INPUT_PINS = 32;
inline constexpr REFERENCE_TIME MUX_MAX_LEAD = 2000000;  // 0.2 second ahead of the slowest input
inline constexpr DWORD MUX_WAIT_TIMEOUT = 100;           // milliseconds of one pacing wait

class CMpeg4Mux : public IMediaSeeking,
                  public CBaseFilter,
                  public IMpeg4MuxSettings,
                  public CVersionLabel,
                  public CMuxStatus,
                  public CMuxStatistics,
                  public IMpeg4MuxVersion,
                  public IMpeg4MuxStatus,
                  public IMpeg4MuxStatistics {
public:
    // The class factory's create function: the non-delegating unknown, or null.
    static CUnknown* CreateInstance(IUnknown* pUnk, HRESULT* phr);

    CMpeg4Mux(IUnknown* pUnk, HRESULT* phr);
    ~CMpeg4Mux() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Pins: the output first, then the inputs in creation order.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    // IMpeg4MuxSettings, IMpeg4MuxStatus, IMpeg4MuxStatistics, IMpeg4MuxVersion
    STDMETHODIMP SetPassThrough(BYTE bPassThrough) override;
    STDMETHODIMP GetPassThrough(BYTE* pbPassThrough) override;
    STDMETHODIMP GetStatus() override;
    STDMETHODIMP GetStatistics(ULONGLONG* pTotalBits, ULONGLONG* pSampleCount) override;
    STDMETHODIMP SetStatisticsCallback(CMuxStatisticsCallback* pCallback) override;
    STDMETHODIMP GetStatisticsCallback(CMuxStatisticsCallback** ppCallback) override;
    STDMETHODIMP GetVersionLabel(char* pszLabel, int cbLabel) override;

    // IMediaSeeking: progress from the multiplexing position, media time only, the
    // rest forwarded upstream of the first input.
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

    // The input list, under the filter lock.
    CMpeg4MuxInputPin* CreateInputPin();
    CMpeg4MuxInputPin* GetInputPin(int i);
    int CountFreeInputs();
    int InputPinCount() const { return m_nInputPins; }
    // Adds a new input at the end of the list; false when none could be made.
    bool AddInputPin();
    void ReleaseInputPins();
    HRESULT RemoveInputPin(CMpeg4MuxInputPin* pPin);
    HRESULT CreateSeekingPassThru();

    // Has the graph connect the output again so the downstream side sees the new
    // track table; S_OK without a peer, E_FAIL outside a graph.
    HRESULT ReconnectOutput();

    // The track registry, under the filter lock.
    void SetTrack(LONG streamId, LONG streamType, DWORD rate, LONG width, LONG height, LONG configSize,
                  const BYTE* config);
    void RemoveTrack(LONG streamId);
    size_t WriteTrackTable(BYTE* pBuffer);
    // The registry itself, for a caller that holds the filter lock.
    CTrackRegistry& Tracks() { return m_Tracks; }

    // The interleaver (queued mode): sends queued packets in start time order while
    // every connected input that has not ended has one waiting.
    void DrainQueues();
    // Pass-through mode: sends the packets pInput still has queued from a queued
    // run, oldest first, so that they leave before its next packet and with the
    // track table they were framed for; stops at one that could not be sent (it is
    // lost, as in the drain). Takes the receive lock.
    void SendLeftoverQueue(CMpeg4MuxInputPin* pInput);
    // Attaches to pOut the track table that describes the output from this packet
    // on: the registry, except that an input whose queue still holds a type change
    // is described as its packets before that change were framed, and pSender by
    // pTrack (null: no entry). Takes the filter lock; the caller holds the receive lock.
    void AttachTrackTable(IMediaSample* pOut, CMpeg4MuxInputPin* pSender, const TrackInfo* pTrack);
    // S_OK while a connected input has not ended; else end of stream downstream.
    HRESULT DeliverEndOfStreamIfAllEnded();

    // Pacing (pass-through mode), with the receive lock held.
    REFERENCE_TIME GetMinimumTime();
    void AdvanceMinimumTime();
    // The multiplexing position: the last delivered start (queued mode), the
    // smallest latest start of the connected inputs (pass-through mode; 0 without any).
    REFERENCE_TIME GetMuxPosition();

    bool IsPassThrough() const { return m_bPassThrough.load() != 0; }
    CCritSec* ReceiveLock() { return &m_csReceive; }
    CCritSec* FilterLock() { return &m_csFilter; }
    // The filter lock's storage, shared with every input: an input that outlives
    // the filter keeps it, so that its reference count stays under the same lock.
    std::shared_ptr<CCritSec> SharedFilterLock() const { return m_spFilterLock; }
    CMpeg4MuxOutputPin* OutputPin() { return &m_OutputPin; }

private:
    // The public constructor with the filter lock made.
    CMpeg4Mux(IUnknown* pUnk, HRESULT* phr, std::shared_ptr<CCritSec> spFilterLock);

    // The seeking interface of the pin connected to the first input (through the
    // pass-through object), with one reference for the caller; E_NOTIMPL when there
    // is none. Takes the filter lock to find it and calls upstream only without it.
    HRESULT GetUpstreamSeeking(IMediaSeeking** ppSeeking);
    // Sends the head record of pInput and takes it off the queue; false when no
    // delivery buffer could be had (the record is dropped all the same).
    bool SendQueuedSample(CMpeg4MuxInputPin* pInput);

    std::shared_ptr<CCritSec> m_spFilterLock;  // holds the filter lock, shared with the inputs
    CCritSec& m_csFilter;                      // the filter lock: base filter and every pin
    CMpeg4MuxOutputPin m_OutputPin;           // the output, "Output"
    int m_nInputPins = 0;                     // entries in m_InputPins
    std::vector<CMpeg4MuxInputPin*> m_InputPins;  // creation order, one reference each
    int m_nLastPinNumber = 0;                 // number of the last input made; only grows
    CTrackRegistry m_Tracks;                  // one TrackInfo per described input
    CCritSec m_csReceive;                     // the receive lock: queues, drain, pacing
    std::atomic<BYTE> m_bPassThrough{0};      // 0 queued mode, non-zero pass-through
    REFERENCE_TIME m_tLastMinimum = 0;        // the minimum last stored by the pacing
    DWORD m_dwSeekingCaps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
    std::atomic<REFERENCE_TIME> m_tLastDelivered{0};  // start of the last packet the drain sent
};

// CMpeg4Mux: the multiplexer filter object. It holds the output pin, the inputs
// made on demand, the seeking pass-through object, the track registry, the filter
// lock and the sample path (the engine, with the receive lock and the
// statistics), and offers IMediaSeeking (progress, the rest forwarded upstream of
// the first input) and its own settings, status, statistics and version interfaces.
//
// Locks
//   filter lock  m_csFilter, here: the base filter's lock and every pin's lock.
//                Guards the input list (m_InputPins, m_nInputPins,
//                m_nLastPinNumber, the engine's list of inputs), connections and
//                media types, the input pins' reference counts, the track registry
//                and the state changes.
//   receive lock CMuxEngine::ReceiveLock(), the engine's. Guards the input queues,
//                the drain, the pacing state and the deliveries, and the engine's
//                array of the connected inputs, which it fills again from the
//                input list with both locks held when that list changed; it puts
//                the inputs' Receive, EndOfStream and EndFlush, and the end of a
//                run in Stop (after the filter lock's part of it), one after the
//                other.
//   Order: the receive lock before the filter lock, never the opposite. Code that
//   holds the receive lock takes the filter lock briefly (walks of the inputs,
//   registry updates, media type calls). The filter lock is never held across a
//   delivery, a wait for an output buffer or an end of stream downstream, since a
//   paused renderer may keep the buffer while the application calls in. The waits
//   that let go of a lock are the pacing wait (the receive lock) and the
//   destruction's wait for the calls in progress on the inputs (the filter lock).
//   callback lock CMuxStatistics's, the engine's: held across each call of the
//                application's statistics callback (made with the receive lock
//                held) and by SetStatisticsCallback, so that a detached callback
//                is in no call once that returns. Taken after the receive lock,
//                never before it; the filter takes nothing else under it.
//   Each method below says "takes X" or "caller holds X"; CheckLockHeld checks the
//   latter in builds with assertions. SetPassThrough takes the filter lock and
//   SetStatisticsCallback the callback lock; the other settings, status and
//   statistics methods take no lock.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "base/basefilter.h"
#include "base/pospassthru.h"
#include "tesselmux/muxinterfaces.h"
#include "tesselmux/muxlimits.h"
#include "filter/muxoutputpin.h"
#include "engine/muxengine.h"
#include "filter/versionlabel.h"
#include "input/muxinputpin.h"
#include "platform/sync.h"
#include "stream/trackregistry.h"

class CMpeg4Mux : public IMediaSeeking,
                  public CBaseFilter,
                  public IMpeg4MuxSettings,
                  public IMpeg4MuxVersion,
                  public IMpeg4MuxStatus,
                  public IMpeg4MuxStatistics,
                  public IMuxInputOwner {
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

    // IMediaFilter; each takes the filter lock. Stop then ends the run: it takes
    // the receive lock, then the filter lock, to dispose of the queues and start
    // the pacing state and the position afresh. Pause and Run from the stopped
    // state with no input connected then send end of stream downstream (taking the
    // receive lock, then the filter lock for the walk), so that the run completes.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    // IMpeg4MuxSettings, IMpeg4MuxStatus, IMpeg4MuxStatistics, IMpeg4MuxVersion.
    // SetPassThrough takes the filter lock (E_FAIL unless stopped); the others no lock.
    STDMETHODIMP SetPassThrough(BYTE bPassThrough) override;
    STDMETHODIMP GetPassThrough(BYTE* pbPassThrough) override;
    STDMETHODIMP GetStatus() override;
    STDMETHODIMP GetStatistics(ULONGLONG* pTotalBits, ULONGLONG* pSampleCount) override;
    // Takes the callback lock: returns once no call of the previous object is in
    // progress on another thread.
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

    // ---- the input list ---------------------------------------------------------------
    // The next input pin ("Input<n>", stream id n; the number is used up even on
    // failure) with the list's reference, or null. Caller holds the filter lock.
    CMpeg4MuxInputPin* CreateInputPin();
    // Input i in creation order, or null. Caller holds the filter lock (or owns
    // the filter alone, as a test does).
    CMpeg4MuxInputPin* GetInputPin(int i);
    // Inputs without a peer. Caller holds the filter lock (checked).
    int CountFreeInputs() override;
    int InputPinCount() const { return m_nInputPins; }
    // Adds a new input at the end of the list; false when none could be made.
    // Caller holds the filter lock.
    bool AddInputPin();
    // Gives up the list's reference on every input (destroying or detaching it),
    // once the calls in progress on the inputs have left. Takes the filter lock;
    // the caller holds no lock (it is let go of while the calls are waited for).
    void ReleaseInputPins();
    // Takes pPin out of the list and destroys it, then binds the seeking
    // pass-through anew. Caller holds the filter lock (checked).
    HRESULT RemoveInputPin(CMpeg4MuxInputPin* pPin) override;
    // Binds the seeking pass-through to the first input if none exists, and marks
    // that input as the seeking pin once the object exists; E_OUTOFMEMORY (or the
    // object's failure) leaves no pass-through and no input marked. Caller holds
    // the filter lock.
    HRESULT CreateSeekingPassThru();
    // The seeking pass-through object (the filter's), or null while no input
    // exists. Caller holds the filter lock (or owns the filter alone, as a test does).
    CPosPassThru* SeekPassThru() const { return m_spSeekPassThru.get(); }
    // After an input's connection: the seeking pass-through, the output's
    // reconnection and a free input when needed. Caller holds the filter lock (checked).
    void OnInputConnected() override;
    // Whether a connected input other than pPin is flushing. Caller holds the
    // filter lock (checked).
    bool IsOtherInputFlushing(const CMpeg4MuxInputPin* pPin) override;
    // ReleaseInputPins is waiting for the calls in progress on the inputs. Caller
    // holds the filter lock.
    bool IsClosingInputs() const override { return m_bClosingInputs; }

    // Has the graph connect the output again so the downstream side sees the new
    // track table; S_OK without a peer, E_FAIL outside a graph. Caller holds the
    // filter lock; takes none of its own.
    HRESULT ReconnectOutput();

    // ---- the track registry -----------------------------------------------------------
    // Each takes the filter lock.
    void SetTrack(LONG streamId, LONG streamType, DWORD rate, LONG width, LONG height, LONG configSize,
                  const BYTE* config);
    void RemoveTrack(LONG streamId) override;
    size_t WriteTrackTable(BYTE* pBuffer);
    // The registry itself. Caller holds the filter lock.
    CTrackRegistry& Tracks() override { return m_Tracks; }

    // ---- the sample path ----------------------------------------------------------------
    // The engine; the sample path enters it from the input pins' Receive,
    // EndOfStream and EndFlush, and IMediaSeeking reads its position. No lock.
    CMuxEngine* Engine() override { return &m_Engine; }
    bool IsPassThrough() const { return m_Engine.IsPassThrough(); }
    CCritSec* ReceiveLock() { return m_Engine.ReceiveLock(); }
    CCritSec* FilterLock() override { return &m_csFilter; }
    // The filter lock's storage, shared with every input: an input that outlives
    // the filter keeps it, so that its reference count stays under the same lock.
    std::shared_ptr<CCritSec> SharedFilterLock() const override { return m_spFilterLock; }
    // The output pin's peer with a reference, or empty (caller holds the filter
    // lock); the output pin (no lock).
    CComRef<IPin> OutputPeer() override { return HoldReference(m_OutputPin.GetConnected()); }
    CMpeg4MuxOutputPin* OutputPin() { return &m_OutputPin; }

private:
    // Stop's second step, once the filter is stopped: the engine's EndRun under
    // both locks. Takes the receive lock, then the filter lock.
    void EndRun();
    // The base's Pause; *pbNoInput tells whether it left the stopped state with no
    // input connected. Caller holds the filter lock (checked).
    HRESULT PauseUnderFilterLock(bool* pbNoInput);
    // End of stream downstream (the engine's, after the statistics callback) for a
    // run that no input will end. Takes the receive lock; the caller holds no lock.
    void EndStreamWithoutInputs();

    // The public constructor with the filter lock made.
    CMpeg4Mux(IUnknown* pUnk, HRESULT* phr, std::shared_ptr<CCritSec> spFilterLock);

    // The seeking interface of the pin connected to the first input (through the
    // pass-through object), with one reference for the caller; E_NOTIMPL when there
    // is none. Takes the filter lock to find it and calls upstream only without it.
    HRESULT GetUpstreamSeeking(IMediaSeeking** ppSeeking);
    // ReleaseInputPins' first step: closes every input to calls that reach the
    // filter, wakes what such a call may wait for (a pacing wait, the output
    // buffer) and waits until the calls in progress have left, letting go of the
    // filter lock while it waits. Caller holds the filter lock, once.
    void CloseInputsToCalls();

    std::shared_ptr<CCritSec> m_spFilterLock;  // holds the filter lock, shared with the inputs
    CCritSec& m_csFilter;                      // the filter lock: base filter and every pin
    CMpeg4MuxOutputPin m_OutputPin;           // the output, "Output"
    std::unique_ptr<CPosPassThru> m_spSeekPassThru;  // bound to the first input; made and
                                                     // destroyed under the filter lock
    int m_nInputPins = 0;                     // entries in m_InputPins
    std::vector<CMpeg4MuxInputPin*> m_InputPins;  // creation order, one reference each
    int m_nLastPinNumber = 0;                 // number of the last input made; only grows
    bool m_bClosingInputs = false;            // the destruction waits for the inputs' calls;
                                              // under the filter lock
    CTrackRegistry m_Tracks;                  // one TrackInfo per described input
    CMuxEngine m_Engine{&m_csFilter, &m_OutputPin};  // the sample path, with the receive lock
    DWORD m_dwSeekingCaps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
    const LONG m_Status = 0;                  // the status word IMpeg4MuxStatus reports; nothing changes it
};

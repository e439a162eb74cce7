// CLiveSource: a live source for tests, as a capture filter behaves. One output
// pin ("Output") offers one chosen media type and, while the graph runs, delivers
// frame after frame timed on the graph's reference clock in real time: frame n
// covers stream time [n * tFrame, (n + 1) * tFrame) and is delivered once the
// stream time (clock time minus the run's start) reaches its end, as a capture
// pin hands over what it has captured. It delivers nothing while paused, never
// ends its stream by itself (no end of stream) and, after a delivery that fails,
// delivers no more until the next run. Each frame's media time can carry its
// presentation time or its frame number, as third-party sources do. Given a
// duration, the pin offers IMediaSeeking with it (the length a recording is
// planned to take); without one it offers none, as most capture pins.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "base/outputpin.h"
#include "base/sourcefilter.h"
#include "base/sourceseeking.h"

class CLiveSource;

// What each sample's media time holds.
enum class LiveMediaTime {
    None,              // no media time
    PresentationTime,  // the sample's start and stop times
    FrameNumber,       // n and n + 1
};

class CLiveSourcePin : public CBaseOutputPin, public CSourceSeeking {
public:
    CLiveSourcePin(CLiveSource* pSource, CCritSec* pLock, HRESULT* phr);

    DECLARE_IUNKNOWN
    // IMediaSeeking once the source has a duration.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Accepts the chosen type (major type, subtype and format type).
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The chosen type at 0, S_FALSE after.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // At least four buffers of the largest frame.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

private:
    CLiveSource* m_pSource;
};

class CLiveSource : public CSourceFilter {
public:
    // Frame n's payload.
    using Payload = std::function<std::vector<BYTE>(long n)>;

    // Created with no reference: the creator AddRefs it. pUnk may aggregate it.
    explicit CLiveSource(IUnknown* pUnk = nullptr);
    ~CLiveSource() override;

    // Settings, made while the filter is stopped and unconnected: the type, each
    // frame's length, its payload (at most cbLargest bytes) and, every syncEvery
    // frames from the first, a sync point (1: all).
    void SetMediaType(const CMediaType& mt) { m_MediaType = mt; }
    void SetFrames(REFERENCE_TIME tFrame, Payload payload, LONG cbLargest, int syncEvery);
    void SetMediaTimes(LiveMediaTime kind) { m_MediaTimes = kind; }
    // The duration the pin's IMediaSeeking reports; the pin offers it from then on.
    void SetDuration(LONGLONG tDuration);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    CLiveSourcePin* OutputPin() { return &m_OutputPin; }

    // From any thread, for the current or last run: the frames delivered with
    // S_OK, and the first failure (S_OK when none; S_FALSE for a refused frame).
    long DeliveredCount() const { return m_nDelivered; }
    HRESULT StreamResult() const { return m_hrStream; }
    // Waits (at most dwMilliseconds) until count frames have been delivered;
    // false on the time-out or once a delivery failed.
    bool WaitForDelivered(long count, DWORD dwMilliseconds);

private:
    friend class CLiveSourcePin;
    void OnStreamStart() override;
    void Stream() override;
    // Waits until the stream time reaches t while running: false at the stop.
    bool WaitForStreamTime(REFERENCE_TIME t);
    HRESULT DeliverFrame(long n);

    CLiveSourcePin m_OutputPin;
    CMediaType m_MediaType;
    REFERENCE_TIME m_tFrame = 400000;
    Payload m_Payload;
    LONG m_cbLargest = 1;
    int m_nSyncEvery = 1;
    LiveMediaTime m_MediaTimes = LiveMediaTime::None;
    bool m_bSeeking = false;
    std::atomic<long> m_nDelivered{0};
    std::atomic<HRESULT> m_hrStream{S_OK};
};

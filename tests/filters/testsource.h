// CTestSource: a source filter for tests. One output pin ("Output") offers a
// configured list of media types and delivers a configured list of samples on a
// streaming thread of its own, started when the filter leaves the stopped state,
// then end of stream. The pin offers IMediaSeeking with a configured duration.
#pragma once

#include <atomic>
#include <vector>

#include "base/outputpin.h"
#include "base/sourcefilter.h"
#include "base/sourceseeking.h"
#include "testsample.h"

class CTestSource;

// The source's output pin, with its seeking interface.
class CTestSourcePin : public CBaseOutputPin, public CSourceSeeking {
public:
    CTestSourcePin(CTestSource* pSource, CCritSec* pLock, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Accepts a type equal in major type, subtype and format type to one offered.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The configured types in order, S_FALSE after the last.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // At least one buffer, each at least as large as the largest configured sample.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

private:
    CTestSource* m_pSource;
};

class CTestSource : public CSourceFilter {
public:
    // Created with no reference: the creator AddRefs it. pUnk may aggregate it.
    explicit CTestSource(IUnknown* pUnk = nullptr);
    ~CTestSource() override;

    // Settings, made while the filter is stopped and unconnected.
    void SetMediaTypes(const std::vector<CMediaType>& types) { m_MediaTypes = types; }
    void SetSamples(const std::vector<TestSample>& samples) { m_Samples = samples; }
    void SetDuration(LONGLONG tDuration) { m_OutputPin.SetDuration(tDuration); }
    void SetSeekingCapabilities(DWORD dwCaps) { m_OutputPin.SetSeekingCapabilities(dwCaps); }
    // False: after its samples the thread sends no end of stream and waits for the
    // stop (a stream cut off before its end). True by default.
    void SetEndOfStream(bool bEndOfStream) { m_bEndOfStream = bEndOfStream; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    CTestSourcePin* OutputPin() { return &m_OutputPin; }

    // After the streaming thread ended: samples delivered with S_OK, the first
    // failure of the run (S_OK when none) and the result of DeliverEndOfStream.
    int DeliveredCount() const { return m_nDelivered; }
    HRESULT StreamResult() const { return m_hrStream; }
    HRESULT EndOfStreamResult() const { return m_hrEndOfStream; }
    // Waits (at most dwMilliseconds) for the streaming thread to finish its list
    // (and to send the end of stream, when it does).
    bool WaitForStreamDone(DWORD dwMilliseconds) { return m_evDone.Wait(dwMilliseconds); }

private:
    friend class CTestSourcePin;
    void OnStreamStart() override;
    void Stream() override;
    HRESULT DeliverOne(const TestSample& sample);
    LONG LargestSample() const;

    CTestSourcePin m_OutputPin;
    std::vector<CMediaType> m_MediaTypes;
    std::vector<TestSample> m_Samples;
    bool m_bEndOfStream = true;
    CEvent m_evDone{true};
    std::atomic<int> m_nDelivered{0};
    std::atomic<HRESULT> m_hrStream{S_OK};
    std::atomic<HRESULT> m_hrEndOfStream{S_OK};
};

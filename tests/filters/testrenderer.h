// CTestRenderer: a renderer filter for tests. One input pin ("Input") accepts the
// types a predicate allows (any when none is set) and records every sample it
// receives and every media type it was given; end of stream while running is
// reported to the graph as EC_COMPLETE, and tests can wait for it.
#pragma once

#include <atomic>

#include <functional>
#include <utility>
#include <vector>

#include "base/basefilter.h"
#include "base/inputpin.h"
#include "testsample.h"

class CTestRenderer;

typedef std::function<bool(const AM_MEDIA_TYPE& mt)> TestTypePredicate;
// Called on the delivering thread with each sample the renderer has recorded.
typedef std::function<void(const TestSample& sample)> TestReceiveHook;

class CTestRendererPin : public CBaseInputPin {
public:
    CTestRendererPin(CTestRenderer* pRenderer, CCritSec* pLock, HRESULT* phr);

    // S_OK when the renderer's predicate allows the type (or none is set).
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Records the type, then keeps it as the pin's type.
    HRESULT SetMediaType(const CMediaType* pmt) override;

    // The base step, then the sample is recorded; S_OK once recorded.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // Not taking data (stopped, flushing, error): the base check's answer. Otherwise
    // the end is recorded and, while running, EC_COMPLETE goes to the graph.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // The base step, or E_FAIL for a read-only allocator while the renderer is set
    // to refuse those.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;

private:
    CTestRenderer* m_pRenderer;
};

class CTestRenderer : public CBaseFilter, public IAMFilterMiscFlags {
public:
    // Created with no reference: the creator AddRefs it.
    explicit CTestRenderer(IUnknown* pUnk = nullptr);
    ~CTestRenderer() override;

    DECLARE_IUNKNOWN
    // IAMFilterMiscFlags besides CBaseFilter's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // AM_FILTER_MISC_FLAGS_IS_RENDERER.
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    // Set while stopped and unconnected; an empty predicate accepts every type.
    void SetAcceptPredicate(TestTypePredicate accept) { m_Accept = std::move(accept); }
    // Set while stopped; Receive returns only when the hook has returned.
    void SetReceiveHook(TestReceiveHook hook) { m_OnReceive = std::move(hook); }
    // While set, a sample received in the paused state is kept (one reference)
    // until the renderer runs, stops or flushes, as a video renderer keeps the
    // frame it shows while paused: the upstream allocator's buffer stays taken.
    void SetHoldWhilePaused(bool bHold) { m_bHoldWhilePaused = bHold; }
    // Set while unconnected: the pin refuses a read-only allocator (as a filter
    // that writes into the buffers it is given would).
    void SetRefuseReadOnlyAllocators(bool bRefuse) { m_bRefuseReadOnly = bRefuse; }
    // Set while stopped: from the nth sample received on (0 the first), Receive
    // records the sample and answers hr (a refusal) instead of S_OK.
    void SetRefusal(long nFrom, HRESULT hr) {
        m_nRefuseFrom = nFrom;
        m_hrRefusal = hr;
    }
    // Lets go of every sample kept so far; the number released.
    size_t ReleaseHeldSamples();

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    CTestRendererPin* InputPin() { return &m_InputPin; }

    // Leaving the stopped state starts a new run: the end-of-stream mark and its
    // event are cleared (the records are kept). Run reports an end of stream that
    // came while paused.
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP Stop() override;

    // Copies of what was recorded so far (safe while streaming).
    std::vector<TestSample> ReceivedSamples() const;
    // The samples from the first-th on (none when fewer were received).
    std::vector<TestSample> ReceivedSamplesFrom(size_t first) const;
    std::vector<CMediaType> MediaTypes() const;
    // The received payload bytes, concatenated in arrival order.
    std::vector<BYTE> ReceivedBytes() const;
    int EndOfStreamCount() const;
    int BeginFlushCount() const;
    int EndFlushCount() const;
    // True when end of stream arrived (within dwMilliseconds) in this run.
    bool WaitForEndOfStream(DWORD dwMilliseconds) { return m_evEndOfStream.Wait(dwMilliseconds); }

private:
    friend class CTestRendererPin;
    void RecordSample(const TestSample& sample);
    // Keeps a reference on pSample when holding applies now; true when kept.
    bool HoldIfPaused(IMediaSample* pSample);
    void RecordMediaType(const CMediaType& mt);
    // Records the end of stream; true when EC_COMPLETE is to be sent now.
    bool RecordEndOfStream();
    void RecordFlush(bool bBegin);

    CCritSec m_csFilter;
    mutable CCritSec m_csRecord;  // guards the records below; never held while calling out
    CTestRendererPin m_InputPin;
    TestTypePredicate m_Accept;
    TestReceiveHook m_OnReceive;
    std::vector<TestSample> m_Samples;
    std::vector<CMediaType> m_MediaTypes;
    int m_nEndOfStream = 0;
    int m_nBeginFlush = 0;
    int m_nEndFlush = 0;
    bool m_bEndOfStream = false;
    bool m_bCompleteSent = false;
    CEvent m_evEndOfStream{true};
    bool m_bHoldWhilePaused = false;
    bool m_bRefuseReadOnly = false;
    long m_nRefuseFrom = -1;  // -1: no refusal
    HRESULT m_hrRefusal = S_OK;
    std::atomic<long> m_nReceived{0};
    std::vector<IMediaSample*> m_Held;  // one reference each; guarded by m_csRecord
};

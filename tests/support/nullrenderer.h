// CNullRenderer: a sink that takes every sample and keeps only counts, so that a
// benchmark measures the multiplexer's path and not a recorder's copies. For race
// tests it can also read each sample's bytes over several times, so that a
// delivery is in progress most of the time while samples flow, and take samples
// in any state.
#pragma once

#include <atomic>

#include "base/basefilter.h"
#include "base/inputpin.h"

class CNullRenderer;

class CNullRendererPin : public CBaseInputPin {
public:
    CNullRendererPin(CNullRenderer* pRenderer, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // The base step (unless the renderer takes samples in any state), the reads,
    // the counts; S_OK.
    STDMETHODIMP Receive(IMediaSample* pSample) override;

private:
    CNullRenderer* m_pRenderer;
};

// How a null renderer receives.
struct NullRendererMode {
    int nReadPasses = 0;     // times each sample's bytes are read over; 0: not read
    bool bAnyState = false;  // samples are taken whatever the filter's state
};

class CNullRenderer : public CBaseFilter {
public:
    // Created with no reference: the creator AddRefs it.
    explicit CNullRenderer(NullRendererMode mode = NullRendererMode());
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }
    CNullRendererPin* InputPin() { return &m_Pin; }
    const NullRendererMode& Mode() const { return m_Mode; }
    std::atomic<long long> m_cbReceived{0};
    std::atomic<long long> m_nReceived{0};
    std::atomic<unsigned> m_uLastSum{0};  // of the last sample's bytes, when they are read

private:
    const NullRendererMode m_Mode;
    CCritSec m_csFilter;
    CNullRendererPin m_Pin;
};

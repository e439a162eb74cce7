// CNullRenderer: a sink that takes every sample and keeps only counts, so that a
// benchmark measures the multiplexer's path and not a recorder's copies.
#pragma once

#include <atomic>

#include "base/basefilter.h"
#include "base/inputpin.h"

class CNullRenderer;

class CNullRendererPin : public CBaseInputPin {
public:
    CNullRendererPin(CNullRenderer* pRenderer, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;

private:
    CNullRenderer* m_pRenderer;
};

class CNullRenderer : public CBaseFilter {
public:
    CNullRenderer();
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }
    CNullRendererPin* InputPin() { return &m_Pin; }
    std::atomic<long long> m_cbReceived{0};
    std::atomic<long long> m_nReceived{0};

private:
    CCritSec m_csFilter;
    CNullRendererPin m_Pin;
};

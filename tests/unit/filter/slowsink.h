// CSlowSink: a downstream filter whose one input pin takes every sample, in any
// state, and stays a while (a few microseconds) in each Receive, so that a
// delivery is in progress most of the time while samples flow.
#pragma once

#include <atomic>

#include "base/basefilter.h"
#include "base/inputpin.h"

class CSlowSink;

class CSlowSinkPin : public CBaseInputPin {
public:
    CSlowSinkPin(CSlowSink* pSink, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // Reads the sample's bytes 200 times over, counts it; S_OK.
    STDMETHODIMP Receive(IMediaSample* pSample) override;

private:
    CSlowSink* m_pSink;
};

class CSlowSink : public CBaseFilter {
public:
    // Created with no reference: the creator AddRefs it.
    CSlowSink();
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }
    IPin* InputPin() { return static_cast<IPin*>(&m_Pin); }

    std::atomic<int> m_nReceived{0};
    std::atomic<unsigned> m_uLastSum{0};  // of the last sample's bytes, read 200 times

private:
    CCritSec m_csFilter;
    CSlowSinkPin m_Pin;
};

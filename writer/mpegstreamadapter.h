// CMpegStreamAdapter: "tesselmux MPEG Stream Adapter", a filter with one input pin
// ("Input") and one output pin ("Output") that sits between a splitter or encoder
// and the multiplexer: it takes the MPEG audio and MPEG-4 video types that the
// platform's filters give and offers the types the multiplexer takes
// (CStreamAdaptation). Samples go through unchanged: times, media times, sync
// points, preroll and discontinuity marks, bytes. Where the filter downstream
// takes the upstream allocator (read-only), each sample is handed on as it is;
// otherwise it is copied once into a buffer of the output's allocator. The first
// sample of a run carries the output type that it calls for when that differs
// from the connection type. End of stream, flushes and segments are passed on;
// the output pin answers seeking for the filter upstream.
//
// Locks: m_Lock (the filter's, shared with both pins) guards the state, the
// connections and m_Adaptation while stopped; m_ReceiveLock is the streaming
// lock, held by Receive and EndOfStream and taken by Stop after the pins are
// inactive, so that m_Adaptation is only touched under one of them.
#pragma once

#include "base/basefilter.h"
#include "platform/sync.h"
#include "writer/adapterinputpin.h"
#include "writer/adapteroutputpin.h"
#include "writer/streamadaptation.h"

class CMpegStreamAdapter : public CBaseFilter {
public:
    static CUnknown* CreateInstance(IUnknown* pUnk, HRESULT* phr);
    explicit CMpegStreamAdapter(IUnknown* pUnk);
    ~CMpegStreamAdapter() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;

    // Pause from stopped makes the next sample a stream's first again.
    STDMETHODIMP Pause() override;
    // Stop, then waits for a Receive under way to end.
    STDMETHODIMP Stop() override;

    CAdapterInputPin* InputPin() { return &m_InputPin; }
    CAdapterOutputPin* OutputPin() { return &m_OutputPin; }
    CStreamAdaptation& Adaptation() { return m_Adaptation; }
    CCritSec* ReceiveLock() { return &m_ReceiveLock; }

private:
    CCritSec m_Lock;
    CCritSec m_ReceiveLock;
    CStreamAdaptation m_Adaptation;
    CAdapterInputPin m_InputPin;
    CAdapterOutputPin m_OutputPin;
};

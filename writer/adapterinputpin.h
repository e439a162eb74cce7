// CAdapterInputPin: the stream adapter's input pin ("Input"). It takes the types
// CStreamAdaptation converts and hands each sample, end of stream, flush and
// segment to the output pin.
#pragma once

#include "base/inputpin.h"

class CMpegStreamAdapter;

class CAdapterInputPin : public CBaseInputPin {
public:
    // pLock is the filter's lock.
    CAdapterInputPin(CMpegStreamAdapter* pAdapter, CCritSec* pLock);

    // S_OK for a type the adaptation converts; VFW_E_TYPE_NOT_ACCEPTED otherwise.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Keeps the type and sets it on the adaptation.
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // The adaptation forgets the type.
    HRESULT BreakConnect() override;
    // When the output is connected with a type other than the new input type's
    // output, the graph is asked to reconnect it.
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    // The base step under the streaming lock, then the sample goes out through the
    // output pin (with the output type the sample calls for, if any). A type change
    // upstream that the adaptation refuses fails with VFW_E_INVALIDMEDIATYPE.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    CMpegStreamAdapter* m_pAdapter;
};

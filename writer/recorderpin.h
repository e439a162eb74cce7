// CRecorderPin: an input pin of the MP4 Recorder, the face of one input pin of
// the inner multiplexer. The connection, IMemInputPin and the streaming calls go
// to the inner pin (which keeps the upstream peer and the media type); the pin's
// name is the inner pin's, while QueryPinInfo and the reference counts are the
// recorder's own, so the graph sees only the recorder and its pins.
#pragma once

#include "base/basepin.h"
#include "platform/comref.h"

class CRecorderPin;

// What a recorder pin asks of the filter that holds it.
class IRecorderPinOwner {
public:
    virtual ~IRecorderPinOwner() = default;
    // After a connection or a disconnection of the inner pin: the recorder's pin
    // list follows the multiplexer's. Caller holds the filter lock.
    virtual void OnPinConnectionChanged() = 0;
};

class CRecorderPin : public CBasePin, public IMemInputPin {
public:
    // pFilter owns the pin and is pOwner; pLock is its filter lock. spInner is the
    // inner pin (one reference, kept for the pin's lifetime so that the pointers
    // the streaming calls use never change); pName is its name.
    CRecorderPin(CBaseFilter* pFilter, IRecorderPinOwner* pOwner, CCritSec* pLock, CComRef<IPin> spInner,
                 CComRef<IMemInputPin> spInnerMem, const WCHAR* pName);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The inner pin, with no reference taken.
    IPin* Inner() const { return m_spInner.Get(); }
    // Whether the inner pin has a peer.
    bool IsInnerConnected() const;

    // The inner pin's QueryAccept.
    HRESULT CheckMediaType(const CMediaType* pmt) override;

    // IPin. ReceiveConnection and Disconnect take the filter lock around the inner
    // call and the pin list's update; the rest go to the inner pin as they are.
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** ppPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IMemInputPin, to the inner pin's.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override;

private:
    IRecorderPinOwner* m_pOwner;
    const CComRef<IPin> m_spInner;
    const CComRef<IMemInputPin> m_spInnerMem;
};

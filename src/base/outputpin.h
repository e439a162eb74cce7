// CBaseOutputPin: an output pin that delivers through the peer's IMemInputPin:
// allocator negotiation at connection, buffers, delivery of samples, end of
// stream, flushes and segments downstream.
#pragma once

#include "base/basepin.h"

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(const WCHAR* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   const WCHAR* pName);
    ~CBaseOutputPin() override;

    // Commits the negotiated allocator; VFW_E_NO_ALLOCATOR without one.
    HRESULT Active() override;
    // Decommits the negotiated allocator; VFW_E_NO_ALLOCATOR without one.
    HRESULT Inactive() override;
    // The base check, then the peer's IMemInputPin (E_NOINTERFACE without one).
    HRESULT CheckConnect(IPin* pPin) override;
    // Decommits and releases the allocator, releases the peer's IMemInputPin.
    HRESULT BreakConnect() override;
    // Negotiates the allocator (DecideAllocator).
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    // Negotiates the allocator with pPin: its requirements (cbAlign 0 becomes 1),
    // its own allocator first, then InitAllocator's; each sized by DecideBufferSize
    // and offered with NotifyAllocator (not read-only). On success *ppAlloc holds one
    // reference on the allocator chosen; on failure it is null and the last failure
    // is returned.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc);
    // Sets the allocator's properties from pProp (the peer's requirements).
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;
    // A sample from the negotiated allocator (E_NOINTERFACE without one); the
    // caller owns the reference on *ppSample.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    // The peer's Receive; VFW_E_NOT_CONNECTED without a peer. The caller keeps its
    // reference on the sample.
    virtual HRESULT Deliver(IMediaSample* pSample);
    // An in-process CLSID_MemoryAllocator through CoCreateInstance.
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    // The peer's EndOfStream, BeginFlush, EndFlush, NewSegment; VFW_E_NOT_CONNECTED
    // without a peer.
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Meant for input pins: E_UNEXPECTED on an output pin.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    IMemAllocator* Allocator() const { return m_pAllocator; }

protected:
    IMemAllocator* m_pAllocator = nullptr;  // one reference while connected
    IMemInputPin* m_pInputPin = nullptr;    // one reference while connected
};

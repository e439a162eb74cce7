// CAdapterOutputPin: the stream adapter's output pin ("Output"). It offers the
// adaptation's output type once the input is connected, hands on the upstream
// allocator when the downstream pin takes it (samples then go through without a
// copy) or else copies each sample into its own allocator's buffers, and answers
// IMediaSeeking for the filter upstream.
#pragma once

#include <memory>

#include "base/basepin.h"
#include "base/outputpin.h"
#include "base/pospassthru.h"

class CMpegStreamAdapter;

class CAdapterOutputPin : public CBaseOutputPin {
public:
    // pLock is the filter's lock.
    CAdapterOutputPin(CMpegStreamAdapter* pAdapter, CCritSec* pLock);
    ~CAdapterOutputPin() override;

    // IMediaSeeking besides the pin's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // S_OK for the adaptation's output type (same GUIDs and format block) while the
    // input is connected; VFW_E_TYPE_NOT_ACCEPTED otherwise.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Position 0: the adaptation's output type; VFW_S_NO_MORE_ITEMS past it or
    // while the input is not connected.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // The input's allocator, offered read-only, when the downstream pin takes it;
    // else the base negotiation (a copy per sample).
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;
    // At least one buffer of the input allocator's size (64 KiB without one).
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT BreakConnect() override;

    // Sends pSample downstream: as it is when the allocator is shared, else as a
    // copy. pType, when set, goes with it as a media type change. The caller keeps
    // its reference on pSample.
    HRESULT DeliverSample(IMediaSample* pSample, const AM_MEDIA_TYPE* pType);
    // True while samples go downstream without a copy.
    bool SharesAllocator() const { return m_bShared; }

private:
    HRESULT DeliverCopy(IMediaSample* pSample, const AM_MEDIA_TYPE* pType);

    CMpegStreamAdapter* m_pAdapter;
    bool m_bShared = false;  // under the filter's lock; fixed while connected
    std::unique_ptr<CPosPassThru> m_spSeeking;
};

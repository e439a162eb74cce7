// CMpeg4MuxOutputPin: the filter's single output, "Output". It offers and accepts
// only the multiplexed stream type (whose format block is the current track table),
// negotiates one buffer of 4,000,000 bytes (more when the peer asks for more),
// and is the engine's road out (IMuxOutput). Its deliveries go through a route
// of their own (CDeliveryRoute), so that a disconnection never pulls the
// allocator or the peer from under a delivery in progress.
#pragma once

#include <atomic>

#include "base/outputpin.h"
#include "engine/muxoutput.h"
#include "filter/deliveryroute.h"

class CMpeg4Mux;

inline constexpr LONG MUX_OUTPUT_BUFFER_SIZE = 4000000;  // the one output buffer, and the longest packet

class CMpeg4MuxOutputPin : public CBaseOutputPin, public IMuxOutput {
public:
    CMpeg4MuxOutputPin(const WCHAR* pObjectName, CMpeg4Mux* pMux, HRESULT* phr, const WCHAR* pName);
    // Deletes the seeking pass-through object if it is still there.

    // S_OK for the three identifiers of the multiplexed stream type, else
    // VFW_E_TYPE_NOT_ACCEPTED; the format block is not looked at.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Position 0: the multiplexed stream type with the track table of the moment;
    // VFW_S_NO_MORE_ITEMS above, E_INVALIDARG below.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // One buffer of 4,000,000 bytes, or of the peer's request (*pProp as the
    // peer's allocator requirements left it) when that is larger, with the peer's
    // alignment and prefix; E_FAIL when the allocator grants less.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // The base steps; a completed connection opens the delivery route, undoing it
    // closes the route first. Caller holds the filter lock.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;

    // IMuxOutput, the engine's road out: the base pin's delivery operations over
    // the delivery route (they take no lock), the buffer size and a copy of the
    // filter's track registry.
    HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                              DWORD dwFlags) override;
    HRESULT Deliver(IMediaSample* pSample) override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverEndFlush() override;
    // The usable size of one output buffer: what the allocator granted, or the
    // requested size while no allocator is negotiated.
    LONG BufferSize() const override { return m_cbBuffer.load(); }
    // Takes the filter lock.
    void CopyTracks(CTrackRegistry* pCopy) override;

private:
    CMpeg4Mux* const m_pMux;  // the owning filter; no reference
    std::atomic<LONG> m_cbBuffer{MUX_OUTPUT_BUFFER_SIZE};  // written under the filter lock, read without one
    CDeliveryRoute m_Route;   // opened and closed under the filter lock, used under the receive lock
};

// IMuxOutput: what the engine needs of the filter's output: a buffer per packet,
// delivery, end of stream and end of flush downstream, and the track table that
// the output type carries. The output pin implements it; the engine reaches
// nothing else of the filter. The engine makes the four delivery calls with its
// receive lock held, one at a time, which the output relies on to keep what a
// delivery uses alive.
#pragma once

#include "platform/platform.h"
#include "stream/trackregistry.h"

class IMuxOutput {
public:
    // One output sample for a packet with these times; it may wait until the
    // downstream side gives the previous one back. The allocator's result
    // (E_NOINTERFACE without an allocator). Takes no lock.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStart, REFERENCE_TIME* pStop,
                                      DWORD dwFlags) = 0;
    // Hands the sample downstream; the peer's result (VFW_E_NOT_CONNECTED without one).
    virtual HRESULT Deliver(IMediaSample* pSample) = 0;
    virtual HRESULT DeliverEndOfStream() = 0;
    virtual HRESULT DeliverEndFlush() = 0;
    // The usable size of one output buffer: the bound on a packet's length.
    virtual LONG BufferSize() const = 0;
    // *pCopy becomes a copy of the track registry. Takes the filter lock.
    virtual void CopyTracks(CTrackRegistry* pCopy) = 0;

protected:
    ~IMuxOutput() = default;
};

// CUpstreamSeeking: the MP4 File Writer's IMediaSeeking, passed to the filter
// upstream of its input: the connected pin's IMediaSeeking, or else that pin's
// filter's (the multiplexer offers it on the filter), so that the graph reads the
// multiplexer's progress and duration through the writer.
#pragma once

#include "base/pospassthru.h"

class CUpstreamSeeking : public CPosPassThru {
public:
    // As CPosPassThru: pPin (the writer's input) outlives this object.
    CUpstreamSeeking(IUnknown* pUnk, HRESULT* phr, IPin* pPin);

protected:
    HRESULT GetPeerSeeking(IMediaSeeking** ppSeeking) override;
};

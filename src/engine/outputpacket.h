// OutgoingPacket and FillOutputSample: what one output sample carries, and the one
// filling of an output sample that both modes use.
#pragma once

#include <cstddef>

#include "engine/muxinputstream.h"
#include "platform/platform.h"

struct OutgoingPacket {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool bHasMediaTime = false;  // false: the media time is cleared
    LONGLONG mediaTime = 0;      // M, as media start and media stop
    bool bSyncPoint = false;
    const AM_MEDIA_TYPE* pType = nullptr;  // the output type to attach, or null
    // The packet: framed already (queued mode) ...
    const BYTE* pPacket = nullptr;
    size_t cbPacket = 0;
    // ... or framed straight into the output buffer from these (pass-through mode).
    MuxFraming framing;
    const BYTE* pPayload = nullptr;
    size_t cbPayload = 0;
};

// Attaches the type (if any), sets the valid length to 0, the times, the media
// time and the sync point, writes the packet and sets the valid length to its
// length. S_OK, the first failing call's result, or VFW_E_BUFFER_OVERFLOW when the
// packet is longer than the sample's buffer (nothing is written past it). The
// caller keeps its reference on pOut.
HRESULT FillOutputSample(IMediaSample* pOut, const OutgoingPacket& packet);

// OutgoingPacket and FillOutputSample: what one output sample carries, and the one
// filling of an output sample that both modes use.
#pragma once

#include <cstddef>

#include "engine/muxinputstream.h"
#include "platform/platform.h"

struct OutgoingPacket {
    // Every field empty.
    OutgoingPacket()
        : start(0), stop(0), bHasMediaTime(false), mediaTime(0), bSyncPoint(false), pType(nullptr),
          pPacket(nullptr), cbPacket(0), pPayload(nullptr), cbPayload(0) {}
    // Only the type and the framed packet empty, for the intake, which sets every
    // other field itself (the compiler would otherwise clear the whole record with
    // a slow string store on every sample).
    struct IntakeFields {};
    explicit OutgoingPacket(IntakeFields) : pType(nullptr), pPacket(nullptr), cbPacket(0) {}

    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    bool bHasMediaTime;  // false: the media time is cleared
    LONGLONG mediaTime;  // M, as media start and media stop
    bool bSyncPoint;
    const AM_MEDIA_TYPE* pType;  // the output type to attach, or null
    // The packet: framed already (queued mode) ...
    const BYTE* pPacket;
    size_t cbPacket;
    // ... or framed straight into the output buffer from these (pass-through mode).
    MuxFraming framing;
    const BYTE* pPayload;
    size_t cbPayload;
};

// Attaches the type (if any), sets the valid length to 0, the times, the media
// time and the sync point, writes the packet and sets the valid length to its
// length. S_OK, the first failing call's result, or VFW_E_BUFFER_OVERFLOW when the
// packet is longer than the sample's buffer (nothing is written past it). The
// caller keeps its reference on pOut.
HRESULT FillOutputSample(IMediaSample* pOut, const OutgoingPacket& packet);

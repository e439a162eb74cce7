// Taking one packet of the multiplexed stream apart: the stream id, the reserved
// byte, the optional 16-byte time block and the payload. The track table does not
// say whether a stream's packets carry the time block; a packet carries it when
// bytes 2..9 and 10..17 both hold the time value T that the sample's start time
// gives in the track's rate.
#pragma once

#include <cstddef>

#include "platform/platform.h"

struct MuxPacketView {
    BYTE streamId = 0;
    bool bTimeBlock = false;
    LONGLONG tTimeValue = 0;  // T, when bTimeBlock
    const BYTE* pPayload = nullptr;
    size_t cbPayload = 0;
};

// Splits cbPacket bytes at pPacket, T being ComputeTimeValue(dwRate, tStart).
// false when the packet is shorter than its 2-byte head.
bool SplitMuxPacket(const BYTE* pPacket, size_t cbPacket, DWORD dwRate, REFERENCE_TIME tStart,
                    MuxPacketView* pView);

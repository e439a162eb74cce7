// Taking one packet of the multiplexed stream apart, the counterpart of
// WritePacket (stream/packet.h): the stream id, the reserved byte, the optional
// 16-byte time block and the payload. The track table does not say whether a
// stream's packets carry the time block: a reader that knows it splits with
// SplitPacket; one that does not (the tool) uses SplitMuxPacket, which takes the
// block when bytes 2..9 and 10..17 both hold the time value T that the sample's
// start time gives in the track's rate.
#pragma once

#include <cstddef>

#include "platform/platform.h"

struct MuxPacketView {
    BYTE streamId = 0;
    BYTE reserved = 0;        // byte 1, which the multiplexer writes as 0
    bool bTimeBlock = false;
    LONGLONG tTimeValue = 0;  // T at offset 2, when bTimeBlock
    LONGLONG tTimeCopy = 0;   // the copy at offset 10, when bTimeBlock
    const BYTE* pPayload = nullptr;
    size_t cbPayload = 0;
};

// Splits cbPacket bytes at pPacket as framed with or without the time block.
// false when the packet is shorter than that head (2 or 18 bytes).
bool SplitPacket(const BYTE* pPacket, size_t cbPacket, bool bTimeBlock, MuxPacketView* pView);

// Splits cbPacket bytes at pPacket, the time block told from the bytes with T
// being ComputeTimeValue(dwRate, tStart). false when the packet is shorter than
// its 2-byte head.
bool SplitMuxPacket(const BYTE* pPacket, size_t cbPacket, DWORD dwRate, REFERENCE_TIME tStart,
                    MuxPacketView* pView);

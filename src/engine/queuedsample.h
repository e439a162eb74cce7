// QueuedSample: one framed packet waiting in an input's queue in queued mode, with
// the times, media time, sync point and media type change it leaves with. The
// record and its packet bytes are one allocation.
#pragma once

#include "engine/mediatypeptr.h"
#include "platform/platform.h"

class TrackInfo;

struct QueuedSample {
    REFERENCE_TIME start = 0;             // start time of the input sample
    REFERENCE_TIME stop = 0;              // stop time of the input sample
    LONGLONG mediaTime = 0;               // media time M; 0 when the sample had none
    BYTE syncPoint = 0;                   // 1 when the input sample was a sync point
    BYTE* packet = nullptr;               // the framed packet, in the record's own block
    LONG packetSize = 0;                  // payload length + 2, or + 18 with the time block
    MediaTypePtr mediaType;               // the media type change it carried, or null
    TrackInfo* track = nullptr;           // owned, with mediaType: its input's description after the
                                          // change (what the packet is framed with), or null
    QueuedSample* next = nullptr;         // next packet of the same input
    LONG capacity = 0;                    // bytes the block holds for packet
};

// A record with room for a packet of cbPacket bytes, every other field zero or
// none, or null when it cannot be allocated. pSpare, when not null, is a record
// kept for reuse: it is taken (and *pSpare set to null) when it is large enough,
// otherwise freed.
QueuedSample* NewQueuedSample(LONG cbPacket, QueuedSample** pSpare = nullptr);

// Frees the media type and track (if any) and the record with its packet bytes.
// Null is allowed.
void DeleteQueuedSample(QueuedSample* pSample);

// The same, except that the record's block is kept in *pSpare for the next
// NewQueuedSample when *pSpare is empty (the larger of the two is kept otherwise).
void RecycleQueuedSample(QueuedSample* pSample, QueuedSample** pSpare);

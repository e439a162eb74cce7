// QueuedSample: one framed packet waiting in an input's queue in queued mode, with
// the times, media time, sync point and media type change it leaves with.
#pragma once

#include "platform/platform.h"

class TrackInfo;

struct QueuedSample {
    REFERENCE_TIME start = 0;             // start time of the input sample
    REFERENCE_TIME stop = 0;              // stop time of the input sample
    LONGLONG mediaTime = 0;               // media time M; 0 when the sample had none
    BYTE syncPoint = 0;                   // 1 when the input sample was a sync point
    BYTE* packet = nullptr;               // owned: the framed packet
    LONG packetSize = 0;                  // payload length + 2, or + 18 with the time block
    AM_MEDIA_TYPE* mediaType = nullptr;   // owned: the media type change it carried, or null
    TrackInfo* track = nullptr;           // owned, with mediaType: its input's description after the
                                          // change (what the packet is framed with), or null
    QueuedSample* next = nullptr;         // next packet of the same input
};

// A record with its packet buffer of cbPacket bytes, or null when either cannot be
// allocated (nothing is left allocated then).
QueuedSample* NewQueuedSample(LONG cbPacket);

// Frees the packet bytes, the media type and track (if any) and the record. Null
// is allowed.
void DeleteQueuedSample(QueuedSample* pSample);

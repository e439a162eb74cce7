// CPacketSink: what the renderer (render/muxrenderer.h) hands the multiplexer's
// output to — the MP4 writer, or an application's own sink (the tool's inspection
// printer). Called on the streaming thread that
// delivers to the renderer, one call at a time. Each method throws MediaError on a
// failure; the renderer catches it (nothing crosses its COM interfaces).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "stream/packetreader.h"
#include "stream/tracktablereader.h"

// The properties of the output sample that held a packet.
struct MuxSampleInfo {
    bool bHasTime = false;
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;  // equals tStart when the sample had no stop time
    // The presentation time, when the sample carried one besides its decode time
    // tStart (reordered video frames); else the sample is presented at tStart.
    bool bHasPresentationTime = false;
    REFERENCE_TIME tPresentation = 0;
    bool bSyncPoint = false;
    size_t cbPacket = 0;       // the whole packet, head included
};

class CPacketSink {
public:
    virtual ~CPacketSink() = default;
    // Once, before the first packet (or before End when there is none): the track
    // table of the renderer's media type, as bytes and parsed.
    virtual void Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) = 0;
    // One packet of the track it names.
    virtual void Packet(const MuxTrack& track, const MuxPacketView& packet, const MuxSampleInfo& info) = 0;
    // End of stream: the output is complete.
    virtual void End() = 0;
    // The graph stopped the run after Begin and before End: the sink completes its
    // output with what it received (as End does) or drops it, as it was told. May
    // throw like End; the renderer then counts the run as failed. Nothing by
    // default (a sink whose output is complete as it goes).
    virtual void Stop() {}
    // The run failed: the sink drops what it wrote of it (nothing when Begin was
    // not called; Begin may have thrown). Never throws. Nothing by default.
    virtual void Abandon() {}
};

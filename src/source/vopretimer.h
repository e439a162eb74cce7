// CVopRetimer: what a source pin does to MPEG-4 Part 2 video with B-frames from a
// container that times its frames by decode order alone (AVI: every frame
// presented at its decode time, B-frames often packed DivX-style): each packet is
// unpacked (CPackedVopUnpacker) and each sample gets the presentation time of its
// VOP's time code (CVopTimer), carried as its composition offset. Streams without
// B-frames, and containers that carry presentation times, get no retimer and keep
// their packets and times as they are.
#pragma once

#include <memory>

#include "libav/libav.h"
#include "source/packedvops.h"
#include "source/timestampmap.h"
#include "source/voptimer.h"

class CVopRetimer {
public:
    // layer: the stream's timing from its configuration; tFrame: one frame
    // (100 ns units).
    CVopRetimer(const Mpeg4LayerTiming& layer, REFERENCE_TIME tFrame);

    // Unpacks the next packet read, in place; false when no memory is left.
    bool Unpack(AVPacket* pPacket) { return m_Unpacker.Unpack(pPacket, m_Timer.Layer()); }
    // Times an unpacked packet: *pTimes from its decode slot, as CVopTimer::Time.
    void Time(const AVPacket& packet, SampleTimes* pTimes);
    // The VOP still kept after the last packet (CPackedVopUnpacker::TakeRest).
    bool TakeRest(AVPacket* pPacket) { return m_Unpacker.TakeRest(pPacket); }
    // Back to the stream's start.
    void Restart();

private:
    CPackedVopUnpacker m_Unpacker;
    CVopTimer m_Timer;
};

// The timing of the first video object layer in the bytes; resolution 0 when
// they hold none that can be read.
Mpeg4LayerTiming LayerTimingIn(const BYTE* pBytes, size_t cbBytes);

// The retimer for pStream of pContext: MPEG-4 Part 2 video in AVI that has
// B-frames (its layer says it is not low-delay, or probing found reordered
// frames); null for every other stream.
std::unique_ptr<CVopRetimer> VopRetimerFor(const AVFormatContext* pContext, const AVStream* pStream);

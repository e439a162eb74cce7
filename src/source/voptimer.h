// CVopTimer: the presentation time of each sample of an MPEG-4 Part 2 stream
// whose container gives decode times only, from the time code of its first VOP
// (CVopClock, with the layer's resolution). Samples come in decode order, each
// timed by its decode slot. The first VOP timed is presented at its own slot, and
// every later one as far from it as their time codes are apart; since B-VOPs are
// decoded one slot after their display slot, every decode time moves back by one
// frame (the delay), so that no sample is presented before it is decoded. A
// sample whose VOP cannot be read, or that comes with no layer known, is
// presented at its slot; a time code that would present a sample before it is
// decoded or more than 10 s after (a jump in the time codes) starts the count
// anew from that sample's slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "source/mpeg4headers.h"
#include "source/timestampmap.h"
#include "source/vopclock.h"

class CVopTimer {
public:
    // layer: the stream's timing from its configuration (resolution 0 when it has
    // none); tDelay: one frame, 100 ns units.
    CVopTimer(const Mpeg4LayerTiming& layer, REFERENCE_TIME tDelay);

    // The layer timing known so far.
    const Mpeg4LayerTiming& Layer() const { return m_Layer; }
    // Reads the layers, groups of VOPs and VOPs in the sample's cbData bytes and
    // times it: *pTimes come with its decode slot (start, stop) and leave with
    // start and stop moved back by the delay and the offset of its presentation
    // time (bHasOffset set).
    void Time(const BYTE* pData, size_t cbData, SampleTimes* pTimes);
    // Back to the stream's start (the layer from its configuration).
    void Restart();

private:
    // Reads the headers of the sample; true, with the first VOP's tick, when that
    // VOP was read.
    bool ReadHeaders(const BYTE* pData, size_t cbData, int64_t* pTick);
    void Anchor(int64_t tick, REFERENCE_TIME tSlot);

    const Mpeg4LayerTiming m_ConfiguredLayer;
    const REFERENCE_TIME m_tDelay;
    Mpeg4LayerTiming m_Layer;
    CVopClock m_Clock;
    bool m_bAnchored = false;
    int64_t m_nAnchorTick = 0;          // the tick presented at m_tAnchor
    uint32_t m_nAnchorResolution = 0;   // the resolution it counts in
    REFERENCE_TIME m_tAnchor = 0;
};

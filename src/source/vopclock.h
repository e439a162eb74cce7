// CVopClock: the time of each VOP of an MPEG-4 Part 2 stream from its time code,
// VOPs taken in decode order. A VOP's whole seconds count on from a reference
// second: for an I-, P- or S-VOP the previous such VOP's (which it then becomes),
// for a B-VOP the one before that, the reference that precedes it in display
// order; a group of VOPs' time code sets the reference second anew.
#pragma once

#include <cstdint>

#include "source/mpeg4headers.h"

class CVopClock {
public:
    // The VOP's time in ticks of the layer's resolution: its seconds times the
    // resolution plus its increment.
    int64_t Tick(const Mpeg4VopHeader& header, uint32_t resolution);
    // A group of VOPs with the time code seconds.
    void SetGovSeconds(uint32_t seconds) { m_nSeconds = seconds; }
    // Back to the stream's start.
    void Restart() { *this = CVopClock(); }

private:
    int64_t m_nSeconds = 0;          // the last I-, P- or S-VOP's
    int64_t m_nPreviousSeconds = 0;  // the one before it
};

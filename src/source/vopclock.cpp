// VOP times from their time codes.
#include "source/vopclock.h"

// Turns a VOP's seconds and increment into ticks, moving the stored seconds only for non-B VOPs:
// once they are 3 and 4, a B-VOP with 0 seconds and increment 24 at resolution 25 gives 99.
int64_t CVopClock::Tick(const Mpeg4VopHeader& header, uint32_t resolution) {
    int64_t seconds;
    if (header.type == MPEG4_VOP_B) {
        seconds = m_nPreviousSeconds + header.moduloSeconds;
    } else {
        m_nPreviousSeconds = m_nSeconds;
        m_nSeconds += header.moduloSeconds;
        seconds = m_nSeconds;
    }
    return seconds * resolution + header.increment;
}

// Frame rate from the average frame duration.
#include "input/framerate.h"

#include <cstdint>

DWORD FrameRateFromAvgTimePerFrame(REFERENCE_TIME avgTimePerFrame) noexcept {
    if (avgTimePerFrame == 0) avgTimePerFrame = DEFAULT_AVG_TIME_PER_FRAME;
    const int64_t thousandSecondsIn100ns = 10000000000LL;
    return DWORD(uint64_t(thousandSecondsIn100ns / avgTimePerFrame));
}

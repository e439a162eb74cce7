// Frame rate of a plain video header: frames per 1000 seconds from the average
// frame duration in 100 ns units.
#pragma once

#include "platform/platform.h"

// Average frame duration that a header with AvgTimePerFrame 0 is taken to have:
// 25 frames per second.
inline constexpr REFERENCE_TIME DEFAULT_AVG_TIME_PER_FRAME = 400000;

// The low 32 bits of 10,000,000,000 / avgTimePerFrame (signed, truncating toward
// zero), 0 counting as DEFAULT_AVG_TIME_PER_FRAME. 400000 gives 25000, 333667
// gives 29970; durations above 10,000,000,000 give 0.
DWORD FrameRateFromAvgTimePerFrame(REFERENCE_TIME avgTimePerFrame) noexcept;

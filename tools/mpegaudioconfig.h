// Reading the multiplexer's 3-byte MPEG audio configuration: a 21-bit string,
// most significant bit first — object type (5 bits, 29), sampling frequency index
// (4), channel count (4), MPEG-1 flag (1), layer code (2: 11 Layer I, 10 Layer II,
// 01 Layer III) and five zero bits.
#pragma once

#include <vector>

#include "platform/platform.h"

struct MpegAudioConfig {
    int layer = 0;  // 1, 2 or 3
    bool bMpeg1 = false;
    int sampleRateIndex = 0;
    int channels = 0;
};

// Decodes config; false when it is shorter than 3 bytes, its object type is not
// 29, or its layer code is 00.
bool DecodeMpegAudioConfig(const std::vector<BYTE>& config, MpegAudioConfig* pConfig);

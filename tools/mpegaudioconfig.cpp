// MPEG audio configuration decoding.
#include "tools/mpegaudioconfig.h"

namespace {

const unsigned kObjectType = 29;

// The count bits of the 24-bit big-endian value that start at bit first (bit 0
// being the most significant).
unsigned Bits(unsigned value, unsigned first, unsigned count) {
    return (value >> (24 - first - count)) & ((1u << count) - 1);
}

}  // namespace

bool DecodeMpegAudioConfig(const std::vector<BYTE>& config, MpegAudioConfig* pConfig) {
    if (config.size() < 3) return false;
    const unsigned value = unsigned(config[0]) << 16 | unsigned(config[1]) << 8 | config[2];
    if (Bits(value, 0, 5) != kObjectType) return false;
    const unsigned layerCode = Bits(value, 14, 2);
    if (layerCode == 0) return false;
    pConfig->sampleRateIndex = static_cast<int>(Bits(value, 5, 4));
    pConfig->channels = static_cast<int>(Bits(value, 9, 4));
    pConfig->bMpeg1 = Bits(value, 13, 1) != 0;
    pConfig->layer = 4 - static_cast<int>(layerCode);
    return true;
}

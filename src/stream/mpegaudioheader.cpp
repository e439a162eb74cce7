// CBitWriter, WriteMpegAudioHeader and DecodeMpegAudioConfig.
#include "stream/mpegaudioheader.h"

#include <cstdint>
#include <cstring>

int CBitWriter::Attach(BYTE* pBuffer, DWORD cbBuffer) noexcept {
    m_pBuffer = pBuffer;
    m_cbSize = pBuffer ? cbBuffer : 0;
    m_dwPosition = 0;
    if (m_cbSize > 0) std::memset(m_pBuffer, 0, m_cbSize);
    return 0;
}

void CBitWriter::PutBits(BYTE value, UINT count) noexcept {
    if (count == 0 || count > 8) return;
    // 64-bit arithmetic: 8 * size does not fit 32 bits for very large buffers.
    if (uint64_t(m_dwPosition) + count > uint64_t(m_cbSize) * 8) return;
    const UINT bits = value & ((1u << count) - 1);
    const int shift = 8 - int(m_dwPosition % 8) - int(count);
    BYTE* p = m_pBuffer + m_dwPosition / 8;
    if (shift >= 0) {
        p[0] = BYTE(p[0] | (bits << shift));
    } else {
        // The bits straddle a byte boundary. The next byte is still zero, since
        // the writer only appends into a buffer that Attach cleared.
        p[0] = BYTE(p[0] | (bits >> -shift));
        p[1] = BYTE(bits << (8 + shift));
    }
    m_dwPosition += count;
}

namespace {

const BYTE kObjectType = 29;

// The count bits of the 24-bit big-endian value that start at bit first (bit 0
// being the most significant).
unsigned Bits(unsigned value, unsigned first, unsigned count) {
    return (value >> (24 - first - count)) & ((1u << count) - 1);
}


// Index of the sampling frequency in the MPEG-4 audio table; 15 for any other rate.
BYTE SamplingFrequencyIndex(DWORD sampleRate) {
    static const DWORD kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
    for (BYTE i = 0; i < sizeof(kRates) / sizeof(kRates[0]); ++i) {
        if (kRates[i] == sampleRate) return i;
    }
    return 15;
}

// Layer as the frame header's layer field codes it (11 Layer I, 10 Layer II,
// 01 Layer III); 0 for a layer outside 1..3.
BYTE LayerCode(int layer) {
    switch (layer) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
    }
}

}  // namespace

bool WriteMpegAudioHeader(CBitWriter& writer, int channels, DWORD sampleRate, bool mpeg1, int layer) noexcept {
    const BYTE index = SamplingFrequencyIndex(sampleRate);
    if (channels < 0 || channels > 6) return false;
    const DWORD start = writer.GetBitCount();
    writer.PutBits(kObjectType, 5);
    writer.PutBits(index, 4);
    if (index == 15) return false;
    writer.PutBits(BYTE(channels), 4);
    const BYTE layerCode = LayerCode(layer);
    if (layerCode == 0) return false;
    writer.PutBits(mpeg1 ? 1 : 0, 1);
    writer.PutBits(layerCode, 2);
    writer.PutBits(0, 5);
    // A buffer too short for the string drops its end: that is no whole string.
    return writer.GetBitCount() == start + MPEG_AUDIO_HEADER_BITS;
}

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

// MPEG audio frame header parsing.
#include "writer/mpegaudioframe.h"

namespace {

// Bit rates in kbit/s by [MPEG-1 or not][layer - 1][index]; index 0 is the free
// format, index 15 is invalid.
const WORD kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

// MPEG-1 sample rates; MPEG-2 halves them, MPEG-2.5 quarters them.
const DWORD kMpeg1Rates[3] = {44100, 48000, 32000};

}  // namespace

// For example, FF FB 90 64 gives version bits 3 (MPEG-1), layer bits 1 (Layer III), bit rate index
// 9 (128000 bit/s), rate index 0 (44100 Hz), no CRC, joint stereo with mode extension 2, the
// original bit set and no emphasis.
bool ParseMpegAudioFrameHeader(const BYTE p[4], MpegAudioFrameHeader* pHeader) noexcept {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitRateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int emphasis = p[3] & 3;
    // Must come before the table lookups: index 15 would read past a 15-entry row, rate index 3
    // past kMpeg1Rates, and layer bits 0 would give layer 4.
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 15 || rateIndex == 3 || emphasis == 2) return false;

    // Filled locally and copied at the end, so *pHeader is untouched on failure.
    MpegAudioFrameHeader h;
    h.version = versionBits == 3 ? MPEG_AUDIO_1 : versionBits == 2 ? MPEG_AUDIO_2 : MPEG_AUDIO_25;
    // The bits count downwards: 3 is Layer I, 2 is Layer II, 1 is Layer III.
    h.layer = 4 - layerBits;
    const int table = h.version == MPEG_AUDIO_1 ? 0 : 1;
    h.bitRate = kBitRates[table][h.layer - 1][bitRateIndex] * 1000u;
    // Rate index 0 thus gives 44100, 22050 or 11025 Hz.
    const DWORD divisor = h.version == MPEG_AUDIO_1 ? 1 : h.version == MPEG_AUDIO_2 ? 2 : 4;
    h.sampleRate = kMpeg1Rates[rateIndex] / divisor;
    h.bProtected = (p[1] & 1) == 0;
    h.bPadding = (p[2] & 2) != 0;
    h.bPrivate = (p[2] & 1) != 0;
    h.channelMode = p[3] >> 6;
    h.modeExtension = (p[3] >> 4) & 3;
    h.bCopyright = (p[3] & 8) != 0;
    h.bOriginal = (p[3] & 4) != 0;
    h.emphasis = emphasis;
    *pHeader = h;
    return true;
}

bool FindMpegAudioFrameHeader(const BYTE* p, size_t cb, MpegAudioFrameHeader* pHeader) noexcept {
    if (!p) return false;
    // Advances bytewise, so a header may start at any offset. With cb below 4 the loop does not
    // run.
    for (size_t i = 0; i + 4 <= cb; ++i) {
        if (ParseMpegAudioFrameHeader(p + i, pHeader)) return true;
    }
    return false;
}

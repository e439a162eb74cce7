// The header of one MPEG audio frame (MPEG-1, MPEG-2 and MPEG-2.5, Layers I-III):
// its parser and a search for the first one in a buffer, for the stream adapter,
// which takes the output type's fields from the stream's first frame.
#pragma once

#include <cstddef>

#include "platform/platform.h"

enum MpegAudioVersion { MPEG_AUDIO_1 = 1, MPEG_AUDIO_2 = 2, MPEG_AUDIO_25 = 25 };

// The fields of a 4-byte frame header.
struct MpegAudioFrameHeader {
    MpegAudioVersion version = MPEG_AUDIO_1;
    int layer = 0;               // 1, 2 or 3
    DWORD bitRate = 0;           // bits per second; 0 for the free format
    DWORD sampleRate = 0;        // Hz
    int channelMode = 0;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int modeExtension = 0;       // 0..3
    bool bProtected = false;     // a CRC follows the header (protection bit 0)
    bool bPadding = false;
    bool bPrivate = false;
    bool bCopyright = false;
    bool bOriginal = false;
    int emphasis = 0;            // 0 none, 1 50/15 ms, 3 CCITT J.17

    int Channels() const { return channelMode == 3 ? 1 : 2; }
};

// Parses the 4 bytes at p. False when they are no valid header: no 11-bit sync,
// the reserved version or layer, the bit rate index 15, the reserved sample rate
// index or the reserved emphasis 2.
bool ParseMpegAudioFrameHeader(const BYTE p[4], MpegAudioFrameHeader* pHeader) noexcept;

// The first valid header in the cb bytes at p, searched from the start. False when
// there is none (nothing past p + cb is read).
bool FindMpegAudioFrameHeader(const BYTE* p, size_t cb, MpegAudioFrameHeader* pHeader) noexcept;

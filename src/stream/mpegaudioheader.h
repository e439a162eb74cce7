// The MPEG audio decoder configuration: its writer (with the bit writer it writes
// through), used by the multiplexer's inputs, and its reader, used by the MP4
// writer. The configuration is a 21-bit string, most significant bit first, in 3
// bytes: object type (5 bits, 29), sampling frequency index (4), channel count
// (4), MPEG-1 flag (1), layer code (2: 11 Layer I, 10 Layer II, 01 Layer III) and
// five zero bits.
#pragma once

#include <vector>

#include "platform/platform.h"

// Writes bits, most significant bit first, into a byte buffer that belongs to the
// caller. Bit n of the output lies in byte n / 8 at bit 7 - (n mod 8). The writer
// never writes past the end of the attached buffer; destroying it leaves the
// buffer alone.
class CBitWriter {
public:
    CBitWriter() noexcept = default;

    // Attaches the writer to cbBuffer bytes at pBuffer (not owned; they must stay
    // valid while the writer is used), fills them with zero and sets the bit count
    // to 0. A null buffer is attached as an empty one. Returns 0.
    int Attach(BYTE* pBuffer, DWORD cbBuffer) noexcept;

    // Appends the low count bits of value. A count of 0 or above 8 is ignored, and
    // so is a write that would pass the end of the buffer: then nothing of it is
    // written and the bit count stays as it was.
    void PutBits(BYTE value, UINT count) noexcept;

    // Number of bits written since Attach.
    DWORD GetBitCount() const noexcept { return m_dwPosition; }

private:
    BYTE* m_pBuffer = nullptr;
    DWORD m_cbSize = 0;
    DWORD m_dwPosition = 0;
};

// Number of bits that a successful WriteMpegAudioHeader appends.
inline constexpr DWORD MPEG_AUDIO_HEADER_BITS = 21;

// Appends the MPEG audio configuration to writer, which must be attached to a
// zeroed buffer. channels must be 0..6, sampleRate one of the 13 MPEG-4 audio
// sampling frequencies (96000 .. 7350 Hz), layer 1, 2 or 3; mpeg1 selects the
// MPEG-1 flag. Returns true when all 21 bits were written. On false the bits
// written before the failure stay: none for a bad channel count, 9 (object type
// and index 15) for a sample rate outside the table, 13 for a bad layer, and
// whatever fitted when the buffer is too short for the whole string.
bool WriteMpegAudioHeader(CBitWriter& writer, int channels, DWORD sampleRate, bool mpeg1, int layer) noexcept;

// What the reader finds in a configuration.
struct MpegAudioConfig {
    int layer = 0;  // 1, 2 or 3
    bool bMpeg1 = false;
    int sampleRateIndex = 0;
    int channels = 0;
};

// Decodes config; false when it is shorter than 3 bytes, its object type is not
// 29, or its layer code is 00.
bool DecodeMpegAudioConfig(const std::vector<BYTE>& config, MpegAudioConfig* pConfig);

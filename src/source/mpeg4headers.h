// The few fields of MPEG-4 Part 2 video headers (ISO/IEC 14496-2) that time a
// stream's frames: the video object layer's time resolution and delay, a group of
// VOPs' time code, and each VOP's type, time code and whether it is coded. Every
// reader takes the bytes after the header's start code (00 00 01 xx), reads at
// most cbBytes of them and returns false, leaving its output undefined, when they
// end early or hold a value the syntax forbids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

inline constexpr BYTE MPEG4_VOP_START_CODE = 0xB6;
inline constexpr BYTE MPEG4_GOV_START_CODE = 0xB3;
inline constexpr BYTE MPEG4_USER_DATA_START_CODE = 0xB2;
// Video object layer start codes run from 0x20 to 0x2F.
inline constexpr BYTE MPEG4_VOL_START_CODE_FIRST = 0x20;
inline constexpr BYTE MPEG4_VOL_START_CODE_LAST = 0x2F;

enum Mpeg4VopType { MPEG4_VOP_I = 0, MPEG4_VOP_P = 1, MPEG4_VOP_B = 2, MPEG4_VOP_S = 3 };

struct Mpeg4LayerTiming {
    uint32_t resolution = 0;     // vop_time_increment_resolution: ticks per second, 1 to 65535
    unsigned incrementBits = 0;  // the width of vop_time_increment, 1 to 16
    bool bLowDelayKnown = false; // the layer has vol_control_parameters
    bool bLowDelay = false;      // low_delay: no B-VOPs
};

struct Mpeg4VopHeader {
    Mpeg4VopType type = MPEG4_VOP_I;
    uint32_t moduloSeconds = 0;  // modulo_time_base: the seconds since its reference's
    uint32_t increment = 0;      // vop_time_increment, below the layer's resolution
    bool bCoded = false;         // vop_coded
};

// The offset of the first start code 00 00 01 at or after from; cbBytes when none.
size_t FindMpeg4StartCode(const BYTE* pBytes, size_t cbBytes, size_t from);

// The video object layer's timing. False for a resolution of 0 and for layers
// of the fine granularity scalable kind, whose syntax differs.
bool ReadMpeg4LayerTiming(const BYTE* pBytes, size_t cbBytes, Mpeg4LayerTiming* pTiming);

// A group of VOPs' time code in seconds (hours, minutes and seconds). False for
// minutes or seconds above 59.
bool ReadMpeg4GovSeconds(const BYTE* pBytes, size_t cbBytes, uint32_t* pSeconds);

// A VOP's header up to vop_coded, read with the timing of its layer. False when
// a marker bit is 0 or the increment is not below the resolution.
bool ReadMpeg4VopHeader(const BYTE* pBytes, size_t cbBytes, const Mpeg4LayerTiming& timing,
                        Mpeg4VopHeader* pHeader);

// Stream type codes: the values of an input's m_StreamType and of a track's
// streamType, written as their low 8 bits into the track table.
#pragma once

#include "platform/platform.h"

inline constexpr LONG MUXSTREAM_UNKNOWN = -1;      // no stream kind recognised (written as 0xFF)
inline constexpr LONG MUXSTREAM_MPEG4_VIDEO = 0;   // MPEG-4 video (private subtype or FourCC)
inline constexpr LONG MUXSTREAM_AUDIO_1 = 1;       // private audio kind 1
inline constexpr LONG MUXSTREAM_VIDEO_4 = 4;       // private video kind 4
inline constexpr LONG MUXSTREAM_VIDEO_5 = 5;       // private video kind 5
inline constexpr LONG MUXSTREAM_AUDIO_6 = 6;       // private audio kind 6 at 8000 Hz
inline constexpr LONG MUXSTREAM_AUDIO_7 = 7;       // private audio kind 6 at any other rate
inline constexpr LONG MUXSTREAM_MPEG_AUDIO = 8;    // MPEG audio (MEDIASUBTYPE_MPEG1Payload)

// A short name for a stream type code ("MPEG4_VIDEO", ...), or "unknown" for a
// value that is no code above. The text is static.
const char* StreamTypeName(LONG streamType);

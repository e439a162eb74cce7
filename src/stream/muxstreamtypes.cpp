// Names of the stream type codes, for descriptions.
#include "stream/muxstreamtypes.h"

// Maps a code to static text by its full value, so -1 gives "UNKNOWN", while 255, its low 8 bits
// alone, falls through to "unknown", as do 2 and 3.
const char* StreamTypeName(LONG streamType) {
    switch (streamType) {
    case MUXSTREAM_UNKNOWN: return "UNKNOWN";
    case MUXSTREAM_MPEG4_VIDEO: return "MPEG4_VIDEO";
    case MUXSTREAM_AUDIO_1: return "AUDIO_1";
    case MUXSTREAM_VIDEO_4: return "VIDEO_4";
    case MUXSTREAM_VIDEO_5: return "VIDEO_5";
    case MUXSTREAM_AUDIO_6: return "AUDIO_6";
    case MUXSTREAM_AUDIO_7: return "AUDIO_7";
    case MUXSTREAM_MPEG_AUDIO: return "MPEG_AUDIO";
    default: return "unknown";
    }
}

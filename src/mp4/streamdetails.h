// StreamDetails: what a copy of an input stream keeps of it beyond what the
// multiplexer's track table carries, as ffmpeg gives it to its output stream:
// the time base and frame rates (video timescale, frame rate), the field order
// (fiel), the disposition (which track is enabled), the nominal bit
// rate and the stream's side data (CPB properties for esds maxBitrate and
// bufferSizeDB, a display matrix, ...), the sample aspect ratio (pasp). The tool
// fills them from libavformat; sinks without them (the DirectShow MP4 File
// Writer) write what the track table alone gives.
#pragma once

#include <cstdint>
#include <vector>

#include "libav/libav.h"

struct StreamSideData {
    AVPacketSideDataType type;
    std::vector<uint8_t> bytes;
};

struct StreamDetails {
    AVRational timeBase{0, 1};       // the input stream's; 0/1 when unknown
    AVRational avgFrameRate{0, 1};   // video; 0/1 when unknown
    AVRational realFrameRate{0, 1};  // video (r_frame_rate); 0/1 when unknown
    AVRational sampleAspect{0, 1};   // video; 0/1 when unknown
    int64_t bitRate = 0;             // bits per second; 0 when unknown
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;  // video (fiel)
    int disposition = 0;             // AV_DISPOSITION_* (default: the enabled track)
    std::vector<StreamSideData> sideData;
    // The input's own decoder configuration, for MPEG audio, whose track
    // configuration is the multiplexer's (empty: none, as MP4 defines none).
    std::vector<uint8_t> mpegAudioConfig;
};

// Gives pStream (made by SetTrackCodec) what details knows: a video stream the
// time base (from which libavformat's mp4 muxer takes its timescale), frame
// rates, sample aspect ratio and field order; every stream the bit rate, side
// data and disposition; MPEG audio the input's decoder configuration.
// Unknown fields leave the stream as it was. Throws MediaError when out of memory.
void ApplyStreamDetails(const StreamDetails& details, AVStream* pStream);

// The codec parameters of one MP4 stream for a track of the multiplexer's
// table, by its stream type (the kinds of tesselmux/muxkinds.h): MPEG-4 Visual,
// MPEG audio of the layer its configuration names, H.264 (avcC), AAC
// (AudioSpecificConfig), H.263 and AMR; and which output format holds which.
#pragma once

#include "libav/libav.h"
#include "mp4/outputformat.h"
#include "stream/tracktablereader.h"

// Sets pStream's codec parameters, extradata and time base for the track (video:
// one frame's time, 1000 / rate seconds; audio: one sample's). The extradata is
// the track's configuration, except for MPEG audio, which has none in MP4. Throws MediaError
// with a one-line reason for a rate of 0, a stream type no MP4 holds, a kind the
// output format does not hold (naming the extension that does), an MPEG audio
// configuration that names no layer, AMR wide band at a rate other than 16000 Hz,
// or no memory.
void SetTrackCodec(const MuxTrack& track, OutputFormat format, AVStream* pStream);

// The channel count an AudioSpecificConfig names (its channel configuration);
// 0 when it names none (a program config element, or too few bytes).
int AacChannelsOf(const std::vector<BYTE>& config);

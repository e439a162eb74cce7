// Which streams of the inputs the tool takes: MPEG-4 Part 2 video and MPEG-1/2
// audio layers I to III. Every other stream is left out with a warning line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/libav.h"

// The multiplexer makes at most this many inputs.
inline constexpr size_t MAX_MUX_INPUTS = 32;

enum class StreamKind { Other, Mpeg4Video, MpegAudio };

// The kind of a codec: AV_CODEC_ID_MPEG4 is Mpeg4Video; MP1, MP2 and MP3 are MpegAudio.
StreamKind KindOfCodec(AVCodecID codec);

// One stream the tool takes: the file and the stream's index in it.
struct SelectedStream {
    std::string path;
    int index;
};

// Opens every input and lists its usable streams, inputs in the order given,
// streams in file order. Writes one line to warnings for each stream left out,
// naming the file, the stream index and its codec. Throws ToolError when an input
// cannot be read, when no stream at all is usable (the one error line then names
// the streams found instead of warning about each), or when there are more than
// MAX_MUX_INPUTS usable streams.
std::vector<SelectedStream> SelectStreams(const std::vector<std::string>& paths, std::ostream& warnings);

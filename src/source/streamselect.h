// Which streams of the inputs the file sources take: MPEG-4 Part 2 video, MPEG-1/2
// audio layers I to III, and the kinds of tesselmux/muxkinds.h (H.264, AAC, H.263,
// AMR). Every other stream is left out with a warning line.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "libav/libav.h"
#include "source/mediafile.h"
#include "tesselmux/muxlimits.h"

enum class StreamKind { Other, Mpeg4Video, MpegAudio, H264, Aac, H263, Amr };

// The kind of a codec: AV_CODEC_ID_MPEG4 is Mpeg4Video; MP1, MP2 and MP3 are
// MpegAudio; H264, AAC, H263 are their kinds; AMR_NB and AMR_WB are Amr.
StreamKind KindOfCodec(AVCodecID codec);

// One input whose streams are taken: the file, opened and probed, and the
// indexes of its usable streams in file order (at least one).
struct SelectedInput {
    std::unique_ptr<CMediaFile> pFile;
    std::vector<int> streams;
};

// Opens every input once and lists its usable streams, inputs in the order given
// (an input without a usable stream is closed and left out). Writes one line to warnings for each stream left out,
// naming the file, the stream index and its codec; streams the demuxer discards
// itself (an MP4's chapter track) are passed over without a word. Throws MediaError when an input
// cannot be read, when no stream at all is usable (the one error line then names
// the streams found instead of warning about each), or when there are more than
// MUX_MAX_INPUT_PINS (the multiplexer's inputs) usable streams in all.
std::vector<SelectedInput> SelectStreams(const std::vector<std::string>& paths, std::ostream& warnings);

// Stream selection over the opened inputs.
#include "source/streamselect.h"

#include "libav/mediaerror.h"
#include "source/mediafile.h"

// Sorts codecs into the kinds the multiplexer takes and collects the streams of those kinds from
// the inputs. SelectStreams asks KindOfCodec about each stream the demuxer does not discard, keeps
// the usable indexes together with their open file, and notes the others. Only when every input
// has been read does it check the totals, and then it either throws or prints the warnings.
StreamKind KindOfCodec(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_MPEG4: return StreamKind::Mpeg4Video;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: return StreamKind::MpegAudio;
    case AV_CODEC_ID_H264: return StreamKind::H264;
    case AV_CODEC_ID_AAC: return StreamKind::Aac;
    case AV_CODEC_ID_H263: return StreamKind::H263;
    case AV_CODEC_ID_AMR_NB:
    case AV_CODEC_ID_AMR_WB: return StreamKind::Amr;
    default: return StreamKind::Other;
    }
}

std::vector<SelectedInput> SelectStreams(const std::vector<std::string>& paths, std::ostream& warnings) {
    std::vector<SelectedInput> selected;
    size_t nStreams = 0;
    std::vector<std::string> leftOut;  // "PATH: stream N (codec)"
    for (const std::string& path : paths) {
        SelectedInput input{std::make_unique<CMediaFile>(path), {}};
        for (int i = 0; i < input.pFile->StreamCount(); ++i) {
            // A stream the demuxer itself discards is none: an MP4's chapter
            // track, which it reads as the file's chapters.
            if (input.pFile->Stream(i)->discard == AVDISCARD_ALL) continue;
            const AVCodecID codec = input.pFile->Stream(i)->codecpar->codec_id;
            if (KindOfCodec(codec) != StreamKind::Other)
                input.streams.push_back(i);
            else
                leftOut.push_back(path + ": stream " + std::to_string(i) + " (" + avcodec_get_name(codec) + ")");
        }
        // Counted before the move below, which takes the contents out of input.streams.
        nStreams += input.streams.size();
        // An input that is not moved away still owns its file and closes it at the end of this
        // pass.
        if (!input.streams.empty()) selected.push_back(std::move(input));
    }
    // An empty list of paths ends here too, with no "found only" part in the message.
    if (selected.empty()) {
        std::string found;
        for (const std::string& stream : leftOut) found += (found.empty() ? "" : ", ") + stream;
        throw MediaError("no usable stream (MPEG-4 video, H.264, H.263, MPEG audio, AAC or AMR) in the inputs" +
                         (found.empty() ? std::string() : ": found only " + found));
    }
    if (nStreams > static_cast<size_t>(MUX_MAX_INPUT_PINS))
        throw MediaError("too many streams: " + std::to_string(nStreams) + " usable, the multiplexer takes " +
                         std::to_string(MUX_MAX_INPUT_PINS));
    // Reached only after both checks, so a call that throws has written no warnings.
    for (const std::string& stream : leftOut)
        warnings << "tesselmux: warning: " << stream << " is of no kind the multiplexer takes; left out\n";
    return selected;
}

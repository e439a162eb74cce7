// Codec parameters per stream kind.
#include "mp4/trackcodec.h"

#include <cstring>
#include <string>

#include "libav/mediaerror.h"
#include "stream/mpegaudioheader.h"
#include "stream/muxstreamtypes.h"

namespace {

// MP4 has one object type for MPEG-1/2 audio of every layer (the layer is in the
// frame headers); libavformat's mp4 muxer knows it for MP2 and MP3 only, so Layer I
// is written under MP2.
AVCodecID MpegAudioCodec(int layer) {
    return layer == 3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_MP2;
}

// What a track's stream type is, for error lines.
const char* KindName(LONG streamType) {
    switch (streamType) {
    case MUXSTREAM_MPEG4_VIDEO: return "MPEG-4 video";
    case MUXSTREAM_MPEG_AUDIO: return "MPEG audio";
    case MUXSTREAM_VIDEO_5: return "H.264";
    case MUXSTREAM_AUDIO_1: return "AAC";
    case MUXSTREAM_VIDEO_4: return "H.263";
    default: return "AMR";
    }
}

bool IsVideo(LONG streamType) {
    return streamType == MUXSTREAM_MPEG4_VIDEO || streamType == MUXSTREAM_VIDEO_5 || streamType == MUXSTREAM_VIDEO_4;
}

// The extension of a format that holds the kind when format does not; null when
// format holds it. MP4 holds neither H.263 nor AMR, 3GPP no MPEG audio, and an
// .m4a file audio only (AAC).
const char* FormatNeeded(LONG streamType, OutputFormat format) {
    const bool b3gpOnly =
        streamType == MUXSTREAM_VIDEO_4 || streamType == MUXSTREAM_AUDIO_6 || streamType == MUXSTREAM_AUDIO_7;
    if (b3gpOnly) return format == OutputFormat::ThreeGp ? nullptr : ".3gp";
    if (format == OutputFormat::ThreeGp && streamType == MUXSTREAM_MPEG_AUDIO) return ".mp4";
    if (format == OutputFormat::M4a && (IsVideo(streamType) || streamType == MUXSTREAM_MPEG_AUDIO)) return ".mp4";
    return nullptr;
}

// Copies bytes into codec parameters as extradata (padded as libav wants).
bool SetExtradata(AVCodecParameters* par, const std::vector<BYTE>& bytes) {
    if (bytes.empty()) return true;
    par->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::memcpy(par->extradata, bytes.data(), bytes.size());
    par->extradata_size = static_cast<int>(bytes.size());
    return true;
}

void SetVideo(const MuxTrack& track, AVCodecID codec, AVStream* pStream) {
    AVCodecParameters* par = pStream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = codec;
    par->width = static_cast<int>(track.width);
    par->height = static_cast<int>(track.height);
    // rate frames per 1000 seconds: one frame lasts 1000 / rate seconds.
    av_reduce(&pStream->time_base.num, &pStream->time_base.den, 1000, track.rate, INT32_MAX);
    pStream->avg_frame_rate = av_inv_q(pStream->time_base);
}

void SetAudio(const MuxTrack& track, AVCodecID codec, int channels, AVStream* pStream) {
    AVCodecParameters* par = pStream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = codec;
    par->sample_rate = static_cast<int>(track.rate);
    av_channel_layout_default(&par->ch_layout, channels > 0 ? channels : 2);
    pStream->time_base = AVRational{1, static_cast<int>(track.rate)};
}

}  // namespace

int AacChannelsOf(const std::vector<BYTE>& config) {
    if (config.size() < 2) return 0;
    // 5 bits object type, 4 bits sampling frequency index (24 bits of frequency
    // after an index of 15), 4 bits channel configuration.
    const uint32_t head = uint32_t(config[0]) << 24 | uint32_t(config[1]) << 16 |
                          (config.size() > 2 ? uint32_t(config[2]) << 8 : 0) |
                          (config.size() > 3 ? uint32_t(config[3]) : 0);
    const bool bExplicitRate = ((head >> 23) & 0xF) == 0xF;
    if (bExplicitRate && config.size() < 5) return 0;
    const uint32_t channelConfig =
        bExplicitRate ? ((uint32_t(config[4]) << 8 | (config.size() > 5 ? config[5] : 0)) >> 11) & 0xF
                      : (head >> 19) & 0xF;
    if (channelConfig == 7) return 8;
    return channelConfig <= 6 ? static_cast<int>(channelConfig) : 0;
}

void SetTrackCodec(const MuxTrack& track, OutputFormat format, AVStream* pStream) {
    const std::string name = "track " + std::to_string(track.streamId);
    if (track.rate == 0) throw MediaError(name + " has a rate of 0");
    const LONG type = track.streamType;
    const bool bKnown = type == MUXSTREAM_MPEG4_VIDEO || type == MUXSTREAM_MPEG_AUDIO || type == MUXSTREAM_VIDEO_5 ||
                        type == MUXSTREAM_AUDIO_1 || type == MUXSTREAM_VIDEO_4 || type == MUXSTREAM_AUDIO_6 ||
                        type == MUXSTREAM_AUDIO_7;
    if (!bKnown) throw MediaError(name + ": stream type " + std::to_string(type) + " cannot be written to MP4");
    if (const char* needed = FormatNeeded(type, format))
        throw MediaError(name + " is " + KindName(type) + ", which a " + ExtensionOf(format) +
                         " file does not hold: name the output " + needed);
    switch (type) {
    case MUXSTREAM_MPEG4_VIDEO: SetVideo(track, AV_CODEC_ID_MPEG4, pStream); break;
    case MUXSTREAM_VIDEO_5: SetVideo(track, AV_CODEC_ID_H264, pStream); break;
    case MUXSTREAM_VIDEO_4: SetVideo(track, AV_CODEC_ID_H263, pStream); break;
    case MUXSTREAM_AUDIO_1: SetAudio(track, AV_CODEC_ID_AAC, AacChannelsOf(track.config), pStream); break;
    case MUXSTREAM_AUDIO_6: SetAudio(track, AV_CODEC_ID_AMR_NB, 1, pStream); break;
    case MUXSTREAM_AUDIO_7:
        if (track.rate != 16000)
            throw MediaError(name + " is AMR at " + std::to_string(track.rate) +
                             " Hz: AMR is narrow band at 8000 Hz or wide band at 16000 Hz");
        SetAudio(track, AV_CODEC_ID_AMR_WB, 1, pStream);
        break;
    default: {
        MpegAudioConfig config;
        if (!DecodeMpegAudioConfig(track.config, &config))
            throw MediaError(name + ": its MPEG audio configuration names no layer");
        SetAudio(track, MpegAudioCodec(config.layer), config.channels, pStream);
        // MPEG-1/2 audio has no decoder configuration in MP4 (the frame headers
        // carry it): the multiplexer's own bytes stay out of the esds.
        return;
    }
    }
    if (!SetExtradata(pStream->codecpar, track.config)) throw MediaError("out of memory");
}

// An input stream's details on the MP4 stream that copies it.
#include "mp4/streamdetails.h"

#include <cstring>

#include "libav/mediaerror.h"

namespace {

// Lays an input stream's details over an output stream whose codec type and id are already set,
// since these choose the fields that apply. A ratio counts as known only with both terms positive,
// so the default 0/1 leaves the stream's value alone.
bool Known(AVRational q) { return q.num > 0 && q.den > 0; }

}  // namespace

void ApplyStreamDetails(const StreamDetails& details, AVStream* pStream) {
    AVCodecParameters* par = pStream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Stored in lowest terms: 2/50 becomes 1/25.
        if (Known(details.timeBase))
            av_reduce(&pStream->time_base.num, &pStream->time_base.den, details.timeBase.num, details.timeBase.den,
                      INT32_MAX);
        if (Known(details.avgFrameRate)) pStream->avg_frame_rate = details.avgFrameRate;
        if (Known(details.realFrameRate)) pStream->r_frame_rate = details.realFrameRate;
        // Both copies are set because libavformat can refuse a header when they disagree.
        if (Known(details.sampleAspect)) pStream->sample_aspect_ratio = par->sample_aspect_ratio = details.sampleAspect;
        par->field_order = details.fieldOrder;
    }
    if (details.bitRate > 0) par->bit_rate = details.bitRate;
    pStream->disposition = details.disposition;
    const bool bMpegAudio = par->codec_id == AV_CODEC_ID_MP2 || par->codec_id == AV_CODEC_ID_MP3;
    // Extradata already present is kept; replacing the pointer would leak it.
    if (bMpegAudio && !details.mpegAudioConfig.empty() && !par->extradata) {
        // The zeroed padding is for libav's readers that overrun the end; extradata_size leaves it
        // out.
        par->extradata = static_cast<uint8_t*>(av_mallocz(details.mpegAudioConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) throw MediaError("out of memory");
        std::memcpy(par->extradata, details.mpegAudioConfig.data(), details.mpegAudioConfig.size());
        par->extradata_size = static_cast<int>(details.mpegAudioConfig.size());
    }
    for (const StreamSideData& side : details.sideData) {
        uint8_t* pBytes = av_stream_new_side_data(pStream, side.type, side.bytes.size());
        if (!pBytes) throw MediaError("out of memory");
        if (!side.bytes.empty()) std::memcpy(pBytes, side.bytes.data(), side.bytes.size());
    }
}

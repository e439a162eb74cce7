// Reading the inputs' stream details and chapters.
#include "tools/inputdetails.h"

#include <algorithm>

#include "tools/mediatags.h"

namespace {

// Copies what a stream copy needs out of FFmpeg's structures into values of its own, so the
// results don't point into the input's memory. Stream details are gathered for each selected
// stream, while chapters come from a single input and are shifted to a timeline that starts at 0.
StreamDetails DetailsOf(const AVStream* pStream) {
    StreamDetails details;
    // ffmpeg's copy to MP4 keeps the input's time base (reduced) for the output stream.
    av_reduce(&details.timeBase.num, &details.timeBase.den, pStream->time_base.num, pStream->time_base.den,
              INT32_MAX);
    details.avgFrameRate = pStream->avg_frame_rate;
    details.realFrameRate = pStream->r_frame_rate;
    // A zero numerator means the container gave no aspect ratio; the codec's is used then.
    details.sampleAspect =
        pStream->sample_aspect_ratio.num ? pStream->sample_aspect_ratio : pStream->codecpar->sample_aspect_ratio;
    const AVCodecParameters* par = pStream->codecpar;
    details.bitRate = par->bit_rate;
    details.fieldOrder = par->field_order;
    details.disposition = pStream->disposition;
    const bool bMpegAudio = par->codec_id == AV_CODEC_ID_MP1 || par->codec_id == AV_CODEC_ID_MP2 ||
                            par->codec_id == AV_CODEC_ID_MP3;
    if (bMpegAudio && par->extradata_size > 0)
        details.mpegAudioConfig.assign(par->extradata, par->extradata + par->extradata_size);
    for (int n = 0; n < pStream->nb_side_data; ++n) {
        const AVPacketSideData& side = pStream->side_data[n];
        details.sideData.push_back({side.type, std::vector<uint8_t>(side.data, side.data + side.size)});
    }
    return details;
}

}  // namespace

std::vector<StreamDetails> ReadStreamDetails(const std::vector<SelectedInput>& inputs) {
    std::vector<StreamDetails> details;
    for (const SelectedInput& input : inputs) {
        for (int index : input.streams) details.push_back(DetailsOf(input.pFile->Stream(index)));
    }
    return details;
}

std::vector<Chapter> ReadChapters(const std::vector<SelectedInput>& inputs) {
    std::vector<Chapter> chapters;
    for (const SelectedInput& input : inputs) {
        const AVFormatContext* pContext = input.pFile->Context();
        if (pContext->nb_chapters == 0) continue;
        const int64_t fileStart = pContext->start_time == AV_NOPTS_VALUE ? 0 : pContext->start_time;
        for (unsigned n = 0; n < pContext->nb_chapters; ++n) {
            const AVChapter* pFrom = pContext->chapters[n];
            // The start time is in microseconds and is converted to the chapter's time base. With
            // a start of 1500000 and a base of 1/1000 the offset is 1500: a chapter from 1000 to
            // 5000 becomes 0 to 3500, and one ending at 1400 is dropped.
            const int64_t offset = av_rescale_q(fileStart, AVRational{1, AV_TIME_BASE}, pFrom->time_base);
            if (pFrom->end < offset) continue;
            chapters.push_back({pFrom->id, pFrom->time_base, std::max<int64_t>(0, pFrom->start - offset),
                                pFrom->end - offset, TagsOf(pFrom->metadata)});
        }
        // Stops at the first input with chapters, even if all of them were dropped.
        break;
    }
    return chapters;
}

// The retimer of decode-ordered MPEG-4 Part 2 video, and the streams that get one.
#include "source/vopretimer.h"

#include <cstring>

// Picks the streams that need new presentation times and passes their packets' bytes to the timer.
// VopRetimerFor takes the layer from the stream's extradata and turns the frame duration into the
// timer's delay. Each packet goes through Unpack before Time, and Unpack works with the layer that
// the packets timed earlier have left in the timer.
CVopRetimer::CVopRetimer(const Mpeg4LayerTiming& layer, REFERENCE_TIME tFrame) : m_Timer(layer, tFrame) {}

void CVopRetimer::Time(const AVPacket& packet, SampleTimes* pTimes) {
    m_Timer.Time(packet.data, static_cast<size_t>(packet.size), pTimes);
}

void CVopRetimer::Restart() {
    m_Unpacker.Restart();
    m_Timer.Restart();
}

Mpeg4LayerTiming LayerTimingIn(const BYTE* pBytes, size_t cbBytes) {
    for (size_t at = FindMpeg4StartCode(pBytes, cbBytes, 0); at + 3 < cbBytes;
         at = FindMpeg4StartCode(pBytes, cbBytes, at + 3)) {
        Mpeg4LayerTiming layer;
        // A layer header that cannot be read does not end the search; a later one may still serve.
        if (pBytes[at + 3] >= MPEG4_VOL_START_CODE_FIRST && pBytes[at + 3] <= MPEG4_VOL_START_CODE_LAST &&
            ReadMpeg4LayerTiming(pBytes + at + 4, cbBytes - at - 4, &layer))
            return layer;
    }
    return Mpeg4LayerTiming();
}

std::unique_ptr<CVopRetimer> VopRetimerFor(const AVFormatContext* pContext, const AVStream* pStream) {
    const AVCodecParameters* par = pStream->codecpar;
    if (par->codec_id != AV_CODEC_ID_MPEG4 || std::strcmp(pContext->iformat->name, "avi") != 0) return nullptr;
    const Mpeg4LayerTiming layer =
        par->extradata ? LayerTimingIn(par->extradata, static_cast<size_t>(par->extradata_size)) : Mpeg4LayerTiming();
    // A low-delay flag that is not known does not count as a sign of B-frames.
    const bool bBFrames = par->video_delay > 0 || (layer.bLowDelayKnown && !layer.bLowDelay);
    if (!bBFrames) return nullptr;
    // A rate of 25/1 inverts to 1/25 s, a delay of 400000 units; without a positive rate, one tick
    // of the time base stands for the frame.
    const AVRational frame = pStream->avg_frame_rate.num > 0 && pStream->avg_frame_rate.den > 0
                                 ? av_inv_q(pStream->avg_frame_rate)
                                 : pStream->time_base;
    return std::make_unique<CVopRetimer>(layer, av_rescale_q(1, frame, kReferenceTimeBase));
}

// Packet timestamps to sample times.
#include "source/timestampmap.h"

namespace {

const AVRational kMicroseconds{1, AV_TIME_BASE};

// The samples of an audio frame: by its codec and size, else the stream's frame
// size, else 0 (unknown).
int FrameSamples(const AVCodecParameters* par, int cbPacket) {
    const int samples = cbPacket > 0 ? av_get_audio_frame_duration2(const_cast<AVCodecParameters*>(par), cbPacket) : 0;
    return samples > 0 ? samples : (par->frame_size > 0 ? par->frame_size : 0);
}

}  // namespace

CTimestampMap::CTimestampMap(AVRational timeBase, int64_t fileStart, const AVCodecParameters* pAudio)
    : m_TimeBase(timeBase),
      m_FileStartOffset(fileStart == AV_NOPTS_VALUE ? 0 : av_rescale_q(-fileStart, kMicroseconds, timeBase)),
      m_pAudio(pAudio && pAudio->codec_type == AVMEDIA_TYPE_AUDIO && pAudio->sample_rate > 0 ? pAudio : nullptr),
      m_NextSample(AV_NOPTS_VALUE) {}

void CTimestampMap::Restart() {
    m_tNextStart = 0;
    m_NextSample = AV_NOPTS_VALUE;
}

REFERENCE_TIME CTimestampMap::ToSampleTime(int64_t stamp) const {
    return av_rescale_q(FromFileStart(stamp), m_TimeBase, kReferenceTimeBase);
}

SampleTimes CTimestampMap::Map(int64_t pts, int64_t dts, int64_t duration, int cbPacket) {
    if (m_pAudio && dts != AV_NOPTS_VALUE) return MapAudio(dts, duration, cbPacket);
    SampleTimes times;
    // Samples leave in decode order: with reordered (B) frames only the decode
    // times increase from one sample to the next.
    const int64_t stamp = dts != AV_NOPTS_VALUE ? dts : pts;
    times.tStart = stamp != AV_NOPTS_VALUE ? ToSampleTime(stamp) : m_tNextStart;
    REFERENCE_TIME tLength = duration > 0 ? av_rescale_q(duration, m_TimeBase, kReferenceTimeBase) : 0;
    if (tLength <= 0) tLength = 1;
    times.tStop = times.tStart + tLength;
    if (pts != AV_NOPTS_VALUE && dts != AV_NOPTS_VALUE) {
        times.bHasOffset = true;
        times.tOffset = ToSampleTime(pts) - times.tStart;
    }
    m_tNextStart = times.tStop;
    m_NextSample = AV_NOPTS_VALUE;
    return times;
}

SampleTimes CTimestampMap::MapAudio(int64_t dts, int64_t duration, int cbPacket) {
    const AVRational sampleBase{1, m_pAudio->sample_rate};
    const int frameSamples = FrameSamples(m_pAudio, cbPacket);
    // av_rescale_delta keeps the frame at m_NextSample when its decode time rounds
    // to within a sample of it, and advances m_NextSample by the frame's samples.
    const int64_t start =
        av_rescale_delta(m_TimeBase, FromFileStart(dts), sampleBase, frameSamples, &m_NextSample, sampleBase);
    int64_t length = duration > 0 ? av_rescale_q(duration, m_TimeBase, sampleBase) : 0;
    SampleTimes times;
    times.tStart = av_rescale_q(start, sampleBase, kReferenceTimeBase);
    times.tStop = length > 0 ? av_rescale_q(start + length, sampleBase, kReferenceTimeBase) : times.tStart + 1;
    times.bHasOffset = true;
    times.tOffset = 0;
    m_tNextStart = times.tStop;
    return times;
}

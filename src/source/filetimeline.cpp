// The wrap, discontinuity and prediction rules of ffmpeg's input side, for
// stream copy.
#include "source/filetimeline.h"

#include <algorithm>
#include <utility>

namespace {

// Rewrites packet times in place so that wrapped stamps and jumps come out as one continuous time
// line. TimelineOfFile gathers the stream properties once; after that Correct takes each packet in
// read order: it undoes a wrap, adds the shift gathered so far, looks for a new jump, and lets
// Advance work out the next expected time. Predictions are kept per stream, while the shift and
// the last decode time are shared by all streams, so the order of calls affects the result. Stamps
// are in the stream's time base, the kept state in microseconds.
const AVRational kMicroseconds{1, AV_TIME_BASE};
// ffmpeg's -dts_delta_threshold: a larger jump is a discontinuity (10 s).
const int64_t kDeltaThreshold = 10 * int64_t(AV_TIME_BASE);
// A packet this far before its stream's last one is a discontinuity too.
const int64_t kBackThreshold = AV_TIME_BASE / 10;

int64_t ToMicroseconds(int64_t stamp, AVRational timeBase) { return av_rescale_q(stamp, timeBase, kMicroseconds); }

}  // namespace

TimelineStream TimelineStreamOf(const AVStream* pStream) {
    TimelineStream stream;
    const AVCodecParameters* par = pStream->codecpar;
    stream.timeBase = pStream->time_base;
    stream.bAudio = par->codec_type == AVMEDIA_TYPE_AUDIO;
    stream.nWrapBits = pStream->pts_wrap_bits;
    stream.frameRate = pStream->avg_frame_rate;
    stream.nVideoDelay = par->video_delay;
    stream.nFrameSize = par->frame_size;
    stream.nSampleRate = par->sample_rate;
    return stream;
}

CFileTimeline TimelineOfFile(const AVFormatContext* pContext) {
    std::vector<TimelineStream> streams;
    // Pushed in file order, because Correct uses a packet's stream index directly as the position
    // in this list.
    for (unsigned i = 0; i < pContext->nb_streams; ++i) streams.push_back(TimelineStreamOf(pContext->streams[i]));
    return CFileTimeline(std::move(streams), (pContext->iformat->flags & AVFMT_TS_DISCONT) != 0,
                         pContext->start_time);
}

int64_t CopyStartTime(const AVFormatContext* pContext, const std::vector<int>& copied) {
    const int64_t tStart = pContext->start_time;
    if (tStart == AV_NOPTS_VALUE || !(pContext->iformat->flags & AVFMT_TS_DISCONT)) return tStart;
    int64_t tEarliest = INT64_MAX;
    for (const int index : copied) {
        const AVStream* pStream = pContext->streams[index];
        if (pStream->start_time != AV_NOPTS_VALUE)
            tEarliest = std::min(tEarliest, ToMicroseconds(pStream->start_time, pStream->time_base));
    }
    // INT64_MAX is left when no copied stream has a known start, and the file's start then stands.
    // With the file at 1.0 s and copied streams at 1.5 s and 2.0 s, the result is 1.5 s.
    return tEarliest != INT64_MAX && tEarliest > tStart ? tEarliest : tStart;
}

CFileTimeline::CFileTimeline(std::vector<TimelineStream> streams, bool bDiscontinuous, int64_t fileStart)
    : m_Streams(std::move(streams)),
      m_States(m_Streams.size()),
      m_bDiscontinuous(bDiscontinuous),
      m_tFileStart(fileStart) {}

void CFileTimeline::Restart() {
    m_States.assign(m_Streams.size(), StreamState());
    m_tShift = 0;
    m_tLastDts = AV_NOPTS_VALUE;
}

void CFileTimeline::Correct(int index, int64_t* pPts, int64_t* pDts, int64_t duration) {
    const TimelineStream& stream = m_Streams[index];
    StreamState& state = m_States[index];
    // Must come before the shift is added: the wrap test compares the stamps as read with the
    // file's own start.
    UnwrapFirst(stream, &state, pPts, pDts);
    const int64_t shift = av_rescale_q(m_tShift, kMicroseconds, stream.timeBase);
    if (*pDts != AV_NOPTS_VALUE) *pDts += shift;
    if (*pPts != AV_NOPTS_VALUE) *pPts += shift;
    if (m_bDiscontinuous && *pDts != AV_NOPTS_VALUE) {
        const int64_t tDts = av_rescale_q_rnd(*pDts, stream.timeBase, kMicroseconds,
                                              AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        const int64_t tDelta = Discontinuity(state, tDts);
        if (tDelta != 0) {
            // With 20 s expected and a stamp of 0, tDelta is -20 s, so the shift grows by 20 s and
            // the packet lands at 20 s.
            m_tShift -= tDelta;
            // The old shift is already in these stamps, so only the new delta comes off them.
            const int64_t back = av_rescale_q(tDelta, kMicroseconds, stream.timeBase);
            *pDts -= back;
            if (*pPts != AV_NOPTS_VALUE) *pPts -= back;
        }
    }
    if (*pDts != AV_NOPTS_VALUE) m_tLastDts = ToMicroseconds(*pDts, stream.timeBase);
    // Runs while an unknown decode time is still unset, so that Advance leaves its prediction in
    // state.tDts for the line below.
    Advance(stream, &state, *pPts, *pDts, duration);
    // A packet without a decode time is copied at the one predicted for it.
    if (*pDts == AV_NOPTS_VALUE) *pDts = av_rescale_q(state.tDts, kMicroseconds, stream.timeBase);
}

void CFileTimeline::UnwrapFirst(const TimelineStream& stream, StreamState* pState, int64_t* pPts,
                                int64_t* pDts) const {
    // The width limit also keeps the 64-bit signed shift below from overflowing.
    if (pState->bWrapChecked || m_tFileStart == AV_NOPTS_VALUE || stream.nWrapBits >= 63) return;
    const int64_t range = int64_t(1) << stream.nWrapBits;
    const int64_t tStart = av_rescale_q(m_tFileStart, kMicroseconds, stream.timeBase);
    // With 33 bits and a start of 0, the limit is 4294967296: a stamp of 8589930000 lies above it
    // and becomes -4592.
    const int64_t tHalfAbove = tStart + (range >> 1);
    pState->bWrapChecked = true;
    // Checked again on the next packet while packets from before the wrap come.
    if (*pDts != AV_NOPTS_VALUE && *pDts > tHalfAbove) {
        *pDts -= range;
        pState->bWrapChecked = false;
    }
    if (*pPts != AV_NOPTS_VALUE && *pPts > tHalfAbove) {
        *pPts -= range;
        pState->bWrapChecked = false;
    }
}

int64_t CFileTimeline::Discontinuity(const StreamState& state, int64_t tDts) const {
    if (state.tNextDts == AV_NOPTS_VALUE) {
        // A stream's first packet against the file's last one.
        if (m_tLastDts == AV_NOPTS_VALUE) return 0;
        const int64_t tDelta = tDts - m_tLastDts;
        return tDelta < -kDeltaThreshold || tDelta > kDeltaThreshold ? tDelta : 0;
    }
    const int64_t tDelta = tDts - state.tNextDts;
    // The last test measures from the last packet, but the delta returned is from the prediction.
    // With the last at 5.00 s and 5.04 s expected, 4.95 s passes, while 4.80 s returns -0.24 s.
    if (tDelta < -kDeltaThreshold || tDelta > kDeltaThreshold || tDts + kBackThreshold < state.tDts) return tDelta;
    return 0;
}

void CFileTimeline::Advance(const TimelineStream& stream, StreamState* pState, int64_t pts, int64_t dts,
                            int64_t duration) {
    // Seeds the prediction once. Two reordered frames at 25 fps give -80000, so a first
    // presentation time of 1 s yields 920000.
    if (!pState->bSawFirst) {
        // A stream without decode times starts its reordered frames' worth before
        // its first presentation time.
        pState->tDts = stream.frameRate.num
                           ? static_cast<int64_t>(-stream.nVideoDelay * AV_TIME_BASE / av_q2d(stream.frameRate))
                           : 0;
        if (pts != AV_NOPTS_VALUE) pState->tDts += ToMicroseconds(pts, stream.timeBase);
        pState->bSawFirst = true;
    }
    if (pState->tNextDts == AV_NOPTS_VALUE) pState->tNextDts = pState->tDts;
    // A known decode time replaces the prediction, so errors in estimated durations do not add up.
    if (dts != AV_NOPTS_VALUE) pState->tNextDts = ToMicroseconds(dts, stream.timeBase);
    pState->tDts = pState->tNextDts;
    if (stream.bAudio) {
        // 1024 samples at 48000 Hz add 21333; the packet's duration counts only when the sample
        // rate is 0.
        pState->tNextDts += stream.nSampleRate ? int64_t(AV_TIME_BASE) * stream.nFrameSize / stream.nSampleRate
                                               : ToMicroseconds(duration, stream.timeBase);
    } else if (duration) {
        pState->tNextDts += ToMicroseconds(duration, stream.timeBase);
    } else if (stream.frameRate.num) {
        // At 30000/1001 fps this adds 33366. With neither a duration nor a rate, the next packet
        // is expected at this one's time.
        pState->tNextDts += int64_t(AV_TIME_BASE) * stream.frameRate.den / stream.frameRate.num;
    }
}

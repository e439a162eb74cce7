// Packet timestamps to sample times.
#include "source/timestampmap.h"

CTimestampMap::CTimestampMap(AVRational timeBase, int64_t fileStart)
    : m_TimeBase(timeBase),
      m_tFileStart(fileStart == AV_NOPTS_VALUE ? 0
                                               : av_rescale_q(fileStart, AVRational{1, AV_TIME_BASE}, kReferenceTimeBase)) {}

REFERENCE_TIME CTimestampMap::ToSampleTime(int64_t stamp) const {
    return av_rescale_q(stamp, m_TimeBase, kReferenceTimeBase) - m_tFileStart;
}

SampleTimes CTimestampMap::Map(int64_t pts, int64_t dts, int64_t duration) {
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
    return times;
}

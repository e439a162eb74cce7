// CTimestampMap: the sample times of one stream's packets, as ffmpeg times the
// packets it copies. The file's start time (its earliest start over all streams,
// encoder delay of gapless MP3 included) becomes 0, so container offsets
// (MPEG-TS, program streams) go and the offsets between the file's streams stay.
// A sample starts at the packet's decode time (else its presentation time, else
// where the previous one stopped) and lasts the packet's duration (at least
// 1 unit); a packet that has both times gets its composition offset, the
// presentation time minus the decode time, besides.
#pragma once

#include <cstdint>

#include "libav/libav.h"
#include "platform/platform.h"

struct SampleTimes {
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    bool bHasOffset = false;   // both times known
    LONGLONG tOffset = 0;      // presentation minus decode time, 100 ns units
};

class CTimestampMap {
public:
    // timeBase: the stream's; fileStart: the file's start time in AV_TIME_BASE
    // units (AVFormatContext::start_time), AV_NOPTS_VALUE when unknown (then 0).
    CTimestampMap(AVRational timeBase, int64_t fileStart);

    // The times of the next packet (pts, dts, duration in the stream's time base;
    // AV_NOPTS_VALUE where unknown, duration 0 when unknown).
    SampleTimes Map(int64_t pts, int64_t dts, int64_t duration);
    // Back to the start of the file: the next packet without times starts at 0.
    void Restart() { m_tNextStart = 0; }

private:
    // A stream timestamp in 100 ns units with the file's start at 0.
    REFERENCE_TIME ToSampleTime(int64_t stamp) const;

    AVRational m_TimeBase;
    REFERENCE_TIME m_tFileStart;    // 100 ns units
    REFERENCE_TIME m_tNextStart = 0;
};

// CTimestampMap: the sample times of one stream's packets, as ffmpeg times the
// packets it copies. The file's start time (its earliest start over all streams,
// encoder delay of gapless MP3 included) becomes 0, taken off in the stream's own
// time base as ffmpeg takes it, so container offsets (MPEG-TS, program streams)
// go and the offsets between the file's streams stay.
// A sample starts at the packet's decode time (else its presentation time, else
// where the previous one stopped) and lasts the packet's duration (at least
// 1 unit); a packet that has both times gets its composition offset, the
// presentation time minus the decode time, besides.
// Audio with a known sample rate is timed in whole samples, as ffmpeg's stream
// copy times it (av_rescale_delta): a decode time within a rounding of where the
// previous frame ended (its start plus the frame's samples, known from the packet)
// starts exactly there, so that a container's coarse clock (milliseconds in
// Matroska) leaves no jitter; audio has no composition offset (presentation at
// the decode time). Such times are given in 100 ns units that a round-to-nearest
// rescale to 1 / sample rate turns back into the same sample count.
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
    // pAudio: the codec parameters of an audio stream, to be timed in samples
    // (read here only; null, video, or a sample rate of 0: timed as given).
    CTimestampMap(AVRational timeBase, int64_t fileStart, const AVCodecParameters* pAudio = nullptr);

    // The times of the next packet (pts, dts, duration in the stream's time base;
    // AV_NOPTS_VALUE where unknown, duration 0 when unknown); cbPacket: its size as
    // read, from which an audio frame's sample count is known.
    SampleTimes Map(int64_t pts, int64_t dts, int64_t duration, int cbPacket = 0);
    // Back to the start of the file: the next packet without times starts at 0,
    // and the next audio frame is not held to where the last one ended.
    void Restart();

private:
    // A stream timestamp moved so that the file's start is 0 (stream time base).
    int64_t FromFileStart(int64_t stamp) const { return stamp + m_FileStartOffset; }
    // A stream timestamp in 100 ns units with the file's start at 0.
    REFERENCE_TIME ToSampleTime(int64_t stamp) const;
    // The audio frame's times in whole samples, from its decode time.
    SampleTimes MapAudio(int64_t dts, int64_t duration, int cbPacket);

    AVRational m_TimeBase;
    int64_t m_FileStartOffset;      // stream time base, added to every stamp
    const AVCodecParameters* m_pAudio;  // not owned; null when not timed in samples
    REFERENCE_TIME m_tNextStart = 0;
    int64_t m_NextSample;           // where the last audio frame ended, or AV_NOPTS_VALUE
};

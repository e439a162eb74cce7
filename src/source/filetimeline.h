// CFileTimeline: the corrections ffmpeg makes to the packet times of one input
// file before it copies them (fftools, stream copy, no -copyts), so that the
// sources time their samples as ffmpeg -c copy does:
// - the first packets of a stream that lie more than half the timestamp range
//   above the file's start are taken as from before a wrap (the range taken off);
// - in formats with timestamp discontinuities (AVFMT_TS_DISCONT: MPEG-TS, program
//   streams, raw MPEG-4 video, ...) a packet whose decode time is more than 10 s
//   from where its stream's last packet predicts it, or more than 0.1 s before
//   that last packet's, moves the file's time line so that it falls where
//   predicted; so does a stream's first packet more than 10 s from the file's
//   last packet. Joined captures and raw streams joined end to end (each part
//   starting again at 0) thus play on without a jump;
// - a packet without a decode time gets the one predicted from its stream's
//   packets before (the first one its reordered frames' worth before its
//   presentation time, or 0), as ffmpeg's stream copy writes it.
// The corrections are the file's: one stream's shifts the later packets of every
// stream of the file. Packets go through Correct in the order they are read.
#pragma once

#include <cstdint>
#include <vector>

#include "libav/libav.h"

// What the corrections need to know of a stream.
struct TimelineStream {
    AVRational timeBase{1, 1};
    bool bAudio = false;            // else video
    int nWrapBits = 64;             // the width of its timestamps (pts_wrap_bits)
    AVRational frameRate{0, 1};     // average frame rate; 0 when unknown
    int nVideoDelay = 0;            // reordered frames (B-frames) the decoder holds
    int nFrameSize = 0;             // audio: samples per packet, 0 when not constant
    int nSampleRate = 0;            // audio
};

// The properties of pStream the corrections use.
TimelineStream TimelineStreamOf(const AVStream* pStream);
// The time that becomes 0 when the streams `copied` of pContext are copied (in
// AV_TIME_BASE units, AV_NOPTS_VALUE when unknown): the file's start time; in
// formats with discontinuities, the earliest start of those streams when that is
// later (a stream left out that starts first does not move the others).
int64_t CopyStartTime(const AVFormatContext* pContext, const std::vector<int>& copied);

class CFileTimeline;
// The corrections for every stream of the file pContext reads.
CFileTimeline TimelineOfFile(const AVFormatContext* pContext);

class CFileTimeline {
public:
    // streams: every stream of the file, by index; bDiscontinuous: the format
    // allows discontinuities; fileStart: AVFormatContext::start_time.
    CFileTimeline(std::vector<TimelineStream> streams, bool bDiscontinuous, int64_t fileStart);

    // The times of the next packet read, of stream index, corrected in place
    // (its stream's time base): the presentation time stays AV_NOPTS_VALUE where
    // unknown, the decode time is always set (predicted where unknown).
    void Correct(int index, int64_t* pPts, int64_t* pDts, int64_t duration);
    // Back to the start of the file: no corrections, nothing read.
    void Restart();
    // The shift applied to the packets read from now on (AV_TIME_BASE units).
    int64_t Shift() const { return m_tShift; }

private:
    // Where a stream stands, in AV_TIME_BASE units (ffmpeg's InputStream).
    struct StreamState {
        bool bSawFirst = false;
        bool bWrapChecked = false;
        int64_t tDts = 0;                   // the last packet's decode time
        int64_t tNextDts = AV_NOPTS_VALUE;  // where the next packet is expected
    };

    void UnwrapFirst(const TimelineStream& stream, StreamState* pState, int64_t* pPts, int64_t* pDts) const;
    // The shift that a discontinuity at decode time tDts calls for; 0 when none.
    int64_t Discontinuity(const StreamState& state, int64_t tDts) const;
    // Records the packet as ffmpeg's stream copy does: its decode time, the next one expected.
    static void Advance(const TimelineStream& stream, StreamState* pState, int64_t pts, int64_t dts,
                        int64_t duration);

    std::vector<TimelineStream> m_Streams;
    std::vector<StreamState> m_States;
    const bool m_bDiscontinuous;
    const int64_t m_tFileStart;             // AV_TIME_BASE units, or AV_NOPTS_VALUE
    int64_t m_tShift = 0;                   // AV_TIME_BASE units
    int64_t m_tLastDts = AV_NOPTS_VALUE;    // the file's last packet, AV_TIME_BASE units
};

// Packet timestamps to sample times: the file's start becomes 0, decode times
// start the samples, presentation times become composition offsets.
#include <gtest/gtest.h>

#include "source/timestampmap.h"

namespace {

const int64_t kNone = AV_NOPTS_VALUE;

struct MapCase {
    const char* name;
    AVRational timeBase;
    int64_t fileStart;  // AV_TIME_BASE units
    int64_t pts, dts, duration;
    REFERENCE_TIME tStart, tStop;
    bool bHasOffset;
    LONGLONG tOffset;
};

TEST(TimestampMap, FirstPacketOfEachKind) {
    const MapCase cases[] = {
        // MPEG-TS made with -output_ts_offset 10000: the file starts at 10001.389089 s,
        // its video at 10001.4 s, which becomes 0.010911 s.
        {"transport stream offset", {1, 90000}, 10001389089, 900126000, 900126000, 3600, 109110, 509110, true, 0},
        // Gapless MP3 at 44.1 kHz: the demuxer starts the file 1105 samples after the
        // first packet (encoder delay), so that packet starts before 0.
        {"encoder delay", {1, 14112000}, 25057, 0, 0, 368640, -250570, 10654, true, 0},
        // B-frames in MP4: the first frame is decoded one frame before it is shown.
        {"reordered frame", {1, 12800}, 0, 0, -512, 512, -400000, 0, true, 400000},
        {"no file start", {1, 25}, kNone, 3, 3, 1, 1200000, 1600000, true, 0},
        {"presentation time only", {1, 1000}, 0, 40, kNone, 40, 400000, 800000, false, 0},
        {"no duration lasts one unit", {1, 1000}, 0, 40, 40, 0, 400000, 400001, true, 0},
    };
    for (const MapCase& c : cases) {
        CTimestampMap map(c.timeBase, c.fileStart);
        const SampleTimes t = map.Map(c.pts, c.dts, c.duration);
        EXPECT_EQ(t.tStart, c.tStart) << c.name;
        EXPECT_EQ(t.tStop, c.tStop) << c.name;
        EXPECT_EQ(t.bHasOffset, c.bHasOffset) << c.name;
        EXPECT_EQ(t.tOffset, c.tOffset) << c.name;
    }
}

TEST(TimestampMap, PacketsWithoutTimesFollowThePreviousOne) {
    CTimestampMap map({1, 1000}, 500000);  // the file starts at 0.5 s
    SampleTimes t = map.Map(540, 540, 40);
    EXPECT_EQ(t.tStart, 400000);
    t = map.Map(kNone, kNone, 40);
    EXPECT_EQ(t.tStart, 800000);
    EXPECT_EQ(t.tStop, 1200000);
    EXPECT_FALSE(t.bHasOffset);
    map.Restart();
    EXPECT_EQ(map.Map(kNone, kNone, 40).tStart, 0);
}

TEST(TimestampMap, BFrameSequenceKeepsDecodeOrderAndOffsets) {
    // I P B B at 25 frames per second, decode times from -1 frame, as ffmpeg's mp4 gives them.
    CTimestampMap map({1, 12800}, 0);
    const int64_t pts[] = {0, 1536, 512, 1024};
    const int64_t dts[] = {-512, 0, 512, 1024};
    const LONGLONG offsets[] = {400000, 1200000, 0, 0};
    REFERENCE_TIME tPrevious = INT64_MIN;
    for (int n = 0; n < 4; ++n) {
        const SampleTimes t = map.Map(pts[n], dts[n], 512);
        EXPECT_GT(t.tStart, tPrevious) << n;
        EXPECT_EQ(t.tOffset, offsets[n]) << n;
        tPrevious = t.tStart;
    }
}

}  // namespace

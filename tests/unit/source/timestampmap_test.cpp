// Packet timestamps to sample times: the file's start becomes 0, decode times
// start the samples, presentation times become composition offsets.
#include <gtest/gtest.h>

#include <vector>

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
        // its video at 10001.4 s, which becomes 0.010911 s: 982 ticks once the start
        // (900125018 ticks, rounded) is taken off in the stream's time base.
        {"transport stream offset", {1, 90000}, 10001389089, 900126000, 900126000, 3600, 109111, 509111, true, 0},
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

// MPEG audio is timed in whole samples, as ffmpeg's stream copy times it: a
// Matroska millisecond clock rounds each frame's start, the sample count of the
// frames before it does not; a jump beyond a sample's rounding is kept.
TEST(TimestampMap, AudioFramesStartOnWholeSamples) {
    struct Frame {
        int64_t dts;         // milliseconds
        int64_t samples;     // the expected start, in samples
    };
    const struct {
        const char* name;
        AVCodecID codec;
        int sampleRate;
        std::vector<Frame> frames;
    } cases[] = {
        // 1152 samples at 44.1 kHz are 26.12 ms: the millisecond times 0, 26, 52, 78, 104, 131.
        {"MP3 at 44.1 kHz", AV_CODEC_ID_MP3, 44100, {{0, 0}, {26, 1152}, {52, 2304}, {78, 3456}, {104, 4608},
                                                    {131, 5760}}},
        // 576 samples at 22.05 kHz (MPEG-2 Layer III), the same 26.12 ms.
        {"MP3 at 22.05 kHz", AV_CODEC_ID_MP3, 22050, {{0, 0}, {26, 576}, {52, 1152}}},
        // A frame 1 s late starts where its time says.
        {"jump", AV_CODEC_ID_MP2, 48000, {{0, 0}, {24, 1152}, {1048, 50304}, {1072, 51456}}},
    };
    for (const auto& c : cases) {
        AVCodecParameters* par = avcodec_parameters_alloc();
        ASSERT_TRUE(par);
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = c.codec;
        par->sample_rate = c.sampleRate;
        CTimestampMap map({1, 1000}, 0, par);
        const AVRational sampleBase{1, c.sampleRate};
        for (size_t n = 0; n < c.frames.size(); ++n) {
            const SampleTimes t = map.Map(c.frames[n].dts, c.frames[n].dts, 26, 417);
            EXPECT_EQ(av_rescale_q(t.tStart, kReferenceTimeBase, sampleBase), c.frames[n].samples)
                << c.name << " frame " << n;
            EXPECT_EQ(av_rescale_q(t.tStop, kReferenceTimeBase, sampleBase),
                      c.frames[n].samples + av_rescale_q(26, {1, 1000}, sampleBase))
                << c.name << " frame " << n;
            EXPECT_TRUE(t.bHasOffset && t.tOffset == 0) << c.name << " frame " << n;
        }
        // From the start again, the second frame's time is not held to the first one's end.
        map.Restart();
        map.Map(c.frames[0].dts, c.frames[0].dts, 26, 417);
        map.Restart();
        const int64_t rounded = av_rescale_q(c.frames[1].dts, {1, 1000}, sampleBase);
        EXPECT_EQ(map.Map(c.frames[1].dts, c.frames[1].dts, 26, 417).tStart,
                  av_rescale_q(rounded, sampleBase, kReferenceTimeBase))
            << c.name;
        avcodec_parameters_free(&par);
    }
}

}  // namespace

// The corrections of a file's packet times, case by case as ffmpeg -c copy makes
// them: discontinuities past 10 s or back past 0.1 s move the file's later
// packets, smaller steps stay, a stream's first packet is held against the file's
// last, first packets from before a timestamp wrap lose the wrap.
#include <gtest/gtest.h>

#include <vector>

#include "source/filetimeline.h"

namespace {

const int64_t kNone = AV_NOPTS_VALUE;
const int64_t kSecond = 90000;         // in the 90 kHz time base of streams 0 and 1
const int64_t kWrap = int64_t(1) << 33;

// Stream 0: MPEG-TS video at 25 frames per second; 1: MPEG-TS MP2 audio at
// 44.1 kHz (1152 samples per packet); 2: a raw MPEG-4 stream's video.
std::vector<TimelineStream> Streams() {
    TimelineStream video;
    video.timeBase = {1, 90000};
    video.nWrapBits = 33;
    video.frameRate = {25, 1};
    TimelineStream audio;
    audio.timeBase = {1, 90000};
    audio.bAudio = true;
    audio.nWrapBits = 33;
    audio.nFrameSize = 1152;
    audio.nSampleRate = 44100;
    TimelineStream raw;
    raw.timeBase = {1, 1200000};
    raw.frameRate = {25, 1};
    TimelineStream reordered = video;  // two B-frames
    reordered.nVideoDelay = 2;
    return {video, audio, raw, reordered};
}

struct Packet {
    int stream;
    int64_t pts, dts, duration;
    int64_t wantPts, wantDts;
};

struct TimelineCase {
    const char* name;
    bool bDiscontinuous;
    int64_t fileStart;  // AV_TIME_BASE units
    std::vector<Packet> packets;
};

TEST(FileTimeline, CorrectsAsFfmpegDoes) {
    const TimelineCase cases[] = {
        {"a jump forward past 10 s moves every stream's later packets",
         true, 0,
         {{0, 0, 0, 3600, 0, 0},
          {0, 3600, 3600, 3600, 3600, 3600},
          {0, 100 * kSecond + 3600, 100 * kSecond, 3600, 10800, 7200},
          {1, 100 * kSecond, 100 * kSecond, 2351, 7200, 7200},
          {0, 100 * kSecond + 7200, 100 * kSecond + 3600, 3600, 14400, 10800}}},
        {"a jump back past 10 s (a wrap libavformat added) follows on",
         true, 0,
         {{0, 0, 0, 3600, 0, 0},
          {0, 3600, 3600, 3600, 3600, 3600},
          {0, kWrap - 5000 * kSecond, kWrap - 5000 * kSecond, 3600, 7200, 7200}}},
        {"a step forward of 3 s stays; the step back after it moves the rest",
         true, 0,
         {{0, 0, 0, 3600, 0, 0},
          {0, 3 * kSecond + 3600, 3 * kSecond + 3600, 3600, 3 * kSecond + 3600, 3 * kSecond + 3600},
          {0, 7200, 7200, 3600, 3 * kSecond + 7200, 3 * kSecond + 7200},
          {1, 7200, 7200, 2351, 3 * kSecond + 7200, 3 * kSecond + 7200}}},
        {"a step forward of just under 10 s and one back of under 0.1 s stay",
         true, 0,
         {{0, 0, 0, 3600, 0, 0},
          {0, 10 * kSecond - 1, 10 * kSecond - 1, 3600, 10 * kSecond - 1, 10 * kSecond - 1},
          {0, 10 * kSecond - 8000, 10 * kSecond - 8000, 3600, 10 * kSecond - 8000, 10 * kSecond - 8000}}},
        {"all times 0 stay 0", true, 0,
         {{0, 0, 0, 3600, 0, 0}, {0, 0, 0, 3600, 0, 0}, {1, 0, 0, 2351, 0, 0}, {0, 0, 0, 3600, 0, 0}}},
        {"a raw stream joined end to end goes on from its last frame",
         true, 0,
         {{2, 0, 0, 48000, 0, 0},
          {2, 2352000, 2352000, 48000, 2352000, 2352000},
          {2, 0, 0, 48000, 2400000, 2400000},
          {2, 48000, 48000, 48000, 2448000, 2448000}}},
        {"without discontinuities (MP4, AVI, ...) a jump stays",
         false, 0,
         {{0, 0, 0, 3600, 0, 0},
          {0, 100 * kSecond, 100 * kSecond, 3600, 100 * kSecond, 100 * kSecond},
          {0, 3600, 3600, 3600, 3600, 3600}}},
        {"a stream's first packet past 10 s from the file's last is pulled to it, and the streams follow",
         true, 0,
         {{0, 0, 0, 3600, 0, 0},
          {0, 3600, 3600, 3600, 3600, 3600},
          {1, 20 * kSecond, 20 * kSecond, 2351, 3600, 3600},
          {0, 7200, 7200, 3600, 7200, 7200},
          {1, 20 * kSecond + 2351, 20 * kSecond + 2351, 2351, 5951, 5951}}},
        {"first packets from before a wrap, the file starting after it, lose the wrap",
         true, 500000,
         {{0, kWrap - 3600, kWrap - 7200, 3600, -3600, -7200},
          {0, 0, kWrap - 3600, 3600, 0, -3600},
          {0, 3600, 0, 3600, 3600, 0}}},
        {"without decode times the prediction carries the stream and times the packet; a jump of presentation "
         "times stays",
         true, 0,
         {{0, 0, 0, 3600, 0, 0}, {0, 100 * kSecond, kNone, 3600, 100 * kSecond, 3600}, {0, 7200, 7200, 3600, 7200, 7200}}},
        // H.264 in Matroska: the first packets (pts only) are copied their reordered
        // frames' worth before their presentation times, as ffmpeg copies them.
        {"reordered frames without decode times start before their presentation", false, 0,
         {{3, 3600, kNone, 3600, 3600, -3600}, {3, 7200, kNone, 3600, 7200, 0}, {3, 18000, 3600, 3600, 18000, 3600}}},
    };
    for (const TimelineCase& c : cases) {
        CFileTimeline timeline(Streams(), c.bDiscontinuous, c.fileStart);
        // A second run from the start (Restart) corrects as the first did.
        for (int run = 0; run < 2; ++run) {
            for (size_t n = 0; n < c.packets.size(); ++n) {
                const Packet& p = c.packets[n];
                int64_t pts = p.pts, dts = p.dts;
                timeline.Correct(p.stream, &pts, &dts, p.duration);
                EXPECT_EQ(pts, p.wantPts) << c.name << ", run " << run << ", packet " << n;
                EXPECT_EQ(dts, p.wantDts) << c.name << ", run " << run << ", packet " << n;
            }
            timeline.Restart();
        }
    }
}

}  // namespace

// Reading the timing fields of MPEG-4 Part 2 video headers, the VOP clock and the
// presentation times made of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/mpeg4headers.h"
#include "source/vopclock.h"
#include "source/voptimer.h"

namespace {

std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes from a string of '0' and '1' (spaces ignored), the last byte filled
// with stuffing bits as the headers end: a 0, then 1s.
std::vector<BYTE> Bits(const std::string& text) {
    std::string bits;
    for (char c : text) {
        if (c != ' ') bits += c;
    }
    if (bits.size() % 8) bits += "0" + std::string(7 - bits.size() % 8, '1');
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < bits.size(); i += 8) bytes.push_back(BYTE(std::stoi(bits.substr(i, 8), nullptr, 2)));
    return bytes;
}

std::string Field(uint32_t value, unsigned width) {
    std::string bits;
    for (unsigned i = width; i-- > 0;) bits += (value >> i) & 1 ? '1' : '0';
    return bits;
}

// A video object layer up to fixed_vop_rate: type, then from after
// is_object_layer_identifier to the shape as given, then the resolution.
std::vector<BYTE> Layer(uint32_t type, const std::string& middle, uint32_t resolution) {
    return Bits("0" + Field(type, 8) + middle + "1" + Field(resolution, 16) + "1 0");
}

// The layers ffmpeg's mpeg4 encoder writes at 25 frames/s, after their start
// codes: without B-frames (low_delay 1) and with them (low_delay 0).
const std::vector<BYTE> kEncoderLayer = {0x00, 0xC4, 0x8D, 0x88, 0x00, 0xCD, 0x05, 0x84, 0x12, 0x14, 0x43};
const std::vector<BYTE> kEncoderLayerBFrames = {0x08, 0xD4, 0x8D, 0x08, 0x00, 0xCD,
                                               0x05, 0x84, 0x12, 0x14, 0x10, 0x3F};

TEST(Mpeg4Headers, LayerTiming) {
    const std::string vbv(79, '1');
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        uint32_t resolution;
        unsigned incrementBits;
        bool bLowDelayKnown, bLowDelay;
    } cases[] = {
        {"ffmpeg, no B-frames", kEncoderLayer, 25, 5, true, true},
        {"ffmpeg, B-frames", kEncoderLayerBFrames, 25, 5, true, false},
        {"plain, 30000 (no power of two)", Layer(1, "0 0001 0 00", 30000), 30000, 15, false, false},
        {"identifier, extended aspect, vbv", Layer(17, "1 0010 001 1111 " + Field(0xFFFF, 16) + "1 01 0 1" + vbv + "00", 16),
         16, 4, true, false},
        {"grayscale shape with its extension", Layer(1, "1 0010 001 0001 0 11 1010", 17), 17, 5, false, false},
        {"grayscale shape of version 1", Layer(1, "1 0001 001 0001 0 11", 2), 2, 1, false, false},
        {"one tick a second", Layer(1, "0 0001 0 00", 1), 1, 1, false, false},
        {"the largest resolution", Layer(1, "0 0001 0 00", 65535), 65535, 16, false, false},
    };
    for (const auto& c : cases) {
        Mpeg4LayerTiming timing;
        ASSERT_TRUE(ReadMpeg4LayerTiming(c.bytes.data(), c.bytes.size(), &timing)) << c.name;
        EXPECT_EQ(timing.resolution, c.resolution) << c.name;
        EXPECT_EQ(timing.incrementBits, c.incrementBits) << c.name;
        EXPECT_EQ(timing.bLowDelayKnown, c.bLowDelayKnown) << c.name;
        EXPECT_EQ(timing.bLowDelay, c.bLowDelay) << c.name;
    }
}

TEST(Mpeg4Headers, LayerTimingRefused) {
    Mpeg4LayerTiming timing;
    const std::vector<BYTE> zero = Layer(1, "0 0001 0 00", 0);
    EXPECT_FALSE(ReadMpeg4LayerTiming(zero.data(), zero.size(), &timing)) << "resolution 0";
    const std::vector<BYTE> fgs = Layer(0x12, "0 0001 0 00", 25);
    EXPECT_FALSE(ReadMpeg4LayerTiming(fgs.data(), fgs.size(), &timing)) << "fine granularity scalable";
    // Cut anywhere before the resolution's last bit (byte 5 of the layer).
    for (size_t cb = 0; cb < 6; ++cb)
        EXPECT_FALSE(ReadMpeg4LayerTiming(kEncoderLayer.data(), cb, &timing)) << cb << " bytes";
    EXPECT_TRUE(ReadMpeg4LayerTiming(kEncoderLayer.data(), 6, &timing));
    EXPECT_FALSE(ReadMpeg4LayerTiming(nullptr, 0, &timing));
}

TEST(Mpeg4Headers, VopHeader) {
    Mpeg4LayerTiming res25;  // 5-bit increments
    res25.resolution = 25;
    res25.incrementBits = 5;
    Mpeg4LayerTiming res30000 = res25;
    res30000.resolution = 30000;
    res30000.incrementBits = 15;
    Mpeg4LayerTiming res1 = res25;
    res1.resolution = 1;
    res1.incrementBits = 1;
    const struct {
        const char* name;
        Mpeg4LayerTiming timing;
        std::string bits;  // from vop_coding_type
        bool bRead;
        Mpeg4VopType type;
        uint32_t modulo, increment;
        bool bCoded;
    } cases[] = {
        {"I at 0", res25, "00 0 1 00000 1 1", true, MPEG4_VOP_I, 0, 0, true},
        {"P, a second on", res25, "01 10 1 00010 1 1", true, MPEG4_VOP_P, 1, 2, true},
        {"B, three seconds on", res25, "10 1110 1 11000 1 1", true, MPEG4_VOP_B, 3, 24, true},
        {"N-VOP", res25, "01 0 1 00011 1 0", true, MPEG4_VOP_P, 0, 3, false},
        {"S", res25, "11 0 1 00001 1 1", true, MPEG4_VOP_S, 0, 1, true},
        {"30000 a second", res30000, "10 0 1 " + Field(29029, 15) + " 1 1", true, MPEG4_VOP_B, 0, 29029, true},
        {"one tick a second", res1, "01 110 1 0 1 1", true, MPEG4_VOP_P, 2, 0, true},
        {"increment at the resolution", res25, "01 0 1 11001 1 1", false, MPEG4_VOP_P, 0, 0, false},
        {"marker before the increment 0", res25, "01 0 0 00001 1 1", false, MPEG4_VOP_P, 0, 0, false},
        {"marker after the increment 0", res25, "01 0 1 00001 0 1", false, MPEG4_VOP_P, 0, 0, false},
        {"no layer known", Mpeg4LayerTiming(), "01 0 1 00001 1 1", false, MPEG4_VOP_P, 0, 0, false},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes = Bits(c.bits);
        Mpeg4VopHeader header;
        ASSERT_EQ(ReadMpeg4VopHeader(bytes.data(), bytes.size(), c.timing, &header), c.bRead) << c.name;
        if (!c.bRead) continue;
        EXPECT_EQ(header.type, c.type) << c.name;
        EXPECT_EQ(header.moduloSeconds, c.modulo) << c.name;
        EXPECT_EQ(header.increment, c.increment) << c.name;
        EXPECT_EQ(header.bCoded, c.bCoded) << c.name;
    }
}

TEST(Mpeg4Headers, VopHeaderCut) {
    Mpeg4LayerTiming timing;
    timing.resolution = 30000;
    timing.incrementBits = 15;
    // 2 + 4 + 1 + 15 + 1 + 1 bits: every shorter cut is refused, however the
    // modulo_time_base's run of 1s reaches the end.
    const std::vector<BYTE> bytes = Bits("01 1110 1 " + Field(1001, 15) + " 1 1");
    Mpeg4VopHeader header;
    for (size_t cb = 0; cb < 3; ++cb) EXPECT_FALSE(ReadMpeg4VopHeader(bytes.data(), cb, timing, &header)) << cb;
    ASSERT_TRUE(ReadMpeg4VopHeader(bytes.data(), 3, timing, &header));
    EXPECT_EQ(header.moduloSeconds, 3u);
    EXPECT_EQ(header.increment, 1001u);
    const std::vector<BYTE> ones(4, 0xFF);
    EXPECT_FALSE(ReadMpeg4VopHeader(ones.data(), ones.size(), timing, &header));
}

TEST(Mpeg4Headers, GovSeconds) {
    uint32_t seconds = 0;
    const std::vector<BYTE> gov = Bits(Field(1, 5) + Field(2, 6) + "1" + Field(3, 6) + "1 0");
    ASSERT_TRUE(ReadMpeg4GovSeconds(gov.data(), gov.size(), &seconds));
    EXPECT_EQ(seconds, 3723u);
    const std::vector<BYTE> badMinutes = Bits(Field(0, 5) + Field(60, 6) + "1" + Field(0, 6) + "1 0");
    EXPECT_FALSE(ReadMpeg4GovSeconds(badMinutes.data(), badMinutes.size(), &seconds));
    EXPECT_FALSE(ReadMpeg4GovSeconds(gov.data(), 2, &seconds));
}

TEST(Mpeg4Headers, StartCodes) {
    const BYTE bytes[] = {0x00, 0x00, 0x00, 0x01, 0xB6, 0x00, 0x00, 0x01};
    EXPECT_EQ(FindMpeg4StartCode(bytes, sizeof(bytes), 0), 1u);
    EXPECT_EQ(FindMpeg4StartCode(bytes, sizeof(bytes), 2), 5u);
    EXPECT_EQ(FindMpeg4StartCode(bytes, 7, 2), 7u);
}

Mpeg4VopHeader Vop(Mpeg4VopType type, uint32_t modulo, uint32_t increment) {
    Mpeg4VopHeader header;
    header.type = type;
    header.moduloSeconds = modulo;
    header.increment = increment;
    header.bCoded = true;
    return header;
}

TEST(VopClock, SecondsCountFromTheReferences) {
    // 25 ticks a second, decode order I0 P3 B1 B2 P6 ... across the second at
    // tick 25: P27 counts a second on from P24, the B-frames between them count
    // from P24 too (the reference before them in display order), the next P from
    // P27's second.
    const struct {
        Mpeg4VopHeader vop;
        int64_t tick;
    } sequence[] = {
        {Vop(MPEG4_VOP_I, 0, 0), 0},   {Vop(MPEG4_VOP_P, 0, 3), 3},   {Vop(MPEG4_VOP_B, 0, 1), 1},
        {Vop(MPEG4_VOP_B, 0, 2), 2},   {Vop(MPEG4_VOP_P, 0, 24), 24}, {Vop(MPEG4_VOP_P, 1, 2), 27},
        {Vop(MPEG4_VOP_B, 1, 0), 25},  {Vop(MPEG4_VOP_B, 1, 1), 26},  {Vop(MPEG4_VOP_S, 0, 5), 30},
        {Vop(MPEG4_VOP_B, 0, 3), 28},  {Vop(MPEG4_VOP_P, 2, 0), 75},  {Vop(MPEG4_VOP_B, 2, 1), 76},
    };
    CVopClock clock;
    for (size_t i = 0; i < sizeof(sequence) / sizeof(sequence[0]); ++i)
        EXPECT_EQ(clock.Tick(sequence[i].vop, 25), sequence[i].tick) << "VOP " << i;
    // A group of VOPs at 1:00:10 sets the second its next VOPs count from.
    clock.SetGovSeconds(3610);
    EXPECT_EQ(clock.Tick(Vop(MPEG4_VOP_I, 0, 4), 25), 3610 * 25 + 4);
    EXPECT_EQ(clock.Tick(Vop(MPEG4_VOP_P, 1, 0), 25), 3611 * 25);
    EXPECT_EQ(clock.Tick(Vop(MPEG4_VOP_B, 0, 10), 25), 3610 * 25 + 10);
    clock.Restart();
    EXPECT_EQ(clock.Tick(Vop(MPEG4_VOP_P, 0, 7), 30000), 7);
}

const REFERENCE_TIME kFrame = 400000;  // 25 frames a second

// A sample of one VOP (25 ticks a second) with the given header bits.
std::vector<BYTE> VopSample(const std::string& bits) {
    return std::vector<BYTE>{0x00, 0x00, 0x01, 0xB6} + Bits(bits);
}
std::vector<BYTE> VopSample(int type, uint32_t modulo, uint32_t increment) {
    return VopSample(Field(uint32_t(type), 2) + std::string(modulo, '1') + "0 1" + Field(increment, 5) + "1 1");
}

Mpeg4LayerTiming Res25() {
    Mpeg4LayerTiming timing;
    ReadMpeg4LayerTiming(kEncoderLayerBFrames.data(), kEncoderLayerBFrames.size(), &timing);
    return timing;
}

struct TimedSample {
    std::vector<BYTE> bytes;
    REFERENCE_TIME tStart;   // expected, the decode slot one frame earlier
    LONGLONG tOffset;        // expected
};

// Times the samples, the n-th in decode slot n (a frame long).
void ExpectTimes(CVopTimer* pTimer, const std::vector<TimedSample>& samples, const char* name) {
    for (size_t n = 0; n < samples.size(); ++n) {
        SampleTimes times;
        times.tStart = REFERENCE_TIME(n) * kFrame;
        times.tStop = times.tStart + kFrame;
        pTimer->Time(samples[n].bytes.data(), samples[n].bytes.size(), &times);
        EXPECT_EQ(times.tStart, samples[n].tStart) << name << ", sample " << n;
        EXPECT_EQ(times.tStop, samples[n].tStart + kFrame) << name << ", sample " << n;
        EXPECT_TRUE(times.bHasOffset) << name << ", sample " << n;
        EXPECT_EQ(times.tOffset, samples[n].tOffset) << name << ", sample " << n;
    }
}

TEST(VopTimer, PresentsEachSampleAtItsTimeCode) {
    // I0 P3 B1 B2 P6 B4 B5, the first presented at its slot: every frame is
    // presented at its number, decoded one slot before the slot it has.
    CVopTimer timer(Res25(), kFrame);
    const std::vector<TimedSample> samples = {
        {VopSample(0, 0, 0), -kFrame, kFrame},     {VopSample(1, 0, 3), 0, 3 * kFrame},
        {VopSample(2, 0, 1), kFrame, 0},           {VopSample(2, 0, 2), 2 * kFrame, 0},
        {VopSample(1, 0, 6), 3 * kFrame, 3 * kFrame}, {VopSample(2, 0, 4), 4 * kFrame, 0},
    };
    ExpectTimes(&timer, samples, "first run");
    // A new run starts the count again; a stream whose time codes start at 10 s
    // is presented from its first slot all the same.
    timer.Restart();
    ExpectTimes(&timer, {{VopSample(0, 10, 0), -kFrame, kFrame}, {VopSample(1, 0, 2), 0, 2 * kFrame}}, "restart");
}

TEST(VopTimer, UnreadableVopsAndJumps) {
    CVopTimer timer(Res25(), kFrame);
    const std::vector<TimedSample> samples = {
        {VopSample(0, 0, 0), -kFrame, kFrame},
        // A marker bit 0: presented at its own slot, 1.
        {VopSample("01 0 0 00001 1 1"), 0, kFrame},
        {{0x00, 0x00, 0x01, 0xB6}, kFrame, kFrame},  // cut after the start code
        {{0x12, 0x34}, 2 * kFrame, kFrame},          // no VOP at all
        // 100 s ahead (the time codes jump): counted anew from its slot, 4.
        {VopSample(1, 100, 4), 3 * kFrame, kFrame},
        {VopSample(1, 0, 7), 4 * kFrame, 3 * kFrame},
        {VopSample(2, 0, 5), 5 * kFrame, 0},
        // Before its decode time: counted anew too.
        {VopSample(2, 0, 0), 6 * kFrame, kFrame},
    };
    ExpectTimes(&timer, samples, "jumps");
}

TEST(VopTimer, LayerFromTheStream) {
    // No configuration: VOPs before the first layer are presented at their slots.
    CVopTimer timer(Mpeg4LayerTiming(), kFrame);
    const std::vector<BYTE> layer = std::vector<BYTE>{0x00, 0x00, 0x01, 0x20} + kEncoderLayerBFrames;
    const std::vector<BYTE> layer30000 = std::vector<BYTE>{0x00, 0x00, 0x01, 0x20} + Layer(1, "0 0001 0 00", 30000);
    ExpectTimes(&timer,
                {{VopSample(1, 0, 9), -kFrame, kFrame},
                 {layer + VopSample(0, 0, 0), 0, kFrame},
                 {VopSample(1, 0, 3), kFrame, 3 * kFrame},
                 // A layer of another resolution: counted anew from its slot, 3.
                 {layer30000 + VopSample("00 0 1 " + Field(3, 15) + " 1 1"), 2 * kFrame, kFrame},
                 {VopSample("01 0 1 " + Field(1004, 15) + " 1 1"), 3 * kFrame, 333667}},
                "layers in the stream");
    EXPECT_EQ(timer.Layer().resolution, 30000u);
    timer.Restart();
    EXPECT_EQ(timer.Layer().resolution, 0u);
}

}  // namespace

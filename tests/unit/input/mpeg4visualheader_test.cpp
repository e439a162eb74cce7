// The synthesised MPEG-4 Visual header and the frame rate it codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "input/framerate.h"
#include "input/mpeg4visualheader.h"

namespace {

std::vector<BYTE> Header(DWORD rate, LONG width, LONG height) {
    std::vector<BYTE> out(MPEG4_VISUAL_HEADER_SIZE + 1, 0x5A);  // one guard byte
    WriteMpeg4VisualHeader(rate, width, height, out.data());
    EXPECT_EQ(out.back(), 0x5A) << "wrote past 29 bytes";
    out.pop_back();
    return out;
}

TEST(Mpeg4VisualHeader, WorkedExample25FpsCif) {
    const std::vector<BYTE> expected = {
        0x00, 0x00, 0x01, 0xB0,  // visual_object_sequence_start_code
        0x03,                    // profile_and_level_indication: Simple Profile, Level 3
        0x00, 0x00, 0x01, 0xB5,  // visual_object_start_code
        0x09,                    // is_visual_object_identifier 0, visual_object_type 0001, video_signal_type 0, stuffing 01
        0x00, 0x00, 0x01, 0x00,  // video_object_start_code, object 0
        0x00, 0x00, 0x01, 0x20,  // video_object_layer_start_code, layer 0
        0x00,  // random_accessible_vol 0, video_object_type_indication 0000000|1 (first 7 bits)
        0xC8,  // ...1 | is_object_layer_identifier 1 | verid 0010 | priority 00|1
        0x88,  // ...1 | aspect_ratio_info 0001 | vol_control_parameters 0 | shape 00
        0xB0,  // marker 1 | vop_time_increment_resolution 25000 = 0110000110101000: 0110000
        0xD4,  // 11010100
        0x50,  // 0 (last bit of 25000) | marker 1 | fixed_vop_rate 0 | marker 1 | width 352 = 0000101100000: 0000
        0xB0,  // 10110000
        0x42,  // 0 (last bit of 352) | marker 1 | height 288 = 0000100100000: 000010
        0x41,  // 0100000 | marker 1
        0x41,  // interlaced 0 | obmc_disable 1 | sprite_enable 00 | not_8_bit 0 | quant_type 0 |
               // quarter_sample 0 | complexity_estimation_disable 1
        0x03,  // resync_marker_disable 0 | data_partitioned 0 | newpred 0 | reduced_resolution 0 |
               // scalability 0 | stuffing 011
    };
    EXPECT_EQ(Header(25000, 352, 288), expected);
}

struct HeaderCase {
    DWORD rate;
    LONG width;
    LONG height;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << "r" << c.rate << "_" << c.width << "x" << c.height; }

class Mpeg4VisualHeaderFormula : public ::testing::TestWithParam<HeaderCase> {};

// Bytes 18..28 as closed formulas of R, W and H; bytes 0..17 fixed.
TEST_P(Mpeg4VisualHeaderFormula, MatchesByteFormulas) {
    const HeaderCase& c = GetParam();
    const DWORD R = c.rate, W = DWORD(c.width), H = DWORD(c.height);
    const std::vector<BYTE> expected = {
        0x00, 0x00, 0x01, 0xB0, 0x03, 0x00, 0x00, 0x01, 0xB5, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20,
        0x00, 0xC8, 0x88,
        BYTE(0x80 | ((R >> 9) & 0x7F)),
        BYTE((R >> 1) & 0xFF),
        BYTE(((R & 1) << 7) | 0x50 | ((W >> 9) & 0x0F)),
        BYTE((W >> 1) & 0xFF),
        BYTE(((W & 1) << 7) | 0x40 | ((H >> 7) & 0x3F)),
        BYTE(((H << 1) | 1) & 0xFF),
        0x41, 0x03,
    };
    EXPECT_EQ(Header(c.rate, c.width, c.height), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Mpeg4VisualHeaderFormula,
    ::testing::Values(HeaderCase{25000, 352, 288}, HeaderCase{29970, 720, 480}, HeaderCase{30000, 1920, 1080},
                      HeaderCase{1, 1, 1}, HeaderCase{65535, 8191, 8191}, HeaderCase{0, 0, 0},
                      // odd values put a 1 in every straddling bit
                      HeaderCase{12345, 4097, 2049}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST(Mpeg4VisualHeader, KeepsLowBitsOfLargeValues) {
    // R modulo 65536; W and H modulo 8192.
    EXPECT_EQ(Header(65536 + 25000, 8192 + 352, 8192 + 288), Header(25000, 352, 288));
    EXPECT_EQ(Header(65536, 8192, 8192), Header(0, 0, 0));
    // Negative sizes keep their low 13 bits too: -1 is 1FFF.
    EXPECT_EQ(Header(25000, -1, -1), Header(25000, 8191, 8191));
}

struct FrameRateCase {
    REFERENCE_TIME avgTimePerFrame;
    DWORD frameRate;
};
void PrintTo(const FrameRateCase& c, std::ostream* os) {
    *os << (c.avgTimePerFrame < 0 ? "minus" : "") << (c.avgTimePerFrame < 0 ? -c.avgTimePerFrame : c.avgTimePerFrame)
        << "_gives_" << c.frameRate;
}

class FrameRateTable : public ::testing::TestWithParam<FrameRateCase> {};

TEST_P(FrameRateTable, FramesPerThousandSeconds) {
    EXPECT_EQ(FrameRateFromAvgTimePerFrame(GetParam().avgTimePerFrame), GetParam().frameRate);
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, FrameRateTable,
    ::testing::Values(FrameRateCase{400000, 25000},          // 25 fps
                      FrameRateCase{333667, 29970},          // 29.97 fps, truncated
                      FrameRateCase{333333, 30000},          // 30 fps
                      FrameRateCase{0, 25000},               // 0 counts as 25 fps
                      FrameRateCase{10000000000LL, 1},       // one frame per 1000 seconds
                      FrameRateCase{10000000001LL, 0},       // above 10,000,000,000
                      FrameRateCase{INT64_MAX, 0},
                      FrameRateCase{1, 1410065408u},         // low 32 bits of 10,000,000,000
                      FrameRateCase{152590, 65535},          // the largest rate whose header keeps it whole
                      FrameRateCase{152587, 65536},          // 65536: the header keeps only 0
                      FrameRateCase{-400000, 0xFFFF9E58u}),  // signed division: -25000 as 32 bits
    [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace

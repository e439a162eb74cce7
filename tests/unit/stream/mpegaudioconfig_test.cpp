// Decoding the 3-byte MPEG audio configuration, against the bytes the filter's
// writer makes.
#include <gtest/gtest.h>

#include "stream/mpegaudioheader.h"

namespace {

struct ConfigCase {
    const char* name;
    std::vector<BYTE> config;
    int layer;
    bool bMpeg1;
    int sampleRateIndex;
    int channels;
};

class MpegAudioConfigDecode : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(MpegAudioConfigDecode, Fields) {
    const ConfigCase& c = GetParam();
    MpegAudioConfig config;
    ASSERT_TRUE(DecodeMpegAudioConfig(c.config, &config));
    EXPECT_EQ(config.layer, c.layer);
    EXPECT_EQ(config.bMpeg1, c.bMpeg1);
    EXPECT_EQ(config.sampleRateIndex, c.sampleRateIndex);
    EXPECT_EQ(config.channels, c.channels);
}

// bits: object type 11101 | index | channels | MPEG-1 | layer code | 00000 (+3 pad bits)
INSTANTIATE_TEST_SUITE_P(
    Configs, MpegAudioConfigDecode,
    ::testing::Values(
        // 11101 0100 0010 1 10 00000 000: 44.1 kHz, stereo, MPEG-1, Layer II
        ConfigCase{"Layer2Stereo44k", {0xEA, 0x16, 0x00}, 2, true, 4, 2},
        // 11101 0111 0001 0 01 00000 000: 22.05 kHz, mono, MPEG-2, Layer III
        ConfigCase{"Layer3Mono22k", {0xEB, 0x89, 0x00}, 3, false, 7, 1},
        // 11101 0011 0001 1 11 00000 000: 48 kHz, mono, MPEG-1, Layer I
        ConfigCase{"Layer1Mono48k", {0xE9, 0x8F, 0x00}, 1, true, 3, 1}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; });

TEST(MpegAudioConfig, RoundTripThroughTheWriter) {
    for (int layer = 1; layer <= 3; ++layer) {
        for (bool mpeg1 : {false, true}) {
            BYTE buffer[3];
            CBitWriter writer;
            writer.Attach(buffer, sizeof(buffer));
            ASSERT_TRUE(WriteMpegAudioHeader(writer, 2, 32000, mpeg1, layer));
            MpegAudioConfig config;
            ASSERT_TRUE(DecodeMpegAudioConfig(std::vector<BYTE>(buffer, buffer + 3), &config));
            EXPECT_EQ(config.layer, layer);
            EXPECT_EQ(config.bMpeg1, mpeg1);
            EXPECT_EQ(config.sampleRateIndex, 5);  // 32 kHz
            EXPECT_EQ(config.channels, 2);
        }
    }
}

TEST(MpegAudioConfig, RefusesWhatNamesNoLayer) {
    MpegAudioConfig config;
    EXPECT_FALSE(DecodeMpegAudioConfig({0xEA, 0x16}, &config));        // two bytes only
    EXPECT_FALSE(DecodeMpegAudioConfig({0x12, 0x16, 0x00}, &config));  // object type 2
    EXPECT_FALSE(DecodeMpegAudioConfig({0xEA, 0x14, 0x00}, &config));  // layer code 00
}

}  // namespace

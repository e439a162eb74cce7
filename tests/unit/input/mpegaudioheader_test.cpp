// CBitWriter and WriteMpegAudioHeader against byte vectors.
#include <gtest/gtest.h>

#include <vector>

#include "input/mpegaudioheader.h"
#include "testcasename.h"

namespace {

struct AudioHeaderCase {
    const char* name;
    int channels;
    DWORD rate;
    bool mpeg1;
    int layer;
    bool ok;
    DWORD bits;                 // bit count after the call
    std::vector<BYTE> prefix;   // first bytes of the buffer after the call
};
TM_PRINT_CASE_AS_NAME(AudioHeaderCase)

// Bit strings: object type (5) | frequency index (4) | channels (4) | MPEG-1 (1) | layer (2) | zero (5)
const AudioHeaderCase kAudioHeaderCases[] = {
    // 11101 0100 0010 1 10 00000 = EA 16 00
    {"44100_stereo_mpeg1_layer2", 2, 44100, true, 2, true, 21, {0xEA, 0x16, 0x00}},
    // 11101 0100 0010 1 01 00000 = EA 15 00
    {"44100_stereo_mpeg1_layer3", 2, 44100, true, 3, true, 21, {0xEA, 0x15, 0x00}},
    // 11101 0011 0001 1 11 00000 = E9 8F 00
    {"48000_mono_mpeg1_layer1", 1, 48000, true, 1, true, 21, {0xE9, 0x8F, 0x00}},
    // 11101 0111 0010 0 01 00000 = EB 91 00
    {"22050_stereo_mpeg2_layer3", 2, 22050, false, 3, true, 21, {0xEB, 0x91, 0x00}},
    // 11101 1011 0000 1 10 00000 = ED 86 00: 8000 Hz (index 11), channel configuration 0
    {"8000_zero_channels", 0, 8000, true, 2, true, 21, {0xED, 0x86, 0x00}},
    // 11101 0000 0110 1 10 00000 = E8 36 00: 96000 Hz (index 0), 6 channels
    {"96000_six_channels", 6, 96000, true, 2, true, 21, {0xE8, 0x36, 0x00}},
    // 11101 1100 0001 1 10 00000 = EE 0E 00: 7350 Hz, last entry of the table (index 12)
    {"7350_mono", 1, 7350, true, 2, true, 21, {0xEE, 0x0E, 0x00}},
    // 11101 1111, then stop: EF 80, 9 bits; the rest of the buffer stays zero
    {"44101_not_in_table", 2, 44101, true, 2, false, 9, {0xEF, 0x80, 0x00}},
    // nothing written
    {"seven_channels", 7, 44100, true, 2, false, 0, {0x00, 0x00, 0x00}},
    {"negative_channels", -1, 44100, true, 2, false, 0, {0x00, 0x00, 0x00}},
    // 11101 0100 0010, then stop: EA 10, 13 bits
    {"layer_4", 2, 44100, true, 4, false, 13, {0xEA, 0x10, 0x00}},
    {"layer_0", 2, 44100, true, 0, false, 13, {0xEA, 0x10, 0x00}},
};

class MpegAudioHeaderTable : public ::testing::TestWithParam<AudioHeaderCase> {};

TEST_P(MpegAudioHeaderTable, WritesBitsAndReportsResult) {
    const AudioHeaderCase& c = GetParam();
    BYTE buffer[20];
    std::fill(buffer, buffer + sizeof(buffer), 0xAA);
    CBitWriter writer;
    ASSERT_EQ(writer.Attach(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(WriteMpegAudioHeader(writer, c.channels, c.rate, c.mpeg1, c.layer), c.ok);
    EXPECT_EQ(writer.GetBitCount(), c.bits);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + c.prefix.size()), c.prefix);
    for (size_t i = c.prefix.size(); i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], 0) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Vectors, MpegAudioHeaderTable, ::testing::ValuesIn(kAudioHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One step of a bit writer script: PutBits(value, count), then the expected count.
struct BitStep {
    BYTE value;
    UINT count;
    DWORD bitsAfter;
};

struct BitWriterCase {
    const char* name;
    DWORD size;                  // buffer length given to Attach
    std::vector<BitStep> steps;
    std::vector<BYTE> bytes;     // the whole buffer afterwards
};
TM_PRINT_CASE_AS_NAME(BitWriterCase)

const BitWriterCase kBitWriterCases[] = {
    // 5 bits fit a 1-byte buffer; 4 more would pass its end and are dropped
    {"one_byte_buffer_drops_overflow", 1, {{0x1D, 5, 5}, {0x0F, 4, 5}}, {0xE8}},
    // a dropped write does not block a later one that fits: 11101 then 111
    {"fits_after_drop", 1, {{0x1D, 5, 5}, {0x0F, 4, 5}, {0x07, 3, 8}}, {0xEF}},
    // only the low 3 bits of 0xFF: 111 at the top of byte 0
    {"value_masked_to_count", 2, {{0xFF, 3, 3}}, {0xE0, 0x00}},
    // count 0 and counts above 8 are ignored
    {"count_zero_ignored", 1, {{0xFF, 0, 0}}, {0x00}},
    {"count_nine_ignored", 2, {{0xFF, 9, 0}}, {0x00, 0x00}},
    // 6 bits, then 5 straddling into byte 1: 101010 | 11011 -> 1010 1011 | 011x xxxx
    {"straddles_byte_boundary", 2, {{0x2A, 6, 6}, {0x1B, 5, 11}}, {0xAB, 0x60}},
    // 8 whole bytes worth, then one more bit at the very end of a 2-byte buffer
    {"fills_buffer_exactly", 2, {{0x81, 8, 8}, {0x7F, 7, 15}, {0x01, 1, 16}, {0x01, 1, 16}}, {0x81, 0xFF}},
    // an empty buffer takes nothing
    {"empty_buffer", 0, {{0x01, 1, 0}}, {}},
};

class BitWriterTable : public ::testing::TestWithParam<BitWriterCase> {};

TEST_P(BitWriterTable, AppendsWithinBounds) {
    const BitWriterCase& c = GetParam();
    // One guard byte after the buffer shows a write past its end.
    std::vector<BYTE> storage(c.size + 1, 0x5A);
    CBitWriter writer;
    EXPECT_EQ(writer.GetBitCount(), 0u);
    ASSERT_EQ(writer.Attach(storage.data(), c.size), 0);
    for (const BitStep& step : c.steps) {
        writer.PutBits(step.value, step.count);
        EXPECT_EQ(writer.GetBitCount(), step.bitsAfter);
    }
    EXPECT_EQ(std::vector<BYTE>(storage.begin(), storage.begin() + c.size), c.bytes);
    EXPECT_EQ(storage[c.size], 0x5A) << "guard byte";
}

INSTANTIATE_TEST_SUITE_P(Bounds, BitWriterTable, ::testing::ValuesIn(kBitWriterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitWriter, AttachZeroesAndRestarts) {
    BYTE buffer[3] = {0xFF, 0xFF, 0xFF};
    CBitWriter writer;
    writer.Attach(buffer, 3);
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2], 0);
    writer.PutBits(0x05, 3);
    EXPECT_EQ(writer.GetBitCount(), 3u);
    buffer[2] = 0x11;
    writer.Attach(buffer, 3);
    EXPECT_EQ(writer.GetBitCount(), 0u);
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2], 0);
}

TEST(BitWriter, NullBufferTakesNothing) {
    CBitWriter writer;
    EXPECT_EQ(writer.Attach(nullptr, 16), 0);
    writer.PutBits(0x01, 1);
    EXPECT_EQ(writer.GetBitCount(), 0u);
}

}  // namespace

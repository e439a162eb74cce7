// CBitWriter and WriteMpegAudioHeader against byte vectors: one table of scripts,
// each a buffer size, a list of writes with the bit count after each, and the
// buffer's bytes at the end.
#include <gtest/gtest.h>

#include <vector>

#include "stream/mpegaudioheader.h"
#include "testcasename.h"

namespace {

// One write: PutBits(value, count), or WriteMpegAudioHeader(channels, rate, mpeg1,
// layer) with its expected result.
struct Write {
    bool header;
    BYTE value;
    UINT count;
    int channels;
    DWORD rate;
    bool mpeg1;
    int layer;
    bool ok;
    DWORD bitsAfter;
};

Write Put(BYTE value, UINT count, DWORD bitsAfter) { return {false, value, count, 0, 0, false, 0, false, bitsAfter}; }
Write Header(int channels, DWORD rate, bool mpeg1, int layer, bool ok, DWORD bitsAfter) {
    return {true, 0, 0, channels, rate, mpeg1, layer, ok, bitsAfter};
}

struct WriterCase {
    const char* name;
    DWORD size;                // buffer length given to Attach
    std::vector<Write> writes;
    std::vector<BYTE> bytes;   // first bytes of the buffer; every later byte must be zero
};
TM_PRINT_CASE_AS_NAME(WriterCase)

// Header bit strings: object type (5) | frequency index (4) | channels (4) | MPEG-1 (1) | layer (2) | zero (5)
const WriterCase kWriterCases[] = {
    // 11101 0100 0010 1 10 00000 = EA 16 00
    {"header_44100_stereo_mpeg1_layer2", 20, {Header(2, 44100, true, 2, true, 21)}, {0xEA, 0x16, 0x00}},
    // 11101 0100 0010 1 01 00000 = EA 15 00
    {"header_44100_stereo_mpeg1_layer3", 20, {Header(2, 44100, true, 3, true, 21)}, {0xEA, 0x15, 0x00}},
    // 11101 0011 0001 1 11 00000 = E9 8F 00
    {"header_48000_mono_mpeg1_layer1", 20, {Header(1, 48000, true, 1, true, 21)}, {0xE9, 0x8F, 0x00}},
    // 11101 0111 0010 0 01 00000 = EB 91 00
    {"header_22050_stereo_mpeg2_layer3", 20, {Header(2, 22050, false, 3, true, 21)}, {0xEB, 0x91, 0x00}},
    // 11101 1011 0000 1 10 00000 = ED 86 00: 8000 Hz is index 11, 0 channels is written as 0
    {"header_8000_zero_channels", 20, {Header(0, 8000, true, 2, true, 21)}, {0xED, 0x86, 0x00}},
    // 11101 0000 0110 1 10 00000 = E8 36 00: 96000 Hz is index 0, 6 channels
    {"header_96000_six_channels", 20, {Header(6, 96000, true, 2, true, 21)}, {0xE8, 0x36, 0x00}},
    // 11101 1100 0001 1 10 00000 = EE 0E 00: 7350 Hz, the table's last entry (index 12)
    {"header_7350_mono", 20, {Header(1, 7350, true, 2, true, 21)}, {0xEE, 0x0E, 0x00}},
    // 11101 1111, then stop: EF 80, 9 bits
    {"header_44101_not_in_table", 20, {Header(2, 44101, true, 2, false, 9)}, {0xEF, 0x80}},
    // nothing written
    {"header_seven_channels", 20, {Header(7, 44100, true, 2, false, 0)}, {}},
    {"header_negative_channels", 20, {Header(-1, 44100, true, 2, false, 0)}, {}},
    // 11101 0100 0010, then stop: EA 10, 13 bits
    {"header_layer_4", 20, {Header(2, 44100, true, 4, false, 13)}, {0xEA, 0x10}},
    {"header_layer_0", 20, {Header(2, 44100, true, 0, false, 13)}, {0xEA, 0x10}},
    // a 2-byte buffer holds 16 of the 21 bits: 11101 0100 0010 1 10, the zeros dropped
    {"header_buffer_too_short", 2, {Header(2, 44100, true, 2, false, 16)}, {0xEA, 0x16}},
    // written after 3 bits already there: 101 | 11101 0100 0010 1 10 00000 -> BD 42 C0 00
    {"header_after_other_bits", 20, {Put(0x05, 3, 3), Header(2, 44100, true, 2, true, 24)},
     {0xBD, 0x42, 0xC0, 0x00}},
    // 5 bits fit a 1-byte buffer; 4 more would pass its end and are dropped
    {"bits_one_byte_buffer_drops_overflow", 1, {Put(0x1D, 5, 5), Put(0x0F, 4, 5)}, {0xE8}},
    // a dropped write does not block a later one that fits: 11101 then 111
    {"bits_fit_after_drop", 1, {Put(0x1D, 5, 5), Put(0x0F, 4, 5), Put(0x07, 3, 8)}, {0xEF}},
    // only the low 3 bits of 0xFF: 111 at the top of byte 0
    {"bits_value_masked_to_count", 2, {Put(0xFF, 3, 3)}, {0xE0}},
    // count 0 and counts above 8 are ignored
    {"bits_count_zero_ignored", 1, {Put(0xFF, 0, 0)}, {}},
    {"bits_count_nine_ignored", 2, {Put(0xFF, 9, 0)}, {}},
    // 6 bits, then 5 straddling into byte 1: 101010 | 11011 -> 1010 1011 | 011x xxxx
    {"bits_straddle_byte_boundary", 2, {Put(0x2A, 6, 6), Put(0x1B, 5, 11)}, {0xAB, 0x60}},
    // a whole byte, 7 bits, the last bit of a 2-byte buffer, then one bit too many
    {"bits_fill_buffer_exactly", 2, {Put(0x81, 8, 8), Put(0x7F, 7, 15), Put(0x01, 1, 16), Put(0x01, 1, 16)},
     {0x81, 0xFF}},
    // an empty buffer takes nothing
    {"bits_empty_buffer", 0, {Put(0x01, 1, 0), Header(2, 44100, true, 2, false, 0)}, {}},
};

class BitWriterTable : public ::testing::TestWithParam<WriterCase> {};

TEST_P(BitWriterTable, WritesWithinBounds) {
    const WriterCase& c = GetParam();
    // Filled with a marker that Attach must clear; one guard byte after the buffer
    // shows a write past its end.
    std::vector<BYTE> storage(c.size + 1, 0x5A);
    CBitWriter writer;
    EXPECT_EQ(writer.GetBitCount(), 0u);
    ASSERT_EQ(writer.Attach(storage.data(), c.size), 0);
    for (size_t i = 0; i < c.writes.size(); ++i) {
        const Write& w = c.writes[i];
        if (w.header) {
            EXPECT_EQ(WriteMpegAudioHeader(writer, w.channels, w.rate, w.mpeg1, w.layer), w.ok) << "write " << i;
        } else {
            writer.PutBits(w.value, w.count);
        }
        EXPECT_EQ(writer.GetBitCount(), w.bitsAfter) << "write " << i;
    }
    ASSERT_LE(c.bytes.size(), size_t(c.size));
    EXPECT_EQ(std::vector<BYTE>(storage.begin(), storage.begin() + std::ptrdiff_t(c.bytes.size())), c.bytes);
    for (size_t i = c.bytes.size(); i < c.size; ++i) EXPECT_EQ(storage[i], 0) << "byte " << i;
    EXPECT_EQ(storage[c.size], 0x5A) << "guard byte";
}

INSTANTIATE_TEST_SUITE_P(Vectors, BitWriterTable, ::testing::ValuesIn(kWriterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitWriter, AttachAgainRestarts) {
    BYTE buffer[3];
    CBitWriter writer;
    writer.Attach(buffer, 3);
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

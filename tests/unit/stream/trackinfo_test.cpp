// TrackInfo: the limits of SetParams, the configuration copy of SetConfig and the
// bytes of one track table entry.
#include <gtest/gtest.h>

#include <vector>

#include "stream/trackinfo.h"

namespace {

TEST(TrackInfo, NewRecordHasNoValues) {
    TrackInfo track;
    EXPECT_EQ(track.StreamId(), -1);
    EXPECT_EQ(track.StreamType(), 0);
    EXPECT_EQ(track.Rate(), 0u);
    EXPECT_EQ(track.Width(), 0);
    EXPECT_EQ(track.Height(), 0);
    EXPECT_EQ(track.ConfigSize(), 0);
    EXPECT_EQ(track.Config(), nullptr);
    EXPECT_EQ(track.Write(nullptr), 18u);
}

struct ParamsCase {
    LONG streamId, width, height;
    bool accepted;
};

TEST(TrackInfo, SetParamsLimits) {
    const ParamsCase cases[] = {
        {0, 0, 0, true},         // lowest id, audio sizes
        {239, 8192, 8192, true}, // every upper limit itself
        {240, 0, 0, false},      // id one past the limit
        {-1, 0, 0, false},       // negative id
        {1, 8193, 0, false},     // width one past the limit
        {1, 0, 8193, false},     // height one past the limit
        {1, -1, 0, false},       // negative width
        {1, 0, -1, false},       // negative height
    };
    for (const ParamsCase& c : cases) {
        TrackInfo track;
        ASSERT_TRUE(track.SetParams(7, 3, 11, 12, 13));
        EXPECT_EQ(track.SetParams(c.streamId, -1, 48000, c.width, c.height), c.accepted) << c.streamId;
        if (c.accepted) {
            EXPECT_EQ(track.StreamId(), c.streamId);
            EXPECT_EQ(track.StreamType(), -1);
            EXPECT_EQ(track.Rate(), 48000u);
            EXPECT_EQ(track.Width(), c.width);
            EXPECT_EQ(track.Height(), c.height);
        } else {  // the former values stay
            EXPECT_EQ(track.StreamId(), 7);
            EXPECT_EQ(track.StreamType(), 3);
            EXPECT_EQ(track.Rate(), 11u);
            EXPECT_EQ(track.Width(), 12);
            EXPECT_EQ(track.Height(), 13);
        }
    }
}

TEST(TrackInfo, SetConfigCopiesTheBytes) {
    BYTE source[] = {0x00, 0x00, 0x01, 0xB0, 0x01};
    TrackInfo track;
    ASSERT_TRUE(track.SetConfig(5, source));
    source[0] = 0xEE;  // the record keeps its own copy
    ASSERT_EQ(track.ConfigSize(), 5);
    ASSERT_NE(track.Config(), source);
    EXPECT_EQ(std::vector<BYTE>(track.Config(), track.Config() + 5), (std::vector<BYTE>{0x00, 0x00, 0x01, 0xB0, 0x01}));
}

TEST(TrackInfo, SetConfigRefusalsAndEmptying) {
    const BYTE first[] = {1, 2, 3};
    const BYTE other[] = {9};
    struct Case {
        LONG size;
        const BYTE* bytes;
        bool result;
        LONG sizeAfter;  // 3: the first configuration stays
    } cases[] = {
        {1, nullptr, false, 3},  // no bytes given
        {0, nullptr, false, 3},  // no bytes given, even for size 0
        {-1, other, false, 3},   // negative size
        {0, other, true, 0},     // size 0 empties the record
        {1, other, true, 1},     // replaced
    };
    for (const Case& c : cases) {
        TrackInfo track;
        ASSERT_TRUE(track.SetConfig(3, first));
        EXPECT_EQ(track.SetConfig(c.size, c.bytes), c.result) << c.size;
        EXPECT_EQ(track.ConfigSize(), c.sizeAfter) << c.size;
        if (c.sizeAfter == 0) {
            EXPECT_EQ(track.Config(), nullptr);
        } else if (c.sizeAfter == 3) {
            EXPECT_EQ(track.Config()[2], 3);
        } else {
            EXPECT_EQ(track.Config()[0], 9);
        }
    }
}

TEST(TrackInfo, WriteEntryBytes) {
    const BYTE config[] = {0xAA, 0xBB, 0xCC};
    TrackInfo track;
    ASSERT_TRUE(track.SetParams(0x1D, -1, 0x01020304, 8192, 0x1E0));
    ASSERT_TRUE(track.SetConfig(3, config));
    const std::vector<BYTE> expected = {
        0x1D,                    // streamId 29
        0xFF,                    // streamType -1, low 8 bits
        0x04, 0x03, 0x02, 0x01,  // rate 0x01020304
        0x00, 0x20, 0x00, 0x00,  // width 8192
        0xE0, 0x01, 0x00, 0x00,  // height 480
        0x03, 0x00, 0x00, 0x00,  // configSize 3
        0xAA, 0xBB, 0xCC,        // config
    };
    std::vector<BYTE> buffer(expected.size() + 4, 0x5A);  // 4 guard bytes
    EXPECT_EQ(track.Write(nullptr), expected.size());
    EXPECT_EQ(track.Write(buffer.data()), expected.size());
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + expected.size()), expected);
    EXPECT_EQ(std::vector<BYTE>(buffer.end() - 4, buffer.end()), std::vector<BYTE>(4, 0x5A));
}

TEST(TrackInfo, WriteTakesLowBitsOfStreamType) {
    TrackInfo track;
    ASSERT_TRUE(track.SetParams(2, 0x1234, 1, 0, 0));
    BYTE buffer[18] = {};
    track.Write(buffer);
    EXPECT_EQ(buffer[1], 0x34);
}

}  // namespace

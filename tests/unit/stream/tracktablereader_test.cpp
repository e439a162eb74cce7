// Reading the track table block: field order, little-endian values, the signed
// type byte, and the ways a block can be cut short or overlong.
#include <gtest/gtest.h>

#include "stream/trackregistry.h"
#include "stream/tracktablereader.h"

namespace {

// Two tracks, ids 1 and 3, configurations of 0 and 5 bytes: 1 + 18 + 23 = 42 bytes.
const std::vector<BYTE> kTwoTracks = {
    0x02,                    // entry count
    0x01,                    // [0] streamId 1
    0x00,                    //     streamType 0 (MPEG-4 video)
    0xA8, 0x61, 0x00, 0x00,  //     rate 25000
    0x60, 0x01, 0x00, 0x00,  //     width 352
    0x20, 0x01, 0x00, 0x00,  //     height 288
    0x00, 0x00, 0x00, 0x00,  //     configSize 0
    0x03,                    // [1] streamId 3
    0xFF,                    //     streamType -1 (unrecognised)
    0x44, 0xAC, 0x00, 0x00,  //     rate 44100
    0x00, 0x00, 0x00, 0x00,  //     width 0
    0x00, 0x00, 0x00, 0x00,  //     height 0
    0x05, 0x00, 0x00, 0x00,  //     configSize 5
    0x00, 0x00, 0x01, 0xB0, 0x01,  // config
};

// Ids 1 and 3 leave a gap, so a parser or lookup that confused an id with an index would show up
// here.
TEST(TrackTable, ReadsEveryFieldOfEachEntry) {
    std::vector<MuxTrack> tracks;
    std::string error;
    ASSERT_TRUE(ParseTrackTable(kTwoTracks.data(), kTwoTracks.size(), &tracks, &error)) << error;
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].streamId, 1);
    EXPECT_EQ(tracks[0].streamType, 0);
    // Low byte first: A8 61 00 00 is 0x000061A8, which is 25000. Read the other way round it would
    // be far larger.
    EXPECT_EQ(tracks[0].rate, 25000u);
    EXPECT_EQ(tracks[0].width, 352u);
    EXPECT_EQ(tracks[0].height, 288u);
    EXPECT_TRUE(tracks[0].config.empty());
    EXPECT_EQ(tracks[1].streamId, 3);
    // The byte 0xFF has to be widened as a signed value. Read as unsigned it would come out as
    // 255.
    EXPECT_EQ(tracks[1].streamType, -1);
    EXPECT_EQ(tracks[1].rate, 44100u);
    EXPECT_EQ(tracks[1].config, (std::vector<BYTE>{0x00, 0x00, 0x01, 0xB0, 0x01}));
    // The lookup goes by stream id and returns a pointer into the vector itself, so id 3 gives the
    // element at index 1. Id 2 would be a valid position in a longer list but belongs to no track
    // here, hence null.
    EXPECT_EQ(FindTrack(tracks, 3), &tracks[1]);
    EXPECT_EQ(FindTrack(tracks, 2), nullptr);
}

// Round trip through the writer. Stream 2 is set before stream 1, yet the table must list them in
// id order, so tracks[0] is stream 1.
TEST(TrackTable, ReadsWhatTheRegistryWrites) {
    CTrackRegistry registry;
    const BYTE config[3] = {0xEB, 0x89, 0x00};
    registry.SetTrack(2, 8, 22050, 0, 0, 3, config);
    registry.SetTrack(1, 0, 29970, 176, 144, 0, nullptr);
    // The call with null only returns the size needed, which the second call then fills. Here that
    // is 1 + 18 + (18 + 3) = 40 bytes. The parentheses matter: braces would make a vector holding
    // that one value.
    std::vector<BYTE> block(registry.WriteTrackTable(nullptr));
    registry.WriteTrackTable(block.data());
    std::vector<MuxTrack> tracks;
    std::string error;
    ASSERT_TRUE(ParseTrackTable(block.data(), block.size(), &tracks, &error)) << error;
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].streamId, 1);
    EXPECT_EQ(tracks[0].rate, 29970u);
    EXPECT_EQ(tracks[0].width, 176u);
    EXPECT_EQ(tracks[1].streamType, 8);
    EXPECT_EQ(tracks[1].config, std::vector<BYTE>(config, config + 3));
}

TEST(TrackTable, EmptyRegistryIsOneZeroByte) {
    const BYTE block[1] = {0x00};
    // Starts with one element, so the empty result shows that the parser drops what the caller's
    // vector held before.
    std::vector<MuxTrack> tracks(1);
    std::string error;
    EXPECT_TRUE(ParseTrackTable(block, 1, &tracks, &error));
    EXPECT_TRUE(tracks.empty());
}

// Where the cuts fall: byte 0 is the count, bytes 1 to 18 are entry 0, bytes 19 to 36 are the
// fixed part of entry 1 and bytes 37 to 41 its configuration.
struct BadBlock {
    const char* name;
    size_t cbKept;      // the first cbKept bytes of kTwoTracks
    bool bExtraByte;    // one byte appended after them
    const char* error;  // what the message must mention
};

class TrackTableRefuses : public ::testing::TestWithParam<BadBlock> {};

TEST_P(TrackTableRefuses, CutShortOrOverlong) {
    std::vector<BYTE> block(kTwoTracks.begin(), kTwoTracks.begin() + static_cast<long>(GetParam().cbKept));
    if (GetParam().bExtraByte) block.push_back(0x00);
    std::vector<MuxTrack> tracks;
    std::string error;
    // With nothing kept, data() may be null, so the refusal has to come from the size alone.
    EXPECT_FALSE(ParseTrackTable(block.data(), block.size(), &tracks, &error));
    // Only a fragment of the message is compared, so its remaining wording may change without
    // breaking the case.
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Keeping 18 bytes leaves 17 of the 18 that entry 0 needs, 30 leaves 11 of 18 for entry 1, and 41
// leaves 4 of its 5 configuration bytes. The last case keeps the whole table and adds a 43rd byte.
INSTANTIATE_TEST_SUITE_P(Blocks, TrackTableRefuses,
                         ::testing::Values(BadBlock{"Empty", 0, false, "empty"},
                                           BadBlock{"CountOnly", 1, false, "entry 0 is cut short"},
                                           BadBlock{"FirstHeadShort", 18, false, "entry 0 is cut short"},
                                           BadBlock{"SecondHeadShort", 30, false, "entry 1 is cut short"},
                                           BadBlock{"ConfigShort", 41, false, "configuration of track table entry 1"},
                                           BadBlock{"TrailingByte", 42, true, "1 bytes after its last entry"}),
                         [](const ::testing::TestParamInfo<BadBlock>& info) { return info.param.name; });

}  // namespace

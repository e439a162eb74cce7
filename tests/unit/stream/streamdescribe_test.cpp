// Text descriptions of track table blocks and packets, whole and cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/muxstreamtypes.h"
#include "stream/streamdescribe.h"
#include "stream/trackregistry.h"

namespace {

// Checks the text made from track tables and packets by comparing whole strings, line breaks and
// spacing included. Most table blocks come from a real CTrackRegistry by way of this helper, so
// the describing code is tested against what the writing code produces; packets are spelled out as
// bytes. Damaged input is imitated by passing a shorter length, and the text must then say what is
// absent instead of reading on.
std::vector<BYTE> Table(const CTrackRegistry& tracks) {
    // With a null pointer WriteTrackTable only returns the size it needs. The second call is given
    // no capacity, so the registry must not change between the two.
    std::vector<BYTE> block(tracks.WriteTrackTable(nullptr));
    tracks.WriteTrackTable(block.data());
    return block;
}

TEST(DescribeTrackTable, ListsEveryEntry) {
    const BYTE config[] = {0x00, 0x00, 0x01, 0xB0, 0x01};
    CTrackRegistry tracks;
    // Stream 3 is registered first but is listed second, because the registry orders its entries
    // by id. The size is 1 + 18 + (18 + 5) = 42.
    tracks.SetTrack(3, MUXSTREAM_MPEG4_VIDEO, 25000, 320, 240, 5, config);
    tracks.SetTrack(1, MUXSTREAM_UNKNOWN, 44100, 0, 0, 0, nullptr);
    const std::vector<BYTE> block = Table(tracks);
    // An entry without configuration ends after configSize=0, with no config field. The type of
    // stream 1 is held in a single byte and has to come back as -1, not 255.
    EXPECT_EQ(DescribeTrackTable(block.data(), block.size()),
              "[TrackTable] size=42 count=2\n"
              "  [Track] streamId=1 streamType=-1 (UNKNOWN) rate=44100 width=0 height=0 configSize=0\n"
              "  [Track] streamId=3 streamType=0 (MPEG4_VIDEO) rate=25000 width=320 height=240 configSize=5"
              " config=00 00 01 b0 01\n");
}

TEST(DescribeTrackTable, SaysWhereABlockIsCutShort) {
    const BYTE config[] = {0xAA, 0xBB};
    CTrackRegistry tracks;
    tracks.SetTrack(2, MUXSTREAM_AUDIO_6, 8000, 0, 0, 2, config);
    const std::vector<BYTE> block = Table(tracks);  // 1 + 18 + 2 bytes
    // Length 10 leaves 9 of the 18 fixed entry bytes, so no field is shown. Length 20 is the
    // count, the full 18 bytes and 1 of 2 config bytes: the fields are shown, but the partial
    // configuration is only counted.
    struct Case {
        size_t cbBlock;
        std::string expected;
    } cases[] = {
        {0, "[TrackTable] size=0 truncated: no count byte\n"},
        {10, "[TrackTable] size=10 count=1\n  [Track] truncated: headBytes=9\n"},
        {20,
         "[TrackTable] size=20 count=1\n  [Track] streamId=2 streamType=6 (AUDIO_6) rate=8000 width=0 height=0 "
         "configSize=2 truncated: configBytes=1\n"},
    };
    // The block keeps all its 21 bytes and only the stated length shrinks, so reading past that
    // length would show up as wrong text.
    for (const Case& c : cases) EXPECT_EQ(DescribeTrackTable(block.data(), c.cbBlock), c.expected);
}

TEST(DescribeTrackTable, ReportsTrailingBytes) {
    const BYTE block[] = {0x00, 0x11, 0x22};  // count 0, then two stray bytes
    // The count byte accounts for one of the three bytes, and the other two are reported, not
    // ignored.
    EXPECT_EQ(DescribeTrackTable(block, sizeof(block)), "[TrackTable] size=3 count=0\n  trailing: bytes=2\n");
}

TEST(DescribePacket, ShowsHeadTimeBlockAndPayload) {
    // The caller states whether there is a time block; it is not guessed from the bytes. The head
    // is 2 bytes without it and 2 + 8 + 8 = 18 with it. In the last row even the stream id goes
    // unreported, although its byte is there, because the head is incomplete.
    struct Case {
        std::vector<BYTE> packet;
        bool bTimeBlock;
        std::string expected;
    } cases[] = {
        {{0x07, 0x00}, false, "[Packet] size=2 streamId=7 reserved=0 payloadSize=0\n"},
        {{0x02, 0x00, 0xC0, 0x5D, 0, 0, 0, 0, 0, 0, 0xC0, 0x5D, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD},
         true,
         "[Packet] size=20 streamId=2 reserved=0 T=24000 T2=24000 payloadSize=2 payload=ab cd\n"},
        {{0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         true,
         "[Packet] size=18 streamId=1 reserved=0 T=-2 T2=-2 payloadSize=0\n"},
        {{0x01}, false, "[Packet] size=1 truncated: headBytesExpected=2\n"},
        {{0x01, 0x00, 0x00}, true, "[Packet] size=3 truncated: headBytesExpected=18\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribePacket(c.packet.data(), c.packet.size(), c.bTimeBlock), c.expected);
}

TEST(DescribePacket, ShowsAtMostSixteenPayloadBytes) {
    std::vector<BYTE> packet = {0x05, 0x00};
    for (BYTE b = 0; b < 20; ++b) packet.push_back(b);
    // The size fields still give the full figures, 20 payload bytes and 2 + 20 = 22 in all; only
    // the hex dump stops after 16 bytes, and the dots mark the cut.
    EXPECT_EQ(DescribePacket(packet.data(), packet.size(), false),
              "[Packet] size=22 streamId=5 reserved=0 payloadSize=20"
              " payload=00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ...\n");
}

TEST(StreamTypeName, NamesEveryCode) {
    // The upper-case UNKNOWN names a real code, while the lower-case unknown below is the fallback
    // for values without a name.
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_UNKNOWN), "UNKNOWN");
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_MPEG4_VIDEO), "MPEG4_VIDEO");
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_AUDIO_1), "AUDIO_1");
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_VIDEO_4), "VIDEO_4");
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_VIDEO_5), "VIDEO_5");
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_AUDIO_6), "AUDIO_6");
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_AUDIO_7), "AUDIO_7");
    EXPECT_STREQ(StreamTypeName(MUXSTREAM_MPEG_AUDIO), "MPEG_AUDIO");
    EXPECT_STREQ(StreamTypeName(2), "unknown");  // codes 2 and 3 are never produced
    EXPECT_STREQ(StreamTypeName(9), "unknown");
}

}  // namespace

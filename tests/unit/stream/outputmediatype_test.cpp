// The output media type: its identifiers and fields, and its format block built
// from the track registry.
#include <gtest/gtest.h>

#include <vector>

#include "tesselmux/muxguids.h"
#include "stream/outputmediatype.h"

namespace {

// Follows the output media type through its states: constructed, built from an empty registry,
// built with a track, and rebuilt after the track is gone. The three identifiers are in place from
// construction, while the format block appears only with Build. That block is a snapshot of the
// registry, so a change to the tracks shows only after another Build. IsOutputMediaType is tested
// apart from this, on media types filled in by hand.
TEST(OutputMediaType, EmptyRegistryGivesTheThreeIdentifiersAndOneZeroByte) {
    CTrackRegistry tracks;
    COutputMediaType type;
    ASSERT_EQ(type.Build(tracks), S_OK);
    const AM_MEDIA_TYPE& mt = type.Type();
    EXPECT_TRUE(IsEqualGUID(mt.majortype, MEDIATYPE_Stream));
    EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_Mpeg4MuxStream));
    EXPECT_TRUE(IsEqualGUID(mt.formattype, FORMAT_Mpeg4MuxTrackTable));
    EXPECT_EQ(mt.bFixedSizeSamples, TRUE);
    EXPECT_EQ(mt.bTemporalCompression, FALSE);
    EXPECT_EQ(mt.lSampleSize, 1u);
    EXPECT_EQ(mt.pUnk, nullptr);
    // These two checks are ASSERTs because the line after them reads through pbFormat.
    ASSERT_EQ(mt.cbFormat, 1u);
    ASSERT_NE(mt.pbFormat, nullptr);
    EXPECT_EQ(mt.pbFormat[0], 0x00);  // entry count 0
}

TEST(OutputMediaType, FormatBlockIsTheTrackTableOfTheMoment) {
    const BYTE config[] = {0x12, 0x10};
    CTrackRegistry tracks;
    tracks.SetTrack(1, 8, 48000, 0, 0, 2, config);
    COutputMediaType type;
    ASSERT_EQ(type.Build(tracks), S_OK);
    // Fields wider than a byte are stored low byte first: 48000 is 0xBB80, written 80 BB 00 00.
    // The whole block is 1 count byte, 18 fixed bytes and 2 config bytes, 21 in all.
    const std::vector<BYTE> expected = {
        0x01,                    // entry count 1
        0x01,                    // streamId 1
        0x08,                    // streamType 8
        0x80, 0xBB, 0x00, 0x00,  // rate 48000
        0x00, 0x00, 0x00, 0x00,  // width 0
        0x00, 0x00, 0x00, 0x00,  // height 0
        0x02, 0x00, 0x00, 0x00,  // configSize 2
        0x12, 0x10,              // config
    };
    const AM_MEDIA_TYPE& mt = type.Type();
    ASSERT_EQ(mt.cbFormat, expected.size());
    EXPECT_EQ(std::vector<BYTE>(mt.pbFormat, mt.pbFormat + mt.cbFormat), expected);
    // Format() hands out the very block that the media type points to, not a copy of it.
    EXPECT_EQ(type.Format(), mt.pbFormat);
    EXPECT_EQ(type.FormatSize(), expected.size());

    tracks.RemoveTrack(1);  // a rebuild reflects the change
    // Building again on the same object replaces the 21-byte block with the single count byte.
    ASSERT_EQ(type.Build(tracks), S_OK);
    ASSERT_EQ(type.Type().cbFormat, 1u);
    EXPECT_EQ(type.Type().pbFormat[0], 0x00);
}

TEST(OutputMediaType, BeforeBuildHoldsNoFormatBlock) {
    COutputMediaType type;
    EXPECT_EQ(type.Type().cbFormat, 0u);
    EXPECT_EQ(type.Type().pbFormat, nullptr);
    EXPECT_TRUE(IsOutputMediaType(type.Type()));
}

TEST(OutputMediaType, AcceptsExactlyTheThreeIdentifiers) {
    // Each refused row differs from the accepted first row in just one identifier, so a check that
    // skipped one of the three would be caught.
    struct Case {
        GUID major, sub, format;
        bool accepted;
    } cases[] = {
        {MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, FORMAT_Mpeg4MuxTrackTable, true},
        {MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxStream, FORMAT_Mpeg4MuxTrackTable, false},  // major type
        {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Payload, FORMAT_Mpeg4MuxTrackTable, false},   // subtype
        {MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, FORMAT_None, false},               // format type
        {MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, GUID_NULL, false},
    };
    // Read as a track table, these bytes would announce nine entries with only two bytes behind
    // the count, yet the first row must still be accepted.
    BYTE junk[3] = {9, 9, 9};
    for (const Case& c : cases) {
        // Zeroing leaves pUnk null. The format pointer set below refers to a local array, so this
        // media type must not be released with the usual media type helpers.
        AM_MEDIA_TYPE mt = {};
        mt.majortype = c.major;
        mt.subtype = c.sub;
        mt.formattype = c.format;
        mt.cbFormat = sizeof(junk);  // the format block is not examined
        mt.pbFormat = junk;
        EXPECT_EQ(IsOutputMediaType(mt), c.accepted);
    }
}

}  // namespace

// CTrackRegistry: ordering, replacement, limits, removal and the track table block.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream/trackregistry.h"

namespace {

// The block written in two passes, as the output pin does it.
std::vector<BYTE> Table(const CTrackRegistry& tracks) {
    // The null call only measures. The buffer for the second call must be sized from it, since
    // WriteTrackTable is not told how much room there is.
    const size_t cbBlock = tracks.WriteTrackTable(nullptr);
    std::vector<BYTE> block(cbBlock + 4, 0x5A);  // 4 guard bytes
    // Both passes have to agree on the size; otherwise a caller that allocates from the first
    // would be overrun by the second.
    EXPECT_EQ(tracks.WriteTrackTable(block.data()), cbBlock);
    EXPECT_EQ(std::vector<BYTE>(block.end() - 4, block.end()), std::vector<BYTE>(4, 0x5A)) << "written past the block";
    // Drops the guard bytes so that callers can compare the result with the expected block alone.
    block.resize(cbBlock);
    return block;
}

// Walks the registry by index and does not sort, so the result shows the order the registry itself
// keeps.
std::vector<LONG> Ids(const CTrackRegistry& tracks) {
    std::vector<LONG> ids;
    for (int i = 0; i < tracks.Count(); ++i) ids.push_back(tracks.At(i)->StreamId());
    return ids;
}

TEST(TrackRegistry, EmptyTableIsOneZeroByte) {
    CTrackRegistry tracks;
    EXPECT_EQ(Table(tracks), std::vector<BYTE>{0x00});
}

TEST(TrackRegistry, TwoTracksMakeTheFortyTwoByteTable) {
    const BYTE config[] = {0x00, 0x00, 0x01, 0xB0, 0x01};
    CTrackRegistry tracks;
    // The higher id goes in first, so the expected bytes below also prove the ordering.
    tracks.SetTrack(3, 0, 25000, 320, 240, 5, config);
    tracks.SetTrack(1, 8, 44100, 0, 0, 0, nullptr);
    const std::vector<BYTE> expected = {
        0x02,                    // entry count 2
        // entry of stream 1 (lower id first)
        0x01,                    // streamId 1
        0x08,                    // streamType 8 (MPEG audio)
        0x44, 0xAC, 0x00, 0x00,  // rate 44100
        0x00, 0x00, 0x00, 0x00,  // width 0
        0x00, 0x00, 0x00, 0x00,  // height 0
        0x00, 0x00, 0x00, 0x00,  // configSize 0, nothing follows
        // entry of stream 3
        0x03,                    // streamId 3
        0x00,                    // streamType 0 (MPEG-4 video)
        0xA8, 0x61, 0x00, 0x00,  // rate 25000 (frames per 1000 s)
        0x40, 0x01, 0x00, 0x00,  // width 320
        0xF0, 0x00, 0x00, 0x00,  // height 240
        0x05, 0x00, 0x00, 0x00,  // configSize 5
        0x00, 0x00, 0x01, 0xB0, 0x01,  // config
    };
    // Checks the hand-written table itself: 1 + 18 + (18 + 5) = 42.
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(Table(tracks), expected);
}

TEST(TrackRegistry, KeepsAscendingOrder) {
    // Each row holds three ids, which the size and count checks below rely on. The last row has
    // both ends of the id range and then an insertion between them.
    const std::vector<std::vector<LONG>> orders = {{5, 2, 9}, {9, 5, 2}, {2, 5, 9}, {0, 239, 100}};
    for (const std::vector<LONG>& order : orders) {
        CTrackRegistry tracks;
        for (LONG id : order) tracks.SetTrack(id, 1, 8000, 0, 0, 0, nullptr);
        std::vector<LONG> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Ids(tracks), sorted);
        const std::vector<BYTE> block = Table(tracks);
        ASSERT_EQ(block.size(), 1u + 3 * 18);
        EXPECT_EQ(block[0], 3);
        // Without configuration bytes each entry is exactly 18 long, so the ids stand at offsets
        // 1, 19 and 37. With configurations this fixed step would not hold.
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(block[1 + 18 * i], sorted[i]);  // streamId of entry i
    }
}

TEST(TrackRegistry, SameIdReplacesTheRecord) {
    const BYTE oldConfig[] = {1, 2, 3, 4};
    const BYTE newConfig[] = {7};
    CTrackRegistry tracks;
    tracks.SetTrack(2, 1, 8000, 0, 0, 4, oldConfig);
    tracks.SetTrack(4, 1, 8000, 0, 0, 0, nullptr);
    // The new record has a shorter configuration than the old one, 1 byte against 4. Any remnant
    // of the old record would change the expected 1 + 19 + 18 = 38 bytes.
    tracks.SetTrack(2, 6, 16000, 0, 0, 1, newConfig);
    // Id 2 is replaced in its place and does not appear a second time.
    EXPECT_EQ(Ids(tracks), (std::vector<LONG>{2, 4}));
    const std::vector<BYTE> block = Table(tracks);
    const std::vector<BYTE> expected = {
        0x02,                    // entry count 2
        0x02,                    // streamId 2: the new record
        0x06,                    // streamType 6
        0x80, 0x3E, 0x00, 0x00,  // rate 16000
        0x00, 0x00, 0x00, 0x00,  // width 0
        0x00, 0x00, 0x00, 0x00,  // height 0
        0x01, 0x00, 0x00, 0x00,  // configSize 1
        0x07,                    // config
        0x04,                    // streamId 4
        0x01,                    // streamType 1
        0x40, 0x1F, 0x00, 0x00,  // rate 8000
        0x00, 0x00, 0x00, 0x00,  // width 0
        0x00, 0x00, 0x00, 0x00,  // height 0
        0x00, 0x00, 0x00, 0x00,  // configSize 0
    };
    EXPECT_EQ(block, expected);
}

TEST(TrackRegistry, LimitsDecideWhatIsRegistered) {
    struct Case {
        LONG streamId, width, height;
        bool registered;
    } cases[] = {
        {239, 0, 0, true},      // highest id
        {240, 0, 0, false},     // id past the limit
        {-1, 0, 0, false},      // negative id
        {7, 8192, 0, true},     // widest picture
        {7, 8193, 0, false},    // too wide
        {7, 0, 8192, true},     // tallest picture
        {7, 0, -1, false},      // negative height
    };
    for (const Case& c : cases) {
        CTrackRegistry tracks;
        // One track is already present, so a refusal can be seen to leave other records alone. Its
        // id 1 is not used in the table above; a case with that id would replace it and the
        // expected count of 2 would be wrong.
        tracks.SetTrack(1, 0, 25000, 16, 16, 0, nullptr);
        const std::vector<BYTE> before = Table(tracks);
        tracks.SetTrack(c.streamId, 0, 25000, c.width, c.height, 0, nullptr);
        // Looking up an id that can never be registered, such as -1 or 240, has to give null like
        // any other absent id.
        EXPECT_EQ(tracks.Find(c.streamId) != nullptr, c.registered) << c.streamId << " " << c.width << " " << c.height;
        EXPECT_EQ(tracks.Count(), c.registered ? 2 : 1);
        if (!c.registered) {
            EXPECT_EQ(Table(tracks), before);
        }
    }
}

TEST(TrackRegistry, RefusedValuesKeepTheOlderRecordOfThatId) {
    CTrackRegistry tracks;
    tracks.SetTrack(5, 0, 25000, 640, 480, 0, nullptr);
    // Only the width is out of range, but the call is refused as a whole: the valid new rate of
    // 30000 must not reach the old record.
    tracks.SetTrack(5, 0, 30000, 8193, 480, 0, nullptr);
    ASSERT_NE(tracks.Find(5), nullptr);
    EXPECT_EQ(tracks.Find(5)->Rate(), 25000u);
    EXPECT_EQ(tracks.Find(5)->Width(), 640);
}

TEST(TrackRegistry, MissingConfigBytesRegisterWithoutConfig) {
    CTrackRegistry tracks;
    // Unlike a value past its limits, a missing configuration does not stop the registration. The
    // claimed size of 6 is dropped, so the table has 1 + 18 bytes and not 25.
    tracks.SetTrack(3, 1, 8000, 0, 0, 6, nullptr);  // a size without bytes
    ASSERT_NE(tracks.Find(3), nullptr);
    EXPECT_EQ(tracks.Find(3)->ConfigSize(), 0);
    EXPECT_EQ(tracks.WriteTrackTable(nullptr), 1u + 18);
}

TEST(TrackRegistry, ConfigIsCopied) {
    BYTE config[] = {0x11, 0x22};
    CTrackRegistry tracks;
    tracks.SetTrack(1, 1, 8000, 0, 0, 2, config);
    // Once SetTrack has returned, the caller may reuse its array without changing the registered
    // record.
    config[0] = 0;
    const std::vector<BYTE> block = Table(tracks);
    // The configuration starts at offset 19, behind the count byte and the 18 fixed bytes.
    ASSERT_EQ(block.size(), 1u + 18 + 2);
    EXPECT_EQ(block[19], 0x11);  // first config byte, as it was when registered
    EXPECT_EQ(block[20], 0x22);
}

TEST(TrackRegistry, RemoveTrack) {
    CTrackRegistry tracks;
    for (LONG id : {1, 2, 3}) tracks.SetTrack(id, 0, 25000, 0, 0, 0, nullptr);
    // Kept for comparing whole tables, which would also reveal a changed field that a comparison
    // of ids would miss.
    const std::vector<BYTE> before = Table(tracks);
    tracks.RemoveTrack(4);  // not present: nothing changes
    tracks.RemoveTrack(-1);
    EXPECT_EQ(Table(tracks), before);
    tracks.RemoveTrack(2);
    EXPECT_EQ(Ids(tracks), (std::vector<LONG>{1, 3}));
    tracks.RemoveTrack(2);  // already gone
    EXPECT_EQ(Ids(tracks), (std::vector<LONG>{1, 3}));
    tracks.RemoveTrack(1);
    tracks.RemoveTrack(3);
    EXPECT_EQ(tracks.Count(), 0);
    EXPECT_EQ(Table(tracks), std::vector<BYTE>{0x00});  // every input gone: one zero byte
}

TEST(TrackRegistry, FullRegistryCountFitsItsByte) {
    CTrackRegistry tracks;
    // Going downwards puts each new record in front of all the earlier ones. Ids 0 to 239 are all
    // that the limits allow, so the count can never exceed 240 and one byte is enough for it.
    for (LONG id = 239; id >= 0; --id) tracks.SetTrack(id, 0, 1, 0, 0, 0, nullptr);
    EXPECT_EQ(tracks.Count(), 240);
    const std::vector<BYTE> block = Table(tracks);
    ASSERT_EQ(block.size(), 1u + 240 * 18);
    EXPECT_EQ(block[0], 240);
    EXPECT_EQ(block[1], 0);                // first entry: id 0
    EXPECT_EQ(block[1 + 239 * 18], 239);   // last entry: id 239
    tracks.Clear();
    EXPECT_EQ(tracks.Count(), 0);
    // After Clear even index 0 lies outside the list, so At gives null and not a stale record.
    EXPECT_EQ(tracks.At(0), nullptr);
}

TEST(TrackRegistry, AtOutsideTheListIsNull) {
    CTrackRegistry tracks;
    tracks.SetTrack(4, 0, 1, 0, 0, 0, nullptr);
    // Valid indexes run from 0 to Count() - 1. With one track, -1 and 1 are the nearest values
    // outside, and callers have to expect null for them.
    EXPECT_EQ(tracks.At(-1), nullptr);
    EXPECT_EQ(tracks.At(1), nullptr);
    ASSERT_NE(tracks.At(0), nullptr);
    EXPECT_EQ(tracks.At(0)->StreamId(), 4);
}

// A copy holds the same table and its own configuration bytes; records put in
// from a TrackInfo keep every field.
TEST(TrackRegistry, CopyAndRecordsFromTracks) {
    CTrackRegistry tracks;
    const BYTE config[] = {0x00, 0x00, 0x01, 0xB0, 0x01};
    tracks.SetTrack(3, 0, 25000, 320, 240, 5, config);
    tracks.SetTrack(1, 8, 44100, 0, 0, 0, nullptr);
    CTrackRegistry copy;
    copy.SetTrack(9, 1, 8000, 0, 0, 0, nullptr);  // replaced by the copy
    // CopyFrom replaces the contents and does not merge: if stream 9 survived, the two tables
    // would differ.
    copy.CopyFrom(tracks);
    EXPECT_EQ(Table(copy), Table(tracks));
    // Empties the source before the copy is read, so a copy that shared its records or
    // configuration bytes would be exposed here.
    tracks.Clear();
    ASSERT_NE(copy.Find(3), nullptr);
    EXPECT_EQ(copy.Find(3)->Config()[3], 0xB0);

    // Clone returns a new object that belongs to the caller, which is why it is deleted below.
    TrackInfo* pClone = TrackInfo::Clone(copy.Find(3));
    ASSERT_NE(pClone, nullptr);
    EXPECT_NE(pClone->Config(), copy.Find(3)->Config());
    CTrackRegistry fromClone;
    // The registry has to take its own copy here, because the clone is deleted before the table is
    // written.
    fromClone.SetTrack(*pClone);
    delete pClone;
    // Builds the same track from plain values as the reference; equal tables show that id, type,
    // rate, sizes and configuration all came through the clone.
    CTrackRegistry only3;
    only3.SetTrack(3, 0, 25000, 320, 240, 5, config);
    EXPECT_EQ(Table(fromClone), Table(only3));
    EXPECT_EQ(TrackInfo::Clone(nullptr), nullptr);
}

}  // namespace

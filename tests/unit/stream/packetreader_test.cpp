// Splitting packets: with the framing known, every head field as written; with
// the framing told from the bytes, the time block is recognised only when both
// copies of T equal the value the sample's start time gives in the track's rate.
#include <gtest/gtest.h>

#include "stream/packet.h"
#include "stream/packetreader.h"

namespace {

// A 48 kHz audio packet with the time block for a start of 5,000,000: T = 24,000.
const std::vector<BYTE> kTimedPacket = {
    0x02, 0x00,                                      // stream id 2, reserved
    0xC0, 0x5D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // T = 24000
    0xC0, 0x5D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // T again
    0xAB, 0xCD,                                      // payload
};

TEST(MuxPacket, TimeBlockOfMatchingValueIsStripped) {
    MuxPacketView view;
    ASSERT_TRUE(SplitMuxPacket(kTimedPacket.data(), kTimedPacket.size(), 48000, 5000000, &view));
    EXPECT_EQ(view.streamId, 2);
    EXPECT_TRUE(view.bTimeBlock);
    EXPECT_EQ(view.tTimeValue, 24000);
    EXPECT_EQ(view.pPayload, kTimedPacket.data() + 18);
    EXPECT_EQ(view.cbPayload, 2u);
}

struct SplitCase {
    const char* name;
    std::vector<BYTE> packet;
    DWORD rate;
    REFERENCE_TIME start;
    bool bTimeBlock;
    size_t cbPayload;
};

class MuxPacketSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MuxPacketSplit, PayloadOffset) {
    const SplitCase& c = GetParam();
    MuxPacketView view;
    ASSERT_TRUE(SplitMuxPacket(c.packet.data(), c.packet.size(), c.rate, c.start, &view));
    EXPECT_EQ(view.bTimeBlock, c.bTimeBlock);
    EXPECT_EQ(view.cbPayload, c.cbPayload);
    EXPECT_EQ(view.pPayload, c.packet.data() + (c.packet.size() - c.cbPayload));
}

std::vector<BYTE> WithSecondCopyChanged() {
    std::vector<BYTE> p = kTimedPacket;
    p[10] = 0xC1;  // second T is 24001
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Packets, MuxPacketSplit,
    ::testing::Values(
        // Same bytes at another start time: T would be 24,048, so no time block.
        SplitCase{"OtherStartTime", kTimedPacket, 48000, 5010000, false, 18},
        SplitCase{"SecondCopyDiffers", WithSecondCopyChanged(), 48000, 5000000, false, 18},
        // Stream id 1, reserved, then a video payload starting with a VOP start code.
        SplitCase{"VideoWithoutBlock", {0x01, 0x00, 0x00, 0x00, 0x01, 0xB6, 0x10, 0x20}, 25000, 0, false, 6},
        // 17 zero bytes after the head would hold T = 0 at offset 2 but not at 10.
        SplitCase{"ShorterThanBlock", std::vector<BYTE>(17, 0x00), 25000, 0, false, 15},
        // Exactly 18 bytes with T = 0 twice: an empty sample with the time block.
        SplitCase{"EmptyTimedSample", std::vector<BYTE>(18, 0x00), 25000, 0, true, 0},
        SplitCase{"HeadOnly", {0x05, 0x00}, 1000, 0, false, 0}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(MuxPacket, NegativeTimeValue) {
    // Video at 25000 frames per 1000 s, start -800,000 (two frames early):
    // T = 25000 * -800000 / 10^7 = -2000.
    std::vector<BYTE> packet(20, 0x00);
    size_t cb = 0;
    const BYTE payload[2] = {0x11, 0x22};
    ASSERT_EQ(WritePacket(packet.data(), packet.size(), 1, true, ComputeTimeValue(25000, -800000), payload, 2, &cb),
              S_OK);
    MuxPacketView view;
    ASSERT_TRUE(SplitMuxPacket(packet.data(), cb, 25000, -800000, &view));
    EXPECT_TRUE(view.bTimeBlock);
    EXPECT_EQ(view.tTimeValue, -2000);
    EXPECT_EQ(view.pPayload[0], 0x11);
}

TEST(MuxPacket, KnownFramingReadsEveryHeadField) {
    std::vector<BYTE> packet = kTimedPacket;
    packet[1] = 0x7E;   // a reserved byte the multiplexer never writes
    packet[10] = 0xC1;  // second T is 24001
    MuxPacketView view;
    ASSERT_TRUE(SplitPacket(packet.data(), packet.size(), true, &view));
    EXPECT_EQ(view.streamId, 2);
    EXPECT_EQ(view.reserved, 0x7E);
    EXPECT_EQ(view.tTimeValue, 24000);
    EXPECT_EQ(view.tTimeCopy, 24001);
    EXPECT_EQ(view.cbPayload, 2u);
    ASSERT_TRUE(SplitPacket(packet.data(), packet.size(), false, &view));
    EXPECT_FALSE(view.bTimeBlock);
    EXPECT_EQ(view.pPayload, packet.data() + 2);
    EXPECT_FALSE(SplitPacket(packet.data(), 17, true, &view)) << "shorter than the timed head";
}

TEST(MuxPacket, RefusesPacketShorterThanHead) {
    const BYTE one[1] = {0x01};
    MuxPacketView view;
    EXPECT_FALSE(SplitMuxPacket(one, 1, 1000, 0, &view));
    EXPECT_FALSE(SplitMuxPacket(nullptr, 0, 1000, 0, &view));
}

}  // namespace

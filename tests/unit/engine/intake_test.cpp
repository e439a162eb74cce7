// Sample intake: the bytes of each packet, the properties of its output sample,
// and what Receive refuses, in both modes.
#include <gtest/gtest.h>

#include <cstring>

#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

LONGLONG ReadLE64(const std::vector<BYTE>& b, size_t at) {
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
    return static_cast<LONGLONG>(v);
}

class Intake : public ::testing::TestWithParam<bool> {  // the parameter: pass-through mode
protected:
    void SetUp() override {
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 48000)), S_OK);  // Input1, time block
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000)), S_OK);       // Input2, none
        ASSERT_EQ(h.ConnectOutput(), S_OK);
        ASSERT_EQ(h.SetPassThrough(GetParam()), S_OK);
        ASSERT_EQ(h.Run(), S_OK);
    }
    // In queued mode the other input must end before a lone input's packets leave.
    void Flush(size_t other) {
        if (!GetParam()) {
            ASSERT_EQ(h.SendEndOfStream(other), S_OK);
        }
    }
    MuxHarness h;
};

TEST_P(Intake, PacketWithTimeBlock) {
    FeedSample s;
    s.bytes = {0xDE, 0xAD, 0xBE};
    s.tStart = 5000000;
    s.tStop = 5200000;
    s.bSyncPoint = true;
    ASSERT_EQ(h.Send(0, s), S_OK);
    Flush(1);
    auto got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), 1u);
    const std::vector<BYTE> expected = {
        0x01,                                            // stream id: Input1
        0x00,                                            // reserved
        0xC0, 0x5D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // T = 48000 * 5000000 / 10^7 = 24000
        0xC0, 0x5D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // T again
        0xDE, 0xAD, 0xBE,                                // payload
    };
    EXPECT_EQ(got[0].bytes, expected);
    EXPECT_EQ(ReadLE64(got[0].bytes, 2), 24000);
    EXPECT_EQ(got[0].tStart, 5000000);
    EXPECT_EQ(got[0].tStop, 5200000);
    EXPECT_TRUE(got[0].bSyncPoint);
    EXPECT_FALSE(got[0].bHasMediaTime);
    EXPECT_FALSE(got[0].bHasMediaType);
}

TEST_P(Intake, EmptySampleWithoutTimeBlockIsTwoBytes) {
    FeedSample s;
    s.tStart = 100;
    s.tStop = 200;
    ASSERT_EQ(h.Send(1, s), S_OK);
    Flush(0);
    auto got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, (std::vector<BYTE>{0x02, 0x00}));  // stream id 2, reserved; no payload
    EXPECT_FALSE(got[0].bSyncPoint);
    ULONGLONG bits = 1, count = 0;
    ASSERT_EQ(h.Mux()->GetStatistics(&bits, &count), S_OK);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(count, 1u);
}

TEST_P(Intake, MediaTimeRules) {
    struct Case {
        bool bHasMediaTime;
        LONGLONG llMedia;
        bool bExpectMediaTime;  // in this mode
    };
    // Queued mode clears a media time of 0; pass-through keeps it.
    const Case cases[] = {{false, 0, false}, {true, 0, GetParam()}, {true, 7, true}};
    REFERENCE_TIME t = 0;
    for (const Case& c : cases) {
        FeedSample s;
        s.bytes = {1};
        s.tStart = t;
        s.tStop = t + 10;
        s.bHasMediaTime = c.bHasMediaTime;
        s.llMediaStart = c.llMedia - 3;  // M is the media stop: the value the query leaves last
        s.llMediaStop = c.llMedia;
        ASSERT_EQ(h.Send(1, s), S_OK);
        t += 10;
    }
    Flush(0);
    auto got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].bHasMediaTime, cases[i].bExpectMediaTime) << "case " << i;
        if (got[i].bHasMediaTime) {
            EXPECT_EQ(got[i].llMediaStart, cases[i].llMedia) << "case " << i;
            EXPECT_EQ(got[i].llMediaStop, cases[i].llMedia) << "case " << i;
        }
    }
}

TEST_P(Intake, RefusalsChangeNothing) {
    FeedSample noTime;
    noTime.bytes = {1, 2};
    noTime.bHasTime = false;
    EXPECT_EQ(h.Send(0, noTime), VFW_E_SAMPLE_TIME_NOT_SET);
    ASSERT_EQ(h.SendEndOfStream(0), S_OK);
    EXPECT_EQ(h.Send(0, 10), S_FALSE);  // after end of stream
    ULONGLONG bits = 1, count = 1;
    ASSERT_EQ(h.Mux()->GetStatistics(&bits, &count), S_OK);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(h.Renderer()->ReceivedSamples().empty());
}

TEST_P(Intake, PacketLargerThanTheOutputBufferIsRefused) {
    MuxHarness big;
    const LONG kBuffer = MUX_OUTPUT_BUFFER_SIZE;
    ASSERT_EQ(big.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 48000), kBuffer), S_OK);
    ASSERT_EQ(big.ConnectOutput(), S_OK);
    ASSERT_EQ(big.SetPassThrough(GetParam()), S_OK);
    ASSERT_EQ(big.Run(), S_OK);
    // 18 header bytes + payload: one byte over the buffer is refused before anything is kept.
    EXPECT_EQ(big.Send(0, 0, std::vector<BYTE>(kBuffer - 17, 0x5A)), VFW_E_BUFFER_OVERFLOW);
    EXPECT_TRUE(big.Renderer()->ReceivedSamples().empty());
    ULONGLONG bits = 1, count = 1;
    big.Mux()->GetStatistics(&bits, &count);
    EXPECT_EQ(count, 0u);
    // Exactly the buffer size fits.
    ASSERT_EQ(big.Send(0, 1000, std::vector<BYTE>(kBuffer - 18, 0x5A)), S_OK);
    auto got = big.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes.size(), static_cast<size_t>(kBuffer));
    EXPECT_EQ(got[0].bytes.back(), 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Modes, Intake, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PassThrough" : "Queued";
                         });

// Queued mode frames a packet that leaves during its own Receive straight from the
// sample, and one that waits from its queued copy; the bytes are the same either
// way, whatever the sizes of the packets an input queued before.
TEST(IntakeQueued, PacketsSentAtOnceAndFromTheQueueAreFramedAlike) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 48000)), S_OK);  // A, time block
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000)), S_OK);          // B
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    struct Packet {
        size_t input;
        REFERENCE_TIME start;
        size_t size;
    };
    // A queues; B's earlier packet leaves at once; B's later one sends A's from the
    // queue; and so on, with A's sizes growing and shrinking.
    const REFERENCE_TIME ms = 10000;
    const Packet sends[] = {{0, 10 * ms, 3}, {1, 5 * ms, 4}, {1, 20 * ms, 1}, {0, 30 * ms, 200},
                            {1, 25 * ms, 0}, {0, 40 * ms, 2}, {1, 50 * ms, 7}, {0, 60 * ms, 64}};
    const size_t order[] = {1, 0, 2, 4, 3, 5, 6};  // the sends that have left at the end, in order
    std::vector<std::vector<BYTE>> expected;
    for (size_t k = 0; k < sizeof(sends) / sizeof(sends[0]); ++k) {
        const Packet& p = sends[k];
        std::vector<BYTE> payload(p.size);
        for (size_t j = 0; j < p.size; ++j) payload[j] = static_cast<BYTE>(k * 16 + j);
        ASSERT_EQ(h.Send(p.input, p.start, payload), S_OK) << "send " << k;
        std::vector<BYTE> packet = {static_cast<BYTE>(p.input + 1), 0};
        const ULONGLONG t = static_cast<ULONGLONG>(48000 * p.start / 10000000);  // the time value
        if (p.input == 0)
            for (int copy = 0; copy < 2; ++copy)
                for (int b = 0; b < 8; ++b) packet.push_back(static_cast<BYTE>(t >> (8 * b)));
        packet.insert(packet.end(), payload.begin(), payload.end());
        expected.push_back(packet);
    }
    const auto got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), sizeof(order) / sizeof(order[0]));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].tStart, sends[order[i]].start) << "packet " << i;
        EXPECT_EQ(got[i].bytes, expected[order[i]]) << "packet " << i;
    }
}

// A media type change on a sample: the registry changes during Receive; the packet
// that carried it (and no other) leaves with the output's new type.
TEST(IntakeTypeChange, QueuedTypeTravelsWithItsPacket) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000)), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 0), S_OK);
    const CMediaType changed = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 44100);
    FeedSample s;
    s.bytes = {7};
    s.tStart = 10;
    s.tStop = 11;
    s.pMediaType = &changed;
    ASSERT_EQ(h.Send(0, s), S_OK);
    // Nothing has left (Input2 has nothing queued) but the registry already shows it.
    EXPECT_TRUE(h.Renderer()->ReceivedSamples().empty());
    {
        CAutoLock lock(h.Mux()->FilterLock());
        const TrackInfo* pTrack = h.Mux()->Tracks().Find(1);
        ASSERT_NE(pTrack, nullptr);
        EXPECT_EQ(pTrack->Rate(), 44100u);
    }
    ASSERT_EQ(h.SendEndOfStream(1), S_OK);
    auto got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].bHasMediaType);
    ASSERT_TRUE(got[1].bHasMediaType);
    const CMediaType& mt = got[1].mediaType;
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_Mpeg4MuxStream);
    ASSERT_EQ(mt.cbFormat, 1u + 18 + 18);  // two tracks, no configuration
    DWORD rate = 0;
    std::memcpy(&rate, mt.pbFormat + 1 + 2, 4);  // the first entry's rate field
    EXPECT_EQ(rate, 44100u);
}

TEST(IntakeTypeChange, PassThroughAttachesTypeToTheSameSample) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.SetPassThrough(true), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    const CMediaType changed = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 22050);
    FeedSample s;
    s.bytes = {7};
    s.pMediaType = &changed;
    ASSERT_EQ(h.Send(0, 0), S_OK);
    ASSERT_EQ(h.Send(0, s), S_OK);
    auto got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].bHasMediaType);
    ASSERT_TRUE(got[1].bHasMediaType);
    DWORD rate = 0;
    ASSERT_GE(got[1].mediaType.cbFormat, 1u + 18);
    std::memcpy(&rate, got[1].mediaType.pbFormat + 3, 4);
    EXPECT_EQ(rate, 22050u);
}

}  // namespace

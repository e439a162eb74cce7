// The interleaver: packets leave in start time order, held back by a connected
// input that has not ended and has nothing queued; end of stream goes downstream
// once every connected input has ended, after the last packet.
#include <gtest/gtest.h>

#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

enum StepKind { SEND, END };

struct Step {
    StepKind kind;
    int input;                             // 0 is A (first in the list), 1 is B
    REFERENCE_TIME start;                  // for SEND
    std::vector<REFERENCE_TIME> leftSoFar;  // starts received downstream after the step
};

struct DrainCase {
    const char* name;
    std::vector<Step> steps;
    int endOfStreams;  // end of stream notices downstream at the end
};

const DrainCase kCases[] = {
    {"HeldBackUntilEveryInputHasAPacket",
     {{SEND, 0, 0, {}},
      {SEND, 0, 400000, {}},
      {SEND, 1, 200000, {0, 200000}},  // A's 400,000 waits for B's next packet
      {SEND, 1, 500000, {0, 200000, 400000}},
      {END, 0, 0, {0, 200000, 400000, 500000}},
      {END, 1, 0, {0, 200000, 400000, 500000}}},
     1},
    {"EqualStartsFirstInputFirst",
     {{SEND, 1, 100, {}}, {SEND, 0, 100, {100}}, {END, 0, 0, {100, 100}}, {END, 1, 0, {100, 100}}},
     1},
    {"EndedEmptyInputNoLongerHoldsBack",
     {{END, 1, 0, {}}, {SEND, 0, 30, {30}}, {SEND, 0, 10, {30, 10}}, {END, 0, 0, {30, 10}}},
     1},
    {"AllEndedSendsTheRestEarliestFirst",
     {{SEND, 0, 50, {}},
      {SEND, 0, 90, {}},
      {END, 0, 0, {}},  // B has sent nothing and has not ended
      {SEND, 1, 70, {50, 70}},
      {END, 1, 0, {50, 70, 90}}},
     1},
    {"FirstEndSendsNoEndOfStream", {{END, 0, 0, {}}}, 0},
    {"NegativeStartsCompareSigned",
     {{SEND, 0, -5, {}}, {SEND, 1, -10, {-10}}, {END, 1, 0, {-10, -5}}, {END, 0, 0, {-10, -5}}},
     1},
};

TEST(Drain, Scenarios) {
    for (const DrainCase& c : kCases) {
        SCOPED_TRACE(c.name);
        MuxHarness h;
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
        ASSERT_EQ(h.ConnectOutput(), S_OK);
        ASSERT_EQ(h.Run(), S_OK);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            HRESULT hr = s.kind == SEND ? h.Send(static_cast<size_t>(s.input), s.start)
                                        : h.SendEndOfStream(static_cast<size_t>(s.input));
            ASSERT_EQ(hr, S_OK) << "step " << i;
            EXPECT_EQ(h.ReceivedStarts(), s.leftSoFar) << "after step " << i;
        }
        EXPECT_EQ(h.Renderer()->EndOfStreamCount(), c.endOfStreams);
    }
}

TEST(Drain, UnconnectedInputNeverHoldsBack) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // Input1
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // Input2
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    // Input1 is disconnected again: listed first, unconnected.
    ASSERT_EQ(h.Graph()->Disconnect(static_cast<IPin*>(h.Input(0))), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(1, 42), S_OK);
    EXPECT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{42}));
    EXPECT_EQ(h.ReceivedStreamIds(), (std::vector<int>{2}));
}

// The inputs that hold packets back are those connected when samples flow again.
TEST(Drain, ConnectionsMadeWhileStoppedCountAtOnce) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // A
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // B
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 10), S_OK);  // held back by B; the stop disposes of it
    ASSERT_EQ(h.Stop(), S_OK);
    ASSERT_EQ(h.Graph()->Disconnect(static_cast<IPin*>(h.Input(1))), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 20), S_OK);  // A alone: it leaves at once
    EXPECT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{20}));
    ASSERT_EQ(h.Stop(), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // C
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 30), S_OK);  // held back by C
    EXPECT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{20}));
    ASSERT_EQ(h.Send(2, 25), S_OK);
    EXPECT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{20, 25}));
}

// A run after a stop is clean: the packets the stopped run left queued are gone,
// and the new run's packets and position start from its own first packet.
TEST(Drain, StopDisposesOfTheQueuesAndTheNextRunStartsAfresh) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // A
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);  // B
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    for (REFERENCE_TIME t : {0, 400000, 800000}) ASSERT_EQ(h.Send(0, t), S_OK);
    ASSERT_EQ(h.Send(1, 500000), S_OK);  // A's 0 and 400,000 leave, then B's 500,000
    ASSERT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{0, 400000, 500000}));
    ASSERT_EQ(h.Send(1, 900000), S_OK);  // A's 800,000 leaves; B's 900,000 stays queued
    ASSERT_EQ(h.Send(0, 1200000), S_OK);  // B's 900,000 leaves; A's 1,200,000 stays queued
    ASSERT_NE(h.Input(0)->QueueHead(), nullptr);
    ASSERT_EQ(h.Stop(), S_OK);
    EXPECT_EQ(h.Input(0)->QueueHead(), nullptr);
    EXPECT_EQ(h.Input(1)->QueueHead(), nullptr);
    LONGLONG pos = -1;
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 0);

    const size_t nFirstRun = h.ReceivedStarts().size();
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(1, 0), S_OK);  // held back by A, which has nothing queued now
    ASSERT_EQ(h.Send(0, 100), S_OK);
    ASSERT_EQ(h.SendEndOfStream(0), S_OK);
    ASSERT_EQ(h.SendEndOfStream(1), S_OK);
    const std::vector<REFERENCE_TIME> starts = h.ReceivedStarts();
    const std::vector<int> ids = h.ReceivedStreamIds();
    EXPECT_EQ(std::vector<REFERENCE_TIME>(starts.begin() + static_cast<std::ptrdiff_t>(nFirstRun), starts.end()),
              (std::vector<REFERENCE_TIME>{0, 100}));
    EXPECT_EQ(std::vector<int>(ids.begin() + static_cast<std::ptrdiff_t>(nFirstRun), ids.end()),
              (std::vector<int>{2, 1}));
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 100);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 1);
}

TEST(Drain, EndOfStreamAfterEveryLastPacketAndAgain) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 5), S_OK);
    ASSERT_EQ(h.SendEndOfStream(1), S_OK);  // A's packet leaves, A has not ended
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 0);
    ASSERT_EQ(h.SendEndOfStream(0), S_OK);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 1);
    EXPECT_EQ(h.ReceivedStarts().size(), 1u);
    // Every further end of stream while all have ended goes down again.
    EXPECT_EQ(h.Input(0)->EndOfStream(), S_OK);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 2);
}

TEST(Drain, WithoutOutputEachDrainLosesOnePacket) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.Run(), S_OK);  // output not connected: no allocator
    ASSERT_EQ(h.Send(0, 1), S_OK);
    ASSERT_EQ(h.Send(0, 2), S_OK);
    ASSERT_EQ(h.Send(0, 3), S_OK);
    ASSERT_EQ(h.Send(1, 4), S_OK);  // one drain: sends nothing, loses A's packet at 1
    EXPECT_EQ(h.Input(0)->QueueHead()->start, 2);
    // Every connected input ends: the drain loses one more; end of stream fails.
    ASSERT_EQ(h.SendEndOfStream(1), S_OK);
    EXPECT_EQ(h.Input(0)->QueueHead()->start, 3);
    EXPECT_EQ(h.SendEndOfStream(0), VFW_E_NOT_CONNECTED);
    EXPECT_TRUE(h.Input(0)->IsEndOfStream());
}

TEST(Drain, PositionIsTheLastDeliveredStart) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    LONGLONG pos = -1;
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 0);
    ASSERT_EQ(h.Send(0, 700), S_OK);
    ASSERT_EQ(h.Send(1, 900), S_OK);
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 700);
    // It goes back when an earlier packet is queued and sent.
    ASSERT_EQ(h.Send(0, 100), S_OK);
    ASSERT_EQ(h.Mux()->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 100);
    EXPECT_EQ(h.Input(0)->LastStart(), 0);  // queued mode leaves the pacing times alone
}

}  // namespace

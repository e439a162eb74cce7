// End of stream and flushing at the inputs: one begin flush downstream for the
// first connected input to flush, one end flush downstream per input, the ended
// mark cleared by the end of a flush.
#include <gtest/gtest.h>

#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

class InputFlush : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
        ASSERT_EQ(h.ConnectOutput(), S_OK);
        ASSERT_EQ(h.Run(), S_OK);
    }
    // Begin and end flushes the renderer saw so far.
    std::pair<int, int> Flushes() { return {h.Renderer()->BeginFlushCount(), h.Renderer()->EndFlushCount()}; }

    MuxHarness h;
};

TEST_F(InputFlush, OneBeginFlushAndOneEndFlushPerInput) {
    EXPECT_EQ(h.Input(0)->BeginFlush(), S_OK);
    EXPECT_EQ(Flushes(), std::make_pair(1, 0));
    EXPECT_EQ(h.Input(1)->BeginFlush(), S_OK);  // the first is still flushing
    EXPECT_EQ(Flushes(), std::make_pair(1, 0));
    EXPECT_EQ(h.Input(0)->EndFlush(), S_OK);
    EXPECT_EQ(Flushes(), std::make_pair(1, 1));
    EXPECT_EQ(h.Input(1)->EndFlush(), S_OK);
    EXPECT_EQ(Flushes(), std::make_pair(1, 2));
}

TEST_F(InputFlush, BeginFlushAfterTheOtherEndedItsFlushGoesDownAgain) {
    EXPECT_EQ(h.Input(0)->BeginFlush(), S_OK);
    EXPECT_EQ(h.Input(0)->EndFlush(), S_OK);
    EXPECT_EQ(h.Input(1)->BeginFlush(), S_OK);
    EXPECT_EQ(Flushes(), std::make_pair(2, 1));
    EXPECT_EQ(h.Input(1)->EndFlush(), S_OK);
    EXPECT_EQ(Flushes(), std::make_pair(2, 2));
}

TEST_F(InputFlush, UnconnectedFlushingInputDoesNotHoldTheFlushBack) {
    // Input3 is free; its flushing mark does not count.
    CMpeg4MuxInputPin* pFree = h.Mux()->GetInputPin(2);
    ASSERT_FALSE(pFree->IsConnected());
    EXPECT_EQ(pFree->BeginFlush(), S_OK);
    EXPECT_EQ(Flushes(), std::make_pair(1, 0));  // it has no peer, but the output has one
    EXPECT_EQ(h.Input(0)->BeginFlush(), S_OK);
    EXPECT_EQ(Flushes(), std::make_pair(2, 0));
}

TEST_F(InputFlush, FlushEmptiesTheQueueAndClearsTheEnd) {
    ASSERT_EQ(h.Send(0, 10), S_OK);  // waits for input 2
    ASSERT_NE(h.Input(0)->QueueHead(), nullptr);
    EXPECT_EQ(h.Input(0)->BeginFlush(), S_OK);
    EXPECT_NE(h.Input(0)->QueueHead(), nullptr);  // kept until the end of the flush
    EXPECT_EQ(h.Input(0)->EndOfStream(), S_OK);   // flushing: not remembered
    EXPECT_FALSE(h.Input(0)->IsEndOfStream());
    EXPECT_EQ(h.Input(0)->EndFlush(), S_OK);
    EXPECT_EQ(h.Input(0)->QueueHead(), nullptr);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 0);

    // Ended, then flushed: the mark goes and samples are taken again.
    EXPECT_EQ(h.Input(0)->EndOfStream(), S_OK);
    EXPECT_TRUE(h.Input(0)->IsEndOfStream());
    EXPECT_EQ(h.Send(0, 20), S_FALSE);
    EXPECT_EQ(h.Input(0)->BeginFlush(), S_OK);
    EXPECT_EQ(h.Input(0)->EndFlush(), S_OK);
    EXPECT_FALSE(h.Input(0)->IsEndOfStream());
    EXPECT_EQ(h.Send(0, 30), S_OK);
    EXPECT_TRUE(h.ReceivedStarts().empty());
}

TEST_F(InputFlush, EndOfStreamOnceEveryInputHasEnded) {
    EXPECT_EQ(h.Input(0)->EndOfStream(), S_OK);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 0);
    EXPECT_EQ(h.Input(1)->EndOfStream(), S_OK);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 1);
    EXPECT_EQ(h.Input(1)->EndOfStream(), S_OK);  // all ended: goes down again
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 2);
}

TEST_F(InputFlush, StopAndPauseClearTheEnd) {
    EXPECT_EQ(h.Input(0)->EndOfStream(), S_OK);
    EXPECT_TRUE(h.Input(0)->IsEndOfStream());
    ASSERT_EQ(h.Stop(), S_OK);
    EXPECT_TRUE(h.Input(0)->IsEndOfStream());  // Stop leaves the mark
    ASSERT_EQ(h.Pause(), S_OK);
    EXPECT_FALSE(h.Input(0)->IsEndOfStream());
}

TEST(InputEndOfStream, StoppedFilterIgnoresIt) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    EXPECT_EQ(h.Input(0)->EndOfStream(), S_OK);
    EXPECT_FALSE(h.Input(0)->IsEndOfStream());
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 0);
}

}  // namespace

// What the graph hears when a run cannot go on: a sample the multiplexer refuses
// with a failure while streaming aborts the run with that failure, refusals that
// only tell of a stop, a flush or an end do not, and a run with no connected input
// completes at once.
#include <gtest/gtest.h>

#include <vector>

#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

// The EC_ERRORABORT events queued in the graph so far, by their result; other
// events are taken and dropped.
std::vector<HRESULT> TakeAborts(MuxHarness& h) {
    IMediaEvent* pEvents = nullptr;
    EXPECT_EQ(h.Graph()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&pEvents)), S_OK);
    std::vector<HRESULT> aborts;
    if (!pEvents) return aborts;
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (pEvents->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        if (code == EC_ERRORABORT) aborts.push_back(static_cast<HRESULT>(p1));
        pEvents->FreeEventParams(code, p1, p2);
    }
    pEvents->Release();
    return aborts;
}

// How the run ends within msTimeout: its completion code, or 0 when it has not ended.
LONG CompletionCode(MuxHarness& h, LONG msTimeout) {
    IMediaEvent* pEvents = nullptr;
    EXPECT_EQ(h.Graph()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&pEvents)), S_OK);
    if (!pEvents) return 0;
    LONG code = 0;
    if (pEvents->WaitForCompletion(msTimeout, &code) != S_OK) code = 0;
    pEvents->Release();
    return code;
}

const CMediaType kAudio = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000);
// An audio type of a subtype no input takes: a change to it is refused.
CMediaType RefusedType() {
    CMediaType mt = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000);
    mt.subtype = GUID_NULL;
    return mt;
}
const CMediaType kRefused = RefusedType();

enum Fault { NO_TIMES, TOO_LONG, REFUSED_TYPE };

struct RefusalCase {
    const char* name;
    Fault fault;
    HRESULT hrRefused;  // Receive's result, and the abort's
};

const RefusalCase kRefusals[] = {
    {"SampleWithoutTimes", NO_TIMES, VFW_E_SAMPLE_TIME_NOT_SET},
    {"PacketLongerThanTheOutputBuffer", TOO_LONG, VFW_E_BUFFER_OVERFLOW},
    {"TypeChangeTheInputRefuses", REFUSED_TYPE, VFW_E_INVALIDMEDIATYPE},
};

class RunEnd : public ::testing::TestWithParam<bool> {};  // pass-through mode or not

TEST_P(RunEnd, RefusedSampleAbortsTheRunWithItsFailure) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        MuxHarness h;
        ASSERT_EQ(h.AddInput(kAudio, MUX_OUTPUT_BUFFER_SIZE + 64), S_OK);
        ASSERT_EQ(h.AddInput(kAudio), S_OK);
        ASSERT_EQ(h.ConnectOutput(), S_OK);
        ASSERT_EQ(h.SetPassThrough(GetParam()), S_OK);
        ASSERT_EQ(h.Run(), S_OK);
        FeedSample s;
        s.bytes = {1, 2, 3};
        s.tStart = 0;
        s.tStop = 1;
        if (c.fault == NO_TIMES) s.bHasTime = false;
        if (c.fault == TOO_LONG) s.bytes.resize(static_cast<size_t>(MUX_OUTPUT_BUFFER_SIZE));
        if (c.fault == REFUSED_TYPE) s.pMediaType = &kRefused;
        EXPECT_EQ(h.Send(0, s), c.hrRefused);
        // What the graph does on the abort is its own: the native graph ends the
        // run's wait, Wine's does not; the event itself is what the filter owes.
        EXPECT_EQ(TakeAborts(h), (std::vector<HRESULT>{c.hrRefused}));
        // A refused type change marks an error: the pin takes no more data, and
        // says so without a second abort.
        if (c.fault == REFUSED_TYPE) {
            EXPECT_EQ(h.Send(0, 10), VFW_E_RUNTIME_ERROR);
        }
        EXPECT_TRUE(TakeAborts(h).empty());
    }
}

TEST_P(RunEnd, RefusalsThatAreNoErrorAbortNothing) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(kAudio), S_OK);
    ASSERT_EQ(h.AddInput(kAudio), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.SetPassThrough(GetParam()), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.SendEndOfStream(0), S_OK);
    EXPECT_EQ(h.Send(0, 0), S_FALSE);  // after its end of stream
    CFeedSourcePin* pFeed = h.Feed(1)->OutputPin();
    ASSERT_EQ(pFeed->DeliverBeginFlush(), S_OK);
    EXPECT_EQ(h.Send(1, 0), S_FALSE);  // while flushing
    ASSERT_EQ(pFeed->DeliverEndFlush(), S_OK);
    EXPECT_EQ(h.Send(1, 0), S_OK);
    EXPECT_TRUE(TakeAborts(h).empty());
    EXPECT_EQ(CompletionCode(h, 0), 0);
}

// With no input connected nothing would ever end the run: end of stream goes
// downstream as the filter leaves the stopped state, once, and the run completes.
TEST_P(RunEnd, RunWithNoConnectedInputCompletes) {
    MuxHarness h;
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.SetPassThrough(GetParam()), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    EXPECT_EQ(CompletionCode(h, 2000), EC_COMPLETE);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 1);
    ASSERT_EQ(h.Stop(), S_OK);
    ASSERT_EQ(h.Pause(), S_OK);  // from stopped: end of stream again, held by the paused renderer
    ASSERT_EQ(h.Run(), S_OK);    // from paused: none more
    EXPECT_EQ(CompletionCode(h, 2000), EC_COMPLETE);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 2);
}

TEST_P(RunEnd, RunWithAConnectedInputWaitsForItsEnd) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(kAudio), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.SetPassThrough(GetParam()), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 0);
    ASSERT_EQ(h.SendEndOfStream(0), S_OK);
    EXPECT_EQ(CompletionCode(h, 2000), EC_COMPLETE);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PassThrough" : "Queued";
                         });

}  // namespace

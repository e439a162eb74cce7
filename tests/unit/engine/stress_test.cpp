// Eight streaming threads feed one filter in queued mode: every packet arrives
// once, each input's packets in their order, the output in non-decreasing start
// time (each input's starts grow, so the drain never sends out of order).
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "muxharness.h"
#include "platform/thread.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

constexpr int kInputs = 8;
constexpr int kPacketsPerInput = 400;

struct Feeder {
    MuxHarness* pHarness;
    size_t index;
    HRESULT hr = S_OK;
};

void FeedProc(void* p) {
    Feeder* f = static_cast<Feeder*>(p);
    // A deterministic, input-dependent step pattern, so inputs interleave unevenly.
    REFERENCE_TIME t = static_cast<REFERENCE_TIME>(f->index) * 37;
    for (int n = 0; n < kPacketsPerInput && SUCCEEDED(f->hr); ++n) {
        t += 100 + static_cast<REFERENCE_TIME>((n * 7919 + f->index * 104729) % 900);
        // Payload: input index and sequence number, to check order and uniqueness.
        std::vector<BYTE> payload = {static_cast<BYTE>(f->index), static_cast<BYTE>(n & 0xFF),
                                     static_cast<BYTE>(n >> 8)};
        HRESULT hr = f->pHarness->Send(f->index, t, payload);
        if (hr != S_OK) f->hr = FAILED(hr) ? hr : E_FAIL;
    }
    if (SUCCEEDED(f->hr)) f->hr = f->pHarness->SendEndOfStream(f->index);
}

// Every packet of inputs 0 to nInputs - 1 arrived once, each input's in its order,
// all in non-decreasing start time, then one end of stream; the statistics count them.
void CheckEveryPacketArrived(MuxHarness& h, int nInputs) {
    const std::vector<TestSample> got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), static_cast<size_t>(nInputs * kPacketsPerInput));
    std::map<int, int> nextSequence;
    for (size_t k = 0; k < got.size(); ++k) {
        const std::vector<BYTE>& b = got[k].bytes;
        ASSERT_EQ(b.size(), 5u);
        const int input = b[2];
        const int sequence = b[3] | (b[4] << 8);
        EXPECT_EQ(b[0], input + 1) << "stream id of packet " << k;
        EXPECT_EQ(sequence, nextSequence[input]++) << "input " << input << " out of order at " << k;
        if (k > 0) {
            EXPECT_LE(got[k - 1].tStart, got[k].tStart) << "packet " << k;
        }
    }
    for (int i = 0; i < nInputs; ++i) EXPECT_EQ(nextSequence[i], kPacketsPerInput);
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 1);
    ULONGLONG bits = 0, count = 0;
    h.Mux()->GetStatistics(&bits, &count);
    EXPECT_EQ(count, static_cast<ULONGLONG>(nInputs * kPacketsPerInput));
    EXPECT_EQ(bits, count * 3 * 8);
}

TEST(EngineStress, EightThreadsQueued) {
    MuxHarness h;
    for (int i = 0; i < kInputs; ++i)
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK) << i;
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);

    Feeder feeders[kInputs];
    CThread threads[kInputs];
    for (int i = 0; i < kInputs; ++i) {
        feeders[i].pHarness = &h;
        feeders[i].index = static_cast<size_t>(i);
        ASSERT_TRUE(threads[i].Start(FeedProc, &feeders[i]));
    }
    for (int i = 0; i < kInputs; ++i) {
        threads[i].Join();
        EXPECT_EQ(feeders[i].hr, S_OK) << "input " << i;
    }

    CheckEveryPacketArrived(h, kInputs);
}

// Free inputs go (their last outside reference released) while two threads stream
// in queued mode: the sample path walks its own list of connected inputs, not the
// input list the removals change under the filter lock (a race otherwise).
TEST(EngineStress, FreeInputsRemovedWhileTwoThreadsStream) {
    constexpr int kStreaming = 2, kFree = 4;
    MuxHarness h;
    for (int i = 0; i < kStreaming + kFree; ++i)
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK) << i;
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    // The last inputs are disconnected again and held only from outside.
    std::vector<IPin*> held;
    for (int i = kStreaming; i < kStreaming + kFree; ++i) {
        IPin* pPin = static_cast<IPin*>(h.Input(static_cast<size_t>(i)));
        pPin->AddRef();
        held.push_back(pPin);
        IPin* pPeer = nullptr;
        ASSERT_EQ(pPin->ConnectedTo(&pPeer), S_OK);
        ASSERT_EQ(h.Graph()->Disconnect(pPeer), S_OK);
        ASSERT_EQ(h.Graph()->Disconnect(pPin), S_OK);
        pPeer->Release();
    }
    const int nPinsBefore = h.Mux()->InputPinCount();
    ASSERT_EQ(h.Run(), S_OK);

    Feeder feeders[kStreaming];
    CThread threads[kStreaming];
    for (int i = 0; i < kStreaming; ++i) {
        feeders[i].pHarness = &h;
        feeders[i].index = static_cast<size_t>(i);
        ASSERT_TRUE(threads[i].Start(FeedProc, &feeders[i]));
    }
    for (IPin* pPin : held) {
        SleepMilliseconds(1);
        pPin->Release();  // a free input with other free ones beside it: removed
    }
    for (int i = 0; i < kStreaming; ++i) {
        threads[i].Join();
        EXPECT_EQ(feeders[i].hr, S_OK) << "input " << i;
    }
    EXPECT_EQ(h.Mux()->InputPinCount(), nPinsBefore - kFree);
    CheckEveryPacketArrived(h, kStreaming);
}

}  // namespace

// The filter's last reference goes while upstream threads are inside its inputs'
// Receive, EndOfStream and flushes: the destruction waits for the calls in flight
// (waking a pacing wait), every call that starts once the filter is gone answers
// VFW_E_NOT_CONNECTED, and nothing freed is reached (which the AddressSanitizer
// and ThreadSanitizer builds check).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "feedthread.h"
#include "muxfixture.h"

namespace {

constexpr int kRounds = 40;

const struct ReleaseCase {
    const char* name;
    BYTE bPassThrough;
    std::vector<FeedCall> calls;  // one connected input and one thread each; the first never waits
} kReleaseCases[] = {
    {"queued, two inputs receiving", 0, {FeedCall::Receive, FeedCall::Receive}},
    {"pass-through, one input waiting for the other", 1, {FeedCall::Receive, FeedCall::ReceiveLeading}},
    {"queued, receiving, ending and flushing", 0, {FeedCall::Receive, FeedCall::EndOfStream, FeedCall::Flush}},
    {"pass-through, receiving, ending and flushing", 1,
     {FeedCall::Receive, FeedCall::ReceiveLeading, FeedCall::EndOfStream, FeedCall::Flush}},
};

TEST(ReleaseRace, FilterReleasedWhileUpstreamThreadsStream) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const LONG cObjectsBefore = CBaseObject::ObjectsActive();
    for (const ReleaseCase& c : kReleaseCases) {
        std::vector<long long> msReleases;  // how long each round's release took
        for (int r = 0; r < kRounds; ++r) {
            IBaseFilter* pFilter = nullptr;
            CMpeg4Mux* pMux = CreateMux(&pFilter);
            ASSERT_NE(pMux, nullptr);
            ASSERT_EQ(pMux->SetPassThrough(c.bPassThrough), S_OK);
            std::vector<CFeedSource*> feeds;
            for (size_t i = 0; i < c.calls.size(); ++i) {
                CFeedSource* pFeed = ConnectedFeed(static_cast<IPin*>(pMux->GetInputPin(static_cast<int>(i))));
                ASSERT_NE(pFeed, nullptr);
                feeds.push_back(pFeed);
                ASSERT_EQ(static_cast<IBaseFilter*>(pFeed)->Pause(), S_OK);
            }
            ASSERT_EQ(pFilter->Pause(), S_OK);
            std::vector<std::unique_ptr<CFeedThread>> threads;
            for (size_t i = 0; i < c.calls.size(); ++i) {
                threads.push_back(std::make_unique<CFeedThread>(feeds[i], c.calls[i]));
                ASSERT_TRUE(threads.back()->Start());
            }
            threads.front()->WaitForCalls(1 + r % 8);
            const auto tRelease = std::chrono::steady_clock::now();
            EXPECT_EQ(pFilter->Release(), 0u);
            msReleases.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - tRelease)
                                     .count());
            // The inputs live on detached from the filter: every call is refused.
            for (auto& spThread : threads) spThread->ExpectOnly(VFW_E_NOT_CONNECTED);
            for (auto& spThread : threads) spThread->WaitForCalls(2);
            for (size_t i = 0; i < threads.size(); ++i) {
                threads[i]->Stop();
                EXPECT_EQ(threads[i]->Wrong(), 0) << c.name << ", round " << r << ", thread " << i;
            }
            for (CFeedSource* pFeed : feeds) {
                EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Stop(), S_OK);
                EXPECT_EQ(pFeed->OutputPin()->Disconnect(), S_OK);  // lets go of the detached input
                EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Release(), 0u);
            }
            ASSERT_EQ(CBaseObject::ObjectsActive(), cObjectsBefore) << c.name << ", round " << r;
        }
        // A pacing wait is woken, not waited out by the destruction: a release that
        // waited it out would take its whole time (MUX_WAIT_TIMEOUT, 100 ms). The
        // median round, so that a loaded machine's slow round or two do not count.
        std::nth_element(msReleases.begin(), msReleases.begin() + kRounds / 2, msReleases.end());
        EXPECT_LT(msReleases[kRounds / 2], static_cast<long long>(MUX_WAIT_TIMEOUT / 2)) << c.name;
    }
    CoUninitialize();
}

}  // namespace

// The filter stopped while upstream threads still deliver (or flush), its output
// then disconnected and the downstream filter released: a delivery or a flush in
// progress keeps the allocator and the downstream pin it uses until it is done,
// and nothing freed is reached (which the AddressSanitizer and ThreadSanitizer
// builds check).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "feedthread.h"
#include "muxfixture.h"
#include "nullrenderer.h"

namespace {

constexpr int kRounds = 40;
constexpr int kInputs = 2;

const struct OutputCase {
    const char* name;
    BYTE bPassThrough;
    FeedCall call;
} kOutputCases[] = {
    {"queued", 0, FeedCall::Receive},
    {"pass-through", 1, FeedCall::Receive},
    {"flushing", 0, FeedCall::Flush},
};

TEST(OutputRace, StopAndDisconnectWhileUpstreamThreadsDeliver) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const LONG cObjectsBefore = CBaseObject::ObjectsActive();
    for (const OutputCase& c : kOutputCases) {
        for (int r = 0; r < kRounds; ++r) {
            IBaseFilter* pFilter = nullptr;
            CMpeg4Mux* pMux = CreateMux(&pFilter);
            ASSERT_NE(pMux, nullptr);
            ASSERT_EQ(pMux->SetPassThrough(c.bPassThrough), S_OK);
            std::vector<CFeedSource*> feeds;
            for (int i = 0; i < kInputs; ++i) {
                feeds.push_back(ConnectedFeed(static_cast<IPin*>(pMux->GetInputPin(i))));
                ASSERT_NE(feeds.back(), nullptr);
            }
            // A downstream filter that stays a while in each Receive and takes
            // samples in any state, so that a delivery is mostly in progress.
            CNullRenderer* pSink = new CNullRenderer(NullRendererMode{200, true});
            static_cast<IBaseFilter*>(pSink)->AddRef();
            ASSERT_EQ(pMux->OutputPin()->Connect(static_cast<IPin*>(pSink->InputPin()), nullptr), S_OK);
            for (CFeedSource* pFeed : feeds) ASSERT_EQ(static_cast<IBaseFilter*>(pFeed)->Pause(), S_OK);
            ASSERT_EQ(pFilter->Pause(), S_OK);
            std::vector<std::unique_ptr<CFeedThread>> threads;
            for (CFeedSource* pFeed : feeds) {
                threads.push_back(std::make_unique<CFeedThread>(pFeed, c.call));
                ASSERT_TRUE(threads.back()->Start());
            }
            if (c.call == FeedCall::Receive)
                while (pSink->m_nReceived < 1 + r % 8) SleepMilliseconds(0);
            else
                for (auto& spThread : threads) spThread->WaitForCalls(1 + r % 8);
            EXPECT_EQ(pFilter->Stop(), S_OK);
            // The graph undoes the output connection while the threads go on calling.
            EXPECT_EQ(static_cast<IPin*>(pMux->OutputPin())->Disconnect(), S_OK);
            EXPECT_EQ(pSink->InputPin()->Disconnect(), S_OK);
            static_cast<IBaseFilter*>(pSink)->Release();  // the last reference, or a delivery's until it ends
            for (auto& spThread : threads) spThread->WaitForCalls(2);
            for (auto& spThread : threads) spThread->Stop();
            for (CFeedSource* pFeed : feeds) {
                EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Stop(), S_OK);
                EXPECT_EQ(pFeed->OutputPin()->GetConnected()->Disconnect(), S_OK);
                EXPECT_EQ(pFeed->OutputPin()->Disconnect(), S_OK);
                EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Release(), 0u);
            }
            EXPECT_EQ(pFilter->Release(), 0u);
            ASSERT_EQ(CBaseObject::ObjectsActive(), cObjectsBefore) << c.name << ", round " << r;
        }
    }
    CoUninitialize();
}

}  // namespace

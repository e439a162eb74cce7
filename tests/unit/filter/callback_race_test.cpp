// The statistics callback detached or replaced on one thread while an upstream
// thread streams: once SetStatisticsCallback has returned, the old object is in
// no call and is never called again (the test frees it at once, which the
// AddressSanitizer build checks); a callback that detaches itself from inside a
// call does not wait for itself.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "feedthread.h"
#include "muxfixture.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"

namespace {

constexpr int kRounds = 300;

// Counts its calls and how many are in progress; each call lasts a little, so
// that a detachment often meets one. With m_pDetachFrom set, its third call
// detaches it from inside itself.
class CWatchedCallback : public CMuxStatisticsCallback {
public:
    HRESULT OnSampleReceived(REFERENCE_TIME, LONG) override { return Call(); }
    HRESULT OnSamplePacked(REFERENCE_TIME, LONG) override { return Call(); }
    HRESULT OnEndOfStreams() override { return Call(); }

    std::atomic<int> m_nInside{0};
    std::atomic<int> m_nCalls{0};
    std::atomic<int> m_nAfterDetach{0};           // calls that began after it detached itself
    IMpeg4MuxStatistics* m_pDetachFrom = nullptr;  // no reference
    std::atomic<bool> m_bDetachedItself{false};

private:
    HRESULT Call() {
        ++m_nInside;
        if (m_bDetachedItself) ++m_nAfterDetach;
        for (volatile int i = 0; i < 2000; ++i) {
        }
        if (++m_nCalls == 3 && m_pDetachFrom) {
            m_pDetachFrom->SetStatisticsCallback(nullptr);
            m_bDetachedItself = true;
        }
        --m_nInside;
        return S_OK;
    }
};

void WaitForCallbackCalls(const CWatchedCallback& callback, int nCalls) {
    for (int ms = 0; callback.m_nCalls < nCalls && ms < 10000; ++ms) SleepMilliseconds(1);
}

class CallbackRace : public MuxFixture {
protected:
    void SetUp() override {
        MuxFixture::SetUp();
        ASSERT_EQ(m_pMux->NonDelegatingQueryInterface(IID_IMpeg4MuxStatistics, reinterpret_cast<void**>(&m_pStats)),
                  S_OK);
        ASSERT_EQ(ConnectFeed(0), S_OK);
        ASSERT_EQ(static_cast<IBaseFilter*>(m_Feeds[0])->Pause(), S_OK);
        ASSERT_EQ(m_pFilter->Pause(), S_OK);
        m_spThread = std::make_unique<CFeedThread>(m_Feeds[0], FeedCall::Receive);
        ASSERT_TRUE(m_spThread->Start());
    }
    void TearDown() override {
        if (m_spThread) m_spThread->Stop();
        if (m_pStats) m_pStats->Release();
        m_pFilter->Stop();
        static_cast<IBaseFilter*>(m_Feeds[0])->Stop();
        MuxFixture::TearDown();
    }

    IMpeg4MuxStatistics* m_pStats = nullptr;
    std::unique_ptr<CFeedThread> m_spThread;
};

TEST_F(CallbackRace, DetachedOrReplacedCallbackIsNeverTouchedAgain) {
    CWatchedCallback* pAttached = nullptr;
    for (int r = 0; r < kRounds; ++r) {
        // Even rounds detach, odd rounds replace the object with a new one.
        CWatchedCallback* pNext = r % 2 ? new CWatchedCallback : nullptr;
        if (!pAttached) {
            pAttached = new CWatchedCallback;
            ASSERT_EQ(m_pStats->SetStatisticsCallback(pAttached), S_OK);
        }
        WaitForCallbackCalls(*pAttached, 1 + r % 4);
        ASSERT_EQ(m_pStats->SetStatisticsCallback(pNext), S_OK);
        EXPECT_EQ(pAttached->m_nInside.load(), 0) << "round " << r << ": a call still in progress";
        delete pAttached;  // the caller's to free once detached
        pAttached = pNext;
    }
    ASSERT_EQ(m_pStats->SetStatisticsCallback(nullptr), S_OK);
    delete pAttached;
}

TEST_F(CallbackRace, CallbackDetachesItselfFromInsideACall) {
    CWatchedCallback callback;
    callback.m_pDetachFrom = m_pStats;
    ASSERT_EQ(m_pStats->SetStatisticsCallback(&callback), S_OK);
    WaitForCallbackCalls(callback, 3);
    ASSERT_TRUE(callback.m_bDetachedItself);
    m_spThread->WaitForCalls(20);  // streaming goes on: the call did not wait for itself
    CMuxStatisticsCallback* pGot = &callback;
    EXPECT_EQ(m_pStats->GetStatisticsCallback(&pGot), S_OK);
    EXPECT_EQ(pGot, nullptr);
    EXPECT_EQ(callback.m_nAfterDetach.load(), 0);
    EXPECT_EQ(callback.m_nCalls.load(), 3);
}

}  // namespace

// The host graph's events: EC_COMPLETE once every renderer has notified (from
// streaming threads), aborts, the event queue and its handle, default handling.
#include <thread>

#include "graphtestbase.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

// Checks how the graph turns the filters' notifications into a completion and into queued events.
// SetUp adds two renderers and one other filter, and the tests notify through them from separate
// threads while the test thread acts as the control thread. WaitCode reads the completion and
// GetEvent reads the queue; the two are independent, so taking an event does not end a completion
// and a completion can be read repeatedly. Completions count only within a run, so tests call Run
// before they notify.
class GraphEventsTest : public GraphTestBase {
protected:
    void SetUp() override {
        GraphTestBase::SetUp();
        m_pR1 = Add("r1", true);
        m_pR2 = Add("r2", true);
        m_pOther = Add("transform");  // answers IAMFilterMiscFlags, but is no renderer
    }

    // Notifies from a thread of its own, as a streaming thread does.
    static void NotifyFromThread(CFakeFilter* pFilter, LONG lCode, int nTimes = 1) {
        // The filter, code and count are captured by copy. The join below makes the call
        // synchronous, so a test can rely on the graph having seen the notifications when it
        // returns.
        std::thread thread([=] {
            for (int i = 0; i < nTimes; ++i) EXPECT_EQ(S_OK, pFilter->NotifyGraph(lCode));
        });
        thread.join();
    }

    LONG WaitCode(LONG msTimeout, HRESULT hrExpected) {
        // Starts at -1 so that a returned 0 shows that WaitForCompletion cleared the code, even
        // when it failed or timed out.
        LONG lCode = -1;
        EXPECT_EQ(hrExpected, m_pEvent->WaitForCompletion(msTimeout, &lCode));
        return lCode;
    }

    CFakeFilter* m_pR1 = nullptr;
    CFakeFilter* m_pR2 = nullptr;
    CFakeFilter* m_pOther = nullptr;
};

TEST_F(GraphEventsTest, WaitForCompletionNeedsARunningGraph) {
    EXPECT_EQ(0, WaitCode(0, VFW_E_WRONG_STATE));
    ASSERT_EQ(S_OK, m_pControl->Pause());
    EXPECT_EQ(0, WaitCode(0, VFW_E_WRONG_STATE));
    EXPECT_EQ(E_POINTER, m_pEvent->WaitForCompletion(0, nullptr));
}

TEST_F(GraphEventsTest, CompleteOnlyAfterEveryRendererNotified) {
    ASSERT_EQ(S_OK, m_pControl->Run());
    EXPECT_EQ(0, WaitCode(0, E_ABORT));

    // One renderer, twice, and a filter that is no renderer: not yet complete.
    NotifyFromThread(m_pR1, EC_COMPLETE, 2);
    NotifyFromThread(m_pOther, EC_COMPLETE);
    EXPECT_EQ(0, WaitCode(50, E_ABORT));
    LONG lCode = 0;
    LONG_PTR lParam1 = 0, lParam2 = 0;
    // The early notifications are held back rather than queued: neither r1's two nor the one from
    // the other filter can be fetched as an event.
    EXPECT_EQ(E_ABORT, m_pEvent->GetEvent(&lCode, &lParam1, &lParam2, 0));

    // The second renderer, while the control thread waits.
    std::thread late([this] {
        // Gives the control thread time to enter its wait first, so that the notification has to
        // wake it.
        SleepMilliseconds(30);
        EXPECT_EQ(S_OK, m_pR2->NotifyGraph(EC_COMPLETE));
    });
    // INFINITE becomes -1 as a LONG, which means waiting without a limit.
    EXPECT_EQ(EC_COMPLETE, WaitCode(static_cast<LONG>(INFINITE), S_OK));
    late.join();
    // The completion stays until the next run.
    EXPECT_EQ(EC_COMPLETE, WaitCode(0, S_OK));
}

TEST_F(GraphEventsTest, CompletionQueuesOneEventAndSignalsTheHandle) {
    OAEVENT hEvent = 0;
    ASSERT_EQ(S_OK, m_pEvent->GetEventHandle(&hEvent));
    // The handle is a pointer to the host's own CEvent, which the graph keeps, so the test only
    // waits on it.
    CEvent* pQueued = reinterpret_cast<CEvent*>(hEvent);
    ASSERT_EQ(S_OK, m_pControl->Run());
    EXPECT_FALSE(pQueued->Wait(0));
    NotifyFromThread(m_pR1, EC_COMPLETE);
    NotifyFromThread(m_pR2, EC_COMPLETE);
    EXPECT_TRUE(pQueued->Wait(0));

    LONG lCode = 0;
    // Both start at -1, so the zeros checked below must have been written by GetEvent.
    LONG_PTR lParam1 = -1, lParam2 = -1;
    ASSERT_EQ(S_OK, m_pEvent->GetEvent(&lCode, &lParam1, &lParam2, 0));
    EXPECT_EQ(EC_COMPLETE, lCode);
    EXPECT_EQ(S_OK, lParam1);
    EXPECT_EQ(0, lParam2);
    EXPECT_EQ(S_OK, m_pEvent->FreeEventParams(lCode, lParam1, lParam2));
    EXPECT_EQ(E_ABORT, m_pEvent->GetEvent(&lCode, &lParam1, &lParam2, 0));
    // Fetching the last event also resets the handle, so it is signalled only while something is
    // queued.
    EXPECT_FALSE(pQueued->Wait(0));
}

TEST_F(GraphEventsTest, AbortsCompleteTheRunAndOtherEventsOnlyQueue) {
    struct Case {
        LONG lCode;
        bool bCompletes;
    } cases[] = {
        {EC_ERRORABORT, true},
        {EC_USERABORT, true},
        {0x50, false},  // some other event
    };
    // Code 0x50 leaves WaitForCompletion at E_ABORT with code 0, yet it is queued like the aborts.
    // Stopping after each case lets the next Run begin without the previous completion.
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, m_pControl->Run());
        NotifyFromThread(m_pOther, c.lCode);
        EXPECT_EQ(c.bCompletes ? c.lCode : 0, WaitCode(0, c.bCompletes ? S_OK : E_ABORT)) << c.lCode;
        LONG lCode = 0;
        LONG_PTR lParam1 = 0, lParam2 = 0;
        ASSERT_EQ(S_OK, m_pEvent->GetEvent(&lCode, &lParam1, &lParam2, 0));
        EXPECT_EQ(c.lCode, lCode);
        // The second parameter carries the sender as an IBaseFilter pointer. The cast to that
        // interface comes first because a class with several bases can have different addresses
        // for each.
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pOther)), lParam2);
        ASSERT_EQ(S_OK, m_pControl->Stop());
    }
}

TEST_F(GraphEventsTest, ANewRunForgetsTheLastCompletion) {
    ASSERT_EQ(S_OK, m_pControl->Run());
    NotifyFromThread(m_pR1, EC_COMPLETE);
    NotifyFromThread(m_pR2, EC_COMPLETE);
    EXPECT_EQ(EC_COMPLETE, WaitCode(0, S_OK));
    ASSERT_EQ(S_OK, m_pControl->Stop());
    ASSERT_EQ(S_OK, m_pControl->Run());
    EXPECT_EQ(0, WaitCode(0, E_ABORT));
    // r2 goes first this time: had r1's notification from the previous run been kept, this one
    // would already complete the run.
    NotifyFromThread(m_pR2, EC_COMPLETE);
    EXPECT_EQ(0, WaitCode(0, E_ABORT));
    NotifyFromThread(m_pR1, EC_COMPLETE);
    EXPECT_EQ(EC_COMPLETE, WaitCode(0, S_OK));
}

TEST_F(GraphEventsTest, CancelledDefaultHandlingPassesEachCompletionOn) {
    // Only some codes can have their default handling cancelled, and an abort is not one of them.
    EXPECT_EQ(E_INVALIDARG, m_pEvent->CancelDefaultHandling(EC_ERRORABORT));
    ASSERT_EQ(S_OK, m_pEvent->CancelDefaultHandling(EC_COMPLETE));
    ASSERT_EQ(S_OK, m_pControl->Run());
    NotifyFromThread(m_pR1, EC_COMPLETE);
    NotifyFromThread(m_pR2, EC_COMPLETE);
    EXPECT_EQ(0, WaitCode(0, E_ABORT));
    CFakeFilter* senders[] = {m_pR1, m_pR2};
    // The events come out in the order they were sent, r1 and then r2, each with its own sender.
    for (CFakeFilter* pSender : senders) {
        LONG lCode = 0;
        LONG_PTR lParam1 = 0, lParam2 = 0;
        ASSERT_EQ(S_OK, m_pEvent->GetEvent(&lCode, &lParam1, &lParam2, 0));
        EXPECT_EQ(EC_COMPLETE, lCode);
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(pSender)), lParam2);
    }
    // Restored: completions are counted again.
    ASSERT_EQ(S_OK, m_pEvent->RestoreDefaultHandling(EC_COMPLETE));
    NotifyFromThread(m_pR1, EC_COMPLETE);
    // r2's notification from the cancelled period was not counted, otherwise r1 alone would
    // complete the run here.
    EXPECT_EQ(0, WaitCode(0, E_ABORT));
    NotifyFromThread(m_pR2, EC_COMPLETE);
    EXPECT_EQ(EC_COMPLETE, WaitCode(0, S_OK));
}

TEST_F(GraphEventsTest, ManyStreamingThreadsNotifyWhileTheControlThreadWaits) {
    const int kRenderers = 8;
    std::vector<CFakeFilter*> renderers;
    for (int i = 0; i < kRenderers; ++i) renderers.push_back(Add("many" + std::to_string(i), true));
    ASSERT_EQ(S_OK, m_pControl->Run());
    std::vector<std::thread> threads;
    for (CFakeFilter* pRenderer : renderers) {
        threads.emplace_back([pRenderer] {
            for (int i = 0; i < 50; ++i) pRenderer->NotifyGraph(0x51);  // chatter before the end
            pRenderer->NotifyGraph(EC_COMPLETE);
        });
    }
    NotifyFromThread(m_pR1, EC_COMPLETE);
    // Holds however far the eight threads have got, since all ten renderers are needed.
    EXPECT_EQ(0, WaitCode(20, E_ABORT));  // r2 has not notified yet
    NotifyFromThread(m_pR2, EC_COMPLETE);
    EXPECT_EQ(EC_COMPLETE, WaitCode(10000, S_OK));
    for (std::thread& thread : threads) thread.join();

    int nChatter = 0, nComplete = 0;
    LONG lCode = 0;
    LONG_PTR lParam1 = 0, lParam2 = 0;
    // Each thread sends its chatter before its completion and has been joined, so all 8 * 50 = 400
    // events are queued by now. The ten completions appear as a single event.
    while (m_pEvent->GetEvent(&lCode, &lParam1, &lParam2, 0) == S_OK) {
        if (lCode == 0x51) ++nChatter;
        if (lCode == EC_COMPLETE) ++nComplete;
    }
    EXPECT_EQ(kRenderers * 50, nChatter);
    EXPECT_EQ(1, nComplete);
}

}  // namespace

// The host graph's state changes: every filter is told, downstream filters first,
// Run from stopped pauses first, and GetState reports the filters' answers.
#include <algorithm>

#include "graphtestbase.h"

namespace {

// Checks the order and content of the state calls that the graph makes on its filters. SetUp
// builds a branching graph through Link, which also records each connection in m_edges. The
// filters write their calls to the shared log, and ExpectDownstreamFirst compares those lines with
// the recorded edges, so a test needs no fixed total order. Start times show up in the verb, as in
// Run@500, which lets the tests check the time given to the filters as well.
class GraphControlTest : public GraphTestBase {
protected:
    // src -> split -> r1 (renderer)
    //             \-> mid -> r2 (renderer)
    // plus "lone", connected to nothing. Added in an order that is not the answer.
    void SetUp() override {
        GraphTestBase::SetUp();
        CFakeFilter* pSrc = Add("src");
        CFakeFilter* pMid = Add("mid");
        CFakeFilter* pR1 = Add("r1", true);
        Add("lone");
        CFakeFilter* pSplit = Add("split");
        CFakeFilter* pR2 = Add("r2", true);
        Link(pSrc, pSplit);
        Link(pSplit, pR1);
        Link(pSplit, pMid);
        Link(pMid, pR2);
        m_log.Clear();
    }

    // Pins are named after the filter at the other end, so split gets the distinct outputs Outr1
    // and Outmid. The edge is recorded only after the connection has succeeded, because the
    // assertion leaves the function on failure.
    void Link(CFakeFilter* pUp, CFakeFilter* pDown) {
        CFakePin* pOut = pUp->AddPin(PINDIR_OUTPUT, "Out" + pDown->Name());
        CFakePin* pIn = pDown->AddPin(PINDIR_INPUT, "In" + pUp->Name());
        ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(pOut, pIn, nullptr));
        m_edges.push_back({pUp->Name(), pDown->Name()});
    }

    // Checks that the log lines starting with verb name every filter once, each
    // downstream filter before its upstream one.
    void ExpectDownstreamFirst(const std::string& verb) {
        // The added space makes the verb match whole: without it, Run@0 would also match a longer
        // time that starts with 0.
        std::vector<std::string> lines = m_log.Starting(verb + " ");
        ASSERT_EQ(m_owned.size(), lines.size()) << verb;
        // Gives the index of the filter's line, or lines.size() when there is none, which is why
        // the loop below tests for a smaller value. With as many lines as filters and each name
        // found, no filter can appear twice.
        auto position = [&](const std::string& name) {
            return std::find(lines.begin(), lines.end(), verb + " " + name) - lines.begin();
        };
        for (CFakeFilter* pFilter : m_owned) EXPECT_LT(position(pFilter->Name()), lines.size()) << pFilter->Name();
        // For the edge split to mid, "Pause mid" must have a lower index than "Pause split". The
        // filter "lone" has no edge, so its line may stand anywhere.
        for (const auto& edge : m_edges)
            EXPECT_LT(position(edge.second), position(edge.first)) << verb << ": " << edge.second << " before " << edge.first;
    }

    std::vector<std::pair<std::string, std::string>> m_edges;  // (upstream, downstream)
};

TEST_F(GraphControlTest, EveryStateChangeGoesDownstreamFirst) {
    ASSERT_EQ(S_OK, m_pControl->Pause());
    ExpectDownstreamFirst("Pause");
    ASSERT_EQ(S_OK, m_pControl->Run());
    // No clock is set, so the start time is 0. The log need not be cleared between the calls,
    // since each check picks out its own verb.
    ExpectDownstreamFirst("Run@0");
    ASSERT_EQ(S_OK, m_pControl->Stop());
    ExpectDownstreamFirst("Stop");
    for (CFakeFilter* pFilter : m_owned) EXPECT_EQ(State_Stopped, pFilter->State());
}

TEST_F(GraphControlTest, RunFromStoppedPausesEveryFilterFirst) {
    ASSERT_EQ(S_OK, m_pControl->Run());
    std::vector<std::string> lines = m_log.Lines();
    // Six filters give twelve lines: indexes 0 to 5 must be Pause and 6 to 11 Run@0. The verb is
    // the text before the first space.
    ASSERT_EQ(2 * m_owned.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(i < m_owned.size() ? "Pause" : "Run@0", lines[i].substr(0, lines[i].find(' '))) << i;
    for (CFakeFilter* pFilter : m_owned) EXPECT_EQ(State_Running, pFilter->State());

    // Asking for the state the graph is in tells no filter.
    m_log.Clear();
    EXPECT_EQ(S_OK, m_pControl->Run());
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(GraphControlTest, MediaFilterRunPassesTheStartTime) {
    IMediaFilter* pMediaFilter = nullptr;
    ASSERT_EQ(S_OK, m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pMediaFilter)));
    ASSERT_EQ(S_OK, pMediaFilter->Run(500));
    ExpectDownstreamFirst("Run@500");
    FILTER_STATE fs = State_Stopped;
    EXPECT_EQ(S_OK, pMediaFilter->GetState(0, &fs));
    EXPECT_EQ(State_Running, fs);
    // A non-null dummy, so that the null found afterwards proves that GetSyncSource wrote to it.
    // It must not be dereferenced.
    IReferenceClock* pClock = reinterpret_cast<IReferenceClock*>(1);
    EXPECT_EQ(S_OK, pMediaFilter->GetSyncSource(&pClock));
    EXPECT_EQ(nullptr, pClock);  // no reference clock
    // This reference has to go before TearDown, which expects the graph's last Release to return
    // 0.
    pMediaFilter->Release();
}

// A clock that always reads the same time.
class CFixedClock : public IReferenceClock {
public:
    // The comma operator stores the out value first and then yields the return code.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override { return *ppv = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    // Does not delete at zero, because the clock lives on the test's stack. The count only shows
    // whether the references were given back.
    STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override { return *pTime = 123456789, S_OK; }
    STDMETHODIMP AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD_PTR) override { return E_NOTIMPL; }
    ULONG m_cRef = 1;  // the test's own
};

// With a clock, IMediaControl::Run starts the filters at the clock's time now, so
// that their stream time begins at 0 as the run begins.
TEST_F(GraphControlTest, ControlRunStartsAtTheClocksTimeNow) {
    CFixedClock clock;
    IMediaFilter* pMediaFilter = nullptr;
    ASSERT_EQ(S_OK, m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pMediaFilter)));
    ASSERT_EQ(S_OK, pMediaFilter->SetSyncSource(&clock));
    ASSERT_EQ(S_OK, m_pControl->Run());
    ExpectDownstreamFirst("Run@123456789");
    ASSERT_EQ(S_OK, m_pControl->Stop());
    // Setting a null clock makes the graph and the filters drop their references. It must happen
    // before the local clock goes out of scope, and it brings the count back to the initial 1.
    ASSERT_EQ(S_OK, pMediaFilter->SetSyncSource(nullptr));
    pMediaFilter->Release();
    EXPECT_EQ(clock.m_cRef, 1u) << "every filter and the graph gave the clock back";
}

TEST_F(GraphControlTest, GetStateReportsTheGraphStateAndIntermediateFilters) {
    // No filter state has the value -1, so reading State_Stopped proves that the call filled it
    // in.
    OAFilterState fs = -1;
    EXPECT_EQ(S_OK, m_pControl->GetState(0, &fs));
    EXPECT_EQ(State_Stopped, fs);
    ASSERT_EQ(S_OK, m_pControl->Pause());
    // Index 2 is r1, as SetUp adds src, mid and r1 in that order. One intermediate filter is
    // enough to change the graph's answer, while fs still reports the paused state.
    m_owned[2]->SetGetStateResult(VFW_S_STATE_INTERMEDIATE);
    EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, m_pControl->GetState(10, &fs));
    EXPECT_EQ(State_Paused, fs);
    m_owned[2]->SetGetStateResult(E_FAIL);
    EXPECT_EQ(E_FAIL, m_pControl->GetState(10, &fs));
    EXPECT_EQ(E_POINTER, m_pControl->GetState(0, nullptr));
}

TEST_F(GraphControlTest, AFailingFilterFailsTheRunButEveryFilterIsTold) {
    m_owned[0]->SetRunResult(E_FAIL);  // src
    EXPECT_EQ(E_FAIL, m_pControl->Run());
    // The failure does not cut the round short: all six filters have a Run@0 line, and the graph
    // can still be stopped afterwards.
    EXPECT_EQ(m_owned.size(), m_log.Starting("Run@0 ").size());
    EXPECT_EQ(S_OK, m_pControl->Stop());
}

TEST_F(GraphControlTest, StopWhenReadyPausesThenStops) {
    ASSERT_EQ(S_OK, m_pControl->StopWhenReady());
    ExpectDownstreamFirst("Pause");
    ExpectDownstreamFirst("Stop");
    std::vector<std::string> lines = m_log.Lines();
    // A find result of 0 means the line starts with the verb, so the sequence opens with a Pause
    // and closes with a Stop.
    EXPECT_EQ(0u, lines.front().find("Pause"));
    EXPECT_EQ(0u, lines.back().find("Stop"));
}

TEST_F(GraphControlTest, UnsupportedBuildingMethodsSayNotImplemented) {
    IBaseFilter* pFilter = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(E_NOTIMPL, m_pGraph->Render(nullptr));
    EXPECT_EQ(E_NOTIMPL, m_pGraph->RenderFile(L"a.mp4", nullptr));
    EXPECT_EQ(E_NOTIMPL, m_pGraph->AddSourceFilter(L"a.mp4", L"src", &pFilter));
    EXPECT_EQ(nullptr, pFilter);
    EXPECT_EQ(E_NOTIMPL, m_pControl->RenderFile(nullptr));
    EXPECT_EQ(S_OK, m_pGraph->SetDefaultSyncSource());
}

}  // namespace

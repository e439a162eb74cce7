// The test source and test renderer connected directly and run without a graph:
// every sample arrives with its bytes, times and flags, end of stream is reported.
#include <gtest/gtest.h>

#include "eventsinkgraph.h"
#include "testpins.h"
#include "testrenderer.h"
#include "testsource.h"

namespace {

// Connects the test source to the test renderer and compares what was sent with what arrived. A
// test sets the samples, connects the pins, starts both filters and then waits for end of stream
// before reading any result, because delivery runs on its own while the test continues. The
// renderer's record, the source's counters and the events sent to a small graph object are the
// three places where the outcome is read. Both filters are stopped and disconnected at the end and
// must reach a count of 0.
class TestFiltersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pSource = new CTestSource();
        m_pSource->AddRef();
        m_pRenderer = new CTestRenderer();
        m_pRenderer->AddRef();
        m_pSource->SetMediaTypes({MakeType(TestSubtype(1)), MakeType(TestSubtype(2))});
    }
    void TearDown() override {
        Source()->Stop();
        Renderer()->Stop();
        static_cast<IPin*>(m_pSource->OutputPin())->Disconnect();
        static_cast<IPin*>(m_pRenderer->InputPin())->Disconnect();
        EXPECT_EQ(m_pSource->Release(), 0u);
        EXPECT_EQ(m_pRenderer->Release(), 0u);
    }
    HRESULT Connect() {
        // The null type makes the pins negotiate, so the renderer's choice among the two types of
        // the source is part of what is tested.
        return static_cast<IPin*>(m_pSource->OutputPin())->Connect(static_cast<IPin*>(m_pRenderer->InputPin()), nullptr);
    }
    // Pauses and runs the renderer first, as a graph does, then the source.
    void RunBoth() {
        ASSERT_EQ(Renderer()->Pause(), S_OK);
        // The source begins to deliver on Pause already, not on Run. The renderer must have left
        // the stopped state by then, or the first sample is refused with VFW_E_WRONG_STATE.
        ASSERT_EQ(Source()->Pause(), S_OK);
        ASSERT_EQ(Renderer()->Run(0), S_OK);
        ASSERT_EQ(Source()->Run(0), S_OK);
    }
    IBaseFilter* Source() { return static_cast<IBaseFilter*>(m_pSource); }
    IBaseFilter* Renderer() { return static_cast<IBaseFilter*>(m_pRenderer); }

    CTestSource* m_pSource = nullptr;
    CTestRenderer* m_pRenderer = nullptr;
};

std::vector<TestSample> ThreeSamples() {
    // The three samples differ in what they carry: a sync point with times, media times with a
    // type change, and no data or times at all but a discontinuity.
    std::vector<TestSample> samples(3);
    samples[0].bytes = {0x00, 0x01, 0x02, 0x03};
    samples[0].tStart = 0;
    samples[0].tStop = 400000;
    samples[0].bSyncPoint = true;
    // Much larger than the first sample, so the receiver cannot get by with one fixed small
    // length.
    samples[1].bytes = std::vector<BYTE>(3000, 0x5A);
    samples[1].tStart = 400000;
    samples[1].tStop = 800000;
    samples[1].bHasMediaTime = true;
    samples[1].llMediaStart = 10;
    samples[1].llMediaStop = 11;
    samples[1].bHasMediaType = true;
    // Subtype 2 differs from the connection's subtype 1, so this sample announces a change of type
    // in the middle of the stream.
    samples[1].mediaType = MakeType(TestSubtype(2));
    samples[2].bytes = {};  // an empty sample
    samples[2].bHasTime = false;
    samples[2].bDiscontinuity = true;
    return samples;
}

TEST_F(TestFiltersTest, EverySampleArrivesAsSent) {
    std::vector<TestSample> sent = ThreeSamples();
    m_pSource->SetSamples(sent);
    ASSERT_EQ(Connect(), S_OK);
    RunBoth();
    ASSERT_TRUE(m_pRenderer->WaitForEndOfStream(10000));
    // The renderer can see the end of stream before the source has stored its results, so the
    // counters are read only after this second wait.
    ASSERT_TRUE(m_pSource->WaitForStreamDone(10000));
    EXPECT_EQ(m_pSource->DeliveredCount(), 3);
    EXPECT_EQ(m_pSource->StreamResult(), S_OK);
    EXPECT_EQ(m_pSource->EndOfStreamResult(), S_OK);
    EXPECT_EQ(m_pRenderer->EndOfStreamCount(), 1);

    std::vector<TestSample> got = m_pRenderer->ReceivedSamples();
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].bytes, sent[i].bytes);
        EXPECT_EQ(got[i].bHasTime, sent[i].bHasTime);
        // Times are compared even for the sample without any; its fields then hold their defaults
        // on both sides.
        EXPECT_EQ(got[i].tStart, sent[i].tStart);
        EXPECT_EQ(got[i].tStop, sent[i].tStop);
        EXPECT_EQ(got[i].bHasMediaTime, sent[i].bHasMediaTime);
        EXPECT_EQ(got[i].llMediaStart, sent[i].llMediaStart);
        EXPECT_EQ(got[i].llMediaStop, sent[i].llMediaStop);
        EXPECT_EQ(got[i].bSyncPoint, sent[i].bSyncPoint);
        EXPECT_EQ(got[i].bDiscontinuity, sent[i].bDiscontinuity);
        EXPECT_EQ(got[i].bHasMediaType, sent[i].bHasMediaType);
        if (sent[i].bHasMediaType) {
            EXPECT_TRUE(got[i].mediaType == sent[i].mediaType);
        }
    }
    // The expected stream is the samples joined in order: 4 + 3000 + 0 = 3004 bytes.
    std::vector<BYTE> all;
    for (const TestSample& s : sent) all.insert(all.end(), s.bytes.begin(), s.bytes.end());
    EXPECT_EQ(m_pRenderer->ReceivedBytes(), all);

    // The connection type, then the type change of the second sample.
    std::vector<CMediaType> types = m_pRenderer->MediaTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(types[0].subtype, TestSubtype(1)));
    EXPECT_TRUE(IsEqualGUID(types[1].subtype, TestSubtype(2)));
}

TEST_F(TestFiltersTest, EndOfStreamWhileRunningIsReportedToTheGraph) {
    CEventSinkGraph graph;
    ASSERT_EQ(Renderer()->JoinFilterGraph(&graph, L"Renderer"), S_OK);
    // Joining must not add a reference to the graph. A filter holding one on the graph that owns
    // it would form a cycle, and this graph is a local variable besides.
    EXPECT_EQ(graph.Count(), 1u);
    m_pSource->SetSamples(ThreeSamples());
    ASSERT_EQ(Connect(), S_OK);
    RunBoth();
    ASSERT_TRUE(m_pRenderer->WaitForEndOfStream(10000));
    std::vector<GraphEvent> events = graph.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EC_COMPLETE);
    // The event carries the stream's result first and the reporting filter second, by its
    // IBaseFilter pointer.
    EXPECT_EQ(events[0].param1, S_OK);
    EXPECT_EQ(events[0].param2, reinterpret_cast<LONG_PTR>(Renderer()));
    EXPECT_EQ(graph.Count(), 1u);
    Renderer()->Stop();
    // The graph is destroyed when the test returns, before TearDown runs, so the renderer has to
    // let go of it here.
    Renderer()->JoinFilterGraph(nullptr, nullptr);
}

TEST_F(TestFiltersTest, EndOfStreamWhilePausedIsReportedOnRun) {
    CEventSinkGraph graph;
    ASSERT_EQ(Renderer()->JoinFilterGraph(&graph, L"Renderer"), S_OK);
    m_pSource->SetSamples(ThreeSamples());
    ASSERT_EQ(Connect(), S_OK);
    // Both filters stay paused, yet the whole stream gets through, so the renderer takes samples
    // in without holding back the source.
    ASSERT_EQ(Renderer()->Pause(), S_OK);
    ASSERT_EQ(Source()->Pause(), S_OK);
    ASSERT_TRUE(m_pRenderer->WaitForEndOfStream(10000));
    // End of stream has arrived but is not announced while paused; the renderer remembers it and
    // sends EC_COMPLETE once Run is called.
    EXPECT_TRUE(graph.Events().empty());
    ASSERT_EQ(Renderer()->Run(0), S_OK);
    ASSERT_EQ(graph.Events().size(), 1u);
    EXPECT_EQ(graph.Events()[0].code, EC_COMPLETE);
    Renderer()->Stop();
    Renderer()->JoinFilterGraph(nullptr, nullptr);
}

TEST_F(TestFiltersTest, AStoppedRendererEndsTheStream) {
    m_pSource->SetSamples(ThreeSamples());
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(Source()->Pause(), S_OK);  // the renderer stays stopped
    ASSERT_TRUE(m_pSource->WaitForStreamDone(10000));
    // The refusal of the first sample ends the stream, so nothing counts as delivered and no end
    // of stream follows.
    EXPECT_EQ(m_pSource->StreamResult(), VFW_E_WRONG_STATE);
    EXPECT_EQ(m_pSource->DeliveredCount(), 0);
    EXPECT_EQ(m_pRenderer->EndOfStreamCount(), 0);
    EXPECT_EQ(Source()->Stop(), S_OK);
}

TEST_F(TestFiltersTest, RendererPredicateAndFlags) {
    // The source lists subtype 1 first, so the connection succeeds only if the pins go on to the
    // second type after the refusal.
    m_pRenderer->SetAcceptPredicate([](const AM_MEDIA_TYPE& mt) { return IsEqualGUID(mt.subtype, TestSubtype(2)); });
    ASSERT_EQ(Connect(), S_OK);
    EXPECT_TRUE(IsEqualGUID(m_pRenderer->InputPin()->CurrentMediaType().subtype, TestSubtype(2)));

    IAMFilterMiscFlags* pFlags = nullptr;
    ASSERT_EQ(Renderer()->QueryInterface(IID_IAMFilterMiscFlags, reinterpret_cast<void**>(&pFlags)), S_OK);
    EXPECT_EQ(pFlags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_RENDERER));
    pFlags->Release();
}

TEST_F(TestFiltersTest, ARendererThatAcceptsNothingRefusesTheConnection) {
    m_pRenderer->SetAcceptPredicate([](const AM_MEDIA_TYPE&) { return false; });
    // Both offered types are turned down; the failed attempt must leave the output pin
    // unconnected.
    EXPECT_EQ(Connect(), VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_FALSE(m_pSource->OutputPin()->IsConnected());
}

TEST_F(TestFiltersTest, SourceOffersSeekingOnItsPin) {
    m_pSource->SetDuration(50000000);
    IMediaSeeking* pSeeking = nullptr;
    // The interface is asked of the output pin, not the filter, because a pass-through downstream
    // looks for it on the connected pin. No connection is needed for it to answer.
    ASSERT_EQ(static_cast<IPin*>(m_pSource->OutputPin())
                  ->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)),
              S_OK);
    LONGLONG tDuration = 0;
    EXPECT_EQ(pSeeking->GetDuration(&tDuration), S_OK);
    EXPECT_EQ(tDuration, 50000000);
    pSeeking->Release();
}

}  // namespace

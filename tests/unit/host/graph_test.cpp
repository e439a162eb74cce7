// The host graph's filter list: names, enumeration, lookup, removal, and the
// references it holds on its filters.
#include "graphtestbase.h"
#include "platform/strings.h"

namespace {

// Tests how the graph keeps its filters: what it names them, how they are found and enumerated,
// and what happens to connections and references when a filter or the whole graph goes away. The
// tests add fake filters, act through the graph's interfaces, then read the fakes' log, peers and
// reference counts. A filter in the graph normally counts 2, one for the test and one for the
// graph; further references come from enumerators and connected pins, and have to be gone by the
// end.
class GraphTest : public GraphTestBase {};

TEST_F(GraphTest, AddFilterMakesNamesUniqueAndJoinsTheFilter) {
    // The rows share one graph and build on each other, so their order matters. A taken name gets
    // a space and the first free four-digit number, added to the whole name: "Mux 0001" becomes
    // "Mux 0001 0001". A null or empty name gets just a number and is not reported as a duplicate.
    struct Case {
        const WCHAR* name;
        const WCHAR* expected;
        HRESULT hr;
    } cases[] = {
        {L"Mux", L"Mux", S_OK},
        {L"Mux", L"Mux 0001", VFW_S_DUPLICATE_NAME},
        {L"Mux", L"Mux 0002", VFW_S_DUPLICATE_NAME},
        {L"Mux 0001", L"Mux 0001 0001", VFW_S_DUPLICATE_NAME},
        {nullptr, L"0001", S_OK},
        {L"", L"0002", S_OK},
    };
    for (const Case& c : cases) {
        CFakeFilter* pFilter = new CFakeFilter("f", &m_log);
        m_owned.push_back(pFilter);
        EXPECT_EQ(c.hr, m_pGraph->AddFilter(pFilter, c.name));
        EXPECT_EQ(static_cast<IFilterGraph*>(m_pGraph), pFilter->Graph());
        EXPECT_EQ(std::wstring(c.expected), pFilter->GraphName());
        EXPECT_EQ(2u, pFilter->RefCount());  // the test's and the graph's

        IBaseFilter* pFound = nullptr;
        ASSERT_EQ(S_OK, m_pGraph->FindFilterByName(c.expected, &pFound));
        EXPECT_EQ(static_cast<IBaseFilter*>(pFilter), pFound);
        // The lookup returned its own reference, which would otherwise keep the filter alive after
        // the test.
        pFound->Release();
    }
}

TEST_F(GraphTest, AddFilterRefusesNullFilter) {
    EXPECT_EQ(E_POINTER, m_pGraph->AddFilter(nullptr, L"x"));
}

TEST_F(GraphTest, FindFilterByNameMatchesExactly) {
    Add("Source");
    IBaseFilter* pFound = reinterpret_cast<IBaseFilter*>(1);
    // Differs from the stored name in case alone; the lookup of "Sourc" below shows that a leading
    // part does not match either.
    EXPECT_EQ(VFW_E_NOT_FOUND, m_pGraph->FindFilterByName(L"source", &pFound));
    EXPECT_EQ(nullptr, pFound);
    EXPECT_EQ(VFW_E_NOT_FOUND, m_pGraph->FindFilterByName(L"Sourc", &pFound));
    EXPECT_EQ(E_POINTER, m_pGraph->FindFilterByName(nullptr, &pFound));
    EXPECT_EQ(E_POINTER, m_pGraph->FindFilterByName(L"Source", nullptr));
}

TEST_F(GraphTest, EnumFiltersListsEveryFilterOnceAndHoldsReferences) {
    CFakeFilter* pA = Add("A");
    CFakeFilter* pB = Add("B");
    IEnumFilters* pEnum = nullptr;
    ASSERT_EQ(S_OK, m_pGraph->EnumFilters(&pEnum));
    // The enumerator takes its references when it is made, before a filter has been read from it.
    EXPECT_EQ(3u, pA->RefCount());  // test, graph, enumerator

    IBaseFilter* filters[3] = {};
    ULONG nFetched = 0;
    // Three are requested and two exist, so both are delivered along with S_FALSE.
    EXPECT_EQ(S_FALSE, pEnum->Next(3, filters, &nFetched));
    ASSERT_EQ(2u, nFetched);
    EXPECT_EQ(static_cast<IBaseFilter*>(pA), filters[0]);
    EXPECT_EQ(static_cast<IBaseFilter*>(pB), filters[1]);
    filters[0]->Release();
    filters[1]->Release();

    EXPECT_EQ(S_OK, pEnum->Reset());
    EXPECT_EQ(S_OK, pEnum->Skip(1));
    IEnumFilters* pClone = nullptr;
    // The clone takes over the position, here 1 after Reset and Skip, so its first Next returns B
    // and its second finds nothing.
    ASSERT_EQ(S_OK, pEnum->Clone(&pClone));
    EXPECT_EQ(S_OK, pClone->Next(1, filters, nullptr));
    EXPECT_EQ(static_cast<IBaseFilter*>(pB), filters[0]);
    filters[0]->Release();
    EXPECT_EQ(S_FALSE, pClone->Next(1, filters, nullptr));
    // From position 1 of 2, skipping 5 runs past the end.
    EXPECT_EQ(S_FALSE, pEnum->Skip(5));
    // Without a fetched count the caller could not tell how many of two filters arrived, so null
    // is accepted only for a request of one, as used on the clone above.
    EXPECT_EQ(E_INVALIDARG, pEnum->Next(2, filters, nullptr));

    // Enumerator and clone have separate counts, and each gives up its references on the filters
    // as it goes.
    EXPECT_EQ(0u, pClone->Release());
    EXPECT_EQ(0u, pEnum->Release());
    EXPECT_EQ(2u, pA->RefCount());
    EXPECT_EQ(2u, pB->RefCount());
}

TEST_F(GraphTest, RemoveFilterLeavesTheGraphAndDropsItsReference) {
    CFakeFilter* pA = Add("A");
    CFakeFilter* pB = Add("B");
    // Drops the lines logged while adding, so the comparison below sees the removal alone.
    m_log.Clear();
    EXPECT_EQ(S_OK, m_pGraph->RemoveFilter(pA));
    EXPECT_EQ(std::vector<std::string>{"Leave A"}, m_log.Lines());
    EXPECT_EQ(nullptr, pA->Graph());
    EXPECT_EQ(1u, pA->RefCount());
    // The filter is still a valid object through the test's reference; it fails because it is no
    // longer in the graph's list.
    EXPECT_EQ(E_FAIL, m_pGraph->RemoveFilter(pA));
    EXPECT_EQ(E_POINTER, m_pGraph->RemoveFilter(nullptr));

    // Its name is free again.
    CFakeFilter* pAgain = Add("A");
    // Had the old entry survived, the name would have become "A 0001".
    EXPECT_EQ(L"A", pAgain->GraphName());
    EXPECT_EQ(2u, pB->RefCount());
}

TEST_F(GraphTest, RemoveFilterDisconnectsItsPinsAtBothEnds) {
    CFakeFilter* pSource = Add("src");
    CFakeFilter* pSink = Add("sink");
    CFakePin* pOut = pSource->AddPin(PINDIR_OUTPUT, "Out");
    CFakePin* pIn = pSink->AddPin(PINDIR_INPUT, "In");
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(pOut, pIn, nullptr));
    EXPECT_EQ(3u, pSink->RefCount());  // test, graph, the source pin's peer reference

    ASSERT_EQ(S_OK, m_pGraph->RemoveFilter(pSink));
    // Disconnect on a fake pin clears just its own end, so two null peers prove that the graph
    // called it on both pins, including the one whose filter stays.
    EXPECT_EQ(nullptr, pOut->Peer());
    EXPECT_EQ(nullptr, pIn->Peer());
    // Down from 3: the graph's reference and the one held by the source pin are both gone. The
    // source keeps 2, as it is still in the graph.
    EXPECT_EQ(1u, pSink->RefCount());
    EXPECT_EQ(2u, pSource->RefCount());
}

TEST_F(GraphTest, ReleasingTheGraphStopsAndReleasesConnectedFilters) {
    CFakeFilter* pSource = Add("src");
    CFakeFilter* pSink = Add("sink", true);
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(pSource->AddPin(PINDIR_OUTPUT, "Out"), pSink->AddPin(PINDIR_INPUT, "In"),
                                            nullptr));
    ASSERT_EQ(S_OK, m_pControl->Run());
    m_log.Clear();
    ReleaseGraph();

    EXPECT_EQ(State_Stopped, pSource->State());
    EXPECT_EQ(State_Stopped, pSink->State());
    // Stopping goes from the sink up to the source, although the source was added first.
    EXPECT_EQ((std::vector<std::string>{"Stop sink", "Stop src"}), m_log.Starting("Stop"));
    EXPECT_EQ(2u, m_log.Starting("Leave").size());
    // Connected filters hold references on each other, so a count of 1 on both shows that the
    // graph disconnected them before letting go.
    EXPECT_EQ(1u, pSource->RefCount());
    EXPECT_EQ(1u, pSink->RefCount());
}

TEST_F(GraphTest, PinsAreReadAgainWhenTheEnumeratorFallsOutOfSync) {
    CFakeFilter* pSource = Add("src");
    CFakeFilter* pSink = Add("sink", true);
    // Placed first on purpose. The fake enumerator fails only after one pin has been read, so the
    // failure comes before "Out" is reached, and giving up there would miss the connection.
    pSource->AddPin(PINDIR_INPUT, "Unused");
    CFakePin* pOut = pSource->AddPin(PINDIR_OUTPUT, "Out");
    CFakePin* pIn = pSink->AddPin(PINDIR_INPUT, "In");
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(pOut, pIn, nullptr));

    // The order of a state change still finds the connection.
    pSource->SetEnumOutOfSync(2);
    ASSERT_EQ(S_OK, m_pControl->Pause());
    // The sink can be put ahead of the source only if the connection between them was found.
    EXPECT_EQ((std::vector<std::string>{"Pause sink", "Pause src"}), m_log.Starting("Pause"));
    ASSERT_EQ(S_OK, m_pControl->Stop());

    // Removal still disconnects, and no reference is left behind.
    pSource->SetEnumOutOfSync(3);
    // The sink has a single pin, so its failures hit the call that looks for a further pin after
    // "In" has been read.
    pSink->SetEnumOutOfSync(3);
    ReleaseGraph();
    EXPECT_EQ(nullptr, pOut->Peer());
    EXPECT_EQ(nullptr, pIn->Peer());
    EXPECT_EQ(1u, pSource->RefCount());
    EXPECT_EQ(1u, pSink->RefCount());
}

TEST_F(GraphTest, GraphAnswersItsInterfacesWithOneIdentity) {
    const IID* iids[] = {&IID_IFilterGraph, &IID_IGraphBuilder, &IID_IFilterGraph2, &IID_IMediaControl,
                         &IID_IMediaEvent, &IID_IMediaEventSink, &IID_IMediaFilter, &IID_IPersist};
    IUnknown* pIdentity = nullptr;
    ASSERT_EQ(S_OK, m_pGraph->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pIdentity)));
    for (const IID* pIid : iids) {
        IUnknown* pItf = nullptr;
        ASSERT_EQ(S_OK, m_pGraph->QueryInterface(*pIid, reinterpret_cast<void**>(&pItf))) << Narrow(GuidToString(*pIid));
        IUnknown* pBack = nullptr;
        ASSERT_EQ(S_OK, pItf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pBack)));
        // COM requires a query for IUnknown to give the same pointer whichever interface it is
        // made through; comparing these pointers is how clients recognise one object.
        EXPECT_EQ(pIdentity, pBack);
        pBack->Release();
        pItf->Release();
    }
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, m_pGraph->QueryInterface(IID_IPin, &pv));
    EXPECT_EQ(nullptr, pv);
    ULONG cRef = pIdentity->AddRef();
    pIdentity->Release();
    // Since the loop released what it obtained, a higher number here would also reveal a reference
    // leaked by one of its queries.
    EXPECT_EQ(5u, cRef);  // the fixture's three interfaces, pIdentity, this AddRef
    pIdentity->Release();

    IMediaFilter* pFilter = nullptr;
    ASSERT_EQ(S_OK, m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pFilter)));
    CLSID clsid = GUID_NULL;
    // GetClassID can be called on this pointer because IMediaFilter derives from IPersist.
    EXPECT_EQ(S_OK, pFilter->GetClassID(&clsid));
    EXPECT_EQ(CLSID_FilterGraph, clsid);
    pFilter->Release();
}

}  // namespace

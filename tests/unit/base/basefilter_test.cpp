// CBaseFilter and CEnumPins: pin enumeration across added and removed pins, pin
// lookup, graph membership without references, filter information and setup.
#include <gtest/gtest.h>

#include <string>

#include "base/enumpins.h"
#include "eventsinkgraph.h"
#include "testpins.h"

namespace {

// Exercises a test filter with the output pin Out at index 0 and the input pin In1 at index 1,
// mostly through its COM interfaces. The fixture holds one reference on the filter, and pins and
// enumerators handed out add theirs to the same count. The Release in TearDown therefore returns 0
// only if a test gave back all it took. The enumeration tests change the pin set or the position
// and read the rest through Drain; the others cover lookup, the graph, the states and setup.
class BaseFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pFilter = new CPinTestFilter();
        m_pFilter->AddRef();
        m_pFilter->AddPin(new CTestOutputPin(m_pFilter, m_pFilter->Lock(), L"Out"));
        m_pFilter->AddPin(new CTestInputPin(m_pFilter, m_pFilter->Lock(), L"In1"));
    }
    void TearDown() override { EXPECT_EQ(m_pFilter->Release(), 0u); }

    // Names of the pins the enumerator hands out from its position on, releasing each.
    std::vector<std::wstring> Drain(IEnumPins* pEnum, HRESULT* phrLast) {
        std::vector<std::wstring> names;
        for (;;) {
            IPin* pPin = nullptr;
            ULONG cFetched = 0;
            *phrLast = pEnum->Next(1, &pPin, &cFetched);
            // Asking for one pin gives S_OK only when a pin came back. The first other code,
            // S_FALSE at the end or an error, stops the loop and stays in phrLast for the caller.
            if (*phrLast != S_OK) break;
            PIN_INFO info;
            pPin->QueryPinInfo(&info);
            // QueryPinInfo hands out a reference on the filter; without this Release the count
            // would not return to 1.
            info.pFilter->Release();
            names.push_back(info.achName);
            pPin->Release();
        }
        return names;
    }

    IBaseFilter* Filter() { return static_cast<IBaseFilter*>(m_pFilter); }

    CPinTestFilter* m_pFilter = nullptr;
};

TEST_F(BaseFilterTest, EnumPinsListsEveryPinAndTakesReferences) {
    IEnumPins* pEnum = nullptr;
    ASSERT_EQ(Filter()->EnumPins(&pEnum), S_OK);
    // The enumerator holds a reference on the filter.
    EXPECT_EQ(RefCount(Filter()), 2u);

    IPin* apPins[3] = {};
    ULONG cFetched = 0;
    // Three are asked for and two exist, so the call reports S_FALSE but still hands out both
    // pins.
    EXPECT_EQ(pEnum->Next(3, apPins, &cFetched), S_FALSE);
    ASSERT_EQ(cFetched, 2u);
    // Each pin handed out counts on the filter.
    EXPECT_EQ(RefCount(Filter()), 4u);
    EXPECT_EQ(apPins[0], static_cast<IPin*>(m_pFilter->GetPin(0)));
    EXPECT_EQ(apPins[1], static_cast<IPin*>(m_pFilter->GetPin(1)));
    apPins[0]->Release();
    apPins[1]->Release();

    // Without a place for the count, a request for more than one pin is refused, since the caller
    // could not learn how many came back.
    EXPECT_EQ(pEnum->Next(2, apPins, nullptr), E_POINTER);
    EXPECT_EQ(pEnum->Reset(), S_OK);
    // Skipping too far leaves the position alone: Skip(1) from the start still succeeds
    // afterwards, and Drain then finds In1.
    EXPECT_EQ(pEnum->Skip(3), S_FALSE);
    EXPECT_EQ(pEnum->Skip(1), S_OK);
    HRESULT hrLast;
    EXPECT_EQ(Drain(pEnum, &hrLast), std::vector<std::wstring>{L"In1"});
    EXPECT_EQ(hrLast, S_FALSE);
    // The enumerator's own count ends here, and with it goes its reference on the filter.
    EXPECT_EQ(pEnum->Release(), 0u);
    EXPECT_EQ(RefCount(Filter()), 1u);
}

TEST_F(BaseFilterTest, EnumPinsNoticesAddedAndRemovedPins) {
    IEnumPins* pEnum = nullptr;
    ASSERT_EQ(Filter()->EnumPins(&pEnum), S_OK);

    struct Step {
        const char* what;
        void (*change)(CPinTestFilter*);
        std::vector<std::wstring> after;
    };
    // The steps build on each other: the first makes three pins, and RemovePin(1) then takes In1
    // out of those three.
    const Step steps[] = {
        {"pin added",
         [](CPinTestFilter* f) { f->AddPin(new CTestInputPin(f, f->Lock(), L"In2")); },
         {L"Out", L"In1", L"In2"}},
        {"pin removed", [](CPinTestFilter* f) { f->RemovePin(1); }, {L"Out", L"In2"}},
    };
    for (const Step& step : steps) {
        step.change(m_pFilter);
        IPin* pPin = nullptr;
        // Starts at a value other than 0, so the check below shows that a failed Next clears the
        // count.
        ULONG cFetched = 7;
        EXPECT_EQ(pEnum->Next(1, &pPin, &cFetched), VFW_E_ENUM_OUT_OF_SYNC) << step.what;
        EXPECT_EQ(cFetched, 0u) << step.what;
        EXPECT_EQ(pEnum->Skip(1), VFW_E_ENUM_OUT_OF_SYNC) << step.what;
        IEnumPins* pClone = nullptr;
        EXPECT_EQ(pEnum->Clone(&pClone), VFW_E_ENUM_OUT_OF_SYNC) << step.what;
        EXPECT_EQ(pClone, nullptr);

        // Until this Reset the enumerator stays out of step with the filter; after it, Drain lists
        // the new set of pins from the start.
        EXPECT_EQ(pEnum->Reset(), S_OK);
        HRESULT hrLast;
        EXPECT_EQ(Drain(pEnum, &hrLast), step.after) << step.what;
        EXPECT_EQ(hrLast, S_FALSE) << step.what;
    }
    pEnum->Release();
}

TEST_F(BaseFilterTest, CloneKeepsThePosition) {
    IEnumPins* pEnum = nullptr;
    ASSERT_EQ(Filter()->EnumPins(&pEnum), S_OK);
    // Moves past Out, so a clone that began at the first pin would list two names instead of one.
    ASSERT_EQ(pEnum->Skip(1), S_OK);
    IEnumPins* pClone = nullptr;
    ASSERT_EQ(pEnum->Clone(&pClone), S_OK);
    HRESULT hrLast;
    EXPECT_EQ(Drain(pClone, &hrLast), std::vector<std::wstring>{L"In1"});
    pClone->Release();
    pEnum->Release();
}

TEST_F(BaseFilterTest, FindPinMatchesNames) {
    IPin* pPin = nullptr;
    ASSERT_EQ(Filter()->FindPin(L"In1", &pPin), S_OK);
    EXPECT_EQ(pPin, static_cast<IPin*>(m_pFilter->GetPin(1)));
    pPin->Release();
    // A pointer that is not null shows that a failed lookup clears the output.
    pPin = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(Filter()->FindPin(L"In9", &pPin), VFW_E_NOT_FOUND);
    EXPECT_EQ(pPin, nullptr);
    EXPECT_EQ(Filter()->FindPin(nullptr, &pPin), E_POINTER);
}

TEST_F(BaseFilterTest, JoinFilterGraphHoldsNoReferenceOnTheGraph) {
    CEventSinkGraph graph;
    ASSERT_EQ(Filter()->JoinFilterGraph(&graph, L"My filter"), S_OK);
    // The count is still 1: the filter keeps a plain pointer. A graph holds references on its
    // filters, so a counted one would make a cycle.
    EXPECT_EQ(graph.Count(), 1u);

    FILTER_INFO info;
    ASSERT_EQ(Filter()->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(std::wstring(info.achName), L"My filter");
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(&graph));
    EXPECT_EQ(graph.Count(), 2u);  // QueryFilterInfo hands out a reference
    info.pGraph->Release();

    // EC_COMPLETE names the filter as its second parameter.
    EXPECT_EQ(m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, 0), S_OK);
    std::vector<GraphEvent> events = graph.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EC_COMPLETE);
    EXPECT_EQ(events[0].param1, S_OK);
    EXPECT_EQ(events[0].param2, reinterpret_cast<LONG_PTR>(Filter()));

    // Leaves the graph while it still exists: the graph is a local object, and the filter, which
    // holds only a plain pointer to it, lives on until TearDown. Events have nowhere to go
    // afterwards.
    ASSERT_EQ(Filter()->JoinFilterGraph(nullptr, nullptr), S_OK);
    EXPECT_EQ(m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, 0), E_NOTIMPL);
    ASSERT_EQ(Filter()->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(info.pGraph, nullptr);
    EXPECT_EQ(info.achName[0], L'\0');
    EXPECT_EQ(graph.Count(), 1u);
}

TEST_F(BaseFilterTest, InterfacesStateAndSetup) {
    const IID* interfaces[] = {&IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IAMovieSetup, &IID_IUnknown};
    for (const IID* piid : interfaces) {
        IUnknown* pUnk = nullptr;
        EXPECT_EQ(Filter()->QueryInterface(*piid, reinterpret_cast<void**>(&pUnk)), S_OK);
        // EXPECT does not end the test, so a failed query can get here with a null pointer.
        if (pUnk) pUnk->Release();
    }
    void* pv = nullptr;
    EXPECT_EQ(Filter()->QueryInterface(IID_IPin, &pv), E_NOINTERFACE);

    CLSID clsid;
    ASSERT_EQ(Filter()->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_BaseTestFilter));

    // Starts with a state other than the expected one, so a GetState that wrote nothing would be
    // noticed.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(Filter()->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    // No pin is connected, so no pin is made active.
    EXPECT_EQ(Filter()->Run(0), S_OK);
    EXPECT_EQ(Filter()->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(Filter()->Pause(), S_OK);
    EXPECT_EQ(m_pFilter->State(), State_Paused);
    EXPECT_EQ(Filter()->Stop(), S_OK);
    EXPECT_TRUE(m_pFilter->IsStopped());

    IAMovieSetup* pSetup = nullptr;
    ASSERT_EQ(Filter()->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&pSetup)), S_OK);
    EXPECT_EQ(pSetup->Register(), S_FALSE);
    EXPECT_EQ(pSetup->Unregister(), S_FALSE);
    pSetup->Release();

    LPWSTR pVendor = nullptr;
    EXPECT_EQ(Filter()->QueryVendorInfo(&pVendor), E_NOTIMPL);
}

}  // namespace

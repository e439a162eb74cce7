// CBasePin connection logic: the order in which media types are tried, the
// refusal codes, disconnection, and the pin queries.
#include <cstring>
#include <string>

#include "base/enummediatypes.h"
#include "pinpair.h"

namespace {

// Connects an output pin to an input pin and checks which types each was asked about, in what
// order, and which state and reference counts result. The test pins offer and accept types from
// lists and record each type they check. Tests fill these lists, connect, and compare the records
// with an expected order; Subtypes turns short numbers into the GUIDs for that. Further tests
// cover state changes, the pin queries, the type enumerators and calls on a pin without a
// connection.
std::vector<GUID> Subtypes(const std::vector<int>& numbers) {
    std::vector<GUID> guids;
    for (int n : numbers) guids.push_back(TestSubtype(n));
    return guids;
}

// Order matters, since the lists are sequences of attempts: {1, 2} and {2, 1} differ. Comparing
// the sizes first keeps b[i] in range.
bool SameGuids(const std::vector<GUID>& a, const std::vector<GUID>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!IsEqualGUID(a[i], b[i])) return false;
    return true;
}

using ConnectionTest = PinPairTest;

TEST_F(ConnectionTest, AFullySpecifiedTypeIsTriedAlone) {
    m_pOut->m_Types.offered = {MakeType(TestSubtype(1))};
    m_pIn->m_Types.offered = {MakeType(TestSubtype(2))};
    // Types 1 and 2 would be accepted as well, so a search through the offers would show up in the
    // records below.
    AcceptEverywhere({1, 2, 4});
    CMediaType given = MakeType(TestSubtype(4));
    ASSERT_EQ(Connect(&given), S_OK);
    EXPECT_TRUE(SameGuids(m_pOut->m_Types.checked, Subtypes({4})));
    EXPECT_TRUE(SameGuids(m_pIn->m_Types.checked, Subtypes({4})));
    EXPECT_TRUE(m_pOut->CurrentMediaType() == given);
    EXPECT_TRUE(m_pIn->CurrentMediaType() == given);
}

TEST_F(ConnectionTest, ARefusedFullySpecifiedTypeEndsTheAttempt) {
    m_pOut->m_Types.offered = {MakeType(TestSubtype(1))};
    m_pIn->m_Types.offered = {MakeType(TestSubtype(1))};
    // Both pins offer and accept type 1, so they could connect; the refusal of type 4 must still
    // end the attempt without trying it.
    AcceptEverywhere({1});
    CMediaType given = MakeType(TestSubtype(4));
    EXPECT_EQ(Connect(&given), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_TRUE(SameGuids(m_pOut->m_Types.checked, Subtypes({4})));
    // The output pin checks a type before the input pin is asked, so a type it refuses never gets
    // there.
    EXPECT_TRUE(m_pIn->m_Types.checked.empty());
    EXPECT_FALSE(m_pOut->IsConnected());
    EXPECT_FALSE(m_pIn->IsConnected());
}

TEST_F(ConnectionTest, NegotiationOrder) {
    struct Case {
        const char* what;
        std::vector<int> outOffers, inOffers, outAccepts, inAccepts;
        std::vector<int> outChecked, inChecked;
        int agreed;  // 0: no connection
        HRESULT hr;
    };
    // In the second row the output pin refuses 3, so the input pin never sees it. Of the output
    // pin's own types, 2 passes there but fails at the input pin, and 1 passes both. That gives
    // {3, 2, 1} checked by the output pin and {2, 1} by the input pin.
    const Case cases[] = {
        {"receiving pin's types first", {1, 2}, {3, 1}, {1, 2}, {1, 2}, {3, 1}, {1}, 1, S_OK},
        {"then our own types", {2, 1}, {3}, {1, 2}, {1}, {3, 2, 1}, {2, 1}, 1, S_OK},
        {"no type accepted by both", {1}, {2}, {1}, {2}, {2, 1}, {1}, 0, VFW_E_NO_ACCEPTABLE_TYPES},
        {"no types at all", {}, {}, {1}, {1}, {}, {}, 0, VFW_E_NO_ACCEPTABLE_TYPES},
    };
    for (const Case& c : cases) {
        // Each row needs new pins, since records and connections would carry over. The test
        // framework has already called SetUp and will call TearDown at the end, so this order
        // keeps the calls in pairs.
        TearDown();
        SetUp();
        for (int n : c.outOffers) m_pOut->m_Types.offered.push_back(MakeType(TestSubtype(n)));
        for (int n : c.inOffers) m_pIn->m_Types.offered.push_back(MakeType(TestSubtype(n)));
        m_pOut->m_Types.accepted = Subtypes(c.outAccepts);
        m_pIn->m_Types.accepted = Subtypes(c.inAccepts);
        EXPECT_EQ(Connect(nullptr), c.hr) << c.what;
        EXPECT_TRUE(SameGuids(m_pOut->m_Types.checked, Subtypes(c.outChecked))) << c.what;
        EXPECT_TRUE(SameGuids(m_pIn->m_Types.checked, Subtypes(c.inChecked))) << c.what;
        EXPECT_EQ(m_pIn->IsConnected(), c.agreed != 0) << c.what;
        // Without a connection there is no agreed type to compare.
        if (c.agreed) {
            EXPECT_TRUE(IsEqualGUID(m_pIn->CurrentMediaType().subtype, TestSubtype(c.agreed))) << c.what;
        }
    }
}

TEST_F(ConnectionTest, APartialTypeFiltersTheCandidates) {
    CMediaType audio(&MEDIATYPE_Audio);
    // The audio type has a subtype that both pins accept, so only its major type can rule it out.
    GUID audioSub = TestSubtype(1);
    audio.SetSubtype(&audioSub);
    audio.SetFormatType(&FORMAT_None);
    m_pIn->m_Types.offered = {audio, MakeType(TestSubtype(2))};
    AcceptEverywhere({1, 2});
    CMediaType partial(&MEDIATYPE_Video);  // major type only
    ASSERT_EQ(Connect(&partial), S_OK);
    // The audio type is dropped before any pin is asked about it; only type 2 from the input pin's
    // offers is checked.
    EXPECT_TRUE(SameGuids(m_pOut->m_Types.checked, Subtypes({2})));
}

TEST_F(ConnectionTest, PinsOfTheSameDirectionAreRefused) {
    CTestOutputPin* pOther = new CTestOutputPin(m_pDownstream, m_pDownstream->Lock(), L"Out2");
    m_pDownstream->AddPin(pOther);
    // Both pins accept the type, which leaves the direction as the only ground for refusal.
    m_pOut->m_Types.accepted = Subtypes({1});
    pOther->m_Types.accepted = Subtypes({1});
    CMediaType given = MakeType(TestSubtype(1));
    EXPECT_EQ(OutPin()->Connect(pOther, &given), VFW_E_INVALID_DIRECTION);
    // Calls the receiving side directly, which shows that it checks the direction itself and does
    // not rely on the pin that connects.
    EXPECT_EQ(pOther->ReceiveConnection(OutPin(), &given), VFW_E_INVALID_DIRECTION);
    EXPECT_FALSE(m_pOut->IsConnected());
    EXPECT_FALSE(pOther->IsConnected());
}

TEST_F(ConnectionTest, ConnectedPinsRefuseAnotherConnection) {
    AcceptEverywhere({1});
    CMediaType given = MakeType(TestSubtype(1));
    ASSERT_EQ(Connect(&given), S_OK);
    EXPECT_EQ(Connect(&given), VFW_E_ALREADY_CONNECTED);
    // The input pin refuses by itself too, even for the peer and the type it already has.
    EXPECT_EQ(InPin()->ReceiveConnection(OutPin(), &given), VFW_E_ALREADY_CONNECTED);
}

TEST_F(ConnectionTest, ConnectionsChangeOnlyWhileStopped) {
    AcceptEverywhere({1});
    CMediaType given = MakeType(TestSubtype(1));
    // Pausing one of the two filters is enough to block the connection.
    ASSERT_EQ(Upstream()->Pause(), S_OK);
    EXPECT_EQ(Connect(&given), VFW_E_NOT_STOPPED);
    ASSERT_EQ(Upstream()->Stop(), S_OK);
    ASSERT_EQ(Connect(&given), S_OK);

    ASSERT_EQ(Downstream()->Pause(), S_OK);
    // What counts is the state of the pin's own filter; the upstream filter is stopped at this
    // point.
    EXPECT_EQ(InPin()->Disconnect(), VFW_E_NOT_STOPPED);
    EXPECT_TRUE(m_pIn->IsConnected());
    ASSERT_EQ(Downstream()->Stop(), S_OK);
    EXPECT_EQ(InPin()->Disconnect(), S_OK);
    // A second Disconnect has nothing to do and says so with S_FALSE, which is not an error.
    EXPECT_EQ(InPin()->Disconnect(), S_FALSE);
    // Still S_OK: disconnecting the input pin left the output pin's side in place, so each side
    // has to be disconnected by itself.
    EXPECT_EQ(OutPin()->Disconnect(), S_OK);
    EXPECT_EQ(OutPin()->Disconnect(), S_FALSE);
}

TEST_F(ConnectionTest, StateChangesReachConnectedPinsOnly) {
    AcceptEverywhere({1});
    // A second output pin that stays unconnected, to show that state changes pass it by.
    CTestOutputPin* pIdle = new CTestOutputPin(m_pUpstream, m_pUpstream->Lock(), L"Idle");
    m_pUpstream->AddPin(pIdle);
    CMediaType given = MakeType(TestSubtype(1));
    ASSERT_EQ(Connect(&given), S_OK);

    // Run from the stopped state pauses first.
    ASSERT_EQ(Upstream()->Run(12345), S_OK);
    EXPECT_EQ(m_pOut->m_nActive, 1);
    EXPECT_EQ(m_pOut->m_nRun, 1);
    EXPECT_EQ(m_pOut->m_tRun, 12345);
    // Neither counter goes below zero, so a sum of 0 means that both are 0.
    EXPECT_EQ(pIdle->m_nActive + pIdle->m_nRun, 0);
    ASSERT_EQ(Upstream()->Pause(), S_OK);
    EXPECT_EQ(m_pOut->m_nActive, 1);  // not again: it was not stopped

    // Stop reports the failure of a pin, and the filter is stopped all the same.
    m_pOut->m_hrInactive = E_FAIL;
    EXPECT_EQ(Upstream()->Stop(), E_FAIL);
    EXPECT_TRUE(m_pUpstream->IsStopped());
    EXPECT_EQ(m_pOut->m_nInactive, 1);
    EXPECT_EQ(pIdle->m_nInactive, 0);
    EXPECT_EQ(Upstream()->Stop(), S_OK);  // already stopped: no pin is asked
    EXPECT_EQ(m_pOut->m_nInactive, 1);

    // A pin that fails to become active fails the pause, and the state stays.
    m_pOut->m_hrActive = E_OUTOFMEMORY;
    EXPECT_EQ(Upstream()->Pause(), E_OUTOFMEMORY);
    EXPECT_TRUE(m_pUpstream->IsStopped());
    // Still set to E_FAIL from above; cleared before the fixture takes the filters down.
    m_pOut->m_hrInactive = S_OK;
}

TEST_F(ConnectionTest, ConnectionReferencesCountOnThePeerFilter) {
    AcceptEverywhere({1});
    CMediaType given = MakeType(TestSubtype(1));
    ASSERT_EQ(Connect(&given), S_OK);
    // Each side holds its peer pin, which counts on the peer's filter; the output
    // pin also holds the input pin's IMemInputPin.
    EXPECT_EQ(RefCount(Upstream()), 2u);
    // One reference of the fixture, one for the peer pin and one for its IMemInputPin make 3.
    EXPECT_EQ(RefCount(Downstream()), 3u);

    IPin* pPeer = nullptr;
    ASSERT_EQ(InPin()->ConnectedTo(&pPeer), S_OK);
    EXPECT_EQ(pPeer, OutPin());
    // ConnectedTo hands out a reference of its own, which the caller must release.
    EXPECT_EQ(RefCount(Upstream()), 3u);
    pPeer->Release();

    EXPECT_EQ(InPin()->Disconnect(), S_OK);
    // Each pin gives back only what it holds itself, so both calls are needed before the counts
    // return to 1.
    EXPECT_EQ(OutPin()->Disconnect(), S_OK);
    EXPECT_EQ(RefCount(Upstream()), 1u);
    EXPECT_EQ(RefCount(Downstream()), 1u);
    // A pointer that is not null shows that the failed call clears it.
    pPeer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(InPin()->ConnectedTo(&pPeer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(pPeer, nullptr);
}

TEST_F(ConnectionTest, ConnectionMediaTypeIsACopy) {
    AM_MEDIA_TYPE mt;
    EXPECT_EQ(InPin()->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);
    AcceptEverywhere({1});
    CMediaType given = MakeType(TestSubtype(1));
    // A format block gives the copy something to duplicate; the pointer comparison below would
    // mean nothing without one.
    const BYTE format[] = {1, 2, 3};
    given.SetFormat(format, sizeof(format));
    ASSERT_EQ(Connect(&given), S_OK);
    ASSERT_EQ(InPin()->ConnectionMediaType(&mt), S_OK);
    EXPECT_TRUE(*static_cast<CMediaType*>(&mt) == given);
    // Equal contents at different addresses: the format block was copied too, so the caller has to
    // free it with FreeMediaType.
    EXPECT_NE(mt.pbFormat, m_pIn->CurrentMediaType().pbFormat);
    FreeMediaType(mt);
}

TEST_F(ConnectionTest, PinQueries) {
    PIN_INFO info;
    ASSERT_EQ(InPin()->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.pFilter, Downstream());
    EXPECT_EQ(info.dir, PINDIR_INPUT);
    EXPECT_EQ(std::wstring(info.achName), L"In");
    // One reference of the fixture and one in info.pFilter, which the next line gives back.
    EXPECT_EQ(RefCount(Downstream()), 2u);
    info.pFilter->Release();

    PIN_DIRECTION dir;
    ASSERT_EQ(OutPin()->QueryDirection(&dir), S_OK);
    EXPECT_EQ(dir, PINDIR_OUTPUT);
    LPWSTR pId = nullptr;
    ASSERT_EQ(OutPin()->QueryId(&pId), S_OK);
    EXPECT_EQ(std::wstring(pId), L"Out");
    // The string was allocated for the caller, who frees it with the COM task allocator.
    CoTaskMemFree(pId);

    m_pIn->m_Types.accepted = Subtypes({1});
    CMediaType yes = MakeType(TestSubtype(1));
    CMediaType no = MakeType(TestSubtype(2));
    EXPECT_EQ(InPin()->QueryAccept(&yes), S_OK);
    // A refused type gives S_FALSE, which SUCCEEDED would take for a yes; callers must compare
    // with S_OK.
    EXPECT_EQ(InPin()->QueryAccept(&no), S_FALSE);

    IPin* apPins[1];
    ULONG nPins = 1;
    EXPECT_EQ(InPin()->QueryInternalConnections(apPins, &nPins), E_NOTIMPL);
    IUnknown* pUnk = nullptr;
    EXPECT_EQ(InPin()->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&pUnk)), S_OK);
    pUnk->Release();
    EXPECT_EQ(InPin()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pUnk)), S_OK);
    pUnk->Release();
    // Only the input side receives samples, so the output pin does not have this interface.
    EXPECT_EQ(OutPin()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pUnk)), E_NOINTERFACE);
}

TEST_F(ConnectionTest, MediaTypeEnumeratorFollowsTheTypeVersion) {
    m_pOut->m_Types.offered = {MakeType(TestSubtype(1)), MakeType(TestSubtype(2))};
    IEnumMediaTypes* pEnum = nullptr;
    ASSERT_EQ(OutPin()->EnumMediaTypes(&pEnum), S_OK);
    EXPECT_EQ(RefCount(Upstream()), 2u);  // the enumerator holds the pin

    AM_MEDIA_TYPE* apTypes[3] = {};
    ULONG cFetched = 0;
    EXPECT_EQ(pEnum->Next(3, apTypes, &cFetched), S_FALSE);
    ASSERT_EQ(cFetched, 2u);
    EXPECT_TRUE(IsEqualGUID(apTypes[0]->subtype, TestSubtype(1)));
    EXPECT_TRUE(IsEqualGUID(apTypes[1]->subtype, TestSubtype(2)));
    // Each type handed out is an allocated copy; DeleteMediaType frees both the structure and its
    // format block.
    DeleteMediaType(apTypes[0]);
    DeleteMediaType(apTypes[1]);

    // The list of types is unchanged; the new version number alone puts the enumerator out of step
    // until Reset.
    m_pOut->IncrementTypeVersion();
    EXPECT_EQ(pEnum->Next(1, apTypes, &cFetched), VFW_E_ENUM_OUT_OF_SYNC);
    EXPECT_EQ(pEnum->Reset(), S_OK);
    EXPECT_EQ(pEnum->Skip(1), S_OK);
    // For a single type the count may be left out, since the return code already tells whether one
    // came.
    EXPECT_EQ(pEnum->Next(1, apTypes, nullptr), S_OK);
    EXPECT_TRUE(IsEqualGUID(apTypes[0]->subtype, TestSubtype(2)));
    DeleteMediaType(apTypes[0]);
    // Both types are used up, so there is nothing left to skip.
    EXPECT_EQ(pEnum->Skip(1), S_FALSE);
    EXPECT_EQ(pEnum->Release(), 0u);
}

// An input pin without IMemInputPin.
class CPlainInputPin : public CBasePin {
public:
    CPlainInputPin(CBaseFilter* pFilter, CCritSec* pLock)
        : CBasePin(L"CPlainInputPin", pFilter, pLock, nullptr, L"Plain", PINDIR_INPUT) {}
    // Accepts any type, so the refusal in the test below cannot come from the media type.
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
};

TEST_F(ConnectionTest, AnOutputPinNeedsThePeersMemInputPin) {
    CPlainInputPin* pPlain = new CPlainInputPin(m_pDownstream, m_pDownstream->Lock());
    m_pDownstream->AddPin(pPlain);
    m_pOut->m_Types.accepted = Subtypes({1});
    CMediaType given = MakeType(TestSubtype(1));
    // The type suits both pins, yet the connection fails because the output pin cannot get the
    // IMemInputPin it delivers through.
    EXPECT_EQ(OutPin()->Connect(pPlain, &given), E_NOINTERFACE);
    EXPECT_FALSE(m_pOut->IsConnected());
    EXPECT_FALSE(pPlain->IsConnected());
    // The failed attempt gave back the references it took on the way.
    EXPECT_EQ(RefCount(Downstream()), 1u);
}

TEST_F(ConnectionTest, AClonedMediaTypeEnumeratorKeepsItsPosition) {
    m_pIn->m_Types.offered = {MakeType(TestSubtype(1)), MakeType(TestSubtype(2))};
    IEnumMediaTypes* pEnum = nullptr;
    ASSERT_EQ(InPin()->EnumMediaTypes(&pEnum), S_OK);
    // Moves the original to the second type, where the clone has to start.
    ASSERT_EQ(pEnum->Skip(1), S_OK);
    IEnumMediaTypes* pClone = nullptr;
    ASSERT_EQ(pEnum->Clone(&pClone), S_OK);
    AM_MEDIA_TYPE* pmt = nullptr;
    ASSERT_EQ(pClone->Next(1, &pmt, nullptr), S_OK);
    EXPECT_TRUE(IsEqualGUID(pmt->subtype, TestSubtype(2)));
    DeleteMediaType(pmt);
    EXPECT_EQ(pClone->Next(1, &pmt, nullptr), S_FALSE);
    EXPECT_EQ(pClone->Release(), 0u);
    // Only the original is left now. Its Clone fails and must also overwrite pClone, which still
    // holds the address of the released clone.
    m_pIn->IncrementTypeVersion();
    EXPECT_EQ(pEnum->Clone(&pClone), VFW_E_ENUM_OUT_OF_SYNC);
    EXPECT_EQ(pClone, nullptr);
    EXPECT_EQ(pEnum->Release(), 0u);
}

TEST_F(ConnectionTest, OutputPinWithoutConnection) {
    // These calls travel downstream and are meant for input pins, so an output pin refuses them
    // whether or not it is connected.
    EXPECT_EQ(OutPin()->EndOfStream(), E_UNEXPECTED);
    EXPECT_EQ(OutPin()->BeginFlush(), E_UNEXPECTED);
    EXPECT_EQ(OutPin()->EndFlush(), E_UNEXPECTED);
    IMediaSample* pSample = reinterpret_cast<IMediaSample*>(1);
    EXPECT_EQ(m_pOut->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0), E_NOINTERFACE);
    EXPECT_EQ(pSample, nullptr);
    // The connection is checked before the sample is used, so a null sample does no harm here.
    EXPECT_EQ(m_pOut->Deliver(nullptr), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(m_pOut->DeliverEndOfStream(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(m_pOut->DeliverBeginFlush(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(m_pOut->DeliverEndFlush(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(m_pOut->DeliverNewSegment(0, 10, 1.0), VFW_E_NOT_CONNECTED);
    // Without a connection there is no allocator to commit or decommit. A filter that asked its
    // idle pins as well would fail to pause, which is why state changes go to connected pins only.
    EXPECT_EQ(m_pOut->Active(), VFW_E_NO_ALLOCATOR);
    EXPECT_EQ(m_pOut->Inactive(), VFW_E_NO_ALLOCATOR);
}

}  // namespace

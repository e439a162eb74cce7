// The filter's pins: output first, inputs in creation order; enumeration and the
// pin version; inputs made on demand (numbering, the exactly-one-free rule, at most
// 32), surplus free inputs removed by their release, and the seeking pass-through
// following the first input.
#include <gtest/gtest.h>

#include "muxfixture.h"

namespace {

using FilterPins = MuxFixture;

TEST_F(FilterPins, NewFilterHasOutputAndInput1) {
    EXPECT_EQ(m_pMux->GetPinCount(), 2);
    EXPECT_EQ(m_pMux->GetPin(0), static_cast<CBasePin*>(m_pMux->OutputPin()));
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input1"}));
    EXPECT_EQ(Input(0)->StreamId(), 1);
    EXPECT_EQ(m_pMux->GetPin(-1), nullptr);
    EXPECT_EQ(m_pMux->GetPin(2), nullptr);
    EXPECT_EQ(m_pMux->GetInputPin(1), nullptr);
    EXPECT_EQ(m_pMux->GetInputPin(-1), nullptr);
    EXPECT_EQ(FreeInputs(), 1);
    EXPECT_EQ(RefCount(Input(0)), 1u);  // the list's reference only
    PIN_DIRECTION dir;
    EXPECT_EQ(InputPin(0)->QueryDirection(&dir), S_OK);
    EXPECT_EQ(dir, PINDIR_INPUT);
    EXPECT_EQ(m_pMux->OutputPin()->QueryDirection(&dir), S_OK);
    EXPECT_EQ(dir, PINDIR_OUTPUT);
}

TEST_F(FilterPins, InputProposesNoTypes) {
    CMediaType mt;
    EXPECT_EQ(Input(0)->GetMediaType(0, &mt), S_FALSE);
    EXPECT_EQ(Input(0)->GetMediaType(1, &mt), S_FALSE);
    IEnumMediaTypes* pEnum = nullptr;
    ASSERT_EQ(InputPin(0)->EnumMediaTypes(&pEnum), S_OK);
    EXPECT_EQ(RefCount(Input(0)), 2u);  // the enumerator holds the pin
    AM_MEDIA_TYPE* pmt = nullptr;
    ULONG cFetched = 1;
    EXPECT_EQ(pEnum->Next(1, &pmt, &cFetched), S_FALSE);
    EXPECT_EQ(cFetched, 0u);
    EXPECT_EQ(pEnum->Release(), 0u);
    IPin* apPins[1] = {};
    ULONG nPins = 1;
    EXPECT_EQ(InputPin(0)->QueryInternalConnections(apPins, &nPins), E_NOTIMPL);
}

TEST_F(FilterPins, PinReferences) {
    // The output pin counts on the filter; an input counts on itself.
    IPin* pOut = nullptr;
    ASSERT_EQ(m_pFilter->FindPin(L"Output", &pOut), S_OK);
    EXPECT_EQ(RefCount(m_pFilter), 2u);
    IPin* pIn = nullptr;
    ASSERT_EQ(m_pFilter->FindPin(L"Input1", &pIn), S_OK);
    EXPECT_EQ(pIn, InputPin(0));
    EXPECT_EQ(RefCount(m_pFilter), 2u);
    EXPECT_EQ(RefCount(pIn), 2u);
    // Every interface of the input counts on the input.
    IMemInputPin* pMem = nullptr;
    ASSERT_EQ(pIn->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pMem)), S_OK);
    EXPECT_EQ(RefCount(pIn), 3u);
    EXPECT_EQ(pMem->Release(), 2u);
    EXPECT_EQ(pIn->Release(), 1u);
    EXPECT_EQ(pOut->Release(), 1u);
    // PIN_INFO names the filter with a reference.
    PIN_INFO info = {};
    ASSERT_EQ(InputPin(0)->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.pFilter, m_pFilter);
    EXPECT_EQ(RefCount(m_pFilter), 2u);
    info.pFilter->Release();
}

TEST_F(FilterPins, EnumerationOutputFirstAndOutOfSync) {
    IEnumPins* pEnum = nullptr;
    ASSERT_EQ(m_pFilter->EnumPins(&pEnum), S_OK);
    EXPECT_EQ(RefCount(m_pFilter), 2u);  // the enumerator holds the filter
    IPin* pins[3] = {};
    ULONG cFetched = 0;
    EXPECT_EQ(pEnum->Next(3, pins, &cFetched), S_FALSE);
    ASSERT_EQ(cFetched, 2u);
    EXPECT_EQ(pins[0], static_cast<IPin*>(m_pMux->OutputPin()));
    EXPECT_EQ(pins[1], InputPin(0));
    for (ULONG i = 0; i < cFetched; ++i) pins[i]->Release();

    const LONG version = m_pMux->GetPinVersion();
    ASSERT_EQ(ConnectFeed(0), S_OK);  // Input2 comes
    EXPECT_EQ(m_pMux->GetPinVersion(), version + 1);
    EXPECT_EQ(pEnum->Next(1, pins, &cFetched), VFW_E_ENUM_OUT_OF_SYNC);
    EXPECT_EQ(pEnum->Skip(1), VFW_E_ENUM_OUT_OF_SYNC);
    ASSERT_EQ(pEnum->Reset(), S_OK);
    EXPECT_EQ(pEnum->Next(3, pins, &cFetched), S_OK);
    ASSERT_EQ(cFetched, 3u);
    EXPECT_EQ(pins[0], static_cast<IPin*>(m_pMux->OutputPin()));
    EXPECT_EQ(pins[1], InputPin(0));
    EXPECT_EQ(pins[2], InputPin(1));
    for (IPin* pPin : pins) pPin->Release();

    // A removal raises the version too.
    ASSERT_EQ(DisconnectInput(0), S_OK);  // the feed's release removes Input1: Input2 is free
    EXPECT_EQ(m_pMux->GetPinVersion(), version + 2);
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input2"}));
    EXPECT_EQ(pEnum->Next(1, pins, &cFetched), VFW_E_ENUM_OUT_OF_SYNC);
    EXPECT_EQ(pEnum->Release(), 0u);
    EXPECT_EQ(RefCount(m_pFilter), 1u);
}

TEST_F(FilterPins, EachConnectionAddsTheNextInput) {
    for (int i = 0; i < 3; ++i) {
        const LONG version = m_pMux->GetPinVersion();
        ASSERT_EQ(ConnectFeed(i), S_OK) << "Input" << i + 1;
        EXPECT_EQ(m_pMux->GetPinVersion(), version + 1);
        EXPECT_EQ(m_pMux->InputPinCount(), i + 2);
        EXPECT_EQ(FreeInputs(), 1);
        EXPECT_EQ(Input(i + 1)->StreamId(), i + 2);
        EXPECT_EQ(RefCount(Input(i)), 3u);  // the list's, and the feed pin's as IPin and IMemInputPin
    }
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input1", L"Input2", L"Input3", L"Input4"}));
    // Every connected input has its track.
    for (int id = 1; id <= 3; ++id) EXPECT_NE(m_pMux->Tracks().Find(id), nullptr) << id;
    EXPECT_EQ(m_pMux->Tracks().Find(4), nullptr);
}

TEST_F(FilterPins, ThirtyTwoInputsAtMost) {
    for (int i = 0; i < 32; ++i) ASSERT_EQ(ConnectFeed(i), S_OK) << "Input" << i + 1;
    EXPECT_EQ(m_pMux->InputPinCount(), 32);
    EXPECT_EQ(m_pMux->GetPinCount(), 33);
    EXPECT_EQ(FreeInputs(), 0);  // no unconnected input is offered
    EXPECT_EQ(m_pMux->Tracks().Count(), 32);
    EXPECT_EQ(Input(31)->StreamId(), 32);
    EXPECT_EQ(m_pMux->GetPin(33), nullptr);
}

TEST_F(FilterPins, RemovedInputsNumberIsNotReused) {
    ASSERT_EQ(ConnectFeed(0), S_OK);  // Input1; Input2 comes
    ASSERT_EQ(ConnectFeed(1), S_OK);  // Input2; Input3 comes
    IPin* pInput1 = InputPin(0);
    pInput1->AddRef();  // an outside reference besides the feed's
    ASSERT_EQ(DisconnectInput(0), S_OK);
    // Two free inputs; Input1 stays while referenced from outside.
    EXPECT_EQ(FreeInputs(), 2);
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input1", L"Input2", L"Input3"}));
    EXPECT_EQ(m_pMux->Tracks().Find(1), nullptr);  // its track went with the disconnection
    EXPECT_EQ(pInput1->Release(), 0u);  // the last outside reference: removed
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input2", L"Input3"}));
    ASSERT_EQ(ConnectFeed(1), S_OK);  // Input3 is connected: no free input is left
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input2", L"Input3", L"Input4"}));
    EXPECT_EQ(Input(2)->StreamId(), 4);
}

TEST_F(FilterPins, RemovalFromTheMiddleKeepsTheOrder) {
    ASSERT_EQ(ConnectFeed(0), S_OK);
    ASSERT_EQ(ConnectFeed(1), S_OK);
    ASSERT_EQ(DisconnectInput(1), S_OK);  // Input2's feed lets go: removed, Input3 is free
    EXPECT_EQ(m_pMux->GetInputPin(0)->StreamId(), 1);
    EXPECT_EQ(m_pMux->GetInputPin(1)->StreamId(), 3);
    EXPECT_EQ(m_pMux->InputPinCount(), 2);
    ASSERT_EQ(ConnectFeed(1), S_OK);
    EXPECT_EQ(Input(2)->StreamId(), 4);
}

TEST_F(FilterPins, TheOnlyFreeInputStays) {
    IPin* pPin = InputPin(0);
    pPin->AddRef();
    pPin->AddRef();
    EXPECT_EQ(pPin->Release(), 2u);
    EXPECT_EQ(pPin->Release(), 1u);  // rests at the list's reference
    EXPECT_EQ(m_pMux->InputPinCount(), 1);
    // Also with a connected input beside it.
    ASSERT_EQ(ConnectFeed(0), S_OK);
    pPin = InputPin(1);
    pPin->AddRef();
    EXPECT_EQ(pPin->Release(), 1u);
    EXPECT_EQ(m_pMux->InputPinCount(), 2);
}

TEST_F(FilterPins, ConnectedInputAtOneStaysUntilReleasedFree) {
    ASSERT_EQ(ReceiveFeed(0), S_OK);  // Input1 has its peer, which holds no reference on it
    EXPECT_EQ(RefCount(Input(0)), 1u);
    IPin* pInput1 = InputPin(0);
    pInput1->AddRef();
    EXPECT_EQ(pInput1->Release(), 1u);  // falls to 1 while connected: only Input2 is free
    ASSERT_EQ(DisconnectInput(0), S_OK);
    // A further free input now, still listed.
    EXPECT_EQ(FreeInputs(), 2);
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input1", L"Input2"}));
    // A later release to 1 removes it.
    pInput1->AddRef();
    EXPECT_EQ(pInput1->Release(), 0u);
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input2"}));
}

TEST_F(FilterPins, TwoReferencedFreeInputsDoNotStopTheNextInput) {
    ASSERT_EQ(ConnectFeed(0), S_OK);
    ASSERT_EQ(ConnectFeed(1), S_OK);
    IPin* pInput1 = InputPin(0);
    IPin* pInput2 = InputPin(1);
    pInput1->AddRef();
    pInput2->AddRef();
    ASSERT_EQ(DisconnectInput(0), S_OK);
    ASSERT_EQ(DisconnectInput(1), S_OK);
    EXPECT_EQ(FreeInputs(), 3);
    ASSERT_EQ(ConnectFeed(2), S_OK);  // two others are free, not exactly one: Input4 comes
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input1", L"Input2", L"Input3", L"Input4"}));
    EXPECT_EQ(pInput1->Release(), 0u);  // three free: removed
    EXPECT_EQ(pInput2->Release(), 0u);  // two free: removed
    EXPECT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input3", L"Input4"}));
}

TEST_F(FilterPins, SeekingPassThroughFollowsTheFirstInput) {
    ASSERT_EQ(ConnectFeed(0), S_OK);
    ASSERT_EQ(ConnectFeed(1), S_OK);
    ASSERT_EQ(ConnectFeed(2), S_OK);  // Input1..3 connected, Input4 free
    CPosPassThru* pFirstPassThru = m_pMux->SeekPassThru();
    ASSERT_NE(pFirstPassThru, nullptr);
    EXPECT_TRUE(Input(0)->IsSeekingPin());
    // Removing another input leaves the binding alone.
    ASSERT_EQ(DisconnectInput(1), S_OK);  // Input2 removed
    EXPECT_EQ(m_pMux->SeekPassThru(), pFirstPassThru);
    EXPECT_TRUE(Input(0)->IsSeekingPin());
    EXPECT_EQ(Input(0)->StreamId(), 1);
    // Removing the first input binds a new pass-through to the input now first.
    ASSERT_EQ(DisconnectInput(0), S_OK);  // Input1 removed: Input3 is first
    ASSERT_NE(m_pMux->SeekPassThru(), nullptr);
    EXPECT_EQ(Input(0)->StreamId(), 3);
    EXPECT_TRUE(Input(0)->IsSeekingPin());
    EXPECT_FALSE(Input(1)->IsSeekingPin());
}

}  // namespace

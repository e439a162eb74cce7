// Inputs at the edges of their life: a number beyond the largest stream id refuses
// its connection, and an input still referenced when the filter is destroyed lives
// on detached, reaching nothing of the filter, until its last release.
#include <gtest/gtest.h>

#include "base/memallocator.h"
#include "muxfixture.h"

namespace {

using InputLifetime = MuxFixture;

TEST_F(InputLifetime, NumberAboveTheLastStreamIdRefusesItsConnection) {
    // Connect the free input, disconnect it and let its feed go: the next free
    // input carries the next number, the old one is removed.
    while (Input(0)->StreamId() < 239) {
        ASSERT_EQ(ConnectFeed(0), S_OK);
        ASSERT_EQ(DisconnectInput(0), S_OK);
        ASSERT_EQ(m_pMux->InputPinCount(), 1);
    }
    ASSERT_EQ(ConnectFeed(0), S_OK);  // Input239, the last stream id; Input240 comes
    EXPECT_NE(m_pMux->Tracks().Find(239), nullptr);
    ASSERT_EQ(PinNames(), (std::vector<std::wstring>{L"Output", L"Input239", L"Input240"}));

    CFeedSource* pFeed = NewFeed();
    const ULONG cFeedRefs = RefCount(static_cast<IBaseFilter*>(pFeed));
    const LONG version = m_pMux->GetPinVersion();
    EXPECT_EQ(pFeed->OutputPin()->Connect(InputPin(1), &FeedType()), VFW_E_CANNOT_CONNECT);
    EXPECT_EQ(Input(1)->ReceiveConnection(static_cast<IPin*>(pFeed->OutputPin()), &FeedType()),
              VFW_E_CANNOT_CONNECT);
    // Nothing of the connection is left: no peer on either side, no track, no new input.
    EXPECT_FALSE(Input(1)->IsConnected());
    EXPECT_FALSE(pFeed->OutputPin()->IsConnected());
    EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(pFeed)), cFeedRefs);
    EXPECT_EQ(m_pMux->Tracks().Count(), 1);
    EXPECT_EQ(m_pMux->GetPinVersion(), version);
    EXPECT_EQ(m_pMux->InputPinCount(), 2);
}

// One sample of a memory allocator of the module's own, for calls that take one.
struct SampleSource {
    IMemAllocator* pAlloc = nullptr;
    IMediaSample* pSample = nullptr;
    SampleSource() {
        EXPECT_EQ(CreateMemAllocator(nullptr, IID_IMemAllocator, reinterpret_cast<void**>(&pAlloc)), S_OK);
        ALLOCATOR_PROPERTIES want = {1, 64, 1, 0}, got = {};
        EXPECT_EQ(pAlloc->SetProperties(&want, &got), S_OK);
        EXPECT_EQ(pAlloc->Commit(), S_OK);
        EXPECT_EQ(pAlloc->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    }
    ~SampleSource() {
        if (pSample) pSample->Release();
        pAlloc->Decommit();
        pAlloc->Release();
    }
};

TEST_F(InputLifetime, InputsReferencedAtDestructionLiveOnDetached) {
    ASSERT_EQ(ConnectFeed(0), S_OK);  // Input1 connected, its feed holds a reference
    CFeedSource* pFeed = m_Feeds[0];
    IPin* pConnected = InputPin(0);
    IPin* pFree = InputPin(1);
    pConnected->AddRef();
    pFree->AddRef();
    const ULONG cFeedRefs = RefCount(static_cast<IBaseFilter*>(pFeed));

    // The filter goes at once, whatever references its inputs still have.
    EXPECT_EQ(m_pFilter->Release(), 0u);
    m_pFilter = nullptr;
    // The connected input let go of its peer: the feed lost the input's reference.
    EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(pFeed)), cFeedRefs - 1);

    SampleSource source;
    const struct {
        IPin* pPin;
        ULONG cRefs;  // the test's and, for the connected input, its feed pin's two
    } detached[] = {{pConnected, 3}, {pFree, 1}};
    for (const auto& d : detached) {
        IPin* pPin = d.pPin;
        CMpeg4MuxInputPin* pInput = static_cast<CMpeg4MuxInputPin*>(pPin);
        EXPECT_TRUE(pInput->IsDetached());
        EXPECT_EQ(RefCount(pPin), d.cRefs);
        IMemInputPin* pMem = nullptr;
        ASSERT_EQ(pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pMem)), S_OK);
        // Data, flushes and connections fail; nothing reaches the filter.
        EXPECT_EQ(pMem->Receive(source.pSample), VFW_E_NOT_CONNECTED);
        LONG nDone = -1;
        EXPECT_EQ(pMem->ReceiveMultiple(&source.pSample, 1, &nDone), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(nDone, 0);
        EXPECT_EQ(pMem->ReceiveCanBlock(), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(pPin->EndOfStream(), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(pPin->BeginFlush(), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(pPin->EndFlush(), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(pPin->ReceiveConnection(static_cast<IPin*>(pFeed->OutputPin()), &FeedType()), E_UNEXPECTED);
        EXPECT_EQ(pPin->Connect(static_cast<IPin*>(pFeed->OutputPin()), &FeedType()), E_UNEXPECTED);
        EXPECT_EQ(pPin->Disconnect(), S_FALSE);  // no peer any more
        IPin* pPeer = reinterpret_cast<IPin*>(1);
        EXPECT_EQ(pPin->ConnectedTo(&pPeer), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(pPeer, nullptr);
        PIN_INFO info = {};
        info.pFilter = reinterpret_cast<IBaseFilter*>(1);
        EXPECT_EQ(pPin->QueryPinInfo(&info), E_UNEXPECTED);
        EXPECT_EQ(info.pFilter, nullptr);
        // The pin's own description still answers.
        PIN_DIRECTION dir;
        EXPECT_EQ(pPin->QueryDirection(&dir), S_OK);
        EXPECT_EQ(dir, PINDIR_INPUT);
        EXPECT_EQ(pMem->Release(), d.cRefs);
    }
    EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(pFeed)), cFeedRefs - 1);
    // Each deletes itself at its last release: the free input now; the connected
    // one when its feed, which still thinks it is connected, lets go of it at the
    // fixture's end (which checks that nothing is left).
    EXPECT_EQ(pFree->Release(), 0u);
    EXPECT_EQ(pConnected->Release(), 2u);
}

}  // namespace

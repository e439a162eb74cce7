// CBaseOutputPin allocator negotiation: the peer's requirements (cbAlign 0
// becomes 1), the peer's allocator first, our own memory allocator second, a
// failure of both reported; Active and Inactive commit and decommit.
#include "pinpair.h"

namespace {

// Connects a recording output pin to a recording input pin and checks which allocator the two
// settle on, from what request, and when its buffers become available. The output pin logs the
// allocators it tries in m_Decided and the matching requests in m_Requests; the input pin logs
// what it is told in m_Notified, so a test reads the negotiation back after Connect. Settings such
// as m_pOffered, m_Requirements and m_hrInitAllocator must be in place before Connect, because the
// negotiation runs inside it.
class DecideAllocatorTest : public PinPairTest {
protected:
    void SetUp() override {
        PinPairTest::SetUp();
        // The id 1 is the one m_Type is built from, so the pins accept the type and the outcome of
        // Connect depends on the allocators.
        AcceptEverywhere({1});
        m_Type = MakeType(TestSubtype(1));
    }
    CMediaType m_Type;
};

TEST_F(DecideAllocatorTest, ThePeersAllocatorComesFirst) {
    ASSERT_EQ(Connect(&m_Type), S_OK);
    // A single entry means the first attempt succeeded and the fallback was not tried.
    ASSERT_EQ(m_pOut->m_Decided.size(), 1u);
    IMemAllocator* pPeers = m_pIn->Allocator();
    ASSERT_NE(pPeers, nullptr);
    EXPECT_EQ(m_pOut->m_Decided[0], pPeers);
    EXPECT_EQ(m_pOut->Allocator(), pPeers);
    ASSERT_EQ(m_pIn->m_Notified.size(), 1u);
    EXPECT_EQ(m_pIn->m_Notified[0], pPeers);
    EXPECT_EQ(m_pIn->m_NotifiedReadOnly[0], FALSE);

    ALLOCATOR_PROPERTIES props;
    ASSERT_EQ(pPeers->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cBuffers, 2);
    // The size is a lower bound because an allocator may grant larger buffers than it was asked
    // for.
    EXPECT_GE(props.cbBuffer, 1000);
}

TEST_F(DecideAllocatorTest, TheRequestStartsFromThePeersRequirements) {
    struct Case {
        const char* what;
        bool bHasRequirements;
        ALLOCATOR_PROPERTIES requirements;  // cBuffers, cbBuffer, cbAlign, cbPrefix
        ALLOCATOR_PROPERTIES request;       // what DecideBufferSize is handed
    };
    // In the second row {3, 500, 0, 16} becomes {3, 500, 1, 16}: the alignment is corrected and
    // the other three fields pass through. Without requirements the request is all zeros except
    // for that same alignment of 1.
    const Case cases[] = {
        {"no requirements", false, {}, {0, 0, 1, 0}},
        {"alignment 0 becomes 1", true, {3, 500, 0, 16}, {3, 500, 1, 16}},
        {"alignment kept", true, {1, 0, 8, 0}, {1, 0, 8, 0}},
    };
    for (const Case& c : cases) {
        // Fresh pins for each row keep m_Requests at one entry. The first TearDown undoes the
        // SetUp that gtest ran before the body, and the last SetUp is undone by gtest's own
        // TearDown, so the calls stay paired.
        TearDown();
        SetUp();
        m_pIn->m_bHasRequirements = c.bHasRequirements;
        m_pIn->m_Requirements = c.requirements;
        ASSERT_EQ(Connect(&m_Type), S_OK) << c.what;
        ASSERT_EQ(m_pOut->m_Requests.size(), 1u) << c.what;
        const ALLOCATOR_PROPERTIES& r = m_pOut->m_Requests[0];
        EXPECT_EQ(r.cBuffers, c.request.cBuffers) << c.what;
        EXPECT_EQ(r.cbBuffer, c.request.cbBuffer) << c.what;
        EXPECT_EQ(r.cbAlign, c.request.cbAlign) << c.what;
        EXPECT_EQ(r.cbPrefix, c.request.cbPrefix) << c.what;
    }
}

TEST_F(DecideAllocatorTest, OurOwnAllocatorReplacesOneThatFails) {
    struct Case {
        const char* what;
        HRESULT hrSetProperties;  // S_OK: grants one byte too few
    };
    // The first row succeeds in SetProperties but leaves the buffer one byte short, so the output
    // pin has to compare the grant with its need; the second row fails in the call itself.
    const Case cases[] = {{"grants too little", S_OK}, {"refuses the properties", E_OUTOFMEMORY}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        CStingyAllocator* pStingy = new CStingyAllocator();
        // This is the test's own reference. It keeps the allocator alive after the pins let go, so
        // that its count can still be read below.
        pStingy->NonDelegatingAddRef();
        pStingy->m_hrSetProperties = c.hrSetProperties;
        m_pIn->m_pOffered = pStingy;

        ASSERT_EQ(Connect(&m_Type), S_OK) << c.what;
        ASSERT_EQ(m_pOut->m_Decided.size(), 2u) << c.what;
        EXPECT_EQ(m_pOut->m_Decided[0], static_cast<IMemAllocator*>(pStingy)) << c.what;
        // Borrowed without an AddRef: the pointer is good while the pins stay connected, which
        // lasts until the next TearDown.
        IMemAllocator* pOwn = m_pOut->m_Decided[1];
        EXPECT_NE(pOwn, static_cast<IMemAllocator*>(pStingy)) << c.what;
        EXPECT_EQ(m_pOut->Allocator(), pOwn) << c.what;
        // Only the allocator that was sized successfully is offered to the peer.
        ASSERT_EQ(m_pIn->m_Notified.size(), 1u) << c.what;
        EXPECT_EQ(m_pIn->m_Notified[0], pOwn) << c.what;
        // The second request is the one the peer's requirements gave.
        EXPECT_EQ(m_pOut->m_Requests[1].cbAlign, 1) << c.what;

        // The stingy allocator was given back.
        EXPECT_EQ(RefCount(static_cast<IMemAllocator*>(pStingy)), 1u) << c.what;
        // m_pOffered holds no reference, as the count of 1 above shows, so it is cleared before
        // the last release; otherwise the pin would keep a dangling pointer.
        m_pIn->m_pOffered = nullptr;
        pStingy->NonDelegatingRelease();
    }
}

TEST_F(DecideAllocatorTest, AFailureOfOurOwnAllocatorFailsTheConnection) {
    CStingyAllocator* pStingy = new CStingyAllocator();
    pStingy->NonDelegatingAddRef();
    m_pIn->m_pOffered = pStingy;
    // With the offered allocator too stingy and our own failing to initialise, no candidate is
    // left, and Connect returns the code of the second failure.
    m_pOut->m_hrInitAllocator = E_OUTOFMEMORY;

    EXPECT_EQ(Connect(&m_Type), E_OUTOFMEMORY);
    EXPECT_FALSE(m_pOut->IsConnected());
    EXPECT_FALSE(m_pIn->IsConnected());
    EXPECT_EQ(m_pOut->Allocator(), nullptr);
    EXPECT_TRUE(m_pIn->m_Notified.empty());
    // A count of 1 shows that the abandoned connection left no reference on the peer's filter.
    EXPECT_EQ(RefCount(Downstream()), 1u);
    EXPECT_EQ(RefCount(static_cast<IMemAllocator*>(pStingy)), 1u);
    m_pIn->m_pOffered = nullptr;
    pStingy->NonDelegatingRelease();
}

TEST_F(DecideAllocatorTest, ActiveCommitsAndInactiveDecommits) {
    ASSERT_EQ(Connect(&m_Type), S_OK);
    IMediaSample* pSample = nullptr;
    // Connecting sizes the allocator but does not commit it, so no buffer can be had until the
    // upstream filter is paused.
    EXPECT_EQ(m_pOut->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);

    ASSERT_EQ(Upstream()->Pause(), S_OK);
    ASSERT_EQ(m_pOut->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    // The downstream filter is stopped: its pin does not take the sample.
    EXPECT_EQ(m_pOut->Deliver(pSample), VFW_E_WRONG_STATE);
    ASSERT_EQ(Downstream()->Pause(), S_OK);
    EXPECT_EQ(m_pOut->Deliver(pSample), S_OK);
    EXPECT_EQ(m_pOut->DeliverEndOfStream(), S_OK);
    EXPECT_EQ(m_pOut->DeliverBeginFlush(), S_OK);
    EXPECT_TRUE(m_pIn->IsFlushing());
    // A flushing pin answers S_FALSE, which is a success code, so the result is compared exactly.
    EXPECT_EQ(m_pOut->Deliver(pSample), S_FALSE);
    EXPECT_EQ(m_pOut->DeliverEndFlush(), S_OK);
    EXPECT_FALSE(m_pIn->IsFlushing());
    EXPECT_EQ(m_pOut->DeliverNewSegment(0, 100, 1.0), S_OK);
    pSample->Release();

    ASSERT_EQ(Upstream()->Stop(), S_OK);
    EXPECT_EQ(m_pOut->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
}

TEST_F(DecideAllocatorTest, DisconnectReleasesTheAllocatorAndThePeer) {
    ASSERT_EQ(Connect(&m_Type), S_OK);
    IMemAllocator* pAllocator = m_pOut->Allocator();
    // The extra reference keeps the allocator alive past Disconnect, where its count is read
    // again.
    pAllocator->AddRef();
    // Held by the test, the input pin and the output pin.
    EXPECT_EQ(RefCount(pAllocator), 3u);
    EXPECT_EQ(OutPin()->Disconnect(), S_OK);
    EXPECT_EQ(m_pOut->Allocator(), nullptr);
    // The count falls from 3 to 2 because one end was disconnected: the input pin still holds its
    // reference.
    EXPECT_EQ(RefCount(pAllocator), 2u);
    EXPECT_EQ(RefCount(Downstream()), 1u);
    pAllocator->Release();
}

}  // namespace

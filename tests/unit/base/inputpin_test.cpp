// CBaseInputPin: the base step of Receive, the flushing and run-time-error marks,
// the allocator it hands out or is notified of, and Inactive.
#include "base/memallocator.h"
#include "pinpair.h"

namespace {

// Feeds samples straight into an input pin and checks what it answers in its different states. The
// samples come from a separate allocator, m_pSamples, so they are available even when the
// allocator the two pins share is not committed. Most tests connect and pause the downstream
// filter first, since the pin refuses samples before that, and then provoke a flush or a bad type
// change.
class InputPinTest : public PinPairTest {
protected:
    void SetUp() override {
        PinPairTest::SetUp();
        // Ids 1 and 2 are accepted, which leaves TestSubtype(3) as the type the tests use for a
        // refusal.
        AcceptEverywhere({1, 2});
        ASSERT_EQ(CreateMemAllocator(nullptr, IID_IMemAllocator, reinterpret_cast<void**>(&m_pSamples)), S_OK);
        // Two buffers: m_pSample occupies one for the whole test, and
        // ReceiveMultipleStopsAtTheFirstRefusal needs another. With one, its GetBuffer would wait
        // for a free buffer.
        ALLOCATOR_PROPERTIES request = {2, 64, 1, 0}, actual;
        ASSERT_EQ(m_pSamples->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(m_pSamples->Commit(), S_OK);
        ASSERT_EQ(m_pSamples->GetBuffer(&m_pSample, nullptr, nullptr, 0), S_OK);
    }
    void TearDown() override {
        // The pins may hold the sample allocator: they go first.
        PinPairTest::TearDown();
        m_pSample->Release();
        m_pSamples->Decommit();
        // Zero is reached only if the pins and the outstanding sample have given up their
        // references, hence the order above.
        EXPECT_EQ(m_pSamples->Release(), 0u);
    }
    IMemInputPin* MemInput() { return static_cast<IMemInputPin*>(m_pIn); }
    void ConnectAndPause() {
        CMediaType mt = MakeType(TestSubtype(1));
        ASSERT_EQ(Connect(&mt), S_OK);
        // The upstream filter stays stopped here, so the allocator shared by the pins is still
        // uncommitted.
        ASSERT_EQ(Downstream()->Pause(), S_OK);
    }

    IMemAllocator* m_pSamples = nullptr;
    IMediaSample* m_pSample = nullptr;
};

TEST_F(InputPinTest, ReceiveRefusesWhatCannotBeTaken) {
    EXPECT_EQ(MemInput()->Receive(nullptr), E_POINTER);
    // The refusals change as the pin advances: not connected, then connected but stopped, then
    // accepted once paused.
    EXPECT_EQ(MemInput()->Receive(m_pSample), VFW_E_NOT_CONNECTED);
    CMediaType mt = MakeType(TestSubtype(1));
    ASSERT_EQ(Connect(&mt), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), VFW_E_WRONG_STATE);
    ASSERT_EQ(Downstream()->Pause(), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), S_OK);
    ASSERT_EQ(Downstream()->Run(0), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), S_OK);

    EXPECT_EQ(InPin()->BeginFlush(), S_OK);
    EXPECT_TRUE(m_pIn->IsFlushing());
    EXPECT_EQ(MemInput()->Receive(m_pSample), S_FALSE);
    EXPECT_EQ(InPin()->EndFlush(), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), S_OK);
}

TEST_F(InputPinTest, ARefusedTypeChangeMarksARunTimeError) {
    ConnectAndPause();
    CMediaType refused = MakeType(TestSubtype(3));
    ASSERT_EQ(m_pSample->SetMediaType(&refused), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(m_pIn->m_nSetMediaType, 1);  // only the connection's

    // With the bad type removed the sample itself is acceptable, so the next refusal can come only
    // from the mark the pin kept.
    ASSERT_EQ(m_pSample->SetMediaType(nullptr), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), VFW_E_RUNTIME_ERROR);
    EXPECT_EQ(m_pIn->CheckStreaming(), VFW_E_RUNTIME_ERROR);
    // The end of a flush clears the mark.
    EXPECT_EQ(InPin()->BeginFlush(), S_OK);
    EXPECT_EQ(InPin()->EndFlush(), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), S_OK);
}

TEST_F(InputPinTest, AnAcceptedTypeChangeBecomesThePinsType) {
    ConnectAndPause();
    CMediaType changed = MakeType(TestSubtype(2));
    const BYTE format[] = {9, 8, 7};
    // The format block makes the comparison below cover more than the subtype.
    changed.SetFormat(format, sizeof(format));
    ASSERT_EQ(m_pSample->SetMediaType(&changed), S_OK);
    EXPECT_EQ(MemInput()->Receive(m_pSample), S_OK);
    // One call came from the connection and one from the sample's new type.
    EXPECT_EQ(m_pIn->m_nSetMediaType, 2);
    EXPECT_TRUE(m_pIn->CurrentMediaType() == changed);
}

TEST_F(InputPinTest, InactiveClearsTheMarksAndDecommits) {
    ConnectAndPause();
    CMediaType refused = MakeType(TestSubtype(3));
    m_pSample->SetMediaType(&refused);
    EXPECT_EQ(MemInput()->Receive(m_pSample), VFW_E_INVALIDMEDIATYPE);
    // The flush is left open on purpose: the Stop below has to clear it without an EndFlush.
    EXPECT_EQ(InPin()->BeginFlush(), S_OK);

    ASSERT_EQ(Upstream()->Pause(), S_OK);  // commits the allocator the pins share
    IMediaSample* pOut = nullptr;
    ASSERT_EQ(m_pOut->GetDeliveryBuffer(&pOut, nullptr, nullptr, 0), S_OK);
    pOut->Release();

    ASSERT_EQ(Downstream()->Stop(), S_OK);
    EXPECT_FALSE(m_pIn->IsFlushing());
    // Stopping the downstream filter decommits the shared allocator although the upstream filter
    // is still paused.
    EXPECT_EQ(m_pOut->GetDeliveryBuffer(&pOut, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(Downstream()->Pause(), S_OK);
    m_pSample->SetMediaType(nullptr);
    EXPECT_EQ(MemInput()->Receive(m_pSample), S_OK);
}

TEST_F(InputPinTest, ReceiveMultipleStopsAtTheFirstRefusal) {
    ConnectAndPause();
    IMediaSample* pSecond = nullptr;
    ASSERT_EQ(m_pSamples->GetBuffer(&pSecond, nullptr, nullptr, 0), S_OK);
    CMediaType refused = MakeType(TestSubtype(3));
    pSecond->SetMediaType(&refused);
    // The third entry is a good sample, so a count of 1 shows that processing stopped at the
    // second and did not skip past it.
    IMediaSample* apSamples[3] = {m_pSample, pSecond, m_pSample};
    // Starting at -1 shows that the count is written even when the call fails.
    LONG nProcessed = -1;
    EXPECT_EQ(MemInput()->ReceiveMultiple(apSamples, 3, &nProcessed), VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(nProcessed, 1);
    pSecond->Release();
}

TEST_F(InputPinTest, AllocatorOfThePin) {
    ALLOCATOR_PROPERTIES props;
    EXPECT_EQ(MemInput()->GetAllocatorRequirements(&props), E_NOTIMPL);
    IMemAllocator* pFirst = nullptr;
    IMemAllocator* pSecond = nullptr;
    ASSERT_EQ(MemInput()->GetAllocator(&pFirst), S_OK);
    ASSERT_EQ(MemInput()->GetAllocator(&pSecond), S_OK);
    EXPECT_EQ(pFirst, pSecond);
    // The three references are the pin's own, pFirst and pSecond, so the pin keeps one allocator
    // and hands it out repeatedly.
    EXPECT_EQ(RefCount(pFirst), 3u);
    pSecond->Release();

    EXPECT_EQ(MemInput()->NotifyAllocator(nullptr, FALSE), E_POINTER);
    ASSERT_EQ(MemInput()->NotifyAllocator(m_pSamples, TRUE), S_OK);
    EXPECT_TRUE(m_pIn->IsReadOnly());
    EXPECT_EQ(RefCount(pFirst), 1u);  // the pin gave its own up
    EXPECT_EQ(RefCount(m_pSamples), 3u);  // test, pin, outstanding sample
    // From now on the pin hands out the allocator it was notified of, not the one it created.
    ASSERT_EQ(MemInput()->GetAllocator(&pSecond), S_OK);
    EXPECT_EQ(pSecond, m_pSamples);
    pSecond->Release();
    EXPECT_EQ(pFirst->Release(), 0u);
}

// S_OK means that Receive may block; S_FALSE would promise that it does not.
TEST_F(InputPinTest, ReceiveCanBlockWithoutOutputs) { EXPECT_EQ(MemInput()->ReceiveCanBlock(), S_OK); }

}  // namespace

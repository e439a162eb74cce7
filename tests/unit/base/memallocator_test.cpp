// CMemAllocator and its samples: properties, commit and decommit, prefix and
// alignment, samples returning on their last release, and GetBuffer blocking
// until a buffer is free or the allocator is decommitted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/memallocator.h"
#include "platform/thread.h"
#include "testpins.h"

namespace {

// Drives one allocator through its life: set properties, commit, take samples, release them,
// decommit. SetUp creates the allocator and TearDown decommits and releases it, expecting a count
// of 0, so a sample still out at the end of a test shows up as a failure because it holds a
// reference on the allocator. Tests on one thread pass AM_GBF_NOWAIT where the pool is empty,
// since a plain GetBuffer would block for good. The blocking cases run GetBuffer on a Waiter
// thread and end the wait by a release or a decommit.
class MemAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemAllocator(nullptr, IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator)), S_OK);
    }
    void TearDown() override {
        m_pAllocator->Decommit();
        EXPECT_EQ(m_pAllocator->Release(), 0u);
    }
    HRESULT Set(LONG cBuffers, LONG cbBuffer, LONG cbAlign, LONG cbPrefix, ALLOCATOR_PROPERTIES* pActual) {
        // The initialiser relies on the member order of ALLOCATOR_PROPERTIES: count, size,
        // alignment, prefix.
        ALLOCATOR_PROPERTIES request = {cBuffers, cbBuffer, cbAlign, cbPrefix};
        return m_pAllocator->SetProperties(&request, pActual);
    }

    IMemAllocator* m_pAllocator = nullptr;
};

TEST_F(MemAllocatorTest, SetPropertiesChecksTheRequest) {
    struct Case {
        const char* what;
        ALLOCATOR_PROPERTIES request;  // cBuffers, cbBuffer, cbAlign, cbPrefix
        HRESULT hr;
    };
    // An alignment of 12 fails because it has two bits set (8 + 4). In the last row each number is
    // a valid LONG, but 32767 buffers of 8388607 bytes come to about 275 billion bytes, so the
    // total must not be computed in 32 bits, where it would wrap to a smaller size.
    const Case cases[] = {
        {"plain", {2, 100, 1, 0}, S_OK},
        {"alignment 0", {2, 100, 0, 0}, VFW_E_BADALIGN},
        {"alignment not a power of two", {2, 100, 12, 0}, VFW_E_BADALIGN},
        {"negative count", {-1, 100, 1, 0}, E_INVALIDARG},
        {"negative size", {1, -100, 1, 0}, E_INVALIDARG},
        {"negative prefix", {1, 100, 1, -4}, E_INVALIDARG},
        {"larger than memory can be", {0x7FFF, 0x7FFFFF, 1, 0}, E_OUTOFMEMORY},
    };
    for (const Case& c : cases) {
        ALLOCATOR_PROPERTIES request = c.request, actual = {};
        EXPECT_EQ(m_pAllocator->SetProperties(&request, &actual), c.hr) << c.what;
    }
    ALLOCATOR_PROPERTIES request = {1, 1, 1, 0};
    EXPECT_EQ(m_pAllocator->SetProperties(&request, nullptr), E_POINTER);
}

TEST_F(MemAllocatorTest, CommitNeedsBuffersAndGetBufferNeedsCommit) {
    EXPECT_EQ(m_pAllocator->Commit(), VFW_E_SIZENOTSET);
    // Starts as a non-null dummy so the check below proves that a failing GetBuffer writes null to
    // it.
    IMediaSample* pSample = reinterpret_cast<IMediaSample*>(1);
    EXPECT_EQ(m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(pSample, nullptr);
    ALLOCATOR_PROPERTIES actual;
    // A count of 0 is a valid request; it is Commit that refuses to work without buffers.
    ASSERT_EQ(Set(0, 100, 1, 0, &actual), S_OK);
    EXPECT_EQ(m_pAllocator->Commit(), VFW_E_SIZENOTSET);
    ASSERT_EQ(Set(1, 100, 1, 0, &actual), S_OK);
    EXPECT_EQ(m_pAllocator->Commit(), S_OK);
    // Committing twice is harmless and reports success again.
    EXPECT_EQ(m_pAllocator->Commit(), S_OK);
}

TEST_F(MemAllocatorTest, PropertiesChangeOnlyWhileDecommittedWithNoSampleOut) {
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(Set(1, 100, 1, 0, &actual), S_OK);
    ASSERT_EQ(m_pAllocator->Commit(), S_OK);
    EXPECT_EQ(Set(2, 100, 1, 0, &actual), VFW_E_ALREADY_COMMITTED);
    IMediaSample* pSample = nullptr;
    ASSERT_EQ(m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    // Decommit succeeds although a sample is out, but its memory has to stay until the sample
    // comes back, which is why new properties are still refused.
    ASSERT_EQ(m_pAllocator->Decommit(), S_OK);
    EXPECT_EQ(Set(2, 100, 1, 0, &actual), VFW_E_BUFFERS_OUTSTANDING);

    // The outstanding sample stays usable until it is released.
    BYTE* pData = nullptr;
    ASSERT_EQ(pSample->GetPointer(&pData), S_OK);
    std::memset(pData, 0xAB, 100);
    // This last release brings the buffer home and so lets SetProperties succeed below.
    pSample->Release();

    ASSERT_EQ(Set(2, 200, 1, 0, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 2);
    EXPECT_EQ(actual.cbBuffer, 200);
    ASSERT_EQ(m_pAllocator->Commit(), S_OK);
    ASSERT_EQ(m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(pSample->GetSize(), 200);
    pSample->Release();
    ALLOCATOR_PROPERTIES props;
    ASSERT_EQ(m_pAllocator->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cBuffers, 2);
    EXPECT_EQ(props.cbBuffer, 200);
}

TEST_F(MemAllocatorTest, PrefixAndAlignmentAreHonoured) {
    struct Case {
        LONG cBuffers, cbBuffer, cbAlign, cbPrefix;
    };
    // The alignment applies to the data pointer, not to the start of the prefix: with alignment 64
    // and prefix 10 the data begins on a multiple of 64 and the 10 bytes lie just before it. The
    // sizes 7 and 5000 are not multiples of their alignments, so the allocator has to pad between
    // buffers.
    const Case cases[] = {{3, 100, 1, 0}, {3, 100, 16, 0}, {3, 100, 64, 10}, {2, 7, 32, 32}, {2, 5000, 4096, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.cbAlign << " prefix " << c.cbPrefix);
        ALLOCATOR_PROPERTIES actual;
        ASSERT_EQ(Set(c.cBuffers, c.cbBuffer, c.cbAlign, c.cbPrefix, &actual), S_OK);
        EXPECT_GE(actual.cbBuffer, c.cbBuffer);
        EXPECT_EQ(actual.cbAlign, c.cbAlign);
        EXPECT_EQ(actual.cbPrefix, c.cbPrefix);
        ASSERT_EQ(m_pAllocator->Commit(), S_OK);

        std::vector<IMediaSample*> samples;
        std::vector<BYTE*> starts;
        for (LONG i = 0; i < c.cBuffers; ++i) {
            IMediaSample* pSample = nullptr;
            ASSERT_EQ(m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
            BYTE* pData = nullptr;
            ASSERT_EQ(pSample->GetPointer(&pData), S_OK);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pData) % static_cast<uintptr_t>(c.cbAlign), 0u);
            EXPECT_EQ(pSample->GetSize(), actual.cbBuffer);
            // The prefix and the whole buffer are writable and belong to this sample.
            std::memset(pData - c.cbPrefix, static_cast<int>(i + 1), static_cast<size_t>(c.cbPrefix + actual.cbBuffer));
            samples.push_back(pSample);
            starts.push_back(pData);
        }
        // Runs only after all the buffers are filled, so an overlap would show as a neighbour's
        // number at either edge. With prefix 0 the first check reads the first data byte.
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(starts[i][-c.cbPrefix], static_cast<BYTE>(i + 1));
            EXPECT_EQ(starts[i][actual.cbBuffer - 1], static_cast<BYTE>(i + 1));
        }
        IMediaSample* pNone = nullptr;
        EXPECT_EQ(m_pAllocator->GetBuffer(&pNone, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
        // All samples go back before the decommit; otherwise the next round's SetProperties would
        // fail with VFW_E_BUFFERS_OUTSTANDING.
        for (IMediaSample* pSample : samples) pSample->Release();
        ASSERT_EQ(m_pAllocator->Decommit(), S_OK);
    }
}

TEST_F(MemAllocatorTest, ASampleReturnsOnItsLastReleaseWithItsPropertiesCleared) {
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(Set(1, 16, 1, 0, &actual), S_OK);
    ASSERT_EQ(m_pAllocator->Commit(), S_OK);
    IMediaSample* pSample = nullptr;
    ASSERT_EQ(m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    // An outstanding sample holds the allocator.
    EXPECT_EQ(RefCount(m_pAllocator), 2u);
    REFERENCE_TIME tStart = 5, tStop = 6;
    pSample->SetTime(&tStart, &tStop);
    pSample->SetSyncPoint(TRUE);
    pSample->SetActualDataLength(3);
    CMediaType mt = MakeType(TestSubtype(1));
    pSample->SetMediaType(&mt);

    pSample->AddRef();
    // One of two references goes, so the sample is still out and the single buffer is not
    // available to the next call.
    EXPECT_EQ(pSample->Release(), 1u);
    IMediaSample* pNone = nullptr;
    EXPECT_EQ(m_pAllocator->GetBuffer(&pNone, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    EXPECT_EQ(pSample->Release(), 0u);
    EXPECT_EQ(RefCount(m_pAllocator), 1u);

    IMediaSample* pAgain = nullptr;
    ASSERT_EQ(m_pAllocator->GetBuffer(&pAgain, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    // With one buffer in the pool the same object must come back, which makes the checks below a
    // test of clearing and not of a fresh sample.
    EXPECT_EQ(pAgain, pSample);
    EXPECT_EQ(pAgain->GetTime(&tStart, &tStop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(pAgain->IsSyncPoint(), S_FALSE);
    // The length of 3 set earlier is gone; a reused sample reports its full size.
    EXPECT_EQ(pAgain->GetActualDataLength(), pAgain->GetSize());
    AM_MEDIA_TYPE* pmt = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    EXPECT_EQ(pAgain->GetMediaType(&pmt), S_FALSE);
    EXPECT_EQ(pmt, nullptr);
    // A sample that is not out cannot be handed back again.
    pAgain->Release();
    // The pointer can still be passed after the release because the allocator is committed and
    // keeps its samples; the count of 0 does not destroy them.
    EXPECT_EQ(m_pAllocator->ReleaseBuffer(pAgain), E_INVALIDARG);
}

// A thread that waits in GetBuffer.
struct Waiter {
    IMemAllocator* pAllocator;
    CEvent evDone{true};
    std::atomic<HRESULT> hr{E_FAIL};
    IMediaSample* pSample = nullptr;
    CThread thread;

    static void Proc(void* pContext) {
        Waiter* pWaiter = static_cast<Waiter*>(pContext);
        IMediaSample* pSample = nullptr;
        // Flags of 0 make this call block while no buffer is free. The results are stored before
        // evDone is set, so a test that has waited for the event reads finished values.
        pWaiter->hr = pWaiter->pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0);
        pWaiter->pSample = pSample;
        pWaiter->evDone.Set();
    }
    void Start() { ASSERT_TRUE(thread.Start(&Waiter::Proc, this)); }
};

TEST_F(MemAllocatorTest, GetBufferWaitsUntilABufferComesBack) {
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(Set(1, 16, 1, 0, &actual), S_OK);
    ASSERT_EQ(m_pAllocator->Commit(), S_OK);
    IMediaSample* pSample = nullptr;
    ASSERT_EQ(m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);

    Waiter waiter;
    waiter.pAllocator = m_pAllocator;
    waiter.Start();
    EXPECT_FALSE(waiter.evDone.Wait(200));  // still waiting: the only buffer is out
    pSample->Release();
    ASSERT_TRUE(waiter.evDone.Wait(10000));
    // The thread works on the Waiter, a local of the test, so it must have ended before that
    // object is destroyed.
    waiter.thread.Join();
    EXPECT_EQ(waiter.hr.load(), S_OK);
    EXPECT_EQ(waiter.pSample, pSample);
    waiter.pSample->Release();
}

TEST_F(MemAllocatorTest, DecommitWakesEveryWaiterWithAnError) {
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(Set(1, 16, 1, 0, &actual), S_OK);
    ASSERT_EQ(m_pAllocator->Commit(), S_OK);
    IMediaSample* pSample = nullptr;
    ASSERT_EQ(m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);

    Waiter waiters[2];
    for (Waiter& waiter : waiters) {
        waiter.pAllocator = m_pAllocator;
        waiter.Start();
    }
    // The first wait gives both threads time to block; the second only polls, since that time has
    // already passed.
    EXPECT_FALSE(waiters[0].evDone.Wait(200));
    EXPECT_FALSE(waiters[1].evDone.Wait(0));
    // The sample is still out here, so the waiters can be woken only by the decommit and not by a
    // returning buffer.
    ASSERT_EQ(m_pAllocator->Decommit(), S_OK);
    for (Waiter& waiter : waiters) {
        ASSERT_TRUE(waiter.evDone.Wait(10000));
        waiter.thread.Join();
        EXPECT_EQ(waiter.hr.load(), VFW_E_NOT_COMMITTED);
        EXPECT_EQ(waiter.pSample, nullptr);
    }
    // The sample outlives the decommit and drops its reference on the allocator only now, bringing
    // the count back to 1.
    pSample->Release();
    EXPECT_EQ(RefCount(m_pAllocator), 1u);
}

}  // namespace

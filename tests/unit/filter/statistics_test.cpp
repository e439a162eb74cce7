// The statistics interface: payload bits and sample counts over all inputs across
// state changes, and the ownership of the application's callback object (deleted
// exactly once when attached at the filter's destruction, left alone once detached).
#include <gtest/gtest.h>

#include "tesselmux/muxinterfaces.h"
#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

// Records every call; counts its destruction in a counter that outlives it.
class CRecordingCallback : public CMuxStatisticsCallback {
public:
    // The counter must outlive the object, since the destructor writes to it; the tests therefore
    // declare it first.
    explicit CRecordingCallback(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
    ~CRecordingCallback() override { ++*m_pDestroyed; }
    HRESULT OnSampleReceived(REFERENCE_TIME tStart, LONG cbPayload) override {
        m_Calls.push_back({'R', tStart, cbPayload});
        return E_FAIL;  // ignored by the filter
    }
    HRESULT OnSamplePacked(REFERENCE_TIME tStart, LONG cbPayload) override {
        m_Calls.push_back({'P', tStart, cbPayload});
        return S_OK;
    }
    HRESULT OnEndOfStreams() override {
        m_Calls.push_back({'E', 0, 0});
        return S_OK;
    }

    struct Call {
        char kind;  // R received, P packed, E end of streams
        REFERENCE_TIME tStart;
        LONG cbPayload;
        // Needed by the tests that compare m_Calls as a whole vector with the expected list.
        bool operator==(const Call& o) const { return kind == o.kind && tStart == o.tStart && cbPayload == o.cbPayload; }
    };
    std::vector<Call> m_Calls;

private:
    int* m_pDestroyed;
};

// The pointer returned carries a reference that the caller must release. The tests do so inside
// the harness's scope, since a reference left over could keep the filter alive past it.
IMpeg4MuxStatistics* StatisticsOf(CMpeg4Mux* pMux) {
    IMpeg4MuxStatistics* pStats = nullptr;
    EXPECT_EQ(static_cast<IBaseFilter*>(pMux)->QueryInterface(IID_IMpeg4MuxStatistics,
                                                              reinterpret_cast<void**>(&pStats)),
              S_OK);
    return pStats;
}

TEST(FilterStatistics, CountsPayloadBitsAndSamplesAcrossStates) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    IMpeg4MuxStatistics* pStats = StatisticsOf(h.Mux());
    // Both start at 1, so that the zeros expected below must have been written by the call.
    ULONGLONG bits = 1, count = 1;
    EXPECT_EQ(pStats->GetStatistics(&bits, &count), S_OK);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pStats->GetStatistics(nullptr, &count), E_POINTER);
    EXPECT_EQ(pStats->GetStatistics(&bits, nullptr), E_POINTER);

    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 0, std::vector<BYTE>(3, 1)), S_OK);
    ASSERT_EQ(h.Send(1, 5, std::vector<BYTE>(100, 2)), S_OK);
    ASSERT_EQ(h.Stop(), S_OK);
    // The totals go on across Stop and Run: a count started afresh here would end at 2 samples and
    // 8 bits.
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 10, std::vector<BYTE>(1, 3)), S_OK);
    ASSERT_EQ(h.Send(1, 20, std::vector<BYTE>{}), S_OK);  // an empty payload is one sample too
    EXPECT_EQ(pStats->GetStatistics(&bits, &count), S_OK);
    // 3 + 100 + 1 + 0 = 104 bytes, which are 832 bits, summed over both inputs and both runs.
    EXPECT_EQ(bits, 8u * (3 + 100 + 1 + 0));
    EXPECT_EQ(count, 4u);
    pStats->Release();
}

TEST(FilterStatistics, CallbackHearsEverySampleAndTheEnd) {
    int destroyed = 0;
    CRecordingCallback* pCallback = new CRecordingCallback(&destroyed);
    {
        MuxHarness h;
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
        ASSERT_EQ(h.ConnectOutput(), S_OK);
        IMpeg4MuxStatistics* pStats = StatisticsOf(h.Mux());
        // Starts as a non-null pointer, so that the null expected next must come from the filter.
        CMuxStatisticsCallback* pGot = pCallback;
        EXPECT_EQ(pStats->GetStatisticsCallback(&pGot), S_OK);
        EXPECT_EQ(pGot, nullptr);
        EXPECT_EQ(pStats->GetStatisticsCallback(nullptr), E_POINTER);
        // While attached, the callback belongs to the filter, which deletes it when it is
        // destroyed; the test must not delete it as well.
        EXPECT_EQ(pStats->SetStatisticsCallback(pCallback), S_OK);
        EXPECT_EQ(pStats->GetStatisticsCallback(&pGot), S_OK);
        EXPECT_EQ(pGot, pCallback);
        ASSERT_EQ(h.Run(), S_OK);
        ASSERT_EQ(h.Send(0, 40, std::vector<BYTE>(7, 0)), S_OK);
        ASSERT_EQ(h.SendEndOfStream(0), S_OK);
        // The one sample of 7 bytes is reported as received and then as packed, although
        // OnSampleReceived returned E_FAIL. The only input's end of stream then ends them all.
        const std::vector<CRecordingCallback::Call> expected = {{'R', 40, 7}, {'P', 40, 7}, {'E', 0, 0}};
        // The calls must be compared inside this block, because the callback is gone once the
        // harness is.
        EXPECT_EQ(pCallback->m_Calls, expected);
        pStats->Release();
    }
    // Still attached when the filter went: deleted exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST(FilterStatistics, DetachedCallbackIsLeftAlone) {
    int destroyed = 0;
    CRecordingCallback callback(&destroyed);  // the caller's own object
    {
        MuxHarness h;
        ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
        ASSERT_EQ(h.ConnectOutput(), S_OK);
        IMpeg4MuxStatistics* pStats = StatisticsOf(h.Mux());
        ASSERT_EQ(pStats->SetStatisticsCallback(&callback), S_OK);
        // The detaching is essential here: the callback lives on the stack, and a filter destroyed
        // with it still attached would delete it.
        ASSERT_EQ(pStats->SetStatisticsCallback(nullptr), S_OK);
        CMuxStatisticsCallback* pGot = &callback;
        EXPECT_EQ(pStats->GetStatisticsCallback(&pGot), S_OK);
        EXPECT_EQ(pGot, nullptr);
        ASSERT_EQ(h.Run(), S_OK);
        ASSERT_EQ(h.Send(0, 40), S_OK);
        ASSERT_EQ(h.SendEndOfStream(0), S_OK);
        pStats->Release();
    }
    // The object is still alive at this point, its own destructor running only at the end of the
    // test, so a count of 0 means that the filter did not destroy it.
    EXPECT_TRUE(callback.m_Calls.empty());
    EXPECT_EQ(destroyed, 0);
}

TEST(FilterStatistics, ReplacedCallbackIsNotDeleted) {
    int destroyedFirst = 0, destroyedSecond = 0;
    // On the stack because replacing it gives it back to the caller, while the second is on the
    // heap because the filter will delete it.
    CRecordingCallback first(&destroyedFirst);
    CRecordingCallback* pSecond = new CRecordingCallback(&destroyedSecond);
    {
        MuxHarness h;
        // No input or run is needed: attaching and destroying the filter are enough to settle who
        // owns the callbacks.
        IMpeg4MuxStatistics* pStats = StatisticsOf(h.Mux());
        ASSERT_EQ(pStats->SetStatisticsCallback(&first), S_OK);
        ASSERT_EQ(pStats->SetStatisticsCallback(pSecond), S_OK);
        pStats->Release();
    }
    EXPECT_EQ(destroyedFirst, 0);
    EXPECT_EQ(destroyedSecond, 1);
}

}  // namespace

// CMediaSample: times, media times, flags, the valid length and the attached
// media type.
#include <gtest/gtest.h>

#include "base/memallocator.h"
#include "testpins.h"

namespace {

// Checks the properties a media sample carries by setting each one, reading it back and clearing
// it. SetUp takes the sample from a real, committed allocator, since samples are not created on
// their own, and TearDown returns it before the allocator goes. Both final counts must be 0, so a
// reference leaked by a test shows up there.
class MediaSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemAllocator(nullptr, IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator)), S_OK);
        // One buffer of 32 bytes; ActualLengthStaysWithinTheBuffer relies on that size.
        ALLOCATOR_PROPERTIES request = {1, 32, 1, 0}, actual;
        ASSERT_EQ(m_pAllocator->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(m_pAllocator->Commit(), S_OK);
        ASSERT_EQ(m_pAllocator->GetBuffer(&m_pSample, nullptr, nullptr, 0), S_OK);
    }
    void TearDown() override {
        // An outstanding sample holds a reference on its allocator, so it has to go first for the
        // allocator's count to reach 0.
        EXPECT_EQ(m_pSample->Release(), 0u);
        m_pAllocator->Decommit();
        EXPECT_EQ(m_pAllocator->Release(), 0u);
    }
    IMemAllocator* m_pAllocator = nullptr;
    IMediaSample* m_pSample = nullptr;
};

TEST_F(MediaSampleTest, Times) {
    REFERENCE_TIME tStart = -1, tStop = -1;
    EXPECT_EQ(m_pSample->GetTime(&tStart, &tStop), VFW_E_SAMPLE_TIME_NOT_SET);

    REFERENCE_TIME setStart = 400000, setStop = 800000;
    ASSERT_EQ(m_pSample->SetTime(&setStart, &setStop), S_OK);
    EXPECT_EQ(m_pSample->GetTime(&tStart, &tStop), S_OK);
    EXPECT_EQ(tStart, 400000);
    EXPECT_EQ(tStop, 800000);

    // A start without a stop: the stop reads as start + 1.
    ASSERT_EQ(m_pSample->SetTime(&setStart, nullptr), S_OK);
    // This is a success code: the start is valid and the stop is made up, here 400000 + 1 =
    // 400001.
    EXPECT_EQ(m_pSample->GetTime(&tStart, &tStop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(tStart, 400000);
    EXPECT_EQ(tStop, 400001);

    // A null start clears the stop as well, and the sample is back to having no time.
    ASSERT_EQ(m_pSample->SetTime(nullptr, nullptr), S_OK);
    EXPECT_EQ(m_pSample->GetTime(&tStart, &tStop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(m_pSample->GetTime(nullptr, &tStop), E_POINTER);
}

TEST_F(MediaSampleTest, MediaTimes) {
    LONGLONG llStart = -1, llStop = -1;
    EXPECT_EQ(m_pSample->GetMediaTime(&llStart, &llStop), VFW_E_MEDIA_TIME_NOT_SET);
    // Since 0 to 0 is accepted, whether a media time is set can't be judged from the values
    // themselves.
    LONGLONG setStart = 0, setStop = 0;  // zero is a valid media time
    ASSERT_EQ(m_pSample->SetMediaTime(&setStart, &setStop), S_OK);
    EXPECT_EQ(m_pSample->GetMediaTime(&llStart, &llStop), S_OK);
    EXPECT_EQ(llStart, 0);
    EXPECT_EQ(llStop, 0);
    setStart = 12;
    setStop = 15;
    ASSERT_EQ(m_pSample->SetMediaTime(&setStart, &setStop), S_OK);
    EXPECT_EQ(m_pSample->GetMediaTime(&llStart, &llStop), S_OK);
    EXPECT_EQ(llStart, 12);
    EXPECT_EQ(llStop, 15);
    // Unlike SetTime, a media start without an end is refused; only a pair of null pointers clears
    // the times.
    EXPECT_EQ(m_pSample->SetMediaTime(&setStart, nullptr), E_POINTER);
    ASSERT_EQ(m_pSample->SetMediaTime(nullptr, nullptr), S_OK);
    EXPECT_EQ(m_pSample->GetMediaTime(&llStart, &llStop), VFW_E_MEDIA_TIME_NOT_SET);
}

TEST_F(MediaSampleTest, Flags) {
    struct Flag {
        const char* what;
        // The calling convention is part of the member pointer's type and must match the
        // interface's declaration where conventions differ.
        HRESULT (STDMETHODCALLTYPE IMediaSample::*set)(BOOL);
        HRESULT (STDMETHODCALLTYPE IMediaSample::*is)();
    };
    const Flag flags[] = {
        {"sync point", &IMediaSample::SetSyncPoint, &IMediaSample::IsSyncPoint},
        {"preroll", &IMediaSample::SetPreroll, &IMediaSample::IsPreroll},
        {"discontinuity", &IMediaSample::SetDiscontinuity, &IMediaSample::IsDiscontinuity},
    };
    for (const Flag& f : flags) {
        // The getters answer S_OK for set and S_FALSE for clear. Both are success codes, so
        // SUCCEEDED could not tell them apart.
        EXPECT_EQ((m_pSample->*f.is)(), S_FALSE) << f.what;
        EXPECT_EQ((m_pSample->*f.set)(TRUE), S_OK) << f.what;
        EXPECT_EQ((m_pSample->*f.is)(), S_OK) << f.what;
        // Each flag is its own.
        for (const Flag& other : flags) {
            if (&other != &f) {
                EXPECT_EQ((m_pSample->*other.is)(), S_FALSE) << f.what << " / " << other.what;
            }
        }
        // Clearing the flag again matters for the following rounds, which expect the other flags
        // to be off.
        EXPECT_EQ((m_pSample->*f.set)(FALSE), S_OK) << f.what;
        EXPECT_EQ((m_pSample->*f.is)(), S_FALSE) << f.what;
    }
}

TEST_F(MediaSampleTest, ActualLengthStaysWithinTheBuffer) {
    LONG cbSize = m_pSample->GetSize();
    ASSERT_EQ(cbSize, 32);
    // The lengths sit on both edges of the valid range: -1 and 33 are refused, 0 and 32 are
    // accepted.
    const struct {
        LONG length;
        HRESULT hr;
    } cases[] = {{-1, VFW_E_BUFFER_OVERFLOW}, {0, S_OK}, {cbSize, S_OK}, {cbSize + 1, VFW_E_BUFFER_OVERFLOW}};
    for (const auto& c : cases) {
        // Resetting to 7 makes a refused call visible: after 33 the length must still read 7,
        // while after 0 it must read 0.
        ASSERT_EQ(m_pSample->SetActualDataLength(7), S_OK);
        EXPECT_EQ(m_pSample->SetActualDataLength(c.length), c.hr) << c.length;
        EXPECT_EQ(m_pSample->GetActualDataLength(), c.hr == S_OK ? c.length : 7) << c.length;
    }
}

TEST_F(MediaSampleTest, MediaTypeIsCopiedInAndOut) {
    CMediaType mt = MakeType(TestSubtype(1));
    const BYTE format[] = {1, 2, 3, 4};
    mt.SetFormat(format, sizeof(format));
    ASSERT_EQ(m_pSample->SetMediaType(&mt), S_OK);
    mt.pbFormat[0] = 0x55;  // the sample kept its own copy

    AM_MEDIA_TYPE* pFirst = nullptr;
    AM_MEDIA_TYPE* pSecond = nullptr;
    ASSERT_EQ(m_pSample->GetMediaType(&pFirst), S_OK);
    ASSERT_EQ(m_pSample->GetMediaType(&pSecond), S_OK);
    // Each call returns a new structure with its own format block, so the caller has to free both
    // with DeleteMediaType.
    EXPECT_NE(pFirst, pSecond);
    EXPECT_NE(pFirst->pbFormat, pSecond->pbFormat);
    ASSERT_EQ(pFirst->cbFormat, sizeof(format));
    EXPECT_EQ(pFirst->pbFormat[0], 1);
    EXPECT_TRUE(IsEqualGUID(pFirst->subtype, TestSubtype(1)));
    DeleteMediaType(pFirst);
    DeleteMediaType(pSecond);

    ASSERT_EQ(m_pSample->SetMediaType(nullptr), S_OK);
    // pFirst still holds the address freed above, so the null check proves that the call
    // overwrites it when no type is attached.
    EXPECT_EQ(m_pSample->GetMediaType(&pFirst), S_FALSE);
    EXPECT_EQ(pFirst, nullptr);
}

TEST_F(MediaSampleTest, Interfaces) {
    IUnknown* pUnk = nullptr;
    ASSERT_EQ(m_pSample->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    EXPECT_EQ(pUnk, static_cast<IUnknown*>(m_pSample));
    // One reference is left, the fixture's, after the one added by QueryInterface is returned.
    EXPECT_EQ(pUnk->Release(), 1u);
    // A non-null start value shows that a failed query sets the pointer to null.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_pSample->QueryInterface(IID_IPin, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
}

}  // namespace

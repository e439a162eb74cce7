// CSourceSeeking: which position changes a source takes, its rate hook, and the
// capability check.
#include <gtest/gtest.h>

#include "base/sourceseeking.h"

namespace {

// A seeking object without a COM object around it; the IUnknown methods are unused.
class CSeeking : public CSourceSeeking {
public:
    explicit CSeeking(DWORD dwCaps) : CSourceSeeking(dwCaps) {}
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    // The counts are constant because the tests keep this object on the stack; no release may ever
    // delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    bool m_bOnlyNormalRate = false;

protected:
    // Stands in for a source that plays at normal speed only: with the flag set, any rate other
    // than exactly 1.0 is refused.
    HRESULT CheckRate(double dRate) override { return m_bOnlyNormalRate && dRate != 1.0 ? E_NOTIMPL : S_OK; }
};

// One call of SetPositions with its expected result and the positions afterwards, which shows
// whether a refused call left them alone.
struct PositionCase {
    const char* name;
    DWORD dwCaps;
    DWORD dwCurrentFlags;
    DWORD dwStopFlags;
    bool bNullCurrent;
    HRESULT hr;
    LONGLONG tCurrentAfter;  // current and stop read back afterwards
    LONGLONG tStopAfter;
};

const DWORD kSeekable = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration;
// Has no seek capability, so a call that asks to move a position must be refused.
const DWORD kFixed = AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos;

// The test passes 100 and 200 as new positions, while 0 and 9000 are the values after
// SetDuration(9000). A row ending in 0, 9000 therefore means nothing moved. In the stop-only row
// the 100 is ignored and the result is 0, 200. The first row succeeds even without seek capability
// because it asks for no change.
const PositionCase kPositionCases[] = {
    {"nothing to change", kFixed, AM_SEEKING_NoPositioning, AM_SEEKING_NoPositioning, false, S_OK, 0, 9000},
    {"absolute both", kSeekable, AM_SEEKING_AbsolutePositioning, AM_SEEKING_AbsolutePositioning, false, S_OK, 100,
     200},
    {"absolute stop only", kSeekable, AM_SEEKING_NoPositioning, AM_SEEKING_AbsolutePositioning, false, S_OK, 0, 200},
    {"cannot seek", kFixed, AM_SEEKING_AbsolutePositioning, AM_SEEKING_NoPositioning, false, E_NOTIMPL, 0, 9000},
    {"relative", kSeekable, AM_SEEKING_RelativePositioning, AM_SEEKING_NoPositioning, false, E_NOTIMPL, 0, 9000},
    {"missing pointer", kSeekable, AM_SEEKING_AbsolutePositioning, AM_SEEKING_NoPositioning, true, E_POINTER, 0,
     9000},
};

TEST(SourceSeeking, SetPositions) {
    for (const PositionCase& c : kPositionCases) {
        CSeeking seeking(c.dwCaps);
        // Setting the duration also puts the stop position at the end, which is where the 9000 in
        // the table comes from.
        seeking.SetDuration(9000);
        LONGLONG tCurrent = 100, tStop = 200;
        EXPECT_EQ(seeking.SetPositions(c.bNullCurrent ? nullptr : &tCurrent, c.dwCurrentFlags, &tStop, c.dwStopFlags),
                  c.hr)
            << c.name;
        LONGLONG tCurrentAfter = -1, tStopAfter = -1;
        ASSERT_EQ(seeking.GetPositions(&tCurrentAfter, &tStopAfter), S_OK);
        EXPECT_EQ(tCurrentAfter, c.tCurrentAfter) << c.name;
        EXPECT_EQ(tStopAfter, c.tStopAfter) << c.name;
        LONGLONG tDuration = 0;
        ASSERT_EQ(seeking.GetDuration(&tDuration), S_OK);
        EXPECT_EQ(tDuration, 9000) << c.name;  // the duration never moves
    }
}

TEST(SourceSeeking, RateGoesThroughTheHook) {
    CSeeking seeking(kFixed);
    double dRate = 0;
    // Zero and negative rates fail although the hook would accept them at this point, so the base
    // class has its own check.
    EXPECT_EQ(seeking.SetRate(0.0), E_INVALIDARG);
    EXPECT_EQ(seeking.SetRate(-1.0), E_INVALIDARG);
    EXPECT_EQ(seeking.SetRate(2.0), S_OK);
    seeking.m_bOnlyNormalRate = true;
    // The hook's own error code comes back to the caller, not a general one.
    EXPECT_EQ(seeking.SetRate(0.5), E_NOTIMPL);
    ASSERT_EQ(seeking.GetRate(&dRate), S_OK);
    EXPECT_EQ(dRate, 2.0);  // a refused rate is not kept
}

TEST(SourceSeeking, CheckCapabilitiesNarrows) {
    CSeeking seeking(kFixed);
    // The three steps cover the possible answers: everything present gives S_OK, one bit of two
    // gives S_FALSE with the missing bit cleared, and nothing present gives E_FAIL with the mask
    // at 0.
    DWORD dw = AM_SEEKING_CanGetDuration;
    EXPECT_EQ(seeking.CheckCapabilities(&dw), S_OK);
    dw = AM_SEEKING_CanGetDuration | AM_SEEKING_CanSeekAbsolute;
    EXPECT_EQ(seeking.CheckCapabilities(&dw), S_FALSE);
    EXPECT_EQ(dw, static_cast<DWORD>(AM_SEEKING_CanGetDuration));
    dw = AM_SEEKING_CanSeekBackwards;
    EXPECT_EQ(seeking.CheckCapabilities(&dw), E_FAIL);
    EXPECT_EQ(dw, 0u);
}

TEST(SourceSeeking, MediaTimeOnly) {
    CSeeking seeking(kFixed);
    EXPECT_EQ(seeking.SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(seeking.SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
    EXPECT_EQ(seeking.IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
    LONGLONG t = 0;
    // A null source format stands for the current one, media time, so 42 converts to itself.
    // Naming frames on either side would need a conversion the class does not offer.
    EXPECT_EQ(seeking.ConvertTimeFormat(&t, nullptr, 42, &TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(t, 42);
    EXPECT_EQ(seeking.ConvertTimeFormat(&t, &TIME_FORMAT_FRAME, 42, nullptr), E_INVALIDARG);
}

}  // namespace

// The filter's IMediaSeeking: its own capability bits added to the upstream's,
// media time as the only format, the multiplexing position as progress, and every
// other call forwarded to whatever feeds the first input.
#include <gtest/gtest.h>

#include "muxfixture.h"
#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"
#include "testsource.h"

namespace {

// The FilterSeeking tests hold one IMediaSeeking pointer for a whole test and change what lies
// behind it by connecting feeds or test sources to the filter's inputs. The expected answers then
// move between the filter's own, the first input's upstream and E_NOTIMPL. Each source made by
// ConnectSource is recorded in the fixture, and TearDown takes the connections apart before it
// releases the sources. The FilterProgress tests go without that fixture: they send samples
// through a MuxHarness and read the position from the mux itself.
const DWORD kOwnCaps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;  // 0x28
// These bits are 0x01, 0x20 and 0x10, together 0x31. CanGetDuration is also one of the filter's
// own bits, so the union with kOwnCaps is 0x39.
const DWORD kSourceCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos;

class FilterSeeking : public MuxFixture {
protected:
    void SetUp() override {
        MuxFixture::SetUp();
        ASSERT_EQ(m_pFilter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking)), S_OK);
    }
    // The order matters: the seeking reference goes first, then the connections, then the sources,
    // and the base fixture's filter last. A connected pin holds a reference on its peer, so a
    // source released while still connected would not reach the count of 0 expected below.
    void TearDown() override {
        m_pSeeking->Release();
        for (CTestSource* pSource : m_Sources) {
            // A test may have disconnected a source already, as
            // FollowsTheNewFirstInputAfterARemoval does with its first one; GetConnected then
            // gives null and there is nothing to undo.
            if (IPin* pInput = pSource->OutputPin()->GetConnected()) {
                // The input's end is undone while the source's pin still holds the input. Once
                // that pin lets go the filter may remove the input, so pInput is not used after
                // the next call.
                pInput->Disconnect();
                pSource->OutputPin()->Disconnect();
            }
        }
        for (CTestSource* pSource : m_Sources) EXPECT_EQ(static_cast<IBaseFilter*>(pSource)->Release(), 0u);
        MuxFixture::TearDown();
    }
    // Connects a test source (which offers IMediaSeeking) to input i.
    CTestSource* ConnectSource(int i, LONGLONG tDuration) {
        CTestSource* pSource = new CTestSource();
        // This is the fixture's own reference, the one TearDown gives back.
        static_cast<IBaseFilter*>(pSource)->AddRef();
        // Recorded before the connection is tried, so that TearDown releases the source even when
        // Connect fails.
        m_Sources.push_back(pSource);
        pSource->SetMediaTypes({FeedType()});
        pSource->SetDuration(tDuration);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a pointer; a failed connection is reported here and the test goes on.
        EXPECT_EQ(pSource->OutputPin()->Connect(InputPin(i), nullptr), S_OK);
        return pSource;
    }

    IMediaSeeking* m_pSeeking = nullptr;
    // One reference is held on each source until TearDown.
    std::vector<CTestSource*> m_Sources;
};

TEST_F(FilterSeeking, CapabilitiesAddTheFiltersOwnBits) {
    DWORD caps = 0;
    EXPECT_EQ(m_pSeeking->GetCapabilities(nullptr), E_POINTER);
    EXPECT_EQ(m_pSeeking->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps, 0x28u);  // the first input is not connected
    ASSERT_EQ(ConnectFeed(0), S_OK);  // an upstream without IMediaSeeking
    EXPECT_EQ(m_pSeeking->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps, 0x28u);
    ASSERT_EQ(DisconnectInput(0), S_OK);  // Input1 removed; Input2 is first
    // Index 0 means the input that is first now, not a fixed stream, so this source feeds what was
    // the second input before the removal.
    ConnectSource(0, 1000);
    EXPECT_EQ(m_pSeeking->GetCapabilities(&caps), S_OK);
    // 0x31 | 0x28 = 0x39: the upstream's bits are joined to the filter's own and do not replace
    // them.
    EXPECT_EQ(caps, kSourceCaps | kOwnCaps);
}

// The mask asked for decides who answers. With 0x09 (current position and absolute seeking) the
// filter answers alone: S_FALSE, and the mask stays 0x09 although the source can seek absolutely.
// With 0x03 (absolute and forwards) no own bit is asked, so the source answers S_FALSE and cuts
// the mask to 0x01.
TEST_F(FilterSeeking, CheckCapabilities) {
    ConnectSource(0, 1000);
    const struct {
        const char* name;
        DWORD asked;
        HRESULT hr;
        DWORD after;
    } cases[] = {
        {"own bit", AM_SEEKING_CanGetCurrentPos, S_OK, AM_SEEKING_CanGetCurrentPos},
        {"both own bits", kOwnCaps, S_OK, kOwnCaps},
        // One own bit asked: the upstream is not asked (it could seek absolutely).
        {"own and upstream bit", AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanSeekAbsolute, S_FALSE,
         AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanSeekAbsolute},
        // None of the own bits: the upstream answers and narrows.
        {"upstream bit", AM_SEEKING_CanSeekAbsolute, S_OK, AM_SEEKING_CanSeekAbsolute},
        {"upstream bits, one missing", AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards, S_FALSE,
         AM_SEEKING_CanSeekAbsolute},
    };
    for (const auto& c : cases) {
        // The argument is both input and output, so each case works on a copy and the table keeps
        // the mask that was asked.
        DWORD caps = c.asked;
        EXPECT_EQ(m_pSeeking->CheckCapabilities(&caps), c.hr) << c.name;
        EXPECT_EQ(caps, c.after) << c.name;
    }
    EXPECT_EQ(m_pSeeking->CheckCapabilities(nullptr), E_POINTER);
}

// With nothing connected the two paths show in the result: 0x09 holds an own bit and gets S_FALSE,
// while 0x01 holds none and fails with E_NOTIMPL.
TEST_F(FilterSeeking, CheckCapabilitiesWithoutUpstream) {
    DWORD caps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanSeekAbsolute;
    EXPECT_EQ(m_pSeeking->CheckCapabilities(&caps), S_FALSE);  // answered without the upstream
    caps = AM_SEEKING_CanSeekAbsolute;
    EXPECT_EQ(m_pSeeking->CheckCapabilities(&caps), E_NOTIMPL);  // forwarded: nobody to ask
}

TEST_F(FilterSeeking, MediaTimeIsTheOnlyFormat) {
    GUID format = GUID_NULL;
    EXPECT_EQ(m_pSeeking->GetTimeFormat(&format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME));
    // Cleared again, so that the next check cannot pass on the value left by GetTimeFormat.
    format = GUID_NULL;
    EXPECT_EQ(m_pSeeking->QueryPreferredFormat(&format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME));
    const GUID* others[] = {&TIME_FORMAT_FRAME, &TIME_FORMAT_BYTE, &TIME_FORMAT_SAMPLE, &TIME_FORMAT_FIELD,
                            &TIME_FORMAT_NONE};
    for (const GUID* pOther : others) {
        // S_FALSE is a success code, so "not supported" is told apart only by comparing the exact
        // value; SUCCEEDED would accept it.
        EXPECT_EQ(m_pSeeking->IsFormatSupported(pOther), S_FALSE);
        EXPECT_EQ(m_pSeeking->IsUsingTimeFormat(pOther), S_FALSE);
        EXPECT_EQ(m_pSeeking->SetTimeFormat(pOther), E_INVALIDARG);
        // A refused SetTimeFormat must leave the format in use as it was.
        EXPECT_EQ(m_pSeeking->GetTimeFormat(&format), S_OK);
        EXPECT_TRUE(IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME));
    }
    EXPECT_EQ(m_pSeeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(m_pSeeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(m_pSeeking->GetTimeFormat(nullptr), E_POINTER);
    EXPECT_EQ(m_pSeeking->QueryPreferredFormat(nullptr), E_POINTER);
    EXPECT_EQ(m_pSeeking->IsFormatSupported(nullptr), E_POINTER);
    EXPECT_EQ(m_pSeeking->IsUsingTimeFormat(nullptr), E_POINTER);
    EXPECT_EQ(m_pSeeking->SetTimeFormat(nullptr), E_POINTER);
}

TEST_F(FilterSeeking, UnconnectedFirstInputForwardsNothing) {
    // The values start at 5, so the zeros expected from GetPositions further down must have been
    // written by the filter.
    LONGLONG value = 5, stop = 5, current = 5;
    double rate = 0;
    EXPECT_EQ(m_pSeeking->GetDuration(&value), E_NOTIMPL);
    EXPECT_EQ(m_pSeeking->GetStopPosition(&value), E_NOTIMPL);
    EXPECT_EQ(m_pSeeking->ConvertTimeFormat(&value, nullptr, 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(m_pSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                       AM_SEEKING_AbsolutePositioning),
              E_NOTIMPL);
    EXPECT_EQ(m_pSeeking->GetAvailable(&value, &stop), E_NOTIMPL);
    EXPECT_EQ(m_pSeeking->SetRate(2.0), E_NOTIMPL);
    EXPECT_EQ(m_pSeeking->GetRate(&rate), E_NOTIMPL);
    EXPECT_EQ(m_pSeeking->GetPreroll(&value), E_NOTIMPL);
    // The filter's own answers stay.
    EXPECT_EQ(m_pSeeking->GetPositions(&current, &stop), S_OK);
    // GetStopPosition alone fails without an upstream, but GetPositions still succeeds and reports
    // a stop of 0, because the current position is the filter's own to give.
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(current, 0);  // the multiplexing position
    EXPECT_EQ(m_pSeeking->GetCurrentPosition(&current), S_OK);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(m_pSeeking->GetCurrentPosition(nullptr), E_POINTER);
    EXPECT_EQ(m_pSeeking->GetPositions(nullptr, &stop), E_POINTER);
    EXPECT_EQ(m_pSeeking->GetPositions(&current, nullptr), E_POINTER);
}

TEST_F(FilterSeeking, ForwardsToTheFirstInputsUpstream) {
    CTestSource* pSource = ConnectSource(0, 7000000);
    LONGLONG value = 0, earliest = -1, latest = -1;
    EXPECT_EQ(m_pSeeking->GetDuration(&value), S_OK);
    EXPECT_EQ(value, 7000000);
    // Two different numbers, so that a later answer shows which of them it came from: 5678 must
    // come back as the stop, and 1234 must not appear as the position.
    LONGLONG current = 1234, stop = 5678;
    EXPECT_EQ(m_pSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                       AM_SEEKING_AbsolutePositioning),
              S_OK);
    EXPECT_EQ(m_pSeeking->GetStopPosition(&value), S_OK);
    EXPECT_EQ(value, 5678);
    // GetPositions: the upstream's stop, the filter's own position.
    current = -1;
    stop = -1;
    EXPECT_EQ(m_pSeeking->GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(stop, 5678);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(m_pSeeking->GetCurrentPosition(&current), S_OK);
    EXPECT_EQ(current, 0);  // not the upstream's 1234
    EXPECT_EQ(m_pSeeking->GetAvailable(&earliest, &latest), S_OK);
    EXPECT_EQ(latest, 7000000);
    EXPECT_EQ(m_pSeeking->ConvertTimeFormat(&value, nullptr, 42, nullptr), S_OK);
    // With no formats named, 42 comes back unconverted; it replaces the 5678 that value held
    // before.
    EXPECT_EQ(value, 42);
    EXPECT_EQ(m_pSeeking->SetRate(-1.0), E_INVALIDARG);  // the upstream's answer
    EXPECT_EQ(m_pSeeking->SetRate(2.0), S_OK);
    double rate = 0;
    EXPECT_EQ(m_pSeeking->GetRate(&rate), S_OK);
    // Reading 2.0 back shows that the accepted rate reached the source and that the refused -1.0
    // did not stay.
    EXPECT_EQ(rate, 2.0);
    EXPECT_EQ(m_pSeeking->GetPreroll(&value), S_OK);
    (void)pSource;
}

TEST_F(FilterSeeking, FollowsTheNewFirstInputAfterARemoval) {
    // The durations 111 and 222 serve as labels: GetDuration tells by its answer which source was
    // asked.
    ConnectSource(0, 111);
    ConnectSource(1, 222);
    LONGLONG duration = 0;
    EXPECT_EQ(m_pSeeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 111);
    // Input1 goes: its source disconnects and lets go of it.
    IPin* pInput1 = InputPin(0);
    ASSERT_EQ(pInput1->Disconnect(), S_OK);
    // The input is removed when its peer lets go, so pInput1 must not be used from here on.
    ASSERT_EQ(m_Sources[0]->OutputPin()->Disconnect(), S_OK);
    // Makes sure that the removal took place and stream 2 moved to the front; the duration check
    // below means nothing otherwise. The seeking pointer is still the one taken in SetUp.
    ASSERT_EQ(Input(0)->StreamId(), 2);
    EXPECT_EQ(m_pSeeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 222);
}

TEST(FilterProgress, QueuedPositionIsTheLastDeliveredStart) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    LONGLONG position = -1;
    EXPECT_EQ(h.Mux()->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    ASSERT_EQ(h.Run(), S_OK);
    // 4400000 units of 100 ns are 0.44 s. The position becomes this start time itself, with no
    // duration added.
    ASSERT_EQ(h.Send(0, 4400000), S_OK);
    EXPECT_EQ(h.Mux()->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 4400000);
    ASSERT_EQ(h.Stop(), S_OK);  // the next run starts afresh
    EXPECT_EQ(h.Mux()->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    ASSERT_EQ(h.Run(), S_OK);
    // This start is far below the 4400000 of the first run, so a position carried over from that
    // run would show.
    ASSERT_EQ(h.Send(0, 1000), S_OK);
    EXPECT_EQ(h.Mux()->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 1000);
}

TEST(FilterProgress, PassThroughPositionIsTheSlowestInput) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.SetPassThrough(true), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(1, 3000000), S_OK);  // ahead of the other's 0: waits one time-out
    // The input that is ahead overall sends last. The last delivered start is thus 5000000 while
    // the slowest input stands at 3000000, which separates this rule from the one for queued mode.
    ASSERT_EQ(h.Send(0, 5000000), S_OK);
    LONGLONG position = -1;
    EXPECT_EQ(h.Mux()->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 3000000);
    // An input refuses to disconnect while the filter runs, so the filter is stopped first.
    ASSERT_EQ(h.Stop(), S_OK);
    // No connected input: 0.
    ASSERT_EQ(h.Input(0)->Disconnect(), S_OK);
    ASSERT_EQ(h.Input(1)->Disconnect(), S_OK);
    EXPECT_EQ(h.Mux()->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
}

}  // namespace

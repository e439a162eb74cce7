// CPosPassThru: every seeking call goes to the pin connected to the input pin it
// was made for, and E_NOTIMPL comes back when there is none to ask.
#include <gtest/gtest.h>

#include <functional>

#include "base/pospassthru.h"
#include "testpins.h"
#include "testsource.h"

namespace {

// Every IMediaSeeking method, called with harmless arguments.
std::vector<std::pair<const char*, std::function<HRESULT(IMediaSeeking*)>>> AllCalls() {
    // The variables are static so that the lambdas can use them without capturing and still find
    // them alive after this function has returned. All calls share them, so a value written by one
    // call is seen by the next.
    static DWORD caps;
    static GUID format;
    static LONGLONG a, b;
    static double rate;
    return {
        {"GetCapabilities", [](IMediaSeeking* p) { return p->GetCapabilities(&caps); }},
        {"CheckCapabilities", [](IMediaSeeking* p) { caps = AM_SEEKING_CanGetDuration; return p->CheckCapabilities(&caps); }},
        {"IsFormatSupported", [](IMediaSeeking* p) { return p->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME); }},
        {"QueryPreferredFormat", [](IMediaSeeking* p) { return p->QueryPreferredFormat(&format); }},
        {"GetTimeFormat", [](IMediaSeeking* p) { return p->GetTimeFormat(&format); }},
        {"IsUsingTimeFormat", [](IMediaSeeking* p) { return p->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME); }},
        {"SetTimeFormat", [](IMediaSeeking* p) { return p->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME); }},
        {"GetDuration", [](IMediaSeeking* p) { return p->GetDuration(&a); }},
        {"GetStopPosition", [](IMediaSeeking* p) { return p->GetStopPosition(&a); }},
        {"GetCurrentPosition", [](IMediaSeeking* p) { return p->GetCurrentPosition(&a); }},
        {"ConvertTimeFormat", [](IMediaSeeking* p) { return p->ConvertTimeFormat(&a, nullptr, 5, nullptr); }},
        {"SetPositions", [](IMediaSeeking* p) {
             // Earlier entries write to a, ConvertTimeFormat last of them, so it is reset to seek
             // to 0. CallsGoToTheUpstreamPin relies on this when it later reads a current position
             // of 0.
             a = 0;
             return p->SetPositions(&a, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
         }},
        {"GetPositions", [](IMediaSeeking* p) { return p->GetPositions(&a, &b); }},
        {"GetAvailable", [](IMediaSeeking* p) { return p->GetAvailable(&a, &b); }},
        {"SetRate", [](IMediaSeeking* p) { return p->SetRate(1.0); }},
        {"GetRate", [](IMediaSeeking* p) { return p->GetRate(&rate); }},
        {"GetPreroll", [](IMediaSeeking* p) { return p->GetPreroll(&a); }},
    };
}

// Holds a pass-through made for an input pin that starts unconnected, so each test decides what is
// upstream. The pin accepts subtype 1 only, which the upstream pins of the tests have to offer.
class PosPassThruTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pDownstream = new CPinTestFilter();
        m_pDownstream->AddRef();
        m_pIn = new CTestInputPin(m_pDownstream, m_pDownstream->Lock(), L"In");
        m_pIn->m_Types.accepted.push_back(TestSubtype(1));
        m_pDownstream->AddPin(m_pIn);
        HRESULT hr = S_OK;
        // Without an outer object the pass-through counts for itself. It starts at 0, so the
        // non-delegating AddRef below gives the fixture its one reference.
        m_pPassThru = new CPosPassThru(nullptr, nullptr, &hr, static_cast<IPin*>(m_pIn));
        ASSERT_EQ(hr, S_OK);
        m_pPassThru->NonDelegatingAddRef();
    }
    void TearDown() override {
        // The pass-through goes before the filter because it refers to the pin without holding a
        // reference that would keep it alive.
        EXPECT_EQ(m_pPassThru->NonDelegatingRelease(), 0u);
        static_cast<IPin*>(m_pIn)->Disconnect();
        EXPECT_EQ(m_pDownstream->Release(), 0u);
    }
    IMediaSeeking* Seeking() { return static_cast<IMediaSeeking*>(m_pPassThru); }

    CPinTestFilter* m_pDownstream = nullptr;
    CTestInputPin* m_pIn = nullptr;
    CPosPassThru* m_pPassThru = nullptr;
};

TEST_F(PosPassThruTest, WithoutAnUpstreamEveryCallIsNotImplemented) {
    // The pass-through holds no reference on the pin (nor on its filter).
    EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(m_pDownstream)), 1u);
    // Each call must answer E_NOTIMPL itself, as the unconnected pin has no peer to forward to.
    for (const auto& call : AllCalls()) EXPECT_EQ(call.second(Seeking()), E_NOTIMPL) << call.first;
}

TEST_F(PosPassThruTest, AnUpstreamWithoutSeekingIsNotAsked) {
    CPinTestFilter* pUpstream = new CPinTestFilter();
    pUpstream->AddRef();
    CTestOutputPin* pOut = new CTestOutputPin(pUpstream, pUpstream->Lock(), L"Out");
    pOut->m_Types.accepted.push_back(TestSubtype(1));
    pUpstream->AddPin(pOut);
    CMediaType mt = MakeType(TestSubtype(1));
    // The pin now has a peer, but one without IMediaSeeking, so the result has to be the same as
    // with no connection at all.
    ASSERT_EQ(static_cast<IPin*>(pOut)->Connect(static_cast<IPin*>(m_pIn), &mt), S_OK);
    for (const auto& call : AllCalls()) EXPECT_EQ(call.second(Seeking()), E_NOTIMPL) << call.first;
    // Each end is disconnected on its own, since Disconnect clears only the pin it is called on; a
    // pin left connected would keep its reference on the other.
    static_cast<IPin*>(pOut)->Disconnect();
    static_cast<IPin*>(m_pIn)->Disconnect();
    EXPECT_EQ(pUpstream->Release(), 0u);
}

TEST_F(PosPassThruTest, CallsGoToTheUpstreamPin) {
    CTestSource* pSource = new CTestSource();
    pSource->AddRef();
    pSource->SetMediaTypes({MakeType(TestSubtype(1))});
    pSource->SetDuration(123456789);
    pSource->SetSeekingCapabilities(AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos);
    // The null type leaves the choice to the pins, which settle on the one type the source offers.
    ASSERT_EQ(static_cast<IPin*>(pSource->OutputPin())->Connect(static_cast<IPin*>(m_pIn), nullptr), S_OK);

    // Besides checking the results, this loop leaves state in the source: position 0 and rate 1.0.
    // The checks below start from there.
    for (const auto& call : AllCalls()) EXPECT_EQ(call.second(Seeking()), S_OK) << call.first;

    LONGLONG tDuration = 0, tStop = 0, tCurrent = -1;
    EXPECT_EQ(Seeking()->GetDuration(&tDuration), S_OK);
    EXPECT_EQ(tDuration, 123456789);
    DWORD dwCaps = 0;
    EXPECT_EQ(Seeking()->GetCapabilities(&dwCaps), S_OK);
    EXPECT_EQ(dwCaps,
              static_cast<DWORD>(AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos));
    // Of the two capabilities asked for the source has only the duration, so the answer is S_FALSE
    // and the mask is cut down to that bit.
    dwCaps = AM_SEEKING_CanGetDuration | AM_SEEKING_CanSeekBackwards;
    EXPECT_EQ(Seeking()->CheckCapabilities(&dwCaps), S_FALSE);
    EXPECT_EQ(dwCaps, static_cast<DWORD>(AM_SEEKING_CanGetDuration));
    EXPECT_EQ(Seeking()->SetRate(2.0), S_OK);
    double dRate = 0;
    EXPECT_EQ(Seeking()->GetRate(&dRate), S_OK);
    EXPECT_EQ(dRate, 2.0);
    LONGLONG tNewStop = 5000;
    // A null current position is allowed because its flag says not to move it. Only the stop
    // changes: the pair read back is 0 and 5000.
    EXPECT_EQ(Seeking()->SetPositions(nullptr, AM_SEEKING_NoPositioning, &tNewStop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    EXPECT_EQ(Seeking()->GetPositions(&tCurrent, &tStop), S_OK);
    EXPECT_EQ(tCurrent, 0);
    EXPECT_EQ(tStop, 5000);
    GUID format = GUID_NULL;
    // The refusal comes from the source through the pass-through, and the format in use stays
    // media time.
    EXPECT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
    EXPECT_EQ(Seeking()->GetTimeFormat(&format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME));

    static_cast<IPin*>(pSource->OutputPin())->Disconnect();
    static_cast<IPin*>(m_pIn)->Disconnect();
    EXPECT_EQ(pSource->Release(), 0u);
}

TEST(PosPassThru, ANullPinIsReported) {
    HRESULT hr = S_OK;
    CPosPassThru* pPassThru = new CPosPassThru(nullptr, nullptr, &hr, nullptr);
    EXPECT_EQ(hr, E_POINTER);
    // The constructor can only report failure through hr; the object exists all the same and has
    // to be deleted. No reference was taken on it, so a plain delete fits.
    delete pPassThru;
}

TEST(PosPassThru, AggregatedInterfacesCountOnTheOuter) {
    CPinTestFilter* pOuter = new CPinTestFilter();
    pOuter->AddRef();
    CTestInputPin* pIn = new CTestInputPin(pOuter, pOuter->Lock(), L"In");
    pOuter->AddPin(pIn);
    IUnknown* pOuterUnknown = static_cast<IBaseFilter*>(pOuter);
    HRESULT hr = S_OK;
    CPosPassThru* pPassThru = new CPosPassThru(nullptr, pOuterUnknown, &hr, static_cast<IPin*>(pIn));
    ASSERT_EQ(hr, S_OK);
    IMediaSeeking* pSeeking = static_cast<IMediaSeeking*>(pPassThru);
    // With an outer object given, AddRef on the inner interface goes to the outer, whose count
    // rises from 1 to 2.
    pSeeking->AddRef();
    EXPECT_EQ(RefCount(pOuterUnknown), 2u);
    pSeeking->Release();
    // Must come before the last release of the outer, which destroys the pin and the outer that
    // the pass-through still points to.
    delete pPassThru;  // owned by its holder, as a plain object
    EXPECT_EQ(pOuter->Release(), 0u);
}

}  // namespace

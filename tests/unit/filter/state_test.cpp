// The filter's state changes and settings: Stop always succeeds, the pass-through
// switch changes only while stopped, the status word stays S_OK, and Disconnect
// while running keeps the track.
#include <gtest/gtest.h>

#include "tesselmux/muxinterfaces.h"
#include "muxfixture.h"
#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

using FilterState = MuxFixture;

TEST_F(FilterState, StopSucceedsWhenAPinFailsToBecomeInactive) {
    // Connected with ReceiveConnection alone, Input1 was never given an allocator:
    // becoming inactive fails with VFW_E_NO_ALLOCATOR.
    ASSERT_EQ(ReceiveFeed(0), S_OK);
    ASSERT_EQ(m_pMux->Pause(), S_OK);
    EXPECT_EQ(m_pMux->CBaseFilter::Stop(), VFW_E_NO_ALLOCATOR);  // what the base reports
    ASSERT_EQ(m_pMux->Pause(), S_OK);
    EXPECT_EQ(m_pMux->Stop(), S_OK);
    FILTER_STATE state = State_Running;
    EXPECT_EQ(m_pMux->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(m_pMux->Stop(), S_OK);  // already stopped
}

TEST_F(FilterState, PassThroughChangesOnlyWhileStopped) {
    IMpeg4MuxSettings* pSettings = nullptr;
    ASSERT_EQ(m_pFilter->QueryInterface(IID_IMpeg4MuxSettings, reinterpret_cast<void**>(&pSettings)), S_OK);
    BYTE value = 0xFF;
    EXPECT_EQ(pSettings->GetPassThrough(&value), S_OK);
    EXPECT_EQ(value, 0);  // queued mode by default
    EXPECT_EQ(pSettings->GetPassThrough(nullptr), E_POINTER);

    ASSERT_EQ(m_pMux->Pause(), S_OK);
    EXPECT_EQ(pSettings->SetPassThrough(1), E_FAIL);
    ASSERT_EQ(m_pMux->Run(0), S_OK);
    EXPECT_EQ(pSettings->SetPassThrough(1), E_FAIL);
    EXPECT_EQ(pSettings->GetPassThrough(&value), S_OK);  // in any state
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(m_pMux->IsPassThrough());

    ASSERT_EQ(m_pMux->Stop(), S_OK);
    EXPECT_EQ(pSettings->SetPassThrough(1), S_OK);
    EXPECT_EQ(pSettings->GetPassThrough(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(m_pMux->IsPassThrough());
    // The byte is kept as given; any non-zero value is pass-through mode.
    EXPECT_EQ(pSettings->SetPassThrough(7), S_OK);
    EXPECT_EQ(pSettings->GetPassThrough(&value), S_OK);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(m_pMux->IsPassThrough());
    EXPECT_EQ(pSettings->SetPassThrough(0), S_OK);
    EXPECT_FALSE(m_pMux->IsPassThrough());
    EXPECT_EQ(pSettings->Release(), 1u);
}

TEST_F(FilterState, StatusIsAlwaysOk) {
    IMpeg4MuxStatus* pStatus = nullptr;
    ASSERT_EQ(m_pFilter->QueryInterface(IID_IMpeg4MuxStatus, reinterpret_cast<void**>(&pStatus)), S_OK);
    EXPECT_EQ(pStatus->GetStatus(), S_OK);
    ASSERT_EQ(ConnectFeed(0), S_OK);
    ASSERT_EQ(m_pMux->Run(0), S_OK);
    EXPECT_EQ(pStatus->GetStatus(), S_OK);
    ASSERT_EQ(m_pMux->Stop(), S_OK);
    EXPECT_EQ(pStatus->GetStatus(), S_OK);
    EXPECT_EQ(pStatus->Release(), 1u);
}

TEST(FilterStreamingState, DisconnectWhileRunningKeepsTheTrack) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    EXPECT_EQ(h.Input(0)->Disconnect(), VFW_E_NOT_STOPPED);
    EXPECT_TRUE(h.Input(0)->IsConnected());
    EXPECT_NE(h.Mux()->Tracks().Find(1), nullptr);
    ASSERT_EQ(h.Stop(), S_OK);
    EXPECT_EQ(h.Input(0)->Disconnect(), S_OK);
    EXPECT_EQ(h.Mux()->Tracks().Find(1), nullptr);
    EXPECT_EQ(h.Input(0)->Disconnect(), S_FALSE);  // no peer
}

// Stop ends the run, so the next one starts from 0 even in its paused part; Run
// sets the latest starts to 0 once more.
TEST(FilterStreamingState, StopAndRunClearTheInputsLatestStarts) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.SetPassThrough(true), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_EQ(h.Send(0, 1000000), S_OK);  // within the lead: no wait
    EXPECT_EQ(h.Input(0)->LastStart(), 1000000);
    ASSERT_EQ(h.Stop(), S_OK);
    EXPECT_EQ(h.Input(0)->LastStart(), 0);
    ASSERT_EQ(h.Pause(), S_OK);
    ASSERT_EQ(h.Send(0, 1500000), S_OK);
    EXPECT_EQ(h.Input(0)->LastStart(), 1500000);
    ASSERT_EQ(h.Run(), S_OK);
    EXPECT_EQ(h.Input(0)->LastStart(), 0);
}

}  // namespace

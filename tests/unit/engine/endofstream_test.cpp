// End of stream against a blocked delivery: the last input's end of stream drains
// on its streaming thread and may wait for the output buffer, which a paused
// renderer keeps; the application's calls on the filter must not wait with it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "muxharness.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {

using namespace std::chrono_literals;

// Pin enumeration takes the filter lock, as every IBaseFilter call that reads the pins does.
HRESULT EnumerateAllPins(IBaseFilter* pFilter) {
    IEnumPins* pEnum = nullptr;
    HRESULT hr = pFilter->EnumPins(&pEnum);
    if (FAILED(hr)) return hr;
    IPin* pPin = nullptr;
    while (pEnum->Next(1, &pPin, nullptr) == S_OK) pPin->Release();
    pEnum->Release();
    return S_OK;
}

TEST(EndOfStreamBlockedDelivery, ApplicationCallsAndRunGoThrough) {
    MuxHarness h;
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000)), S_OK);
    ASSERT_EQ(h.AddInput(MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000)), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    h.Renderer()->SetHoldWhilePaused(true);
    ASSERT_EQ(h.Pause(), S_OK);

    // Input1's packet leaves and the renderer keeps the only output buffer;
    // Input2's packet stays queued behind Input1, which has nothing more.
    ASSERT_EQ(h.Send(0, 0), S_OK);
    ASSERT_EQ(h.Send(1, 100), S_OK);
    ASSERT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{0}));

    // Input1 ends on a streaming thread: its drain sends Input2's packet and waits
    // for the buffer the renderer keeps until it runs.
    HRESULT hrEnd = E_FAIL;
    std::thread streaming([&] { hrEnd = h.SendEndOfStream(0); });
    std::this_thread::sleep_for(100ms);  // let the drain reach the wait

    IMediaSeeking* pSeeking = nullptr;
    ASSERT_EQ(h.Mux()->NonDelegatingQueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)), S_OK);
    IBaseFilter* pFilter = static_cast<IBaseFilter*>(h.Mux());
    auto duration = std::async(std::launch::async, [&] {
        LONGLONG d = 0;
        return pSeeking->GetDuration(&d);
    });
    auto pins = std::async(std::launch::async, [&] { return EnumerateAllPins(pFilter); });
    // A graph manager that starts the multiplexer before its renderer.
    auto run = std::async(std::launch::async, [&] { return pFilter->Run(0); });
    const bool bDurationBack = duration.wait_for(2s) == std::future_status::ready;
    const bool bPinsBack = pins.wait_for(2s) == std::future_status::ready;
    const bool bRunBack = run.wait_for(2s) == std::future_status::ready;
    EXPECT_TRUE(bDurationBack) << "GetDuration waited for the blocked delivery";
    EXPECT_TRUE(bPinsBack) << "EnumPins waited for the blocked delivery";
    EXPECT_TRUE(bRunBack) << "the multiplexer's Run waited for the blocked delivery";
    if (!bDurationBack || !bPinsBack || !bRunBack) h.Renderer()->ReleaseHeldSamples();  // unblock to clean up
    EXPECT_EQ(pins.get(), S_OK);
    EXPECT_EQ(run.get(), S_OK);
    duration.get();
    pSeeking->Release();

    // The graph runs: the renderer lets go of its buffer, the waiting drain sends
    // Input2's packet, and Input2's end completes the run.
    ASSERT_EQ(h.Run(), S_OK);
    streaming.join();
    EXPECT_EQ(hrEnd, S_OK);
    EXPECT_EQ(h.SendEndOfStream(1), S_OK);
    EXPECT_TRUE(h.Renderer()->WaitForEndOfStream(5000));
    EXPECT_EQ(h.ReceivedStarts(), (std::vector<REFERENCE_TIME>{0, 100}));
    EXPECT_EQ(h.Renderer()->EndOfStreamCount(), 1);
}

}  // namespace

// The test source and test renderer in the platform's own filter graph
// (CLSID_FilterGraph, windows build): connected by the graph, run to EC_COMPLETE.
#include <gtest/gtest.h>

#include "testpins.h"
#include "testrenderer.h"
#include "testsource.h"

namespace {

// Takes the pointer by reference so that it can null the caller's variable, which makes a second
// call harmless.
template <typename T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

TEST(PlatformGraph, TestFiltersRunToCompletion) {
    IGraphBuilder* pGraph = nullptr;
    // The calling thread must have COM initialised, or this creation fails.
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&pGraph)),
              S_OK);
    CTestSource* pSource = new CTestSource();
    // The test's own reference keeps the filter alive after the graph lets go, so its counters can
    // be read and the final release checked.
    pSource->AddRef();
    CTestRenderer* pRenderer = new CTestRenderer();
    pRenderer->AddRef();
    pSource->SetMediaTypes({MakeType(TestSubtype(1))});
    std::vector<TestSample> samples(4);
    std::vector<BYTE> expected;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Sizes are 100, 200, 300 and 400 bytes, filled with 1 to 4, so a lost, repeated or
        // reordered sample changes the 1000 expected bytes.
        samples[i].bytes = std::vector<BYTE>(100 * (i + 1), static_cast<BYTE>(i + 1));
        // Times are in 100 ns units: each sample lasts 40 ms and the last one stops at 160 ms.
        samples[i].tStart = static_cast<REFERENCE_TIME>(i) * 400000;
        samples[i].tStop = samples[i].tStart + 400000;
        samples[i].bSyncPoint = i == 0;
        expected.insert(expected.end(), samples[i].bytes.begin(), samples[i].bytes.end());
    }
    pSource->SetSamples(samples);

    ASSERT_EQ(pGraph->AddFilter(static_cast<IBaseFilter*>(pSource), L"Source"), S_OK);
    ASSERT_EQ(pGraph->AddFilter(static_cast<IBaseFilter*>(pRenderer), L"Renderer"), S_OK);
    // ConnectDirect adds no filters in between; the null type leaves the choice to the two pins.
    ASSERT_EQ(pGraph->ConnectDirect(static_cast<IPin*>(pSource->OutputPin()),
                                    static_cast<IPin*>(pRenderer->InputPin()), nullptr),
              S_OK);

    IMediaControl* pControl = nullptr;
    IMediaEvent* pEvent = nullptr;
    ASSERT_EQ(pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl)), S_OK);
    ASSERT_EQ(pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&pEvent)), S_OK);
    HRESULT hrRun = pControl->Run();
    // Run may return S_FALSE while filters are still changing state, so any success code is
    // accepted.
    EXPECT_TRUE(SUCCEEDED(hrRun)) << std::hex << hrRun;
    LONG evCode = 0;
    // Waits at most 10 seconds. The event code is checked as well, since playback can also finish
    // through an abort.
    EXPECT_EQ(pEvent->WaitForCompletion(10000, &evCode), S_OK);
    EXPECT_EQ(evCode, EC_COMPLETE);
    EXPECT_EQ(pControl->Stop(), S_OK);

    EXPECT_EQ(pRenderer->ReceivedBytes(), expected);
    EXPECT_EQ(pRenderer->EndOfStreamCount(), 1);
    EXPECT_EQ(pSource->DeliveredCount(), 4);

    // These interfaces belong to the graph object and hold references on it, so they must go
    // before releasing pGraph can destroy it.
    SafeRelease(pEvent);
    SafeRelease(pControl);
    EXPECT_EQ(pGraph->RemoveFilter(static_cast<IBaseFilter*>(pSource)), S_OK);
    EXPECT_EQ(pGraph->RemoveFilter(static_cast<IBaseFilter*>(pRenderer)), S_OK);
    SafeRelease(pGraph);
    // The graph gave back every reference it took on the filters.
    EXPECT_EQ(pSource->Release(), 0u);
    EXPECT_EQ(pRenderer->Release(), 0u);
}

}  // namespace

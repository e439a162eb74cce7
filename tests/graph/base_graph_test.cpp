// A whole run in the graph on our base classes alone: a test source with its own
// streaming thread delivers to a test renderer until EC_COMPLETE.
#include <gtest/gtest.h>

#include "graphrun.h"
#include "testrenderer.h"
#include "testsource.h"

namespace {

// Checks that data gets from a streaming source to a renderer unchanged. The source is given its
// type and samples before the pins are connected, the graph runs until it completes, and the
// renderer's record is then compared with the sent list by bytes, start times, sync flags and a
// single end of stream.
TEST(BaseGraph, SourceToRendererRunsToCompletion) {
    GraphRun run;
    ASSERT_TRUE(run.IsValid());
    CTestSource* pSource = new CTestSource();
    CTestRenderer* pRenderer = new CTestRenderer();
    IBaseFilter* pSourceFilter = static_cast<IBaseFilter*>(pSource);
    IBaseFilter* pRendererFilter = static_cast<IBaseFilter*>(pRenderer);
    pSourceFilter->AddRef();
    pRendererFilter->AddRef();

    CMediaType mt(&MEDIATYPE_Stream);
    pSource->SetMediaTypes({mt});
    std::vector<TestSample> samples(50);
    std::vector<BYTE> expected;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Sizes grow from 1 byte (i = 0) to 638 (i = 49) and each sample is filled with its own
        // index, so a lost or reordered sample shows in the joined bytes.
        samples[i].bytes.assign(1 + i * 13, static_cast<BYTE>(i));
        samples[i].tStart = static_cast<REFERENCE_TIME>(i) * 1000;
        samples[i].tStop = samples[i].tStart + 1000;
        samples[i].bSyncPoint = i % 5 == 0;
        expected.insert(expected.end(), samples[i].bytes.begin(), samples[i].bytes.end());
    }
    pSource->SetSamples(samples);

    ASSERT_EQ(run.Add(pSourceFilter, L"source"), S_OK);
    ASSERT_EQ(run.Add(pRendererFilter, L"renderer"), S_OK);
    ASSERT_EQ(run.Connect(static_cast<IPin*>(pSource->OutputPin()), static_cast<IPin*>(pRenderer->InputPin())), S_OK);
    LONG code = 0;
    ASSERT_EQ(run.RunToCompletion(10000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(pRenderer->ReceivedBytes(), expected);
    const std::vector<TestSample> got = pRenderer->ReceivedSamples();
    // The loop below indexes both lists with the same i, so unequal sizes must end the test here.
    ASSERT_EQ(got.size(), samples.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].tStart, samples[i].tStart);
        EXPECT_EQ(got[i].bSyncPoint, samples[i].bSyncPoint);
    }
    EXPECT_EQ(pRenderer->EndOfStreamCount(), 1);
    ASSERT_EQ(run.Stop(), S_OK);
    // The run still holds its own reference to each filter, so these calls only give back the ones
    // taken above.
    pSourceFilter->Release();
    pRendererFilter->Release();
}

}  // namespace

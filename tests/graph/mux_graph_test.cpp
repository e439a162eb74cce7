// The multiplexer end to end in a filter graph: created through its registered
// module by CoCreateInstance, three test sources of different kinds on its inputs,
// a test renderer on its output; run to EC_COMPLETE in queued and in pass-through
// mode, the output checked against stored references: the track table's bytes,
// a digest of each input's packets and of the queued stream, one packet's head.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "tesselmux/muxinterfaces.h"
#include "graphrun.h"
#include "platform/strings.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"
#include "testrenderer.h"
#include "testsource.h"

namespace {

struct SourcePlan {
    CMediaType type;
    int count;
    REFERENCE_TIME step;
    size_t payload;
};

std::vector<SourcePlan> ThreeSources() {
    return {
        {MakeFourCCVideoType("XVID", 352, 288, 400000), 10, 400000, 700},  // MPEG-4 video, 25 fps
        {MakeMpegAudioType(44100, 2, 2), 15, 261224, 417},                 // MPEG-1 Layer II
        {MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 8000, 1, 2), 8, 500000, 33},
    };
}

std::vector<TestSample> SamplesFor(const SourcePlan& plan, int input) {
    std::vector<TestSample> samples(static_cast<size_t>(plan.count));
    for (int n = 0; n < plan.count; ++n) {
        TestSample& s = samples[static_cast<size_t>(n)];
        s.tStart = n * plan.step;
        s.tStop = s.tStart + plan.step;
        s.bSyncPoint = n % 4 == 0;
        s.bytes.resize(plan.payload);
        for (size_t k = 0; k < plan.payload; ++k) s.bytes[k] = static_cast<BYTE>(input * 31 + n * 7 + k);
    }
    return samples;
}

constexpr uint64_t kFnvBasis = 14695981039346656037ull;

// FNV-1a (64-bit) of a run of bytes, continued from h: the digest of the stored
// references, computed here from the received bytes only.
uint64_t Fnv1a(const std::vector<BYTE>& bytes, uint64_t h) {
    for (BYTE b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

std::string HexOf(const std::vector<BYTE>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string HexOf(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The stored references: what the three sources must produce, checked into the
// test and never recomputed by the code under test (tests/graph/reference.py
// derives them from the sample lists and the framing rules).
//   Input1: XVID 352x288, 25 frames/s: stream id 1, type 0, time block, rate 25000,
//           the multiplexer's MPEG-4 visual headers as configuration.
//   Input2: MPEG-1 Layer II, 44.1 kHz stereo: stream id 2, type 8, time block, rate 44100.
//   Input3: private audio kind 1 (timed), 8 kHz: stream id 3, type 1, time block, rate 8000.
// The track table: the count, then per track its 18-byte head (id, type, rate,
// width, height, configuration size; little endian) and the configuration.
const char kTrackTable[] =
    "03"                                      // three tracks
    "01" "00" "a8610000" "60010000" "20010000" "1d000000"  // 1, video, 25000, 352, 288, 29 bytes
    "000001b003" "000001b509" "000001000000012000c888b0d450b042414103"  // VOS, VO, VOL
    "02" "08" "44ac0000" "00000000" "00000000" "03000000" "ea1600"  // 2, MPEG audio, 44100
    "03" "01" "401f0000" "00000000" "00000000" "02000000" "1122";   // 3, audio kind 1, 8000
// Each input's packets in order, digested one after the other.
const char* const kInputDigests[3] = {"547ea62ef8eb52b1", "a2f1c19e760787bd", "8502d6879ccc750d"};
// The whole output of queued mode (start time order, ties to the input listed first).
const char kQueuedDigest[] = "8844db4d72520e4d";
// Input2's second packet: stream id, reserved 0, T = 44100 * 261224 / 10^7 = 1151
// twice, then its first payload bytes (31 * input + 7 * n + k for input 1, n 1: 38, 39).
const BYTE kSecondAudioHead[] = {0x02, 0x00, 0x7F, 0x04, 0, 0, 0, 0, 0, 0, 0x7F, 0x04, 0, 0, 0, 0, 0, 0, 0x26, 0x27};

class MuxGraph : public ::testing::TestWithParam<bool> {  // the parameter: pass-through mode
protected:
    void SetUp() override {
        ASSERT_EQ(RegisterMuxModule(), S_OK);
        ASSERT_TRUE(run.IsValid());
        ASSERT_EQ(CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&pMux)),
                  S_OK);
        ASSERT_EQ(run.Add(pMux, L"mux"), S_OK);
        pRenderer = new CTestRenderer();
        static_cast<IBaseFilter*>(pRenderer)->AddRef();
        ASSERT_EQ(run.Add(static_cast<IBaseFilter*>(pRenderer), L"renderer"), S_OK);
    }
    void TearDown() override {
        for (CTestSource* pSource : sources) static_cast<IBaseFilter*>(pSource)->Release();
        if (pRenderer) static_cast<IBaseFilter*>(pRenderer)->Release();
        if (pMux) pMux->Release();
    }
    CTestSource* AddSource(const SourcePlan& plan, int input) {
        CTestSource* pSource = new CTestSource();
        static_cast<IBaseFilter*>(pSource)->AddRef();
        sources.push_back(pSource);
        pSource->SetMediaTypes({plan.type});
        pSource->SetSamples(SamplesFor(plan, input));
        EXPECT_EQ(run.Add(static_cast<IBaseFilter*>(pSource), FormatNumberedName(L"source", input).c_str()), S_OK);
        return pSource;
    }

    GraphRun run;
    IBaseFilter* pMux = nullptr;
    CTestRenderer* pRenderer = nullptr;
    std::vector<CTestSource*> sources;
};

TEST_P(MuxGraph, ThreeSourcesRunToCompletion) {
    const std::vector<SourcePlan> plans = ThreeSources();
    size_t nPackets = 0;
    for (const SourcePlan& plan : plans) nPackets += static_cast<size_t>(plan.count);

    IMpeg4MuxSettings* pSettings = nullptr;
    ASSERT_EQ(pMux->QueryInterface(IID_IMpeg4MuxSettings, reinterpret_cast<void**>(&pSettings)), S_OK);
    ASSERT_EQ(pSettings->SetPassThrough(GetParam() ? 1 : 0), S_OK);
    pSettings->Release();

    // The output first, so that every input connection reconnects it with a larger table.
    IPin* pMuxOut = OutputPinOf(pMux);
    ASSERT_NE(pMuxOut, nullptr);
    ASSERT_EQ(run.Connect(pMuxOut, static_cast<IPin*>(pRenderer->InputPin())), S_OK);
    pMuxOut->Release();
    for (size_t i = 0; i < plans.size(); ++i) {
        CTestSource* pSource = AddSource(plans[i], static_cast<int>(i));
        if (i == 0) pSource->SetDuration(12345678);
        IPin* pIn = FirstFreeInput(pMux);
        ASSERT_NE(pIn, nullptr);
        ASSERT_EQ(run.Connect(static_cast<IPin*>(pSource->OutputPin()), pIn), S_OK) << "input " << i;
        pIn->Release();
    }

    // The renderer saw the table grow: 0 tracks, then 1, 2, 3; the last is the reference.
    const std::vector<CMediaType> types = pRenderer->MediaTypes();
    ASSERT_EQ(types.size(), plans.size() + 1);
    for (size_t k = 0; k < types.size(); ++k) {
        ASSERT_GE(types[k].cbFormat, 1u);
        EXPECT_EQ(types[k].pbFormat[0], k) << "track count in type " << k;
        EXPECT_EQ(types[k].subtype, MEDIASUBTYPE_Mpeg4MuxStream);
    }
    EXPECT_EQ(HexOf(std::vector<BYTE>(types.back().pbFormat, types.back().pbFormat + types.back().cbFormat)),
              kTrackTable);

    IMediaSeeking* pSeeking = nullptr;
    ASSERT_EQ(pMux->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(pSeeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 12345678);  // forwarded to the source of the first input

    LONG code = 0;
    ASSERT_EQ(run.RunToCompletion(20000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(pRenderer->EndOfStreamCount(), 1);

    const std::vector<TestSample> got = pRenderer->ReceivedSamples();
    ASSERT_EQ(got.size(), nPackets);
    // Each input's packets in their own order (both modes), by the stream id byte.
    std::map<int, std::vector<const TestSample*>> perInput;
    for (const TestSample& sample : got) {
        ASSERT_FALSE(sample.bytes.empty());
        perInput[sample.bytes[0] - 1].push_back(&sample);
    }
    ASSERT_EQ(perInput.size(), plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        const std::vector<const TestSample*>& mine = perInput[static_cast<int>(i)];
        ASSERT_EQ(mine.size(), static_cast<size_t>(plans[i].count)) << "input " << i;
        uint64_t digest = kFnvBasis;
        for (size_t n = 0; n < mine.size(); ++n) {
            EXPECT_EQ(mine[n]->tStart, static_cast<REFERENCE_TIME>(n) * plans[i].step) << "input " << i;
            digest = Fnv1a(mine[n]->bytes, digest);
        }
        EXPECT_EQ(HexOf(digest), kInputDigests[i]) << "input " << i;
    }
    const std::vector<BYTE>& secondAudio = perInput[1][1]->bytes;
    EXPECT_EQ(HexOf(std::vector<BYTE>(secondAudio.begin(), secondAudio.begin() + sizeof kSecondAudioHead)),
              HexOf(std::vector<BYTE>(kSecondAudioHead, kSecondAudioHead + sizeof kSecondAudioHead)));
    if (!GetParam()) {
        // Queued: one stream in start time order, ties to the input listed first.
        uint64_t digest = kFnvBasis;
        for (size_t k = 0; k < got.size(); ++k) {
            if (k > 0) {
                EXPECT_LE(got[k - 1].tStart, got[k].tStart) << "packet " << k;
            }
            digest = Fnv1a(got[k].bytes, digest);
        }
        EXPECT_EQ(HexOf(digest), kQueuedDigest);
    }

    LONGLONG position = -1;
    EXPECT_EQ(pSeeking->GetCurrentPosition(&position), S_OK);
    REFERENCE_TIME lastStart = 0, slowest = -1;
    for (size_t i = 0; i < plans.size(); ++i) {
        const REFERENCE_TIME last = (plans[i].count - 1) * plans[i].step;
        lastStart = std::max(lastStart, last);
        slowest = slowest < 0 ? last : std::min(slowest, last);
    }
    if (!GetParam()) {
        EXPECT_EQ(position, lastStart);  // the start of the last packet the drain sent
    } else {
        // The smallest latest start of the inputs since Run cleared them: a source
        // may have delivered everything while the graph was still pausing, so only
        // the bound is fixed here (the exact rule is an engine test).
        EXPECT_GE(position, 0);
        EXPECT_LE(position, slowest);
    }
    pSeeking->Release();

    IMpeg4MuxStatistics* pStats = nullptr;
    ASSERT_EQ(pMux->QueryInterface(IID_IMpeg4MuxStatistics, reinterpret_cast<void**>(&pStats)), S_OK);
    ULONGLONG bits = 0, count = 0;
    EXPECT_EQ(pStats->GetStatistics(&bits, &count), S_OK);
    EXPECT_EQ(count, nPackets);
    ULONGLONG payloadBits = 0;
    for (const SourcePlan& s : plans) payloadBits += static_cast<ULONGLONG>(s.count) * s.payload * 8;
    EXPECT_EQ(bits, payloadBits);
    pStats->Release();
}

INSTANTIATE_TEST_SUITE_P(Modes, MuxGraph, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PassThrough" : "Queued";
                         });

}  // namespace

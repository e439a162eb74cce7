// The multiplexer end to end in a filter graph: created through its registered
// module by CoCreateInstance, three test sources of different kinds on its inputs,
// a test renderer on its output; run to EC_COMPLETE in queued and in pass-through
// mode, the output checked byte for byte against packets and a track table
// computed from the same sample lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tesselmux/muxinterfaces.h"
#include "graphrun.h"
#include "input/inputformat.h"
#include "platform/strings.h"
#include "tesselmux/muxguids.h"
#include "stream/packet.h"
#include "stream/trackregistry.h"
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

struct ExpectedPacket {
    int input;
    REFERENCE_TIME tStart;
    std::vector<BYTE> bytes;
};

// The packets and the track table the sources must produce, from the format
// analysis and the framing rules.
struct Reference {
    std::vector<ExpectedPacket> packets;  // per input in order, inputs one after another
    std::vector<BYTE> table;
};

Reference MakeReference(const std::vector<SourcePlan>& plans) {
    Reference ref;
    CTrackRegistry tracks;
    for (size_t i = 0; i < plans.size(); ++i) {
        CInputFormat format;
        EXPECT_EQ(format.SetMediaType(&plans[i].type), S_OK) << "input " << i;
        const LONG streamId = static_cast<LONG>(i) + 1;
        format.UpdateTrack(streamId, tracks);
        for (const TestSample& s : SamplesFor(plans[i], static_cast<int>(i))) {
            std::vector<BYTE> packet(PacketLength(s.bytes.size(), format.TimeBlock() != FALSE));
            size_t cb = 0;
            EXPECT_EQ(WritePacket(packet.data(), packet.size(), streamId, format.TimeBlock() != FALSE,
                                  ComputeTimeValue(format.Rate(), s.tStart), s.bytes.data(), s.bytes.size(), &cb),
                      S_OK);
            ref.packets.push_back({static_cast<int>(i), s.tStart, packet});
        }
    }
    ref.table.resize(tracks.WriteTrackTable(nullptr));
    tracks.WriteTrackTable(ref.table.data());
    return ref;
}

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
    const Reference ref = MakeReference(plans);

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
    EXPECT_EQ(std::vector<BYTE>(types.back().pbFormat, types.back().pbFormat + types.back().cbFormat), ref.table);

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
    ASSERT_EQ(got.size(), ref.packets.size());
    if (!GetParam()) {
        // Queued: one stream in start time order, ties to the input listed first.
        std::vector<ExpectedPacket> merged = ref.packets;
        std::stable_sort(merged.begin(), merged.end(),
                         [](const ExpectedPacket& a, const ExpectedPacket& b) { return a.tStart < b.tStart; });
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].bytes, merged[k].bytes) << "packet " << k;
            EXPECT_EQ(got[k].tStart, merged[k].tStart) << "packet " << k;
        }
    } else {
        // Pass-through: each input's packets in their own order, byte for byte.
        std::map<int, size_t> next;
        std::map<int, std::vector<const ExpectedPacket*>> perInput;
        for (const ExpectedPacket& p : ref.packets) perInput[p.input].push_back(&p);
        for (size_t k = 0; k < got.size(); ++k) {
            ASSERT_FALSE(got[k].bytes.empty());
            const int input = got[k].bytes[0] - 1;
            ASSERT_TRUE(perInput.count(input)) << "packet " << k;
            const size_t n = next[input]++;
            ASSERT_LT(n, perInput[input].size());
            EXPECT_EQ(got[k].bytes, perInput[input][n]->bytes) << "input " << input << " packet " << n;
        }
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
    EXPECT_EQ(count, ref.packets.size());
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

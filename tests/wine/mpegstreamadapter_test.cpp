// tesselmp4.ax registered: the MPEG Stream Adapter in the default DirectShow
// category at a merit that intelligent connection uses, with the platform's MPEG
// types on its input and the multiplexer's registered input types on its output;
// and in Wine's graph: IGraphBuilder::Connect from a pin that the multiplexer
// refuses (our test source's MPEG1AudioPayload, Wine's AVI splitter's MP2 and MP3
// audio) to the registered multiplexer puts the adapter between them, and the run
// writes every audio frame into the MP4 file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apartmenttest.h"
#include "base/pinsearch.h"
#include "filterlists.h"
#include "libav/libav.h"
#include "mapperfilterdata.h"
#include "platform/comref.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "registryvalues.h"
#include "stream/bytes.h"
#include "tesselmux/muxfourcc.h"
#include "tesselmux/muxguids.h"
#include "testsource.h"
#include "writer/writerguids.h"

namespace {

const WCHAR kAdapterName[] = L"tesselmux MPEG Stream Adapter";
const DWORD kMeritUnlikely = 0x00400000;

GUID WaveSubtype(DWORD tag) { return Mpeg4MuxFourCCSubtype(tag); }
const GUID kMpeg1Packet = {0xE436EB80, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
GUID FourCC(const char (&code)[5]) {
    return Mpeg4MuxFourCCSubtype(DWORD(BYTE(code[0])) | DWORD(BYTE(code[1])) << 8 | DWORD(BYTE(code[2])) << 16 |
                                 DWORD(BYTE(code[3])) << 24);
}

// The input pin's registered pairs, in order: the platform's MPEG audio, then the
// MPEG-4 Visual FourCCs outside the multiplexer's set.
std::vector<std::pair<GUID, GUID>> ExpectedInputPairs() {
    std::vector<std::pair<GUID, GUID>> pairs = {
        {MEDIATYPE_Audio, WaveSubtype(0x50)}, {MEDIATYPE_Audio, kMpeg1Packet}, {MEDIATYPE_Audio, WaveSubtype(0x55)}};
    for (const auto& code : {"FMP4", "fmp4", "MP4V", "mp4v", "MP4S", "mp4s", "M4S2", "m4s2", "3IV2", "3iv2", "XVIX",
                             "RMP4", "UMP4", "DM4V"})
        pairs.push_back({MEDIATYPE_Video, FourCC(*reinterpret_cast<const char(*)[5]>(code))});
    return pairs;
}

using MpegStreamAdapterRegistered = ApartmentTest<>;

TEST_F(MpegStreamAdapterRegistered, ListedWithItsPinsTypesAndMerit) {
    std::vector<ListedFilter> filters;
    ASSERT_EQ(ListCategory(CLSID_LegacyAmFilterCategory, &filters), S_OK);
    const std::vector<ListedFilter> mine = WithClsid(filters, CLSID_TesselmuxMpegStreamAdapter);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].friendlyName, kAdapterName);

    std::vector<BYTE> bytes;
    ASSERT_EQ(RegistryGetBinary(CategoryInstanceKey(CLSID_LegacyAmFilterCategory,
                                                    GuidToString(CLSID_TesselmuxMpegStreamAdapter)),
                                L"FilterData", &bytes),
              S_OK);
    MapperFilterData data;
    ASSERT_TRUE(ParseMapperFilterData(bytes, &data));
    EXPECT_EQ(data.dwMerit, kMeritUnlikely);
    ASSERT_EQ(data.pins.size(), 2u);
    EXPECT_EQ(data.pins[0].dwFlags & 0x08u, 0u) << "an input pin";
    EXPECT_NE(data.pins[1].dwFlags & 0x08u, 0u) << "an output pin";
    const std::vector<std::pair<GUID, GUID>> input = ExpectedInputPairs();
    ASSERT_EQ(data.pins[0].types.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        EXPECT_TRUE(IsEqualGUID(data.pins[0].types[i].major, input[i].first)) << i;
        EXPECT_TRUE(IsEqualGUID(data.pins[0].types[i].minor, input[i].second)) << i;
    }
    // The output: two of the multiplexer's registered input pairs.
    ASSERT_EQ(data.pins[1].types.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(data.pins[1].types[0].major, MEDIATYPE_Audio));
    EXPECT_TRUE(IsEqualGUID(data.pins[1].types[0].minor, MEDIASUBTYPE_MPEG1Payload));
    EXPECT_TRUE(IsEqualGUID(data.pins[1].types[1].major, MEDIATYPE_Video));
    EXPECT_TRUE(IsEqualGUID(data.pins[1].types[1].minor, MEDIASUBTYPE_Mpeg4MuxVideo0));
}

TEST_F(MpegStreamAdapterRegistered, MapperFindsItForEachInputTypeAtTheMeritOfIntelligentConnection) {
    for (const auto& pair : ExpectedInputPairs()) {
        const TypePair input = {pair.first, pair.second};
        std::vector<ListedFilter> filters;
        EXPECT_EQ(MatchFilters(kMeritUnlikely, &input, nullptr, &filters), S_OK);
        EXPECT_EQ(WithClsid(filters, CLSID_TesselmuxMpegStreamAdapter).size(), 1u) << GuidToString(pair.second);
    }
    // Not for what the multiplexer takes itself.
    const TypePair payload = {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload};
    std::vector<ListedFilter> filters;
    EXPECT_TRUE(SUCCEEDED(MatchFilters(kMeritUnlikely, &payload, nullptr, &filters)));
    EXPECT_TRUE(WithClsid(filters, CLSID_TesselmuxMpegStreamAdapter).empty());
}

// ---- In Wine's graph ----

CComRef<IBaseFilter> Create(REFCLSID clsid) {
    CComRef<IBaseFilter> filter;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.OutVoid());
    return filter;
}

// The number of filters of the class in the graph.
int FiltersOfClass(IFilterGraph* pGraph, REFCLSID clsid) {
    CComRef<IEnumFilters> filters;
    if (FAILED(pGraph->EnumFilters(filters.Out()))) return -1;
    int count = 0;
    IBaseFilter* pFilter = nullptr;
    while (filters->Next(1, &pFilter, nullptr) == S_OK) {
        CLSID id = GUID_NULL;
        if (SUCCEEDED(pFilter->GetClassID(&id)) && IsEqualGUID(id, clsid)) ++count;
        pFilter->Release();
    }
    return count;
}

// The first output pin of the filter whose first media type is of the major type.
CComRef<IPin> OutputPinOf(IBaseFilter* pFilter, REFGUID major) {
    CComRef<IEnumPins> pins;
    if (FAILED(pFilter->EnumPins(pins.Out()))) return {};
    IPin* pPin = nullptr;
    while (pins->Next(1, &pPin, nullptr) == S_OK) {
        CComRef<IPin> pin(pPin);
        PIN_DIRECTION dir = PINDIR_INPUT;
        CComRef<IEnumMediaTypes> types;
        AM_MEDIA_TYPE* pmt = nullptr;
        if (FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT || FAILED(pin->EnumMediaTypes(types.Out())))
            continue;
        if (types->Next(1, &pmt, nullptr) != S_OK) continue;
        const bool bMatch = IsEqualGUID(pmt->majortype, major);
        DeleteMediaType(pmt);
        if (bMatch) return pin;
    }
    return {};
}

// The graph from a source pin through the registered multiplexer into the MP4
// File Writer, which writes output. A parameter, where there is one, is an input
// file.
class AdapterInWineGraph : public ApartmentTest<testing::TestWithParam<std::string>> {
protected:
    void SetUp() override {
        ApartmentTest<testing::TestWithParam<std::string>>::SetUp();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.OutVoid()),
                  S_OK);
        mux = Create(CLSID_Mpeg4Mux);
        writer = Create(CLSID_TesselmuxMp4FileWriter);
        ASSERT_TRUE(mux && writer);
        ASSERT_EQ(graph->AddFilter(mux.Get(), L"mux"), S_OK);
        ASSERT_EQ(graph->AddFilter(writer.Get(), L"writer"), S_OK);
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        output = std::string(TM_ADAPTER_MEDIA_DIR) + "/" + name + ".mp4";
        std::remove(output.c_str());
        CComRef<IFileSinkFilter> sink;
        ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, sink.OutVoid()), S_OK);
        ASSERT_EQ(sink->SetFileName(Widen(output).c_str(), nullptr), S_OK);
    }
    void TearDown() override {
        CComRef<IMediaControl> control;
        if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaControl, control.OutVoid()))) control->Stop();
    }

    // IGraphBuilder::Connect from pPin to the multiplexer's free input, then the
    // multiplexer's output to the writer.
    HRESULT ConnectThroughTheMultiplexer(IPin* pPin) {
        CComRef<IPin> input = FindFirstPin(mux.Get(), PINDIR_INPUT, PinChoice::Unconnected);
        HRESULT hr = graph->Connect(pPin, input.Get());
        if (FAILED(hr)) return hr;
        CComRef<IPin> muxOut = FindFirstPin(mux.Get(), PINDIR_OUTPUT, PinChoice::Any);
        CComRef<IPin> writerIn = FindFirstPin(writer.Get(), PINDIR_INPUT, PinChoice::Any);
        return graph->ConnectDirect(muxOut.Get(), writerIn.Get(), nullptr);
    }

    // Runs to the end: the event code that ended the run.
    LONG RunToEnd() {
        CComRef<IMediaControl> control;
        CComRef<IMediaEvent> events;
        EXPECT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
        EXPECT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
        EXPECT_TRUE(SUCCEEDED(control->Run()));
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(60000, &code), S_OK);
        control->Stop();
        return code;
    }

    CComRef<IGraphBuilder> graph;
    CComRef<IBaseFilter> mux;
    CComRef<IBaseFilter> writer;
    std::string output;
};

// The MPEG audio frames (libavformat's parsed packets) of a file's first audio
// stream and its sample rate; -1 when the file cannot be read or has no audio.
struct AudioFrames {
    int count = -1;
    int sampleRate = 0;
};

AudioFrames AudioFramesIn(const std::string& path) {
    AudioFrames frames;
    AVFormatContext* pContext = nullptr;
    if (avformat_open_input(&pContext, path.c_str(), nullptr, nullptr) < 0) return frames;
    const int stream = avformat_find_stream_info(pContext, nullptr) < 0
                           ? -1
                           : av_find_best_stream(pContext, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream >= 0) {
        frames.count = 0;
        frames.sampleRate = pContext->streams[stream]->codecpar->sample_rate;
        AVPacket* pPacket = av_packet_alloc();
        while (av_read_frame(pContext, pPacket) >= 0) {
            if (pPacket->stream_index == stream) ++frames.count;
            av_packet_unref(pPacket);
        }
        av_packet_free(&pPacket);
    }
    avformat_close_input(&pContext);
    return frames;
}

// (a) Our source offers the 0x50 subtype with a 40-byte MPEG1WAVEFORMAT, Layer II
// at 48 kHz: 384-byte frames.
TEST_F(AdapterInWineGraph, IntelligentConnectFromMpegAudioPayloadInsertsTheAdapter) {
    std::vector<BYTE> block(40);
    block[0] = 0x50;
    block[2] = 2;
    StoreLe32(block.data() + 4, 48000);
    StoreLe32(block.data() + 8, 16000);
    block[12] = 1;
    block[16] = 22;
    block[18] = 2;  // ACM_MPEG_LAYER2
    StoreLe32(block.data() + 20, 128000);
    block[24] = 1;     // ACM_MPEG_STEREO
    block[28] = 1;     // no emphasis
    block[30] = 0x10;  // ACM_MPEG_ID_MPEG1
    CMediaType type(&MEDIATYPE_Audio);
    const GUID subtype = WaveSubtype(0x50);
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    const int kFrames = 25;
    std::vector<TestSample> samples;
    for (int n = 0; n < kFrames; ++n) {
        TestSample s;
        s.bytes.assign(384, 0);
        s.bytes[0] = 0xFF;
        s.bytes[1] = 0xFD;
        s.bytes[2] = 0x84;  // 128 kbit/s, 48 kHz
        s.tStart = n * 240000LL;
        s.tStop = s.tStart + 240000;
        s.bSyncPoint = true;
        samples.push_back(s);
    }
    CTestSource* pSource = new CTestSource();
    CComRef<IBaseFilter> source(HoldReference<IBaseFilter>(pSource));
    pSource->SetMediaTypes({type});
    pSource->SetSamples(samples);
    ASSERT_EQ(graph->AddFilter(source.Get(), L"source"), S_OK);

    // The multiplexer alone refuses the type.
    CComRef<IPin> input = FindFirstPin(mux.Get(), PINDIR_INPUT, PinChoice::Unconnected);
    EXPECT_TRUE(FAILED(graph->ConnectDirect(pSource->OutputPin(), input.Get(), nullptr)));
    ASSERT_EQ(ConnectThroughTheMultiplexer(pSource->OutputPin()), S_OK);
    EXPECT_EQ(FiltersOfClass(graph.Get(), CLSID_TesselmuxMpegStreamAdapter), 1);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    const AudioFrames frames = AudioFramesIn(output);
    EXPECT_EQ(frames.count, kFrames);
    EXPECT_EQ(frames.sampleRate, 48000);
}

// (b) File Source (Async) and Wine's AVI Splitter on an AVI with MPEG audio: the
// splitter's audio pin goes through the adapter into the multiplexer.
TEST_P(AdapterInWineGraph, AviSplittersMpegAudioThroughTheAdapterIntoTheMp4File) {
    const std::string path = GetParam();
    const AudioFrames expected = AudioFramesIn(path);
    ASSERT_GT(expected.count, 0);
    CComRef<IBaseFilter> reader = Create(CLSID_AsyncReader);
    CComRef<IBaseFilter> splitter = Create(CLSID_AviSplitter);
    ASSERT_TRUE(reader && splitter);
    CComRef<IFileSourceFilter> file;
    ASSERT_EQ(reader->QueryInterface(IID_IFileSourceFilter, file.OutVoid()), S_OK);
    ASSERT_EQ(file->Load(Widen(path).c_str(), nullptr), S_OK);
    ASSERT_EQ(graph->AddFilter(reader.Get(), L"reader"), S_OK);
    ASSERT_EQ(graph->AddFilter(splitter.Get(), L"splitter"), S_OK);
    CComRef<IPin> readerOut = FindFirstPin(reader.Get(), PINDIR_OUTPUT, PinChoice::Any);
    CComRef<IPin> splitterIn = FindFirstPin(splitter.Get(), PINDIR_INPUT, PinChoice::Any);
    ASSERT_EQ(graph->ConnectDirect(readerOut.Get(), splitterIn.Get(), nullptr), S_OK);
    CComRef<IPin> audio = OutputPinOf(splitter.Get(), MEDIATYPE_Audio);
    ASSERT_TRUE(audio);

    ASSERT_EQ(ConnectThroughTheMultiplexer(audio.Get()), S_OK);
    EXPECT_EQ(FiltersOfClass(graph.Get(), CLSID_TesselmuxMpegStreamAdapter), 1);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    const AudioFrames frames = AudioFramesIn(output);
    EXPECT_EQ(frames.count, expected.count);
    EXPECT_EQ(frames.sampleRate, expected.sampleRate);
}

// samples/sample.avi: MPEG-4 video and MP2 audio; mp3.avi: MP3 audio, made by
// ffmpeg in the test's fixture.
INSTANTIATE_TEST_SUITE_P(Avi, AdapterInWineGraph,
                         testing::Values(std::string(TM_SAMPLE_PATH), std::string(TM_ADAPTER_MEDIA_DIR) + "/mp3.avi"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return std::string(info.index == 0 ? "Mp2" : "Mp3");
                         });

}  // namespace

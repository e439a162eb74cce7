// The MPEG Stream Adapter in the native graph: a test source offering the
// platform's MPEG audio or MPEG-4 video type, the adapter, then either a test
// renderer (what the samples and types look like downstream) or the multiplexer
// and the MP4 File Writer (the file read back with libavformat).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/mpeg4mux.h"
#include "host/host.h"
#include "libav/libav.h"
#include "platform/comref.h"
#include "platform/strings.h"
#include "stream/bytes.h"
#include "tempdir.h"
#include "tesselmux/muxguids.h"
#include "testrenderer.h"
#include "testsource.h"
#include "writer/adaptedtypes.h"
#include "writer/mp4filewriter.h"
#include "writer/mpegstreamadapter.h"

namespace {

// In units of 100 ns: 1152 / 48000 s is 24 ms, hence 240000.
const REFERENCE_TIME kAudioFrame = 240000;  // 1152 samples at 48 kHz

// A 40-byte MPEG1WAVEFORMAT (cbFormat 40) or a bare WAVEFORMATEX (18) for 48 kHz
// stereo at 128 kbit/s, Layer II.
CMediaType AudioInputType(bool bWhole) {
    // The bytes start as zero, so fields not stored below stay 0. The offsets are those of the
    // packed WAVEFORMATEX: tag 0, channels 2, sample rate 4, bytes per second 8, block alignment
    // 12, extra size 16.
    std::vector<BYTE> b(bWhole ? 40 : 18);
    StoreLe32(b.data() + 4, 48000);
    b[0] = 0x50;
    b[2] = 2;
    // Bytes, not bits, per second: 128000 / 8 = 16000.
    StoreLe32(b.data() + 8, 16000);
    b[12] = 1;
    if (bWhole) {
        // The extra size counts what follows the 18 bytes of WAVEFORMATEX: 40 - 18 = 22. The bare
        // form has no extra bytes and leaves it 0.
        b[16] = 22;
        b[18] = 2;  // ACM_MPEG_LAYER2
        StoreLe32(b.data() + 20, 128000);
        b[24] = 1;  // ACM_MPEG_STEREO
        b[28] = 1;
        b[30] = 0x18;  // ACM_MPEG_ID_MPEG1, ACM_MPEG_PROTECTIONBIT (no CRC): as the frames say
    }
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&kSubtypeMpegAudioPayload);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    mt.SetFormat(b.data(), static_cast<ULONG>(b.size()));
    return mt;
}

// count frames of MPEG-1 audio at 48 kHz, 128 kbit/s, stereo (384 bytes each),
// Layer II or III, with their times; the first a discontinuity with media times,
// the last without a stop time.
std::vector<TestSample> AudioFrames(int count, int layer) {
    std::vector<TestSample> samples;
    for (int n = 0; n < count; ++n) {
        TestSample s;
        // The length follows from the header: 144 * 128000 / 48000 = 384. Filling with the frame
        // number makes swapped or repeated frames compare unequal.
        s.bytes.assign(384, BYTE(n));
        s.bytes[0] = 0xFF;
        // Both values say MPEG-1 without CRC and differ only in the layer bits: 01 for Layer III,
        // 10 for Layer II.
        s.bytes[1] = layer == 3 ? 0xFB : 0xFD;
        s.bytes[2] = layer == 3 ? 0x94 : 0x84;  // index 9 (III) or 8 (II): 128 kbit/s; 48 kHz
        s.bytes[3] = 0x00;
        s.tStart = n * kAudioFrame;
        s.tStop = s.tStart + kAudioFrame;
        // Alternating marks would expose a filter that sets the flag to one fixed value.
        s.bSyncPoint = n % 2 == 0;
        s.bDiscontinuity = n == 0;
        s.bHasMediaTime = n == 0;
        // Set on every sample, but valid only on the first, where bHasMediaTime is true.
        s.llMediaStart = 7;
        s.llMediaStop = 8;
        // With a count of 1 the same frame is first and last: a discontinuity with media times and
        // without a stop time.
        s.bNoStopTime = n == count - 1;
        samples.push_back(s);
    }
    return samples;
}

// Serves as format data, as the start of a first sample and as the extradata expected in the file,
// so all three must stay the same bytes.
const std::vector<BYTE> kVideoHeaders = {
    0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5, 0x09, 0x00, 0x00, 0x01, 0x00,  // VOS, VO
    0x00, 0x00, 0x01, 0x20, 0x00, 0x84, 0x5D, 0x4C, 0x28, 0x2C, 0x20, 0x90, 0xA2, 0x1F,  // VOL, 176x144
};

// FMP4 video, 176x144 at 25 frames per second, with the headers after the
// VIDEOINFOHEADER when bHeaders is set.
CMediaType VideoInputType(bool bHeaders) {
    // A VIDEOINFOHEADER takes 88 bytes: the time per frame is at 40 and the BITMAPINFOHEADER
    // starts at 48. 400000 units of 100 ns are 40 ms, which is 25 frames per second.
    std::vector<BYTE> b(88);
    StoreLe64(b.data() + 40, 400000);
    StoreLe32(b.data() + 48, 40);
    StoreLe32(b.data() + 52, 176);
    StoreLe32(b.data() + 56, 144);
    b[60] = 1;
    // Stored lowest byte first, this reads F, M, P, 4 in memory.
    StoreLe32(b.data() + 64, 0x34504D46);
    // Only the format's length tells that headers follow: 88 + 28 = 116 bytes. The bitmap header's
    // own size stays 40.
    if (bHeaders) b.insert(b.end(), kVideoHeaders.begin(), kVideoHeaders.end());
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&kAdaptedVideoSubtypes[0]);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetTemporalCompression(TRUE);
    mt.SetFormat(b.data(), static_cast<ULONG>(b.size()));
    return mt;
}

std::vector<TestSample> VideoFrames(int count, bool bHeadersInFirst) {
    std::vector<TestSample> samples;
    for (int n = 0; n < count; ++n) {
        TestSample s;
        if (n == 0 && bHeadersInFirst) s.bytes = kVideoHeaders;
        // The two top bits after the start code give the coding type: 0x00 is an intra frame, 0x40
        // a predicted one. This agrees with bSyncPoint, set for frame 0 only. The last byte tells
        // the frames apart.
        const BYTE vop[] = {0x00, 0x00, 0x01, 0xB6, BYTE(n == 0 ? 0x00 : 0x40), 0x12, 0x34, BYTE(n)};
        s.bytes.insert(s.bytes.end(), vop, vop + sizeof(vop));
        s.tStart = n * 400000;
        s.tStop = s.tStart + 400000;
        s.bSyncPoint = n == 0;
        samples.push_back(s);
    }
    return samples;
}

// Holds a graph with the source and the adapter added but not connected. Tests first connect the
// source, since the adapter offers no output type before that, then attach what they need
// downstream and run.
class AdapterGraph : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   graph.OutVoid()),
                  S_OK);
        source = new CTestSource();
        // The fixture takes its own reference to each filter, so the raw pointers stay valid
        // whatever the graph releases. TearDown gives these references back.
        static_cast<IBaseFilter*>(source)->AddRef();
        HRESULT hr = S_OK;
        adapter = static_cast<CMpegStreamAdapter*>(CMpegStreamAdapter::CreateInstance(nullptr, &hr));
        ASSERT_NE(adapter, nullptr);
        static_cast<IBaseFilter*>(adapter)->AddRef();
        ASSERT_EQ(graph->AddFilter(source, L"source"), S_OK);
        ASSERT_EQ(graph->AddFilter(adapter, L"adapter"), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
    }
    void TearDown() override {
        if (control) control->Stop();
        // The order matters: with the control and event interfaces and then the graph released,
        // the fixture's references are the last ones. A count other than 0 below means that
        // something still holds a filter.
        control.Reset();
        events.Reset();
        graph.Reset();
        EXPECT_EQ(static_cast<IBaseFilter*>(source)->Release(), 0u);
        EXPECT_EQ(static_cast<IBaseFilter*>(adapter)->Release(), 0u);
    }

    HRESULT ConnectSource(const CMediaType& type, const std::vector<TestSample>& samples) {
        source->SetMediaTypes({type});
        // The samples must be there before the pins connect, because the buffer size agreed then
        // depends on the largest of them.
        source->SetSamples(samples);
        return graph->ConnectDirect(source->OutputPin(), adapter->InputPin(), nullptr);
    }

    // One run to its end: the event that ended it.
    LONG RunToEnd() {
        EXPECT_EQ(control->Run(), S_OK);
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
        // Completion is reported by the downstream end, so the source's thread is waited for
        // separately before the graph is stopped.
        EXPECT_TRUE(source->WaitForStreamDone(20000));
        control->Stop();
        return code;
    }

    CComRef<IFilterGraph2> graph;
    CComRef<IMediaControl> control;
    CComRef<IMediaEvent> events;
    CTestSource* source = nullptr;
    CMpegStreamAdapter* adapter = nullptr;
};

// The renderer's filter, held by the graph once added.
CTestRenderer* AddRenderer(IFilterGraph2* pGraph) {
    CTestRenderer* pRenderer = new CTestRenderer();
    CComRef<IBaseFilter> held(pRenderer);
    pRenderer->AddRef();
    pGraph->AddFilter(pRenderer, L"renderer");
    // The pointer returned carries no reference of its own: it is valid until the filter is
    // removed from the graph or the graph is released.
    return pRenderer;
}

// Without a copy where the renderer takes the upstream allocator read-only, with
// one copy into the adapter's own buffers where it refuses that: either way the
// renderer gets every sample's bytes, times, media times and marks as sent.
TEST_F(AdapterGraph, SamplesGoThroughUnchangedWithOrWithoutACopy) {
    for (const bool bRefuseReadOnly : {false, true}) {
        SCOPED_TRACE(bRefuseReadOnly ? "copied" : "shared");
        const std::vector<TestSample> sent = AudioFrames(5, 2);
        // On the second pass the source and adapter are still connected from the first. Disconnect
        // breaks only the side it is given, so both pins need a call.
        if (adapter->InputPin()->IsConnected()) {
            graph->Disconnect(adapter->InputPin());
            graph->Disconnect(source->OutputPin());
        }
        ASSERT_EQ(ConnectSource(AudioInputType(true), sent), S_OK);
        CTestRenderer* renderer = AddRenderer(graph.Get());
        // Must come before the connection, as the allocator is settled while the pins connect.
        renderer->SetRefuseReadOnlyAllocators(bRefuseReadOnly);
        ASSERT_EQ(graph->ConnectDirect(adapter->OutputPin(), renderer->InputPin(), nullptr), S_OK);
        EXPECT_EQ(adapter->OutputPin()->SharesAllocator(), !bRefuseReadOnly);
        AM_MEDIA_TYPE connected = {};
        ASSERT_EQ(renderer->InputPin()->ConnectionMediaType(&connected), S_OK);
        EXPECT_TRUE(IsEqualGUID(connected.subtype, MEDIASUBTYPE_MPEG1Payload));
        EXPECT_EQ(connected.cbFormat, 40u);
        // ConnectionMediaType hands out a copy whose format block belongs to the caller.
        FreeMediaType(connected);

        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        const std::vector<TestSample> got = renderer->ReceivedSamples();
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].bytes, sent[i].bytes);
            EXPECT_EQ(got[i].tStart, sent[i].tStart);
            EXPECT_EQ(got[i].bNoStopTime, sent[i].bNoStopTime);
            // The last frame has no valid stop time, so whatever tStop holds there is not
            // compared.
            if (!sent[i].bNoStopTime) EXPECT_EQ(got[i].tStop, sent[i].tStop);
            EXPECT_EQ(got[i].bSyncPoint, sent[i].bSyncPoint);
            EXPECT_EQ(got[i].bDiscontinuity, sent[i].bDiscontinuity);
            EXPECT_EQ(got[i].bHasMediaTime, sent[i].bHasMediaTime);
            if (sent[i].bHasMediaTime) EXPECT_EQ(got[i].llMediaStart, sent[i].llMediaStart);
            EXPECT_FALSE(got[i].bHasMediaType);  // the frames agree with the connection type in every field
        }
        graph->Disconnect(adapter->OutputPin());
        graph->Disconnect(renderer->InputPin());
        // The graph held the renderer, so the next pass starts with a new one that has received
        // nothing.
        graph->RemoveFilter(renderer);
    }
}

TEST_F(AdapterGraph, TheFirstSampleCarriesTheTypeItsFrameHeaderCallsFor) {
    // A bare WAVEFORMATEX: Layer II assumed at connection, the frames are Layer III.
    ASSERT_EQ(ConnectSource(AudioInputType(false), AudioFrames(3, 3)), S_OK);
    CTestRenderer* renderer = AddRenderer(graph.Get());
    ASSERT_EQ(graph->ConnectDirect(adapter->OutputPin(), renderer->InputPin(), nullptr), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    // A second run's first frame agrees with the type now in force: it carries none.
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    const std::vector<TestSample> got = renderer->ReceivedSamples();
    // The renderer collects across runs: 3 frames in each of 2 runs.
    ASSERT_EQ(got.size(), 6u);
    ASSERT_TRUE(got[0].bHasMediaType);
    ASSERT_EQ(got[0].mediaType.cbFormat, 40u);
    MPEG1WAVEFORMAT mwf;
    // The cbFormat check above ensures that the 40 bytes copied here exist.
    std::memcpy(&mwf, got[0].mediaType.pbFormat, sizeof(mwf));
    EXPECT_EQ(mwf.fwHeadLayer, ACM_MPEG_LAYER3);
    EXPECT_EQ(mwf.dwHeadBitrate, 128000u);
    // Index 3 is the second run's first frame. The others follow a frame with the same header.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_FALSE(got[i].bHasMediaType) << i;
}

TEST_F(AdapterGraph, RefusesOtherTypesAtConnection) {
    CMediaType pcm = AudioInputType(true);
    pcm.SetSubtype(&MEDIASUBTYPE_PCM);
    source->SetMediaTypes({pcm});
    // The subtype alone makes the difference, since the format block is still the valid one. As
    // the source offers no other type, the direct connection has nothing to fall back on.
    EXPECT_EQ(adapter->InputPin()->QueryAccept(&pcm), S_FALSE);
    EXPECT_TRUE(FAILED(graph->ConnectDirect(source->OutputPin(), adapter->InputPin(), nullptr)));
    // Nothing is offered downstream before the input is connected.
    CComRef<IEnumMediaTypes> types;
    ASSERT_EQ(adapter->OutputPin()->EnumMediaTypes(types.Out()), S_OK);
    AM_MEDIA_TYPE* pmt = nullptr;
    // The enumerator itself is created, but it is empty: pmt stays null and there is nothing to
    // free.
    EXPECT_EQ(types->Next(1, &pmt, nullptr), S_FALSE);
}

TEST_F(AdapterGraph, TheOutputAnswersSeekingForTheSource) {
    // The number is set on the source alone, so getting it from the adapter's output pin shows
    // that the question went upstream.
    source->SetDuration(123456789);
    ASSERT_EQ(ConnectSource(AudioInputType(true), AudioFrames(1, 2)), S_OK);
    CComRef<IMediaSeeking> seeking;
    ASSERT_EQ(adapter->OutputPin()->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 123456789);
    // The interface's references are the pin's, so the filter lives while it is held.
    CComRef<IPin> pin;
    EXPECT_EQ(seeking->QueryInterface(IID_IPin, pin.OutVoid()), S_OK);
}

// The MP4 file's one stream: its kind, extradata and packet count.
struct FileStream {
    bool bOpened = false;
    int streams = 0;
    AVMediaType kind = AVMEDIA_TYPE_UNKNOWN;
    int sampleRate = 0;
    std::vector<BYTE> extradata;
    int packets = 0;
};

// A file that cannot be opened gives the defaults, with bOpened false. It is also false when the
// file opens but its stream information cannot be read, though the streams and packets are still
// counted.
FileStream ReadFile(const std::string& path) {
    FileStream f;
    AVFormatContext* pContext = nullptr;
    if (avformat_open_input(&pContext, path.c_str(), nullptr, nullptr) < 0) return f;
    f.bOpened = avformat_find_stream_info(pContext, nullptr) >= 0;
    f.streams = static_cast<int>(pContext->nb_streams);
    if (f.streams > 0) {
        const AVCodecParameters* par = pContext->streams[0]->codecpar;
        f.kind = par->codec_type;
        f.sampleRate = par->sample_rate;
        // Extradata may be absent, in which case the vector stays empty.
        if (par->extradata) f.extradata.assign(par->extradata, par->extradata + par->extradata_size);
    }
    AVPacket* pPacket = av_packet_alloc();
    // The loop ends on any negative result, so a read error shows up as a packet count that is too
    // low.
    while (av_read_frame(pContext, pPacket) >= 0) {
        ++f.packets;
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    return f;
}

TEST_F(AdapterGraph, IntoTheMultiplexerAndTheMp4FileWriter) {
    // The two video cases expect the same extradata: where the headers arrive, in the format or in
    // the first sample, must make no difference to the file.
    struct Case {
        const char* name;
        CMediaType type;
        std::vector<TestSample> samples;
        AVMediaType kind;
        std::vector<BYTE> extradata;
    } cases[] = {
        {"MP2 audio", AudioInputType(true), AudioFrames(20, 2), AVMEDIA_TYPE_AUDIO, {}},
        {"FMP4 video, headers in the format", VideoInputType(true), VideoFrames(10, false), AVMEDIA_TYPE_VIDEO,
         kVideoHeaders},
        {"FMP4 video, headers in the first sample", VideoInputType(false), VideoFrames(10, true),
         AVMEDIA_TYPE_VIDEO, kVideoHeaders},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared first in the loop and so destroyed last: the filters, the writer among them,
        // are released before the folder object goes.
        CTempDir tmp{"tm_adapter"};
        ASSERT_TRUE(tmp.Ok());
        const std::string output = tmp.Path("out.mp4");
        CComRef<IFilterGraph2> g;
        // Each case builds its own graph and filters, so no type, connection or file state carries
        // over from the one before.
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2, g.OutVoid()),
                  S_OK);
        CTestSource* pSource = new CTestSource();
        CComRef<IBaseFilter> sourceRef(HoldReference<IBaseFilter>(pSource));
        HRESULT hr = S_OK;
        CComRef<IBaseFilter> adapterRef(HoldReference<IBaseFilter>(
            static_cast<CMpegStreamAdapter*>(CMpegStreamAdapter::CreateInstance(nullptr, &hr))));
        CMpegStreamAdapter* pAdapter = static_cast<CMpegStreamAdapter*>(adapterRef.Get());
        CComRef<IBaseFilter> muxRef(HoldReference<IBaseFilter>(
            static_cast<CMpeg4Mux*>(CMpeg4Mux::CreateInstance(nullptr, &hr))));
        CMpeg4Mux* pMux = static_cast<CMpeg4Mux*>(muxRef.Get());
        CComRef<IBaseFilter> writerRef(HoldReference<IBaseFilter>(
            static_cast<CMp4FileWriter*>(CMp4FileWriter::CreateInstance(nullptr, &hr))));
        CMp4FileWriter* pWriter = static_cast<CMp4FileWriter*>(writerRef.Get());
        ASSERT_EQ(pWriter->SetFileName(Widen(output).c_str(), nullptr), S_OK);
        pSource->SetMediaTypes({c.type});
        pSource->SetSamples(c.samples);
        ASSERT_EQ(g->AddFilter(pSource, L"source"), S_OK);
        ASSERT_EQ(g->AddFilter(pAdapter, L"adapter"), S_OK);
        ASSERT_EQ(g->AddFilter(pMux, L"mux"), S_OK);
        ASSERT_EQ(g->AddFilter(pWriter, L"writer"), S_OK);
        ASSERT_EQ(g->ConnectDirect(pSource->OutputPin(), pAdapter->InputPin(), nullptr), S_OK);
        // The adapter feeds the multiplexer's first input. The pins are joined from the source
        // downwards because each output type depends on the input already connected.
        ASSERT_EQ(g->ConnectDirect(pAdapter->OutputPin(), pMux->GetInputPin(0), nullptr), S_OK);
        ASSERT_EQ(g->ConnectDirect(pMux->OutputPin(), pWriter->InputPin(), nullptr), S_OK);
        CComRef<IMediaControl> ctl;
        CComRef<IMediaEvent> ev;
        ASSERT_EQ(g->QueryInterface(IID_IMediaControl, ctl.OutVoid()), S_OK);
        ASSERT_EQ(g->QueryInterface(IID_IMediaEvent, ev.OutVoid()), S_OK);
        ASSERT_EQ(ctl->Run(), S_OK);
        LONG code = 0;
        EXPECT_EQ(ev->WaitForCompletion(20000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // The run is ended before the file is opened for reading.
        ctl->Stop();
        // The multiplexer accepts the upstream allocator, so the samples reach it without a copy.
        EXPECT_TRUE(pAdapter->OutputPin()->SharesAllocator());

        const FileStream f = ReadFile(output);
        ASSERT_TRUE(f.bOpened);
        ASSERT_EQ(f.streams, 1);
        EXPECT_EQ(f.kind, c.kind);
        // One packet for each sample, also where the first sample starts with headers: they must
        // not count as a packet of their own.
        EXPECT_EQ(f.packets, static_cast<int>(c.samples.size()));
        if (c.kind == AVMEDIA_TYPE_AUDIO) EXPECT_EQ(f.sampleRate, 48000);
        else EXPECT_EQ(f.extradata, c.extradata);
        // Released ahead of the references declared after it, so the filters leave the graph while
        // those references still keep them alive.
        g.Reset();
    }
}

}  // namespace

// The renderer in the host graph, fed by a test source that offers the
// multiplexer's output type: the table reaches the sink, packets are split with
// the time block told from their bytes, end of stream completes the run, a sink
// failure aborts it (and abandons the sink), a stop before the end stops the sink
// (a failure there is an error event), media times are read as composition
// offsets only when the renderer is told so, and every reference is given back.
#include <gtest/gtest.h>

#include "host/host.h"
#include "libav/mediaerror.h"
#include "platform/comref.h"
#include "render/muxrenderer.h"
#include "stream/compositionoffset.h"
#include "stream/outputmediatype.h"
#include "stream/packet.h"
#include "stream/trackregistry.h"
#include "tesselmux/muxguids.h"
#include "testsource.h"

namespace {

struct SeenPacket {
    BYTE streamId;
    bool bTimeBlock;
    std::vector<BYTE> payload;
    REFERENCE_TIME tStart;
    bool bSync;
    bool bHasPresentationTime;
    REFERENCE_TIME tPresentation;
};

// Records what the renderer hands over; can be told to fail at a packet.
class CRecordingSink : public CPacketSink {
public:
    void Begin(const std::vector<BYTE>& block, const std::vector<MuxTrack>& tracks) override {
        ++nBegin;
        table = block;
        nTracks = tracks.size();
    }
    void Packet(const MuxTrack&, const MuxPacketView& p, const MuxSampleInfo& info) override {
        if (static_cast<int>(packets.size()) == nFailAt) throw MediaError("disk full");
        packets.push_back({p.streamId, p.bTimeBlock, std::vector<BYTE>(p.pPayload, p.pPayload + p.cbPayload),
                           info.tStart, info.bSyncPoint, info.bHasPresentationTime, info.tPresentation});
    }
    void End() override { ++nEnd; }
    void Stop() override {
        ++nStop;
        if (bFailAtStop) throw MediaError("disk full at the stop");
    }
    void Abandon() override { ++nAbandon; }

    int nBegin = 0;
    int nEnd = 0;
    int nStop = 0;
    int nAbandon = 0;
    int nFailAt = -1;
    bool bFailAtStop = false;
    size_t nTracks = 0;
    std::vector<BYTE> table;
    std::vector<SeenPacket> packets;
};

// Track 1: video at 25000 frames per 1000 s, no time block; track 2: audio at
// 44100 Hz with the time block.
CMediaType OutputType(std::vector<BYTE>* pTable) {
    CTrackRegistry tracks;
    tracks.SetTrack(1, 0, 25000, 176, 144, 0, nullptr);
    const BYTE config[3] = {0xEA, 0x16, 0x00};
    tracks.SetTrack(2, 8, 44100, 0, 0, 3, config);
    // The multiplexer's own output type for these tracks.
    COutputMediaType type;
    if (FAILED(type.Build(tracks))) return CMediaType();
    pTable->assign(type.Format(), type.Format() + type.FormatSize());
    return CMediaType(type.Type());
}

TestSample Packet(LONG streamId, bool bTimeBlock, DWORD rate, REFERENCE_TIME tStart, std::vector<BYTE> payload) {
    TestSample s;
    s.tStart = tStart;
    s.tStop = tStart + 1;
    s.bSyncPoint = streamId == 1;
    s.bytes.resize(PacketLength(payload.size(), bTimeBlock));
    size_t cb = 0;
    WritePacket(s.bytes.data(), s.bytes.size(), streamId, bTimeBlock, ComputeTimeValue(rate, tStart), payload.data(),
                payload.size(), &cb);
    return s;
}

class MuxRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   graph.OutVoid()),
                  S_OK);
        source = new CTestSource();
        static_cast<IBaseFilter*>(source)->AddRef();
        renderer = new CMuxRenderer(&sink);
        static_cast<IBaseFilter*>(renderer)->AddRef();
        source->SetMediaTypes({OutputType(&table)});
        ASSERT_EQ(graph->AddFilter(source, L"source"), S_OK);
        ASSERT_EQ(graph->AddFilter(renderer, L"renderer"), S_OK);
    }
    void TearDown() override {
        control.Reset();
        events.Reset();
        graph.Reset();
        // Only the test's own references are left.
        EXPECT_EQ(static_cast<IBaseFilter*>(source)->Release(), 0u);
        EXPECT_EQ(static_cast<IBaseFilter*>(renderer)->Release(), 0u);
    }
    LONG RunToEnd() {
        Start();
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
        source->WaitForStreamDone(10000);
        control->Stop();
        return code;
    }
    // Connects and runs; the source's samples are delivered when it returns.
    void Start() {
        EXPECT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
        EXPECT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
        EXPECT_EQ(graph->ConnectDirect(source->OutputPin(), renderer->InputPin(), nullptr), S_OK);
        EXPECT_EQ(control->Run(), S_OK);
        EXPECT_TRUE(source->WaitForStreamDone(10000));
    }
    // The codes of the events queued now.
    std::vector<LONG> QueuedEvents() {
        std::vector<LONG> codes;
        LONG code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
            codes.push_back(code);
            events->FreeEventParams(code, param1, param2);
        }
        return codes;
    }

    CComRef<IFilterGraph2> graph;
    CComRef<IMediaControl> control;
    CComRef<IMediaEvent> events;
    CTestSource* source = nullptr;
    CMuxRenderer* renderer = nullptr;
    CRecordingSink sink;
    std::vector<BYTE> table;
};

TEST_F(MuxRenderer, SplitsPacketsAndCompletes) {
    source->SetSamples({Packet(1, false, 25000, 0, {0x00, 0x00, 0x01, 0xB6}),
                        Packet(2, true, 44100, 0, {0xFF, 0xFD}),
                        Packet(2, true, 44100, 261224, {0xFF, 0xFD, 0x90}),
                        Packet(1, false, 25000, 400000, {0x00, 0x00, 0x01, 0xB6, 0x51})});
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_EQ(sink.nBegin, 1);
    EXPECT_EQ(sink.nEnd, 1);
    EXPECT_EQ(sink.table, table);
    EXPECT_EQ(sink.nTracks, 2u);
    ASSERT_EQ(sink.packets.size(), 4u);
    EXPECT_FALSE(sink.packets[0].bTimeBlock);
    EXPECT_EQ(sink.packets[0].payload, (std::vector<BYTE>{0x00, 0x00, 0x01, 0xB6}));
    EXPECT_TRUE(sink.packets[0].bSync);
    EXPECT_TRUE(sink.packets[2].bTimeBlock);
    EXPECT_EQ(sink.packets[2].payload, (std::vector<BYTE>{0xFF, 0xFD, 0x90}));
    EXPECT_EQ(sink.packets[2].tStart, 261224);
    EXPECT_FALSE(sink.packets[2].bSync);
    EXPECT_TRUE(renderer->Completed());
    EXPECT_EQ(renderer->PacketCount(), 4);
    EXPECT_TRUE(renderer->Error().empty());
}

// Told so, the renderer reads a packet's media time as its composition offset:
// presentation = start + offset. By default media times are ignored (a source
// that puts other times there must not shift the presentation).
TEST_F(MuxRenderer, MediaTimeGivesThePresentationTimeOnlyWhenTold) {
    for (bool bOffsets : {false, true}) {
        SCOPED_TRACE(bOffsets ? "offsets in media times" : "default");
        TearDown();
        sink = CRecordingSink();
        SetUp();
        if (bOffsets) renderer->SetOffsetsInMediaTimes(true);
        TestSample reordered = Packet(1, false, 25000, -400000, {0x00, 0x00, 0x01, 0xB6});
        reordered.bHasMediaTime = true;
        reordered.llMediaStart = reordered.llMediaStop = 400000;
        TestSample plain = Packet(1, false, 25000, 0, {0x00, 0x00, 0x01, 0xB6});
        source->SetSamples({reordered, plain});
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        ASSERT_EQ(sink.packets.size(), 2u);
        EXPECT_EQ(sink.packets[0].bHasPresentationTime, bOffsets);
        if (bOffsets) EXPECT_EQ(sink.packets[0].tPresentation, 0);
        EXPECT_FALSE(sink.packets[1].bHasPresentationTime);
    }
}

// An offset whose sum with the start does not fit a REFERENCE_TIME gives no
// presentation time: the packet is presented at its start (the stream-reader
// fuzz target found the signed overflow).
TEST(PresentationTimeOf, SumOrNoneWhereItDoesNotFit) {
    const REFERENCE_TIME kMax = INT64_MAX, kMin = INT64_MIN;
    struct Case {
        REFERENCE_TIME tStart;
        LONGLONG tOffset;
        bool bFits;
        REFERENCE_TIME tPresentation;
    } cases[] = {
        {-400000, 400000, true, 0},
        {kMax - 1, 1, true, kMax},
        {kMin + 1, -1, true, kMin},
        {kMax, 1, false, 7},
        {kMin, -1, false, 7},
        {-4810621493732098755LL, -4810621493732098755LL, false, 7},
    };
    for (const Case& c : cases) {
        REFERENCE_TIME t = 7;
        EXPECT_EQ(PresentationTime(c.tStart, c.tOffset, &t), c.bFits) << c.tStart << " + " << c.tOffset;
        EXPECT_EQ(t, c.tPresentation) << c.tStart << " + " << c.tOffset;
    }
}

TEST_F(MuxRenderer, OffsetBeyondTheTimeRangeGivesNoPresentationTime) {
    renderer->SetOffsetsInMediaTimes(true);
    TestSample s = Packet(1, false, 25000, INT64_MAX - 10, {0x00, 0x00, 0x01, 0xB6});
    s.bHasMediaTime = true;
    s.llMediaStart = s.llMediaStop = 400000;
    source->SetSamples({s});
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_FALSE(sink.packets[0].bHasPresentationTime);
}

// The renderer asks for one buffer that holds its largest packet; without a size
// it asks for nothing.
TEST_F(MuxRenderer, AsksForBuffersOfTheLargestPacket) {
    ALLOCATOR_PROPERTIES props = {};
    EXPECT_EQ(renderer->InputPin()->GetAllocatorRequirements(&props), E_NOTIMPL);
    renderer->SetLargestPacket(12000018);
    ASSERT_EQ(renderer->InputPin()->GetAllocatorRequirements(&props), S_OK);
    EXPECT_EQ(props.cBuffers, 1);
    EXPECT_EQ(props.cbBuffer, 12000018);
}

TEST_F(MuxRenderer, EmptyStreamStillBeginsAndEnds) {
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_EQ(sink.nBegin, 1);
    EXPECT_EQ(sink.nEnd, 1);
    EXPECT_EQ(sink.nStop, 0) << "the sink had ended";
    EXPECT_TRUE(sink.packets.empty());
}

// A stop before the end of the stream stops the begun sink, once; the run did not
// complete and no event is sent. A stop before any packet touches no sink.
TEST_F(MuxRenderer, StopBeforeTheEndStopsTheSinkOnce) {
    source->SetEndOfStream(false);
    source->SetSamples({Packet(1, false, 25000, 0, {0x01}), Packet(1, false, 25000, 400000, {0x02})});
    Start();
    EXPECT_EQ(sink.nStop, 0);
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(sink.nStop, 1);
    EXPECT_EQ(sink.nEnd, 0);
    EXPECT_EQ(sink.nAbandon, 0);
    EXPECT_EQ(sink.packets.size(), 2u);
    EXPECT_FALSE(renderer->Completed());
    EXPECT_TRUE(renderer->Error().empty()) << renderer->Error();
    EXPECT_EQ(QueuedEvents(), std::vector<LONG>{});
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(sink.nStop, 1);

    // The next run sends nothing before its stop: its sink never began.
    source->SetSamples({});
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(source->WaitForStreamDone(10000));
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(sink.nBegin, 1);
    EXPECT_EQ(sink.nStop, 1);
}

// The sink fails to complete its output at the stop: a failure like any other,
// with its error line and EC_ERRORABORT, and the sink is abandoned.
TEST_F(MuxRenderer, FailureAtTheStopIsAnErrorEvent) {
    sink.bFailAtStop = true;
    source->SetEndOfStream(false);
    source->SetSamples({Packet(1, false, 25000, 0, {0x01})});
    Start();
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(renderer->Error(), "disk full at the stop");
    EXPECT_EQ(sink.nAbandon, 1);
    EXPECT_EQ(QueuedEvents(), std::vector<LONG>{EC_ERRORABORT});
}

TEST_F(MuxRenderer, SinkFailureAbortsTheRun) {
    sink.nFailAt = 1;
    source->SetSamples({Packet(1, false, 25000, 0, {0x01}), Packet(1, false, 25000, 400000, {0x02}),
                        Packet(1, false, 25000, 800000, {0x03})});
    EXPECT_EQ(RunToEnd(), EC_ERRORABORT);
    EXPECT_EQ(renderer->Error(), "disk full");
    EXPECT_FALSE(renderer->Completed());
    EXPECT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.nEnd, 0);
    // The failed output was dropped, and the stop did not complete it.
    EXPECT_EQ(sink.nAbandon, 1);
    EXPECT_EQ(sink.nStop, 0);
    // The renderer took no more: the source's delivery of the second packet was refused.
    EXPECT_EQ(source->DeliveredCount(), 1);
}

TEST_F(MuxRenderer, PacketOfUnknownStreamAbortsTheRun) {
    source->SetSamples({Packet(7, false, 1000, 0, {0x01})});
    EXPECT_EQ(RunToEnd(), EC_ERRORABORT);
    EXPECT_NE(renderer->Error().find("stream 7"), std::string::npos) << renderer->Error();
}

// A packet whose reserved byte is not 0 is no packet of the multiplexer's format.
TEST_F(MuxRenderer, PacketWithReservedByteSetAbortsTheRun) {
    TestSample bad = Packet(1, false, 25000, 400000, {0x02});
    bad.bytes[1] = 0x01;
    source->SetSamples({Packet(1, false, 25000, 0, {0x01}), bad});
    EXPECT_EQ(RunToEnd(), EC_ERRORABORT);
    EXPECT_NE(renderer->Error().find("reserved byte is 1"), std::string::npos) << renderer->Error();
    EXPECT_EQ(sink.packets.size(), 1u);
}

TEST_F(MuxRenderer, RefusesOtherTypes) {
    CMediaType other(&MEDIATYPE_Video);
    other.SetSubtype(&MEDIASUBTYPE_Mpeg4MuxStream);
    other.SetFormatType(&FORMAT_Mpeg4MuxTrackTable);
    EXPECT_EQ(renderer->InputPin()->CheckMediaType(&other), VFW_E_TYPE_NOT_ACCEPTED);
    CComRef<IAMFilterMiscFlags> flags;
    ASSERT_EQ(static_cast<IBaseFilter*>(renderer)->QueryInterface(IID_IAMFilterMiscFlags, flags.OutVoid()), S_OK);
    EXPECT_EQ(flags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_RENDERER));
}

}  // namespace

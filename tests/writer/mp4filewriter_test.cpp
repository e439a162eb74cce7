// The MP4 File Writer filter in the native graph, fed by a test source that offers
// the multiplexer's output type: each run writes its file anew, a failed run
// leaves the file as it was (and the next run still writes), packets out of decode
// order are put in order, and a stream stopped before its end leaves the file with
// every packet the writer took (or none when told to discard it); no temporary
// file is ever left behind; a stop that races with the streaming thread's
// delivery posts no error and keeps what was taken.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "libav/libav.h"
#include "platform/comref.h"
#include "platform/strings.h"
#include "stream/muxstreamtypes.h"
#include "stream/outputmediatype.h"
#include "stream/packet.h"
#include "stream/trackregistry.h"
#include "tempdir.h"
#include "testsource.h"
#include "writer/mp4filewriter.h"

namespace {

// Track 1: MPEG-4 video, 25 frames per second, 176x144; track 2: MPEG audio
// (Layer III, 22.05 kHz, mono), its packets with the time block.
const DWORD kAudioRate = 22050;
const REFERENCE_TIME kAudioFrame = 261224;  // 576 samples

// cbPadding zero bytes follow the video configuration's visual object sequence start.
CMediaType OutputType(std::vector<BYTE>* pTable, size_t cbPadding = 0) {
    CTrackRegistry tracks;
    std::vector<BYTE> videoConfig = {0x00, 0x00, 0x01, 0xB0, 0x01};
    videoConfig.resize(videoConfig.size() + cbPadding);
    tracks.SetTrack(1, MUXSTREAM_MPEG4_VIDEO, 25000, 176, 144, static_cast<LONG>(videoConfig.size()),
                    videoConfig.data());
    const BYTE audioConfig[3] = {0xEB, 0x89, 0x00};
    tracks.SetTrack(2, MUXSTREAM_MPEG_AUDIO, kAudioRate, 0, 0, sizeof(audioConfig), audioConfig);
    // The multiplexer's own output type for these tracks.
    COutputMediaType type;
    if (FAILED(type.Build(tracks))) return CMediaType();
    pTable->assign(type.Format(), type.Format() + type.FormatSize());
    return CMediaType(type.Type());
}

TestSample Packet(LONG streamId, bool bTimeBlock, LONGLONG timeValue, REFERENCE_TIME tStart, REFERENCE_TIME tLength,
                  const std::vector<BYTE>& payload) {
    TestSample s;
    s.tStart = tStart;
    s.tStop = tStart + tLength;
    s.bSyncPoint = true;
    s.bytes.resize(PacketLength(payload.size(), bTimeBlock));
    size_t cb = 0;
    WritePacket(s.bytes.data(), s.bytes.size(), streamId, bTimeBlock, timeValue, payload.data(), payload.size(), &cb);
    return s;
}

// Video frames 0 to count-1 (of stream streamId) as the multiplexer sends them.
std::vector<TestSample> Frames(int count, LONG streamId = 1) {
    std::vector<TestSample> samples;
    for (int n = 0; n < count; ++n) {
        samples.push_back(Packet(streamId, false, 0, n * 400000, 400000, {0x00, 0x00, 0x01, 0xB6, BYTE(n)}));
        samples.back().bSyncPoint = n == 0;
    }
    return samples;
}

// Audio frames 0 to count-1.
std::vector<TestSample> AudioFrames(int count) {
    std::vector<TestSample> samples;
    for (int n = 0; n < count; ++n) {
        const REFERENCE_TIME tStart = n * kAudioFrame;
        samples.push_back(Packet(2, true, ComputeTimeValue(kAudioRate, tStart), tStart, kAudioFrame,
                                 {0xFF, 0xF3, 0x40, 0xC4}));
    }
    return samples;
}

// The packets libavformat reads from the file, in the file's order: their decode
// times in seconds. Empty when it cannot open the file.
std::vector<double> PacketTimesIn(const std::string& path) {
    std::vector<double> times;
    AVFormatContext* pContext = nullptr;
    if (avformat_open_input(&pContext, path.c_str(), nullptr, nullptr) < 0) return times;
    AVPacket* pPacket = av_packet_alloc();
    while (av_read_frame(pContext, pPacket) >= 0) {
        times.push_back(pPacket->dts * av_q2d(pContext->streams[pPacket->stream_index]->time_base));
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    return times;
}

int PacketsIn(const std::string& path) { return static_cast<int>(PacketTimesIn(path).size()); }

class Mp4FileWriter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.Ok());
        dir = tmp.Dir();
        output = tmp.Path("out.mp4");

        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   graph.OutVoid()),
                  S_OK);
        source = new CTestSource();
        static_cast<IBaseFilter*>(source)->AddRef();
        HRESULT hr = S_OK;
        writer = static_cast<CMp4FileWriter*>(CMp4FileWriter::CreateInstance(nullptr, &hr));
        ASSERT_NE(writer, nullptr);
        static_cast<IBaseFilter*>(writer)->AddRef();
        ASSERT_EQ(writer->SetFileName(Widen(output).c_str(), nullptr), S_OK);
        source->SetMediaTypes({OutputType(&table)});
        source->SetSamples(AudioFrames(1));  // the largest sample sets the buffer size
        ASSERT_EQ(graph->AddFilter(source, L"source"), S_OK);
        ASSERT_EQ(graph->AddFilter(writer, L"writer"), S_OK);
        ASSERT_EQ(graph->ConnectDirect(source->OutputPin(), writer->InputPin(), nullptr), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
    }
    void TearDown() override {
        control.Reset();
        events.Reset();
        graph.Reset();
        EXPECT_EQ(static_cast<IBaseFilter*>(source)->Release(), 0u);
        EXPECT_EQ(static_cast<IBaseFilter*>(writer)->Release(), 0u);
    }

    // One run of the given samples to its end: the event that ended it.
    LONG Run(const std::vector<TestSample>& samples) {
        source->SetSamples(samples);
        EXPECT_EQ(control->Run(), S_OK);
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
        source->WaitForStreamDone(10000);
        EXPECT_EQ(control->Stop(), S_OK);
        return code;
    }

    // The names in the folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (DIR* pDir = opendir(dir.c_str())) {
            while (dirent* pEntry = readdir(pDir)) {
                const std::string name = pEntry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(pDir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempDir tmp{"tm_mp4filewriter"};
    std::string dir, output;
    CComRef<IFilterGraph2> graph;
    CComRef<IMediaControl> control;
    CComRef<IMediaEvent> events;
    CTestSource* source = nullptr;
    CMp4FileWriter* writer = nullptr;
    std::vector<BYTE> table;
};

TEST_F(Mp4FileWriter, EachRunWritesTheFileAnewAndAFailedRunLeavesItAsItWas) {
    const std::vector<std::string> justTheFile = {"out.mp4"};
    EXPECT_EQ(Run(Frames(3)), EC_COMPLETE);
    EXPECT_EQ(Files(), justTheFile);
    EXPECT_EQ(PacketsIn(output), 3);

    // A packet of a stream the table does not name: the run fails, the file of the
    // last run stays as it was, and the temporary file is gone.
    EXPECT_EQ(Run(Frames(1, 7)), EC_ERRORABORT);
    EXPECT_NE(writer->Error().find("stream 7"), std::string::npos) << writer->Error();
    EXPECT_EQ(Files(), justTheFile);
    EXPECT_EQ(PacketsIn(output), 3);

    // The next run starts afresh and replaces the file.
    EXPECT_EQ(Run(Frames(2)), EC_COMPLETE);
    EXPECT_TRUE(writer->Error().empty()) << writer->Error();
    EXPECT_EQ(Files(), justTheFile);
    EXPECT_EQ(PacketsIn(output), 2);
}

// Upstream is not the multiplexer in its queued mode: packets may come in any
// order across streams (here all video first), and the file has them in decode
// order all the same.
TEST_F(Mp4FileWriter, PacketsFromAnotherFilterAreWrittenInDecodeOrder) {
    std::vector<TestSample> samples = Frames(3);
    for (const TestSample& audio : AudioFrames(4)) samples.push_back(audio);
    EXPECT_EQ(Run(samples), EC_COMPLETE);
    const std::vector<double> times = PacketTimesIn(output);
    EXPECT_EQ(times.size(), 7u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << ::testing::PrintToString(times);
}

TEST_F(Mp4FileWriter, StopBeforeTheEndOfTheStreamKeepsOrDiscardsTheFile) {
    for (DWORD action : {MP4_STOP_KEEP, MP4_STOP_DISCARD}) {
        SCOPED_TRACE(action == MP4_STOP_KEEP ? "keep" : "discard");
        ASSERT_EQ(writer->SetStopAction(action), S_OK);
        source->SetEndOfStream(false);
        source->SetSamples(Frames(3));
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_TRUE(source->WaitForStreamDone(10000));
        EXPECT_EQ(source->DeliveredCount(), 3);
        // The run is under way: only its temporary file is there.
        const std::vector<std::string> during = Files();
        ASSERT_EQ(during.size(), 1u);
        EXPECT_NE(during[0], "out.mp4");
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(0, &code), E_ABORT);
        EXPECT_EQ(control->Stop(), S_OK);
        EXPECT_FALSE(writer->Completed());
        EXPECT_TRUE(writer->Error().empty()) << writer->Error();
        if (action == MP4_STOP_DISCARD) {
            EXPECT_EQ(Files(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(Files(), std::vector<std::string>{"out.mp4"});
            EXPECT_EQ(PacketsIn(output), 3);
        }
        std::remove(output.c_str());
    }
}

// Stops at every moment of a run while the source's thread delivers (samples
// and, at the end, end of stream): a sample or end of stream that comes in while
// the writer stops must not reach the sink that the stop completed. No stop
// posts an error, none leaves a temporary file, and the file holds every packet
// the writer took.
TEST_F(Mp4FileWriter, StopWhileDeliveringPostsNoError) {
    // Each sample carries the media type, with a large track table that the pin
    // copies between its state check and the sample's way to the sink: a stop
    // finds the streaming thread there more often.
    std::vector<TestSample> samples = Frames(100);
    std::vector<BYTE> largeTable;
    const CMediaType type = OutputType(&largeTable, 48 * 1024);
    for (TestSample& sample : samples) {
        sample.bHasMediaType = true;
        sample.mediaType = type;
    }
    source->SetSamples(samples);
    // A whole run first, timed, so that the stops below range from at once to past
    // the end of the frames however fast this machine runs them.
    const auto tStart = std::chrono::steady_clock::now();
    ASSERT_EQ(control->Run(), S_OK);
    LONG whole = 0;
    ASSERT_EQ(events->WaitForCompletion(10000, &whole), S_OK);
    const auto tWhole = std::chrono::steady_clock::now() - tStart;
    ASSERT_EQ(control->Stop(), S_OK);
    LONG_PTR wholeParam1 = 0, wholeParam2 = 0;
    while (events->GetEvent(&whole, &wholeParam1, &wholeParam2, 0) == S_OK)
        events->FreeEventParams(whole, wholeParam1, wholeParam2);
    std::remove(output.c_str());
    const auto tStep = tWhole * 3 / 2 / 40;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int nRuns = 0, nErrors = 0, nCompleted = 0;
    std::string firstError;
    for (; std::chrono::steady_clock::now() < tEnd || nRuns < 80; ++nRuns) {
        ASSERT_EQ(control->Run(), S_OK);
        // From at once to past the end of the frames.
        std::this_thread::sleep_for(tStep * (nRuns % 40));
        ASSERT_EQ(control->Stop(), S_OK);
        LONG code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        bool bCompleted = false;
        while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
            if (code == EC_ERRORABORT && ++nErrors == 1) firstError = writer->Error();
            bCompleted = bCompleted || code == EC_COMPLETE;
            events->FreeEventParams(code, param1, param2);
        }
        nCompleted += bCompleted ? 1 : 0;
        // No temporary file; the file when the writer took a packet (or the end
        // of stream, which writes it without one), with every packet it took.
        const std::vector<std::string> files = Files();
        ASSERT_TRUE(files == std::vector<std::string>{"out.mp4"} || (files.empty() && !bCompleted))
            << "run " << nRuns << ": " << ::testing::PrintToString(files);
        if (writer->PacketCount() > 0) {
            ASSERT_EQ(files, std::vector<std::string>{"out.mp4"}) << "run " << nRuns;
        }
        if (!files.empty()) {
            ASSERT_EQ(PacketsIn(output), writer->PacketCount()) << "run " << nRuns;
        }
        std::remove(output.c_str());
    }
    EXPECT_EQ(nErrors, 0) << "in " << nRuns << " runs; the first: " << firstError;
    // Both ends of the range were reached: stops before the end and runs that completed.
    EXPECT_GT(nCompleted, 0);
    EXPECT_LT(nCompleted, nRuns);
}

}  // namespace

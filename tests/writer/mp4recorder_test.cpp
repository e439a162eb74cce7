// The MP4 Recorder in a filter graph, created by its class id as the capture
// graph builder creates a multiplexer (natively the host's graph and registry; in
// the windows build Wine's, with the registered modules): our test sources
// connected to its free inputs, runs to the end (twice over the same graph), a
// stop before the end, a write failure, and the references it counts. The file
// is read back with libavformat.
//
// ICaptureGraphBuilder2::SetOutputFileName(&CLSID_TesselmuxMp4Recorder, name,
// &pMux, &pSink) on Windows creates the filter by its id, adds it to the graph
// and queries IFileSinkFilter to set the name, then RenderStream connects each
// capture pin to the filter's free input: the steps these cases take by hand
// (Wine's SetOutputFileName does none of them: tests/wine/mp4recorder_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/pinsearch.h"
#include "platform/comref.h"
#include "platform/strings.h"
#include "recorderrun.h"
#include "tesselmux/mp4filewriter.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"
#include "testmediatypes.h"
#include "testsource.h"

namespace {

using PinList = std::vector<std::pair<std::wstring, bool>>;  // (name, connected)

const int kVideoFrames = 10;
const int kAudioFrames = 15;
const REFERENCE_TIME kVideoFrame = 400000;  // 25 frames per second
const REFERENCE_TIME kAudioFrame = 261224;  // 1152 samples at 44.1 kHz
const LONGLONG kVideoDuration = kVideoFrames * kVideoFrame;
const DWORD kEndTimeoutMs = 30000;

// Stand-in frames: MPEG-4 video (00 00 01 B6 n, every 4th a key frame) and MPEG-1
// Layer II (FF FD 00 n), each lasting its frame.
std::vector<TestSample> Frames(int count, REFERENCE_TIME tFrame, std::vector<BYTE> head, int syncEvery) {
    std::vector<TestSample> samples(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        TestSample& s = samples[static_cast<size_t>(n)];
        s.tStart = n * tFrame;
        s.tStop = s.tStart + tFrame;
        s.bSyncPoint = n % syncEvery == 0;
        s.bytes = head;
        s.bytes.push_back(static_cast<BYTE>(n));
        s.bytes.resize(64, 0x55);
    }
    return samples;
}

// libavformat names the MP4's MPEG-1 audio object type mp3 whatever the layer.
const std::vector<StreamCount> kBothStreams = {{"mpeg4", kVideoFrames}, {"mp3", kAudioFrames}};

class Mp4Recorder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(RegisterRecorderModules(), S_OK);
        ASSERT_TRUE(folder.Ok());
        output = folder.Path("out.mp4");
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   graph.OutVoid()),
                  S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
        // What SetOutputFileName does: create by id, add, name the file.
        ASSERT_EQ(CoCreateInstance(CLSID_TesselmuxMp4Recorder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   recorder.OutVoid()),
                  S_OK);
        ASSERT_EQ(graph->AddFilter(recorder.Get(), L"recorder"), S_OK);
        ASSERT_EQ(recorder->QueryInterface(IID_IFileSinkFilter, sink.OutVoid()), S_OK);
        ASSERT_EQ(sink->SetFileName(Widen(output).c_str(), nullptr), S_OK);
        video = AddSource(MakeFourCCVideoType("XVID", 176, 144, kVideoFrame),
                          Frames(kVideoFrames, kVideoFrame, {0x00, 0x00, 0x01, 0xB6}, 4), L"video");
        video->SetDuration(kVideoDuration);
        audio = AddSource(MakeMpegAudioType(44100, 2, 2), Frames(kAudioFrames, kAudioFrame, {0xFF, 0xFD, 0x00}, 1),
                          L"audio");
    }
    void TearDown() override {
        if (control) control->Stop();
        control.Reset();
        events.Reset();
        graph.Reset();  // disconnects and releases every filter it holds
        for (CTestSource* pSource : {video, audio}) {
            if (pSource) {
                EXPECT_EQ(static_cast<IBaseFilter*>(pSource)->Release(), 0u);
            }
        }
        sink.Reset();
        EXPECT_EQ(recorder.Reset(), 0u) << "the recorder outlived its last reference";
        CoUninitialize();
    }

    CTestSource* AddSource(const CMediaType& type, const std::vector<TestSample>& samples, const WCHAR* pName) {
        CTestSource* pSource = new CTestSource();
        static_cast<IBaseFilter*>(pSource)->AddRef();
        pSource->SetMediaTypes({type});
        pSource->SetSamples(samples);
        EXPECT_EQ(graph->AddFilter(pSource, pName), S_OK);
        return pSource;
    }

    // What RenderStream does with a capture pin and the multiplexer: connects it
    // to the multiplexer's free input.
    HRESULT ConnectToFreeInput(CTestSource* pSource) {
        const CComRef<IPin> input = FindFirstPin(recorder.Get(), PINDIR_INPUT, PinChoice::Unconnected);
        if (!input) return VFW_E_NOT_FOUND;
        return graph->Connect(pSource->OutputPin(), input.Get());
    }

    // The recorder's pins: (name, connected) in its enumeration order.
    PinList ListedPins() const {
        PinList pins;
        CComRef<IEnumPins> pinEnum;
        if (FAILED(recorder->EnumPins(pinEnum.Out()))) return pins;
        CComRef<IPin> pin;
        while (pinEnum->Next(1, pin.Out(), nullptr) == S_OK) {
            PIN_INFO info = {};
            pin->QueryPinInfo(&info);
            EXPECT_EQ(info.pFilter, recorder.Get()) << "a pin that names another filter";
            if (info.pFilter) info.pFilter->Release();
            CComRef<IPin> peer;
            pins.emplace_back(info.achName, SUCCEEDED(pin->ConnectedTo(peer.Out())) && peer);
            pin.Reset();
        }
        return pins;
    }

    // Waits for the end of the run: EC_COMPLETE or EC_ERRORABORT (Wine's graph
    // ends no WaitForCompletion at the latter), or 0 when neither came in time.
    LONG WaitForEnd(DWORD msTimeout) {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
        while (std::chrono::steady_clock::now() < tEnd) {
            LONG code = 0;
            LONG_PTR param1 = 0, param2 = 0;
            if (events->GetEvent(&code, &param1, &param2, 100) != S_OK) continue;
            events->FreeEventParams(code, param1, param2);
            if (code == EC_COMPLETE || code == EC_ERRORABORT) return code;
        }
        return 0;
    }

    // The events posted so far.
    std::vector<LONG> PendingEvents() {
        std::vector<LONG> codes;
        LONG code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
            codes.push_back(code);
            events->FreeEventParams(code, param1, param2);
        }
        return codes;
    }

    RecorderFolder folder;
    std::string output;
    CComRef<IFilterGraph2> graph;
    CComRef<IMediaControl> control;
    CComRef<IMediaEvent> events;
    CComRef<IBaseFilter> recorder;
    CComRef<IFileSinkFilter> sink;
    CTestSource* video = nullptr;
    CTestSource* audio = nullptr;
};

TEST_F(Mp4Recorder, RecordsEachSourceInATrackOfItsFileRunAfterRun) {
    EXPECT_EQ(ListedPins(), (PinList{{L"Input1", false}}));
    ASSERT_EQ(ConnectToFreeInput(video), S_OK);
    EXPECT_EQ(ListedPins(), (PinList{{L"Input1", true}, {L"Input2", false}}));
    ASSERT_EQ(ConnectToFreeInput(audio), S_OK);
    EXPECT_EQ(ListedPins(), (PinList{{L"Input1", true}, {L"Input2", true}, {L"Input3", false}}));

    // The multiplexer's seeking (the duration from upstream of its first input)
    // and the writer's file name, as the recorder's.
    CComRef<IMediaSeeking> seeking;
    ASSERT_EQ(recorder->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    LONGLONG tDuration = 0;
    EXPECT_EQ(seeking->GetDuration(&tDuration), S_OK);
    EXPECT_EQ(tDuration, kVideoDuration);
    CComRef<IFileSinkFilter2> sink2;
    ASSERT_EQ(recorder->QueryInterface(IID_IFileSinkFilter2, sink2.OutVoid()), S_OK);
    LPOLESTR pName = nullptr;
    ASSERT_EQ(sink2->GetCurFile(&pName, nullptr), S_OK);
    EXPECT_EQ(Narrow(pName), output);
    CoTaskMemFree(pName);

    CComRef<IMpeg4MuxStatistics> statistics;
    ASSERT_EQ(recorder->QueryInterface(IID_IMpeg4MuxStatistics, statistics.OutVoid()), S_OK);
    // The second run, over the same graph, writes the file anew.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(control->Run(), S_OK);
        EXPECT_EQ(WaitForEnd(kEndTimeoutMs), EC_COMPLETE);
        ASSERT_EQ(control->Stop(), S_OK);
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.mp4"});
        EXPECT_EQ(StreamsIn(output), kBothStreams);
        ULONGLONG bits = 0, samples = 0;
        EXPECT_EQ(statistics->GetStatistics(&bits, &samples), S_OK);
        // The multiplexer's counts, which go on across runs.
        EXPECT_EQ(samples, static_cast<ULONGLONG>(run * (kVideoFrames + kAudioFrames)));
        std::remove(output.c_str());
    }
}

// Disconnected inputs leave the list; one free input is always listed.
TEST_F(Mp4Recorder, ListsTheConnectedInputsAndOneFreeInput) {
    ASSERT_EQ(ConnectToFreeInput(video), S_OK);
    ASSERT_EQ(ConnectToFreeInput(audio), S_OK);
    ASSERT_EQ(graph->Disconnect(video->OutputPin()), S_OK);
    CComRef<IPin> first;
    ASSERT_EQ(recorder->FindPin(L"Input1", first.Out()), S_OK);
    ASSERT_EQ(graph->Disconnect(first.Get()), S_OK);
    EXPECT_EQ(ListedPins(), (PinList{{L"Input1", false}, {L"Input2", true}}));
    // The free input takes the video again, and a new free one is listed.
    ASSERT_EQ(ConnectToFreeInput(video), S_OK);
    EXPECT_EQ(ListedPins(), (PinList{{L"Input1", true}, {L"Input2", true}, {L"Input3", false}}));
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitForEnd(kEndTimeoutMs), EC_COMPLETE);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(StreamsIn(output).size(), 2u);
}

// A stop before the sources' end, then a run to the end. The writer's stop action
// (IMp4WriterSettings, which the recorder passes on) decides the stopped run's
// file: its default keeps what was received.
TEST_F(Mp4Recorder, StopBeforeTheEndThenARunToTheEnd) {
    ASSERT_EQ(ConnectToFreeInput(video), S_OK);
    ASSERT_EQ(ConnectToFreeInput(audio), S_OK);
    video->SetEndOfStream(false);
    audio->SetEndOfStream(false);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(video->WaitForStreamDone(kEndTimeoutMs));
    ASSERT_TRUE(audio->WaitForStreamDone(kEndTimeoutMs));
    ASSERT_EQ(control->Stop(), S_OK);
    for (LONG code : PendingEvents()) EXPECT_NE(code, EC_ERRORABORT);
    CComRef<IMp4WriterSettings> settings;
    ASSERT_EQ(recorder->QueryInterface(IID_IMp4WriterSettings, settings.OutVoid()), S_OK);
    DWORD action = MP4_STOP_DISCARD;
    EXPECT_EQ(settings->GetStopAction(&action), S_OK);
    EXPECT_EQ(action, static_cast<DWORD>(MP4_STOP_KEEP));
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.mp4"});
    EXPECT_EQ(StreamsIn(output).size(), 2u);

    video->SetEndOfStream(true);
    audio->SetEndOfStream(true);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitForEnd(kEndTimeoutMs), EC_COMPLETE);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(StreamsIn(output), kBothStreams);
}

// Stops at every moment of a run, while the sources' threads deliver: the
// writer stops first, so the multiplexer's last deliveries meet a stopped pin;
// no stop posts an error or hangs, and the run after the last stop completes.
TEST_F(Mp4Recorder, StopWhileDeliveringPostsNoError) {
    ASSERT_EQ(ConnectToFreeInput(video), S_OK);
    ASSERT_EQ(ConnectToFreeInput(audio), S_OK);
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int nRuns = 0;
    for (; std::chrono::steady_clock::now() < tEnd; ++nRuns) {
        ASSERT_EQ(control->Run(), S_OK);
        std::this_thread::sleep_for(std::chrono::microseconds(nRuns % 20 * 100));
        ASSERT_EQ(control->Stop(), S_OK);
        for (LONG code : PendingEvents()) ASSERT_NE(code, EC_ERRORABORT) << "run " << nRuns;
    }
    EXPECT_GT(nRuns, 1);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitForEnd(kEndTimeoutMs), EC_COMPLETE);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(StreamsIn(output), kBothStreams);
}

// No run without a file name: the writer's refusal is the recorder's, which
// stays stopped, and runs once it has a name.
TEST_F(Mp4Recorder, NoRunWithoutAFileName) {
    CComRef<IBaseFilter> unnamed;
    ASSERT_EQ(CoCreateInstance(CLSID_TesselmuxMp4Recorder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               unnamed.OutVoid()),
              S_OK);
    EXPECT_EQ(unnamed->Pause(), static_cast<HRESULT>(0x8007007B));  // HRESULT_FROM_WIN32(ERROR_INVALID_NAME)
    FILTER_STATE state = State_Running;
    EXPECT_EQ(unnamed->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    CComRef<IFileSinkFilter> unnamedSink;
    ASSERT_EQ(unnamed->QueryInterface(IID_IFileSinkFilter, unnamedSink.OutVoid()), S_OK);
    ASSERT_EQ(unnamedSink->SetFileName(Widen(folder.Path("named.mp4")).c_str(), nullptr), S_OK);
    EXPECT_EQ(unnamed->Pause(), S_OK);
    EXPECT_EQ(unnamed->Stop(), S_OK);
    unnamedSink.Reset();
    EXPECT_EQ(unnamed.Reset(), 0u);
}

// The writer's failure reaches the outer graph as the recorder's error event.
TEST_F(Mp4Recorder, WriteFailureIsTheGraphsErrorEvent) {
    ASSERT_EQ(sink->SetFileName(Widen(folder.Path("missing") + "/out.mp4").c_str(), nullptr), S_OK);
    ASSERT_EQ(ConnectToFreeInput(video), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitForEnd(kEndTimeoutMs), EC_ERRORABORT);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_TRUE(folder.Files().empty());
}

// Each pin reference counts on the recorder; the graph's release of the recorder
// and the pins' leaves the test's own reference the last one (TearDown).
TEST_F(Mp4Recorder, PinReferencesCountOnTheRecorder) {
    ASSERT_EQ(ConnectToFreeInput(video), S_OK);
    CComRef<IPin> pin;
    ASSERT_EQ(recorder->FindPin(L"Input1", pin.Out()), S_OK);
    const ULONG withPin = recorder->AddRef();
    recorder->Release();
    EXPECT_EQ(pin.Reset(), withPin - 2);  // the pin's count is the recorder's
    CComRef<IMemInputPin> mem;
    ASSERT_EQ(recorder->FindPin(L"Input1", pin.Out()), S_OK);
    ASSERT_EQ(pin->QueryInterface(IID_IMemInputPin, mem.OutVoid()), S_OK);
    EXPECT_EQ(recorder->AddRef(), withPin + 1);
    recorder->Release();
}

}  // namespace

// The file source on small MP4 files that the MP4 writer makes: one read of the
// file feeding a pin per stream (bytes, times, sync points, order), the pins it
// makes and their IMediaSeeking, a second run, one source reading several files
// in order of start, two sources kept in step by
// their gate while one of them is slow, what the source holds when a stream
// starts or ends long before the other, and packed B-frames in AVI.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "host/host.h"
#include "platform/comref.h"
#include "platform/strings.h"
#include "source/filesource.h"
#include "source/sourcemediatype.h"
#include "tempdir.h"
#include "tesselmux/muxguids.h"
#include "testmedia.h"
#include "testrenderer.h"

namespace {

// One sample as it arrived at a renderer: which one (its key) and its start.
struct Arrival {
    int key;
    REFERENCE_TIME tStart;
};

// The largest amount by which an arrival started ahead of another key's stream:
// that stream's position then is the start of its first arrival after it (a
// stream with no later arrival has ended and does not count).
REFERENCE_TIME LargestLead(const std::vector<Arrival>& arrivals) {
    REFERENCE_TIME tLargest = std::numeric_limits<REFERENCE_TIME>::min();
    for (size_t i = 0; i < arrivals.size(); ++i) {
        std::vector<bool> seen(8, false);
        for (size_t j = i + 1; j < arrivals.size(); ++j) {
            const Arrival& later = arrivals[j];
            if (later.key == arrivals[i].key || seen[later.key]) continue;
            seen[later.key] = true;
            tLargest = std::max(tLargest, arrivals[i].tStart - later.tStart);
        }
    }
    return tLargest;
}

class FileSource : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(tmp.Ok());
        av_log_set_level(AV_LOG_QUIET);  // the payloads are not real frames
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   graph.OutVoid()),
                  S_OK);
    }
    void TearDown() override {
        graph.Reset();
        for (CFileSource* pSource : sources) EXPECT_EQ(static_cast<IBaseFilter*>(pSource)->Release(), 0u);
        for (CTestRenderer* pRenderer : renderers) EXPECT_EQ(static_cast<IBaseFilter*>(pRenderer)->Release(), 0u);
    }
    std::string MakeFile(const std::string& name, int nVideoFrames, int nAudioFrames) {
        const std::string path = tmp.Path(name);
        WriteTestMp4(path, nVideoFrames, nAudioFrames);
        return path;
    }
    // A source in the graph for the given streams of the file at path.
    CFileSource* AddSource(const std::string& path, const std::vector<int>& indexes,
                           std::shared_ptr<CLeadGate> pGate = std::make_shared<CLeadGate>()) {
        std::vector<FileSourceInput> inputs;
        inputs.push_back(Input(path, indexes));
        return AddSourceOf(std::move(inputs), std::move(pGate));
    }
    // The file at path and the given streams of it, for a source.
    static FileSourceInput Input(const std::string& path, const std::vector<int>& indexes) {
        FileSourceInput input{std::make_unique<CMediaFile>(path), {}};
        for (int index : indexes) {
            input.streams.push_back({index, CMediaType()});
            EXPECT_EQ(MakeSourceMediaType(ReadStreamFormat(input.pFile->Stream(index)), &input.streams.back().mt),
                      S_OK);
        }
        return input;
    }
    // A source in the graph for the files of inputs, on one streaming thread.
    CFileSource* AddSourceOf(std::vector<FileSourceInput> inputs,
                             std::shared_ptr<CLeadGate> pGate = std::make_shared<CLeadGate>()) {
        CFileSource* pSource = new CFileSource(std::move(inputs), std::move(pGate));
        static_cast<IBaseFilter*>(pSource)->AddRef();
        sources.push_back(pSource);
        EXPECT_EQ(graph->AddFilter(pSource, FormatNumberedName(L"source ", long(sources.size())).c_str()), S_OK);
        return pSource;
    }
    // A renderer on pPin that logs each arrival under key, after a pause of
    // dwDelayMs (a slow consumer).
    CTestRenderer* Connect(CFileSourcePin* pPin, int key, DWORD dwDelayMs = 0) {
        CTestRenderer* pRenderer = new CTestRenderer();
        static_cast<IBaseFilter*>(pRenderer)->AddRef();
        renderers.push_back(pRenderer);
        pRenderer->SetReceiveHook([this, key, dwDelayMs](const TestSample& sample) {
            if (dwDelayMs) SleepMilliseconds(dwDelayMs);
            std::lock_guard<std::mutex> lock(logLock);
            arrivals.push_back({key, sample.tStart});
        });
        EXPECT_EQ(graph->AddFilter(pRenderer, FormatNumberedName(L"renderer ", long(renderers.size())).c_str()), S_OK);
        EXPECT_EQ(graph->ConnectDirect(pPin, pRenderer->InputPin(), nullptr), S_OK);
        return pRenderer;
    }
    // Runs the graph until its end event, which must be expectedCode, then stops it.
    void RunToEnd(LONG expectedCode = EC_COMPLETE) {
        CComRef<IMediaControl> control;
        CComRef<IMediaEvent> events;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
        EXPECT_EQ(code, expectedCode);
        EXPECT_EQ(control->Stop(), S_OK);
    }

    CTempDir tmp{"tm_filesource"};
    CComRef<IFilterGraph2> graph;
    std::vector<CFileSource*> sources;
    std::vector<CTestRenderer*> renderers;
    std::mutex logLock;
    std::vector<Arrival> arrivals;
};

TEST_F(FileSource, ReadsTheFileOnceForBothStreams) {
    const std::string path = MakeFile("both.mp4", 3, 2);
    CFileSource* source = AddSource(path, {0, 1});
    ASSERT_EQ(source->GetPinCount(), 2);
    CTestRenderer* video = Connect(source->OutputPin(0), 0);
    CTestRenderer* audio = Connect(source->OutputPin(1), 1);
    RunToEnd();

    const std::vector<TestSample> got = video->ReceivedSamples();
    ASSERT_EQ(got.size(), 3u);
    for (size_t n = 0; n < got.size(); ++n) {
        EXPECT_EQ(got[n].bytes, (std::vector<BYTE>{0x00, 0x00, 0x01, 0xB6, static_cast<BYTE>(n)})) << n;
        EXPECT_EQ(got[n].tStart, static_cast<REFERENCE_TIME>(n) * kTestVideoFrame) << n;
        EXPECT_EQ(got[n].tStop, static_cast<REFERENCE_TIME>(n + 1) * kTestVideoFrame) << n;
        EXPECT_EQ(got[n].bSyncPoint, n == 0) << n;
    }
    const std::vector<TestSample> sound = audio->ReceivedSamples();
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_EQ(sound[1].bytes, (std::vector<BYTE>{0xFF, 0xFD, 0x00, 0x01}));
    EXPECT_EQ(sound[1].tStart, kTestAudioFrame);
    EXPECT_EQ(video->EndOfStreamCount(), 1);
    EXPECT_EQ(audio->EndOfStreamCount(), 1);
    EXPECT_EQ(source->DeliveredCount(), 5);
    EXPECT_TRUE(source->StreamError().empty());

    // One pass: every packet demuxed once, no byte of the file read twice.
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(source->File().PacketsRead(), 5);
    EXPECT_LE(source->File().BytesRead(), info.st_size);
    // Across the pins, samples leave in order of their start times.
    ASSERT_EQ(arrivals.size(), 5u);
    for (size_t n = 1; n < arrivals.size(); ++n) EXPECT_LE(arrivals[n - 1].tStart, arrivals[n].tStart) << n;
}

TEST_F(FileSource, MakesPinsForTheStreamsItTakesOnly) {
    const std::string path = MakeFile("both.mp4", 3, 2);
    CFileSource* source = AddSource(path, {1});
    ASSERT_EQ(source->GetPinCount(), 1);
    PIN_INFO info = {};
    ASSERT_EQ(source->OutputPin(0)->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(std::wstring(info.achName), L"Stream 1");
    if (info.pFilter) info.pFilter->Release();
    CMediaType mt;
    ASSERT_EQ(source->OutputPin(0)->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_MPEG1Payload);
    CTestRenderer* audio = Connect(source->OutputPin(0), 0);
    RunToEnd();
    ASSERT_EQ(audio->ReceivedSamples().size(), 2u);
    EXPECT_EQ(audio->ReceivedSamples()[0].bytes, (std::vector<BYTE>{0xFF, 0xFD, 0x00, 0x00}));
}

TEST_F(FileSource, UnconnectedPinIsNotReadOut) {
    const std::string path = MakeFile("both.mp4", 3, 2);
    CFileSource* source = AddSource(path, {0, 1});
    // Only the second pin is connected: the thread still starts, for it alone.
    CTestRenderer* audio = Connect(source->OutputPin(1), 0);
    RunToEnd();
    EXPECT_EQ(audio->ReceivedSamples().size(), 2u);
    EXPECT_EQ(audio->EndOfStreamCount(), 1);
    EXPECT_EQ(source->OutputPin(0)->DeliveredCount(), 0);
}

TEST_F(FileSource, SeekingReportsDurationAndPosition) {
    const std::string path = MakeFile("both.mp4", 3, 2);
    CFileSource* source = AddSource(path, {0, 1});
    Connect(source->OutputPin(0), 0);
    Connect(source->OutputPin(1), 1);
    CComRef<IMediaSeeking> seeking;
    ASSERT_EQ(source->OutputPin(0)->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 3 * kTestVideoFrame);
    DWORD caps = AM_SEEKING_CanGetDuration | AM_SEEKING_CanSeekAbsolute;
    EXPECT_EQ(seeking->CheckCapabilities(&caps), S_FALSE);
    EXPECT_EQ(caps, static_cast<DWORD>(AM_SEEKING_CanGetDuration));
    LONGLONG position = 0;
    EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              E_NOTIMPL);
    EXPECT_EQ(seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    RunToEnd();
    EXPECT_EQ(seeking->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 2 * kTestVideoFrame);  // the start of the last sample delivered
    CComRef<IMediaSeeking> audioSeeking;
    ASSERT_EQ(source->OutputPin(1)->QueryInterface(IID_IMediaSeeking, audioSeeking.OutVoid()), S_OK);
    EXPECT_EQ(audioSeeking->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, kTestAudioFrame);
}

TEST_F(FileSource, SecondRunStartsFromTheBeginning) {
    const std::string path = MakeFile("both.mp4", 3, 2);
    CFileSource* source = AddSource(path, {0, 1});
    CTestRenderer* video = Connect(source->OutputPin(0), 0);
    CTestRenderer* audio = Connect(source->OutputPin(1), 1);
    RunToEnd();
    RunToEnd();
    ASSERT_EQ(video->ReceivedSamples().size(), 6u);
    EXPECT_EQ(video->ReceivedSamples()[3].tStart, 0);
    ASSERT_EQ(audio->ReceivedSamples().size(), 4u);
    EXPECT_EQ(audio->ReceivedSamples()[2].tStart, 0);
    EXPECT_EQ(source->DeliveredCount(), 5);
}

// One source reading three files on its one thread: a pin per stream taken, named
// by file and stream, every sample in order of its start across all the files,
// each pin ended once.
TEST_F(FileSource, OneThreadDeliversSeveralFilesInOrderOfStart) {
    std::vector<FileSourceInput> inputs;
    inputs.push_back(Input(MakeFile("video.mp4", 30, 0), {0}));
    inputs.push_back(Input(MakeFile("audio.mp4", 0, 40), {0}));
    inputs.push_back(Input(MakeFile("both.mp4", 10, 12), {0, 1}));
    CFileSource* source = AddSourceOf(std::move(inputs));
    ASSERT_EQ(source->GetPinCount(), 4);
    ASSERT_EQ(source->FileCount(), 3);
    const wchar_t* names[] = {L"Stream 0:0", L"Stream 1:0", L"Stream 2:0", L"Stream 2:1"};
    std::vector<CTestRenderer*> pins;
    for (int n = 0; n < 4; ++n) {
        PIN_INFO info = {};
        ASSERT_EQ(source->OutputPin(n)->QueryPinInfo(&info), S_OK);
        EXPECT_EQ(std::wstring(info.achName), names[n]);
        if (info.pFilter) info.pFilter->Release();
        pins.push_back(Connect(source->OutputPin(n), n));
    }
    EXPECT_EQ(source->OutputPin(4), nullptr);
    RunToEnd();
    EXPECT_TRUE(source->StreamError().empty()) << source->StreamError();
    ASSERT_EQ(arrivals.size(), 30u + 40u + 10u + 12u);
    for (size_t n = 1; n < arrivals.size(); ++n)
        EXPECT_LE(arrivals[n - 1].tStart, arrivals[n].tStart) << "arrival " << n << " of pin " << arrivals[n].key;
    const size_t counts[] = {30, 40, 10, 12};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(pins[n]->ReceivedSamples().size(), counts[n]) << n;
        EXPECT_EQ(pins[n]->EndOfStreamCount(), 1) << n;
    }
    EXPECT_EQ(source->DeliveredCount(), 92);
}

// The streaming thread starts with the pause but delivers only once the graph
// runs (a multiplexer resets its inputs' pacing positions at its Run), and a
// stop while paused ends it with nothing delivered.
TEST_F(FileSource, DeliversFromTheRunOnNotWhilePaused) {
    CFileSource* source = AddSource(MakeFile("paused.mp4", 5, 0), {0});
    CTestRenderer* video = Connect(source->OutputPin(0), 0);
    CComRef<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(control->Pause(), S_OK) << round;
        SleepMilliseconds(50);
        EXPECT_EQ(source->DeliveredCount(), 0) << round;
        EXPECT_EQ(video->ReceivedSamples().size(), 0u) << round;
        if (round == 0) EXPECT_EQ(control->Stop(), S_OK);
    }
    CComRef<IMediaEvent> events;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(video->ReceivedSamples().size(), 5u);
}

// A VOP of a 25-ticks-a-second layer, `seconds` on from its reference at tick
// `tick` (below 25), tagged.
std::vector<BYTE> Vop(int type, int seconds, int tick, bool bCoded, BYTE tag) {
    // tt, a 1 a second, 0 1 iiiii 1 c, then stuffing: 0 1...
    std::string bits = std::string(type & 2 ? "1" : "0") + (type & 1 ? "1" : "0") + std::string(seconds, '1') + "01";
    for (int bit = 4; bit >= 0; --bit) bits += (tick >> bit) & 1 ? '1' : '0';
    bits += std::string("1") + (bCoded ? "1" : "0") + "0";
    bits += std::string((8 - bits.size() % 8) % 8, '1');
    std::vector<BYTE> vop = {0x00, 0x00, 0x01, 0xB6};
    for (size_t i = 0; i < bits.size(); i += 8) vop.push_back(BYTE(std::stoi(bits.substr(i, 8), nullptr, 2)));
    vop.insert(vop.end(), 2, tag);
    return vop;
}

std::vector<BYTE> Join(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void PutU32(std::vector<BYTE>* pOut, uint32_t value) {
    for (int i = 0; i < 4; ++i) pOut->push_back(BYTE(value >> (8 * i)));
}

void PutFourCC(std::vector<BYTE>* pOut, const char* fourcc) { pOut->insert(pOut->end(), fourcc, fourcc + 4); }

// A RIFF chunk (padded to an even size) holding payload.
std::vector<BYTE> Chunk(const char* fourcc, const std::vector<BYTE>& payload) {
    std::vector<BYTE> chunk;
    PutFourCC(&chunk, fourcc);
    PutU32(&chunk, uint32_t(payload.size()));
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    if (payload.size() % 2) chunk.push_back(0);
    return chunk;
}

std::vector<BYTE> List(const char* type, const std::vector<BYTE>& chunks) {
    std::vector<BYTE> payload;
    PutFourCC(&payload, type);
    payload.insert(payload.end(), chunks.begin(), chunks.end());
    return Chunk("LIST", payload);
}

// An AVI of one DivX video stream (176x144, 25 frames a second) whose layer, in
// its format, has B-frames, with the given frames (the first a key frame).
void WriteDivxAvi(const std::string& path, const std::vector<std::vector<BYTE>>& frames) {
    // A video object layer of ffmpeg's encoder: 25 ticks a second, low_delay 0.
    const std::vector<BYTE> layer = {0x00, 0x00, 0x01, 0x20, 0x08, 0xD4, 0x8D, 0x08,
                                     0x00, 0xCD, 0x05, 0x84, 0x12, 0x14, 0x10, 0x3F};
    const uint32_t count = uint32_t(frames.size());
    std::vector<BYTE> avih, strh, strf, movi, index;
    for (uint32_t value : {40000u, 0u, 0u, 0x10u, count, 0u, 1u, 0u, 176u, 144u, 0u, 0u, 0u, 0u}) PutU32(&avih, value);
    PutFourCC(&strh, "vids");
    PutFourCC(&strh, "DIVX");
    for (uint32_t value : {0u, 0u, 0u, 1u, 25u, 0u, count, 0u, 0xFFFFFFFFu, 0u, 0u, 144u << 16 | 176u}) PutU32(&strh, value);
    for (uint32_t value : {40u + uint32_t(layer.size()), 176u, 144u, 24u << 16 | 1u}) PutU32(&strf, value);
    PutFourCC(&strf, "DIVX");
    for (uint32_t value : {176u * 144u * 3u, 0u, 0u, 0u, 0u}) PutU32(&strf, value);
    strf.insert(strf.end(), layer.begin(), layer.end());
    PutFourCC(&movi, "movi");
    for (size_t n = 0; n < frames.size(); ++n) {
        PutFourCC(&index, "00dc");
        PutU32(&index, n == 0 ? 0x10 : 0);  // AVIIF_KEYFRAME
        PutU32(&index, uint32_t(movi.size()));
        PutU32(&index, uint32_t(frames[n].size()));
        const std::vector<BYTE> chunk = Chunk("00dc", frames[n]);
        movi.insert(movi.end(), chunk.begin(), chunk.end());
    }
    const std::vector<BYTE> strl = List("strl", Join(Chunk("strh", strh), Chunk("strf", strf)));
    std::vector<BYTE> body;
    PutFourCC(&body, "AVI ");
    for (const std::vector<BYTE>& part :
         {List("hdrl", Join(Chunk("avih", avih), strl)), Chunk("LIST", movi), Chunk("idx1", index)})
        body.insert(body.end(), part.begin(), part.end());
    const std::vector<BYTE> file = Chunk("RIFF", body);
    FILE* pFile = fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(fwrite(file.data(), 1, file.size(), pFile), file.size());
    fclose(pFile);
}

// DivX-packed B-frames in AVI: one VOP per sample (the placeholder dropped, the
// VOP still packed at the end given last), decode times a frame before the
// slots, presentation times from the VOPs' time codes as media times; the same
// again in a second run.
TEST_F(FileSource, PackedBFramesInAviGetTheirVopsTimes) {
    // The last P-VOP a second later than its slot (tick 31): the second run must
    // count the seconds from the start again.
    const std::vector<BYTE> i0 = Vop(0, 0, 0, true, 0xA0), p3 = Vop(1, 0, 3, true, 0xA3),
                            b1 = Vop(2, 0, 1, true, 0xA1), b2 = Vop(2, 0, 2, true, 0xA2),
                            p31 = Vop(1, 1, 6, true, 0xA6), b4 = Vop(2, 0, 4, true, 0xA4);
    const std::string path = tmp.Path("packed.avi");
    WriteDivxAvi(path, {i0, Join(p3, b1), b2, Vop(1, 0, 3, false, 0x7F), Join(p31, b4)});
    CFileSource* source = AddSource(path, {0});
    CTestRenderer* video = Connect(source->OutputPin(0), 0);
    RunToEnd();
    RunToEnd();
    EXPECT_TRUE(source->StreamError().empty()) << source->StreamError();
    const REFERENCE_TIME f = kTestVideoFrame;
    const struct {
        std::vector<BYTE> bytes;
        REFERENCE_TIME tStart;
        LONGLONG tOffset;
    } expected[] = {{i0, -f, f}, {p3, 0, 3 * f}, {b1, f, 0}, {b2, 2 * f, 0}, {p31, 3 * f, 28 * f}, {b4, 4 * f, 0}};
    const std::vector<TestSample> samples = video->ReceivedSamples();
    ASSERT_EQ(samples.size(), 12u);
    for (size_t n = 0; n < samples.size(); ++n) {
        const auto& e = expected[n % 6];
        EXPECT_EQ(samples[n].bytes, e.bytes) << n;
        EXPECT_EQ(samples[n].tStart, e.tStart) << n;
        EXPECT_EQ(samples[n].tStop, e.tStart + f) << n;
        EXPECT_TRUE(samples[n].bHasMediaTime) << n;
        EXPECT_EQ(samples[n].llMediaStart, e.tOffset) << n;
        EXPECT_EQ(samples[n].bSyncPoint, n % 6 == 0) << n;
    }
    EXPECT_EQ(video->EndOfStreamCount(), 2);
}

// Two files, four seconds each, through one gate with the given lead: a video
// file whose consumer takes 2 ms a sample (slow) and an audio file whose consumer
// takes none (fast). Returns the largest lead seen at the consumers.
REFERENCE_TIME RunSlowAndFast(FileSource* pTest, const std::shared_ptr<CLeadGate>& pGate);

TEST_F(FileSource, FastSourceStaysWithinTheLeadOfASlowOne) {
    auto pGate = std::make_shared<CLeadGate>(SOURCE_MAX_LEAD);
    EXPECT_LE(RunSlowAndFast(this, pGate), SOURCE_MAX_LEAD);
    EXPECT_LE(pGate->LargestLead(), SOURCE_MAX_LEAD);
}

// The same with a gate that allows any lead: the fast source runs seconds ahead,
// which shows that the setup does drift without the gate.
TEST_F(FileSource, WithoutTheLeadTheFastSourceRunsAhead) {
    auto pGate = std::make_shared<CLeadGate>(std::numeric_limits<REFERENCE_TIME>::max() / 4);
    EXPECT_GT(RunSlowAndFast(this, pGate), 10 * SOURCE_MAX_LEAD);
}

REFERENCE_TIME RunSlowAndFast(FileSource* pTest, const std::shared_ptr<CLeadGate>& pGate) {
    CFileSource* slow = pTest->AddSource(pTest->MakeFile("slow.mp4", 100, 0), {0}, pGate);
    CFileSource* fast = pTest->AddSource(pTest->MakeFile("fast.mp4", 0, 154), {0}, pGate);
    pTest->Connect(slow->OutputPin(0), 0, 2);
    pTest->Connect(fast->OutputPin(0), 1);
    pTest->RunToEnd();
    EXPECT_EQ(pTest->arrivals.size(), 254u);
    return LargestLead(pTest->arrivals);
}

}  // namespace

// A stream that starts or ends 20 s apart from the other: the source holds no more
// than SOURCE_MAX_HELD_SPAN of packets of one stream while it waits for the
// other's (the late one is read on its own), the late stream's first sample is
// delivered before the other's pass that span (so that a multiplexer need not
// hold them), and every packet arrives, in order within its stream.
TEST_F(FileSource, HeldPacketsStayWithinTheSpanAtAnyOffset) {
    const REFERENCE_TIME kSecond = 10000000;
    struct OffsetCase {
        const char* name;
        REFERENCE_TIME tVideoFrom;
        int nVideo;
        REFERENCE_TIME tAudioFrom;
        int nAudio;
    };
    const OffsetCase cases[] = {
        {"audio 20 s after the video", 0, 625, 20 * kSecond, 191},
        {"video 20 s after the audio", 20 * kSecond, 125, 0, 957},
        {"audio ending 20 s before the video", 0, 625, 0, 191},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        const std::string path = tmp.Path("offset" + std::to_string(&c - cases) + ".mp4");
        WriteTestMp4(path, c.nVideo, c.nAudio, c.tVideoFrom, c.tAudioFrom);
        CFileSource* source = AddSource(path, {0, 1});
        CTestRenderer* video = Connect(source->OutputPin(0), 0);
        CTestRenderer* audio = Connect(source->OutputPin(1), 1);
        RunToEnd();
        EXPECT_TRUE(source->StreamError().empty()) << source->StreamError();
        for (int pin = 0; pin < 2; ++pin)
            EXPECT_LE(source->OutputPin(pin)->LargestHeldSpan(), SOURCE_MAX_HELD_SPAN + kTestVideoFrame) << pin;
        // The first sample of each stream arrives before the other's have gone
        // more than the span (and a frame) past their own first.
        for (int key = 0; key < 2; ++key) {
            REFERENCE_TIME tOtherFirst = -1, tOtherLast = -1;
            for (const Arrival& arrival : arrivals) {
                if (arrival.key == key) break;
                if (tOtherFirst < 0) tOtherFirst = arrival.tStart;
                tOtherLast = arrival.tStart;
            }
            EXPECT_LE(tOtherLast - tOtherFirst, SOURCE_MAX_HELD_SPAN + kTestVideoFrame) << key;
        }
        const std::vector<TestSample> frames = video->ReceivedSamples(), sound = audio->ReceivedSamples();
        ASSERT_EQ(frames.size(), static_cast<size_t>(c.nVideo));
        ASSERT_EQ(sound.size(), static_cast<size_t>(c.nAudio));
        for (size_t n = 0; n < frames.size(); ++n) {
            EXPECT_EQ(frames[n].tStart, c.tVideoFrom + static_cast<REFERENCE_TIME>(n) * kTestVideoFrame) << n;
            EXPECT_EQ(frames[n].bytes[4], static_cast<BYTE>(n)) << n;
        }
        for (size_t n = 0; n < sound.size(); ++n) {
            EXPECT_NEAR(sound[n].tStart, c.tAudioFrom + TestAudioFrameStart(static_cast<int>(n)), 1) << n;
            EXPECT_EQ(sound[n].bytes[3], static_cast<BYTE>(n)) << n;
        }
        EXPECT_EQ(video->EndOfStreamCount(), 1);
        EXPECT_EQ(audio->EndOfStreamCount(), 1);
        graph->RemoveFilter(source);
        graph->RemoveFilter(video);
        graph->RemoveFilter(audio);
    }
}

// A sample the peer refuses with a failure ends the run with one error naming the
// packet and the reason in words; the source delivers nothing after it.
TEST_F(FileSource, RefusedSampleEndsTheRunWithAnError) {
    const std::string path = MakeFile("refused.mp4", 6, 0);
    CFileSource* pSource = AddSource(path, {0});
    CTestRenderer* pRenderer = Connect(pSource->OutputPin(0), 0);
    pRenderer->SetRefusal(2, VFW_E_BUFFER_OVERFLOW);
    RunToEnd(EC_ERRORABORT);
    EXPECT_EQ(pRenderer->ReceivedSamples().size(), 3u);
    EXPECT_EQ(pSource->StreamError(), "the multiplexer refused packet 3 of " + path +
                                          " stream 0: the sample is larger than the buffer that should hold it "
                                          "(VFW_E_BUFFER_OVERFLOW, 0x8004020D)");
}

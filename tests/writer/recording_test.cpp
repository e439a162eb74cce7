// Recording from live sources through the registered multiplexer and MP4 File
// Writer, in the platform's graph (natively the host's, in Wine the platform's):
// a stop keeps a playable file of about the recorded length holding every frame
// the writer received, or nothing when told to discard; a stop then a run to a
// new name gives a clean second file and leaves the first as it was; a failure
// while completing at the stop leaves no file and posts EC_ERRORABORT; media
// times that hold presentation times are ignored unless the writer is told
// otherwise; the writer's IMediaSeeking reads the multiplexer's. Every filter is
// given back (last reference counts 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/comref.h"
#include "platform/thread.h"
#include "readback.h"
#include "recordinggraph.h"
#include "tesselmux/mp4filewriter.h"
#include "testfolder.h"

namespace {

const DWORD kWaitMs = 30000;
// Frames the multiplexer may still hold at the stop (it orders the inputs' frames
// by time and the writer stops first): generous, for loaded machines.
const long kQueuedFrames = 25;

class Recording : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Ok()); }
    void TearDown() override {
        ULONG cWriter = 1, cMux = 1;
        graph.ReleaseAll(&cWriter, &cMux);
        EXPECT_EQ(cWriter, 0u);
        EXPECT_EQ(cMux, 0u);
    }
    void Build(const std::string& name, const RecordingPlan& plan = RecordingPlan()) {
        std::string what;
        const HRESULT hr = graph.Build(folder.WidePath(name), plan, &what);
        ASSERT_EQ(hr, S_OK) << what;
    }
    // Runs until the video source delivered nFrames frames (the audio about as
    // many seconds), then stops: the video frames delivered by then.
    long Record(long nFrames) {
        EXPECT_EQ(graph.Control()->Run(), S_OK);
        EXPECT_TRUE(graph.Video()->WaitForDelivered(nFrames, kWaitMs)) << graph.Video()->StreamResult();
        EXPECT_EQ(graph.Control()->Stop(), S_OK);
        return graph.Video()->DeliveredCount();
    }
    template <typename T>
    CComRef<T> WriterInterface(REFIID riid) {
        CComRef<T> p;
        EXPECT_EQ(graph.Writer()->QueryInterface(riid, p.OutVoid()), S_OK);
        return p;
    }

    CTestFolder folder{"tm_recording"};
    CRecordingGraph graph;
};

// Neither EC_COMPLETE nor an error event among the events (the platform's graph
// may post others, such as EC_CLOCK_CHANGED).
void ExpectNoEndOfRun(const std::vector<LONG>& events) {
    for (LONG code : {EC_COMPLETE, EC_ERRORABORT})
        EXPECT_EQ(std::count(events.begin(), events.end(), code), 0) << ::testing::PrintToString(events);
}

// The recorded file holds each source's frames from the first, with none missing,
// up to about the last delivered before the stop.
void ExpectWholeRecording(const FileReadBack& file, long nVideoDelivered, long nAudioDelivered) {
    ASSERT_TRUE(file.bOpened);
    const StreamReadBack* video = file.Stream(true);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(IsWholePrefix(video->frames)) << ::testing::PrintToString(video->frames);
    const long nVideo = static_cast<long>(video->frames.size());
    EXPECT_LE(nVideo, nVideoDelivered);
    EXPECT_GE(nVideo, nVideoDelivered - kQueuedFrames);
    // Its duration is the video's (25 frames a second), give or take the audio.
    EXPECT_NEAR(file.duration, nVideo * 0.04, 0.5);
    if (nAudioDelivered < 0) return;
    const StreamReadBack* audio = file.Stream(false);
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(IsWholePrefix(audio->frames)) << ::testing::PrintToString(audio->frames);
    EXPECT_LE(static_cast<long>(audio->frames.size()), nAudioDelivered);
    EXPECT_GE(static_cast<long>(audio->frames.size()), nAudioDelivered - 2 * kQueuedFrames);
}

TEST_F(Recording, StopKeepsAPlayableFileOfEveryFrameTheWriterReceived) {
    Build("rec.mp4");
    const auto tRun = std::chrono::steady_clock::now();
    const long nVideo = Record(50);  // 2 s
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - tRun).count();
    // The sources keep to the clock: frame 50 ends 2 s into the run (a loaded
    // machine only makes the run longer).
    EXPECT_GE(elapsed, 1.9);
    const long nAudio = graph.Audio()->DeliveredCount();
    EXPECT_GE(nAudio, 70);
    // Only the file: no temporary file is left, and no event says the run ended.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"rec.mp4"});
    ExpectNoEndOfRun(graph.QueuedEvents());
    const FileReadBack file = ReadBack(folder.Path("rec.mp4"));
    ExpectWholeRecording(file, nVideo, nAudio);
    EXPECT_GE(file.duration, 1.0);
    EXPECT_LE(file.duration, elapsed + 0.1);
}

TEST_F(Recording, StopThenRunToANewNameWritesACleanSecondFile) {
    Build("first.mp4");
    const long nFirst = Record(25);
    const FileReadBack first = ReadBack(folder.Path("first.mp4"));
    ExpectWholeRecording(first, nFirst, graph.Audio()->DeliveredCount());

    auto sink = WriterInterface<IFileSinkFilter>(IID_IFileSinkFilter);
    ASSERT_EQ(sink->SetFileName(folder.WidePath("second.mp4").c_str(), nullptr), S_OK);
    const long nSecond = Record(35);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"first.mp4", "second.mp4"}));
    // The second run starts from its own first frame; the first file is untouched.
    ExpectWholeRecording(ReadBack(folder.Path("second.mp4")), nSecond, graph.Audio()->DeliveredCount());
    const FileReadBack again = ReadBack(folder.Path("first.mp4"));
    ASSERT_EQ(again.streams.size(), 2u);
    ASSERT_EQ(first.streams.size(), 2u);
    EXPECT_EQ(again.Stream(true)->frames, first.Stream(true)->frames);
    EXPECT_EQ(again.Stream(false)->frames, first.Stream(false)->frames);
}

// The stop action may change while running; MP4_STOP_DISCARD leaves nothing.
TEST_F(Recording, DiscardOnStopLeavesNoFile) {
    Build("rec.mp4");
    auto settings = WriterInterface<IMp4WriterSettings>(IID_IMp4WriterSettings);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(graph.Video()->WaitForDelivered(10, kWaitMs));
    EXPECT_EQ(settings->SetStopAction(MP4_STOP_DISCARD), S_OK);
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
    ExpectNoEndOfRun(graph.QueuedEvents());
}

// The file cannot get its name at the stop (a folder has it): the run failed, so
// the temporary file goes too, and the graph hears EC_ERRORABORT.
TEST_F(Recording, WriteFailureAtTheStopLeavesNoFileAndPostsErrorAbort) {
    Build("rec.mp4");
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(graph.Video()->WaitForDelivered(10, kWaitMs));
    ASSERT_TRUE(std::filesystem::create_directory(folder.Path("rec.mp4")));
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"rec.mp4"});
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("rec.mp4")));
    const std::vector<LONG> events = graph.QueuedEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), EC_ERRORABORT), 1) << ::testing::PrintToString(events);
}

// A source that puts each frame's presentation time in its media time, as
// third-party sources do: by default the media times are ignored and the file
// lasts what was recorded; told that media times hold composition offsets, the
// writer adds them and the presentation ends at twice the time.
TEST_F(Recording, PresentationTimesInMediaTimesAreIgnoredUnlessTold) {
    for (bool bOffsets : {false, true}) {
        SCOPED_TRACE(bOffsets ? "told that media times hold offsets" : "default");
        CTestFolder own("tm_recording_mediatime");
        CRecordingGraph run;
        RecordingPlan plan;
        plan.bAudio = false;
        plan.videoMediaTimes = LiveMediaTime::PresentationTime;
        std::string what;
        ASSERT_EQ(run.Build(own.WidePath("rec.mp4"), plan, &what), S_OK) << what;
        CComRef<IMp4WriterSettings> settings;
        ASSERT_EQ(run.Writer()->QueryInterface(IID_IMp4WriterSettings, settings.OutVoid()), S_OK);
        if (bOffsets) {
            ASSERT_EQ(settings->SetCompositionOffsetsInMediaTimes(TRUE), S_OK);
        }
        settings.Reset();
        ASSERT_EQ(run.Control()->Run(), S_OK);
        ASSERT_TRUE(run.Video()->WaitForDelivered(40, kWaitMs));
        ASSERT_EQ(run.Control()->Stop(), S_OK);
        const FileReadBack file = ReadBack(own.Path("rec.mp4"));
        ASSERT_TRUE(file.bOpened);
        const StreamReadBack* video = file.Stream(true);
        ASSERT_NE(video, nullptr);
        EXPECT_TRUE(IsWholePrefix(video->frames));
        const double recorded = video->frames.size() * 0.04;
        EXPECT_GE(recorded, 1.0);
        EXPECT_NEAR(file.duration, bOffsets ? 2 * recorded : recorded, 0.3);
        ULONG cWriter = 1, cMux = 1;
        run.ReleaseAll(&cWriter, &cMux);
        EXPECT_EQ(cWriter, 0u);
        EXPECT_EQ(cMux, 0u);
    }
}

// The writer's IMediaSeeking is the multiplexer's: its position (the start of the
// last packet sent) read between two readings of the multiplexer's, and the
// duration the multiplexer has from its source.
TEST_F(Recording, WriterSeekingGivesTheMultiplexersPositionAndDuration) {
    RecordingPlan plan;
    plan.tVideoDuration = 100000000;  // 10 s
    Build("rec.mp4", plan);
    auto seeking = WriterInterface<IMediaSeeking>(IID_IMediaSeeking);
    CComRef<IMediaSeeking> mux;
    ASSERT_EQ(graph.Mux()->QueryInterface(IID_IMediaSeeking, mux.OutVoid()), S_OK);
    LONGLONG tDuration = 0;
    EXPECT_EQ(seeking->GetDuration(&tDuration), S_OK);
    EXPECT_EQ(tDuration, plan.tVideoDuration);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    LONGLONG tLast = -1;
    for (long nFrames = 5; nFrames <= 25; nFrames += 10) {
        ASSERT_TRUE(graph.Video()->WaitForDelivered(nFrames, kWaitMs));
        LONGLONG tBefore = -1, tWriter = -1, tAfter = -1;
        ASSERT_EQ(mux->GetCurrentPosition(&tBefore), S_OK);
        ASSERT_EQ(seeking->GetCurrentPosition(&tWriter), S_OK);
        ASSERT_EQ(mux->GetCurrentPosition(&tAfter), S_OK);
        EXPECT_LE(tBefore, tWriter);
        EXPECT_LE(tWriter, tAfter);
        EXPECT_GT(tWriter, tLast) << "the position moves on";
        tLast = tWriter;
    }
    EXPECT_GT(tLast, 0);
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

}  // namespace

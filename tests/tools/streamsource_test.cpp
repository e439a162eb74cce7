// The stream source on a small MP4 that the MP4 writer makes: the media type it
// offers, the samples it delivers on its own thread (bytes, times, sync points),
// its IMediaSeeking, and the references it gives back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "host/host.h"
#include "tesselmux/muxguids.h"
#include "stream/muxstreamtypes.h"
#include "testrenderer.h"
#include "tools/comptr.h"
#include "tools/mediafile.h"
#include "tools/mp4writer.h"
#include "tools/sourcemediatype.h"
#include "tools/streamsource.h"

namespace {

// Plays a small MP4 through CStreamSource in a filter graph and compares what reaches a test
// renderer with the packets that were written. The fixture writes the file, creates the graph and
// adds the renderer; Connect then opens the file, derives the media type of one stream and joins
// the source to the renderer, and RunToEnd plays until completion. TearDown drops the graph first,
// so that the last Release calls show whether a reference was left over. Times are in 100 ns
// units, so kFrame is 40 ms.
const REFERENCE_TIME kFrame = 400000;  // 25 frames per second

// Writes three video packets (the first a key frame) and two audio packets.
void WriteSmallMp4(const std::string& path) {
    MuxTrack video;
    video.streamId = 1;
    video.streamType = MUXSTREAM_MPEG4_VIDEO;
    video.rate = 25000;
    video.width = 176;
    video.height = 144;
    video.config = {0x00, 0x00, 0x01, 0xB0, 0x01};
    MuxTrack audio;
    audio.streamId = 2;
    audio.streamType = MUXSTREAM_MPEG_AUDIO;
    audio.rate = 44100;
    audio.config = {0xEA, 0x16, 0x00};  // Layer II, 44.1 kHz, stereo
    CMp4Writer writer(path);
    writer.Begin({}, {video, audio});
    for (int n = 0; n < 3; ++n) {
        const BYTE payload[5] = {0x00, 0x00, 0x01, 0xB6, static_cast<BYTE>(n)};
        MuxPacketView view;
        view.streamId = 1;
        view.pPayload = payload;
        view.cbPayload = sizeof(payload);
        MuxSampleInfo info;
        info.tStart = n * kFrame;
        info.tStop = info.tStart + kFrame;
        info.bSyncPoint = n == 0;
        writer.Packet(video, view, info);
        // The third round writes video only, so the file interleaves video at 0, 40 and 80 ms with
        // audio at 0 and about 26 ms.
        if (n == 2) continue;
        const BYTE frame[4] = {0xFF, 0xFD, 0x00, static_cast<BYTE>(n)};
        // The view and the info are used again for the audio packet, so the stream, payload and
        // times must all be replaced before the second Packet call.
        view.streamId = 2;
        view.pPayload = frame;
        view.cbPayload = sizeof(frame);
        info.tStart = n * 261224;
        info.tStop = info.tStart + 261224;
        info.bSyncPoint = true;
        writer.Packet(audio, view, info);
    }
    writer.End();
}

class StreamSource : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tm_streamsource_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/small.mp4";
        av_log_set_level(AV_LOG_QUIET);  // the payloads are not real frames
        WriteSmallMp4(path);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   graph.OutVoid()),
                  S_OK);
        renderer = new CTestRenderer();
        // This is the fixture's own reference. It keeps the renderer alive when the graph lets go
        // of it, so that TearDown can check the final count.
        static_cast<IBaseFilter*>(renderer)->AddRef();
        ASSERT_EQ(graph->AddFilter(renderer, L"renderer"), S_OK);
    }
    void TearDown() override {
        // The graph holds references on both filters, so it has to go before the Release calls
        // below can return 0.
        graph.Reset();
        // Stays null when a test never got as far as creating a source.
        if (source) {
            EXPECT_EQ(static_cast<IBaseFilter*>(source)->Release(), 0u);
        }
        EXPECT_EQ(static_cast<IBaseFilter*>(renderer)->Release(), 0u);
        std::remove(path.c_str());
        // rmdir removes only an empty directory, so the file is deleted first.
        rmdir(dir.c_str());
    }
    // A source for stream `index`, connected to the renderer.
    void Connect(int index) {
        auto pFile = std::make_unique<CMediaFile>(path);
        // The format is read while pFile still owns the file; the next line moves it into the
        // source and leaves pFile null.
        ASSERT_EQ(MakeSourceMediaType(ReadStreamFormat(pFile->Stream(index)), &mt), S_OK);
        source = new CStreamSource(std::move(pFile), index, mt);
        static_cast<IBaseFilter*>(source)->AddRef();
        ASSERT_EQ(graph->AddFilter(source, L"source"), S_OK);
        ASSERT_EQ(graph->ConnectDirect(source->OutputPin(), renderer->InputPin(), nullptr), S_OK);
    }
    // A failed ASSERT in here leaves only this helper, and the calling test goes on with its own
    // checks.
    void RunToEnd() {
        CComRef<IMediaControl> control;
        CComRef<IMediaEvent> events;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        // Waits at most 10 seconds. EC_COMPLETE then tells a normal end of stream from an abort or
        // an error.
        EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // A graph keeps running after EC_COMPLETE until it is stopped, and a second RunToEnd needs
        // it stopped to start over.
        EXPECT_EQ(control->Stop(), S_OK);
    }

    std::string dir;
    std::string path;
    CComRef<IFilterGraph2> graph;
    CStreamSource* source = nullptr;
    CTestRenderer* renderer = nullptr;
    CMediaType mt;
};

TEST_F(StreamSource, DeliversVideoPacketsWithTimesAndSyncPoints) {
    Connect(0);
    // MP4 tags the stream "mp4v": not one of the FourCCs, so the private subtype.
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_Mpeg4MuxVideo0);
    EXPECT_EQ(mt.formattype, FORMAT_Mpeg4MuxVideoInfo);
    RunToEnd();
    const std::vector<TestSample> got = renderer->ReceivedSamples();
    ASSERT_EQ(got.size(), 3u);
    for (size_t n = 0; n < got.size(); ++n) {
        EXPECT_EQ(got[n].bytes, (std::vector<BYTE>{0x00, 0x00, 0x01, 0xB6, static_cast<BYTE>(n)})) << n;
        EXPECT_EQ(got[n].tStart, static_cast<REFERENCE_TIME>(n) * kFrame) << n;
        // Each sample stops where the next one starts; the last one ends at 3 * 400000 = 1200000.
        EXPECT_EQ(got[n].tStop, static_cast<REFERENCE_TIME>(n + 1) * kFrame) << n;
        EXPECT_EQ(got[n].bSyncPoint, n == 0) << n;
    }
    EXPECT_EQ(renderer->EndOfStreamCount(), 1);
    EXPECT_EQ(source->DeliveredCount(), 3);
    EXPECT_TRUE(source->StreamError().empty());
}

TEST_F(StreamSource, DeliversOnlyItsOwnStream) {
    // Stream 1 is the audio, whose packets lie between those of the video. Two samples instead of
    // five show that the others were passed over.
    Connect(1);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_MPEG1Payload);
    RunToEnd();
    const std::vector<TestSample> got = renderer->ReceivedSamples();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].bytes, (std::vector<BYTE>{0xFF, 0xFD, 0x00, 0x01}));
    EXPECT_EQ(got[1].tStart, 261224);
}

TEST_F(StreamSource, SeekingReportsDurationAndPosition) {
    Connect(0);
    CComRef<IMediaSeeking> seeking;
    ASSERT_EQ(source->OutputPin()->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 3 * kFrame);
    // CheckCapabilities gets the wanted flags and cuts them down to the supported ones; S_FALSE
    // says that only some of them are left.
    DWORD caps = AM_SEEKING_CanGetDuration | AM_SEEKING_CanSeekAbsolute;
    EXPECT_EQ(seeking->CheckCapabilities(&caps), S_FALSE);
    EXPECT_EQ(caps, static_cast<DWORD>(AM_SEEKING_CanGetDuration));
    LONGLONG position = 0;
    EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              E_NOTIMPL);
    // A call that asks for no move succeeds even with null positions; only real positioning is
    // refused.
    EXPECT_EQ(seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    RunToEnd();
    EXPECT_EQ(seeking->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 2 * kFrame);  // the start of the last sample delivered
}

TEST_F(StreamSource, SecondRunStartsFromTheBeginning) {
    Connect(0);
    RunToEnd();
    RunToEnd();
    // The renderer keeps the samples of both runs, 3 + 3 = 6, so index 3 is the first sample of
    // the second run.
    EXPECT_EQ(renderer->ReceivedSamples().size(), 6u);
    EXPECT_EQ(renderer->ReceivedSamples()[3].tStart, 0);
}

}  // namespace

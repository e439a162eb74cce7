// A whole run of the tool's graph (its sources, the multiplexer from its module,
// its renderer) on two separate minute-long inputs in queued mode, read by one
// streaming thread and by two: the sources stay in step, so the multiplexer's
// queues stay short however long the inputs.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "mp4/packetsink.h"
#include "platform/comref.h"
#include "source/leadgate.h"
#include "tempdir.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"
#include "testmedia.h"
#include "tools/muxmodule.h"
#include "tools/muxrun.h"
#include "tools/sourcegroups.h"

namespace {

// Counts the packets that reach the renderer.
class CCountingSink : public CPacketSink {
public:
    void Begin(const std::vector<BYTE>&, const std::vector<MuxTrack>&) override {}
    void Packet(const MuxTrack&, const MuxPacketView&, const MuxSampleInfo&) override { ++nPackets; }
    void End() override { bEnded = true; }

    std::atomic<long> nPackets{0};
    std::atomic<bool> bEnded{false};
};

// Keeps the largest number of samples queued in the multiplexer: those it has
// received less those that reached the sink. Both counts change only under the
// multiplexer's receive lock, which its callback runs under.
class CQueueDepthMeter : public CMuxStatisticsCallback {
public:
    explicit CQueueDepthMeter(const CCountingSink* pSink) : m_pSink(pSink) {}
    HRESULT OnSampleReceived(REFERENCE_TIME, LONG) override {
        nLargest = std::max(nLargest, nReceived - m_pSink->nPackets.load());
        ++nReceived;
        return S_OK;
    }
    HRESULT OnSamplePacked(REFERENCE_TIME, LONG) override { return S_OK; }
    HRESULT OnEndOfStreams() override { return S_OK; }

    long nReceived = 0;
    long nLargest = 0;

private:
    const CCountingSink* m_pSink;
};

class MuxRun : public ::testing::TestWithParam<int> {};

TEST_P(MuxRun, QueuedRunOfLongInputsKeepsTheQueuesShort) {
    const CTempDir tmp("tm_muxrun");
    ASSERT_TRUE(tmp.Ok());
    av_log_set_level(AV_LOG_QUIET);  // the payloads are not real frames
    const int nVideo = 1500, nAudio = 2297;  // one minute each
    const std::vector<std::string> paths = {tmp.Path("video.mp4"), tmp.Path("audio.mp4")};
    WriteTestMp4(paths[0], nVideo, 0);
    WriteTestMp4(paths[1], 0, nAudio);

    CCountingSink sink;
    CQueueDepthMeter meter(&sink);
    {
        CMuxRun run(FindMuxModule());
        std::ostringstream warnings;
        std::vector<SelectedInput> inputs = SelectStreams(paths, warnings);
        const std::vector<int> groups = GroupInputs(InputSizes(inputs), GetParam());
        run.AddSources(std::move(inputs), groups);
        run.AddRenderer(&sink);
        CComRef<IMpeg4MuxStatistics> statistics;
        ASSERT_EQ(run.Multiplexer()->QueryInterface(IID_IMpeg4MuxStatistics, statistics.OutVoid()), S_OK);
        ASSERT_EQ(statistics->SetStatisticsCallback(&meter), S_OK);
        CProgressBar progress(stderr, false);
        run.Run(&progress);
        statistics->SetStatisticsCallback(nullptr);
    }
    EXPECT_TRUE(sink.bEnded);
    EXPECT_EQ(sink.nPackets, nVideo + nAudio);
    EXPECT_EQ(meter.nReceived, nVideo + nAudio);
    // The sources stay within the lead (0.1 s) of each other, so what waits is the
    // leading input's frames of that lead and one more (4 to 6 audio frames, or 3
    // to 4 video frames); with sources that run freely it is about a thousand.
    EXPECT_LE(meter.nLargest, 8) << "largest queue depth";
}

INSTANTIATE_TEST_SUITE_P(Threads, MuxRun, ::testing::Values(1, 2));

}  // namespace

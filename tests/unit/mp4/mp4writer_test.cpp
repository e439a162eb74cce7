// The MP4 writer: streams from the track table, the temporary file beside the
// output, renamed only when complete and removed otherwise.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "libav/libavlog.h"
#include "libav/mediaerror.h"
#include "mp4/mp4writer.h"
#include "stream/muxstreamtypes.h"
#include "tempdir.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class Mp4Writer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.Ok());
        dir = tmp.Dir();
        output = tmp.Path("out.mp4");
    }

    static std::vector<MuxTrack> Tracks() {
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
        audio.rate = 22050;
        audio.config = {0xEB, 0x89, 0x00};  // Layer III, 22.05 kHz, mono
        return {video, audio};
    }
    static void WritePackets(CMp4Writer& writer, const std::vector<MuxTrack>& tracks) {
        const BYTE payload[4] = {0x00, 0x00, 0x01, 0xB6};
        for (int n = 0; n < 3; ++n) {
            MuxPacketView view;
            view.streamId = 1;
            view.pPayload = payload;
            view.cbPayload = sizeof(payload);
            MuxSampleInfo info;
            info.bHasTime = true;
            info.tStart = n * 400000;
            info.tStop = info.tStart + 400000;
            info.bSyncPoint = n == 0;
            writer.Packet(tracks[0], view, info);
        }
        // MPEG audio: 576 samples per frame at 22.05 kHz, 261224 units each.
        const BYTE frame[4] = {0xFF, 0xF3, 0x40, 0xC4};
        for (int n = 0; n < 2; ++n) {
            MuxPacketView view;
            view.streamId = 2;
            view.bTimeBlock = true;
            view.pPayload = frame;
            view.cbPayload = sizeof(frame);
            MuxSampleInfo info;
            info.bHasTime = true;
            info.tStart = n * 261224;
            info.tStop = info.tStart + 261224;
            info.bSyncPoint = true;
            writer.Packet(tracks[1], view, info);
        }
    }

    CTempDir tmp{"tm_mp4writer"};
    std::string dir;
    std::string output;
};

TEST_F(Mp4Writer, TemporaryNameBesideTheOutput) {
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(TemporaryPathFor("d/e/out.mp4"), "d/e/.out.mp4." + pid + ".part");
    EXPECT_EQ(TemporaryPathFor("out.mp4"), ".out.mp4." + pid + ".part");
    // Names up to the longest a file system takes: the temporary's name stays within
    // 255 bytes, shortened only where needed and never within a UTF-8 character.
    const std::string suffix = "." + pid + ".part";
    const size_t cbRoom = 255 - 1 - suffix.size();
    const std::string accent = "\xC3\xA9";  // U+00E9, two bytes
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {
        {std::string(cbRoom, 'a'), std::string(cbRoom, 'a')},
        {std::string(cbRoom + 1, 'a'), std::string(cbRoom, 'a')},
        {std::string(255, 'a'), std::string(cbRoom, 'a')},
        {std::string(cbRoom - 1, 'a') + accent + "b", std::string(cbRoom - 1, 'a')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TemporaryPathFor("d/" + c.name), "d/." + c.kept + suffix) << c.name.size();
        EXPECT_LE(TemporaryPathFor("d/" + c.name).size() - 2, 255u);
    }
}

TEST_F(Mp4Writer, RenamedWhenCompleteWithStreamsOfTheTable) {
    const std::vector<MuxTrack> tracks = Tracks();
    std::string temporary;
    {
        CMp4Writer writer(output);
        temporary = writer.TemporaryPath();
        EXPECT_TRUE(Exists(temporary));
        writer.Begin({}, tracks);
        WritePackets(writer, tracks);
        EXPECT_FALSE(Exists(output));
        writer.End();
    }
    EXPECT_FALSE(Exists(temporary));
    ASSERT_TRUE(Exists(output));

    AVFormatContext* pContext = nullptr;
    ASSERT_EQ(avformat_open_input(&pContext, output.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(pContext->nb_streams, 2u);
    const AVCodecParameters* video = pContext->streams[0]->codecpar;
    EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG4);
    // Picture size: the end-to-end runs read it back with a decoder; here the
    // payloads are not real frames.
    ASSERT_EQ(video->extradata_size, 5);
    EXPECT_EQ(video->extradata[3], 0xB0);
    const AVCodecParameters* audio = pContext->streams[1]->codecpar;
    EXPECT_EQ(audio->codec_type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(audio->sample_rate, 22050);
    EXPECT_EQ(pContext->streams[0]->nb_frames, 3);
    EXPECT_EQ(pContext->streams[1]->nb_frames, 2);
    avformat_close_input(&pContext);
}

// Every MPEG audio layer the configuration can name is written as MPEG-1/2 audio.
TEST_F(Mp4Writer, EachMpegAudioLayer) {
    // 11101 0100 0010 1 LL 00000: 44.1 kHz, stereo, MPEG-1, layer code LL.
    const std::vector<std::vector<BYTE>> configs = {{0xEA, 0x17, 0x00}, {0xEA, 0x16, 0x00}, {0xEA, 0x15, 0x00}};
    for (const std::vector<BYTE>& config : configs) {
        std::vector<MuxTrack> tracks(1);
        tracks[0].streamId = 1;
        tracks[0].streamType = MUXSTREAM_MPEG_AUDIO;
        tracks[0].rate = 44100;
        tracks[0].config = config;
        {
            CMp4Writer writer(output);
            writer.Begin({}, tracks);
            const BYTE frame[4] = {0xFF, 0xFD, 0x90, 0x00};
            MuxPacketView view;
            view.streamId = 1;
            view.pPayload = frame;
            view.cbPayload = sizeof(frame);
            MuxSampleInfo info;
            info.tStop = 261224;
            info.bSyncPoint = true;
            writer.Packet(tracks[0], view, info);
            writer.End();
        }
        AVFormatContext* pContext = nullptr;
        ASSERT_EQ(avformat_open_input(&pContext, output.c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(pContext->nb_streams, 1u);
        EXPECT_EQ(pContext->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
        EXPECT_EQ(pContext->streams[0]->codecpar->ch_layout.nb_channels, 2);
        avformat_close_input(&pContext);
        std::remove(output.c_str());
    }
}

// The streams in the order the file holds their packets.
std::vector<int> StreamsByFilePosition(const std::string& path) {
    AVFormatContext* pContext = nullptr;
    if (avformat_open_input(&pContext, path.c_str(), nullptr, nullptr) != 0) return {};
    std::vector<std::pair<int64_t, int>> packets;
    AVPacket* pPacket = av_packet_alloc();
    while (av_read_frame(pContext, pPacket) >= 0) {
        packets.emplace_back(pPacket->pos, pPacket->stream_index);
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    std::sort(packets.begin(), packets.end());
    std::vector<int> streams;
    for (const auto& packet : packets) streams.push_back(packet.second);
    return streams;
}

// Video at 0, 40 and 80 ms comes before audio at 0 and 26 ms: written as it comes,
// or interleaved by decode time (ties: the lower stream first).
TEST_F(Mp4Writer, OrderByDecodeTimeOrdersPacketsAcrossStreams) {
    const struct {
        bool bOrder;
        std::vector<int> streams;
    } cases[] = {{false, {0, 0, 0, 1, 1}}, {true, {0, 1, 1, 0, 0}}};
    for (const auto& c : cases) {
        const std::vector<MuxTrack> tracks = Tracks();
        {
            CMp4Writer writer(output);
            writer.SetOrderByDecodeTime(c.bOrder);
            writer.Begin({}, tracks);
            WritePackets(writer, tracks);
            writer.End();
        }
        EXPECT_EQ(StreamsByFilePosition(output), c.streams) << "ordered by decode time " << c.bOrder;
        std::remove(output.c_str());
    }
}

TEST_F(Mp4Writer, DestroyedBeforeEndLeavesNothing) {
    std::string temporary;
    {
        CMp4Writer writer(output);
        temporary = writer.TemporaryPath();
        const std::vector<MuxTrack> tracks = Tracks();
        writer.Begin({}, tracks);
        WritePackets(writer, tracks);
    }
    EXPECT_FALSE(Exists(temporary));
    EXPECT_FALSE(Exists(output));
}

// A stop before the end of the stream completes the file with every packet, or,
// told to discard, leaves nothing; a discarded writer refuses more packets.
TEST_F(Mp4Writer, StopCompletesTheFileOrDiscardsIt) {
    for (bool bDiscard : {false, true}) {
        SCOPED_TRACE(bDiscard ? "discard" : "keep");
        const std::vector<MuxTrack> tracks = Tracks();
        std::string temporary;
        {
            CMp4Writer writer(output);
            writer.SetDiscardOnStop(bDiscard);
            temporary = writer.TemporaryPath();
            writer.Begin({}, tracks);
            WritePackets(writer, tracks);
            writer.Stop();
            EXPECT_FALSE(Exists(temporary));
            if (bDiscard) EXPECT_THROW(WritePackets(writer, tracks), MediaError);
        }
        EXPECT_FALSE(Exists(temporary));
        EXPECT_EQ(Exists(output), !bDiscard);
        if (bDiscard) continue;
        AVFormatContext* pContext = nullptr;
        ASSERT_EQ(avformat_open_input(&pContext, output.c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(pContext->nb_streams, 2u);
        EXPECT_EQ(pContext->streams[0]->nb_frames, 3);
        EXPECT_EQ(pContext->streams[1]->nb_frames, 2);
        avformat_close_input(&pContext);
        std::remove(output.c_str());
    }
}

TEST_F(Mp4Writer, UnwritableDirectoryIsRefusedAtOnce) {
    try {
        CMp4Writer writer(dir + "/missing/out.mp4");
        FAIL() << "accepted";
    } catch (const MediaError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot write " + dir + "/missing/out.mp4: ", 0), 0u) << e.what();
    }
}

TEST_F(Mp4Writer, RefusesTracksItCannotWrite) {
    std::vector<MuxTrack> bad(1);
    bad[0].streamId = 4;
    bad[0].rate = 8000;
    bad[0].streamType = MUXSTREAM_AUDIO_1;
    {
        CMp4Writer writer(output);
        EXPECT_THROW(writer.Begin({}, bad), MediaError);
    }
    bad[0].streamType = MUXSTREAM_MPEG_AUDIO;
    bad[0].config = {0xEA, 0x14, 0x00};  // layer code 00
    {
        CMp4Writer writer(output);
        EXPECT_THROW(writer.Begin({}, bad), MediaError);
    }
    bad[0].config = {0xEA, 0x16, 0x00};
    bad[0].rate = 0;
    {
        CMp4Writer writer(output);
        EXPECT_THROW(writer.Begin({}, bad), MediaError);
    }
    EXPECT_FALSE(Exists(output));
}

}  // namespace

// Durations of samples whose times lie anywhere in the 64-bit range.
TEST(Mp4WriterTimes, SampleDurationIsZeroWhereTheSpanIsUnknownOrTooLong) {
    const AVRational video{1, 25};
    const AVRational fine{1, INT32_MAX};
    struct Case {
        REFERENCE_TIME tStart, tStop;
        AVRational timeBase;
        int64_t duration;
    } cases[] = {
        {0, 400000, video, 1},
        {-400000, 0, video, 1},
        {400000, 400000, video, 0},                             // no length
        {400000, 0, video, 0},                                  // stop before start
        {0x7000000000000000LL, -0x7000000000000000LL, video, 0},  // a stop time that wrapped
        {INT64_MIN, INT64_MAX, video, 0},                        // a span beyond the signed range
        {0, INT64_MAX, fine, 0},                                 // its value in the time base overflows
        {INT64_MAX - 400000, INT64_MAX, video, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SampleDuration(c.tStart, c.tStop, c.timeBase), c.duration) << c.tStart << " .. " << c.tStop;
}

TEST_F(Mp4Writer, StopTimeThatWrappedIsWrittenWithoutDuration) {
    std::vector<MuxTrack> tracks = Tracks();
    tracks.resize(1);
    {
        CMp4Writer writer(output);
        writer.Begin({}, tracks);
        const BYTE payload[4] = {0x00, 0x00, 0x01, 0xB6};
        MuxPacketView view;
        view.streamId = 1;
        view.pPayload = payload;
        view.cbPayload = sizeof(payload);
        MuxSampleInfo info;
        info.bHasTime = true;
        info.tStart = 0x7000000000000000LL;
        info.tStop = -0x7000000000000000LL;
        writer.Packet(tracks[0], view, info);
        writer.End();
    }
    EXPECT_TRUE(Exists(output));
}

namespace {

// Video frames in decode order with their presentation times, as a B-frame
// stream gives them: I P B B, the I decoded one frame before it is shown.
void WriteReorderedFrames(CMp4Writer& writer, const MuxTrack& track) {
    const BYTE payload[4] = {0x00, 0x00, 0x01, 0xB6};
    const REFERENCE_TIME kFrame = 400000;
    const REFERENCE_TIME decode[] = {-kFrame, 0, kFrame, 2 * kFrame};
    const REFERENCE_TIME present[] = {0, 3 * kFrame, kFrame, 2 * kFrame};
    for (int n = 0; n < 4; ++n) {
        MuxPacketView view;
        view.streamId = track.streamId;
        view.pPayload = payload;
        view.cbPayload = sizeof(payload);
        MuxSampleInfo info;
        info.bHasTime = true;
        info.tStart = decode[n];
        info.tStop = decode[n] + kFrame;
        info.bHasPresentationTime = true;
        info.tPresentation = present[n];
        info.bSyncPoint = n == 0;
        writer.Packet(track, view, info);
    }
}

}  // namespace

TEST_F(Mp4Writer, PresentationTimesBecomeCompositionOffsets) {
    std::vector<MuxTrack> tracks = Tracks();
    tracks.resize(1);
    {
        CMp4Writer writer(output);
        writer.Begin({}, tracks);
        WriteReorderedFrames(writer, tracks[0]);
        writer.End();
    }
    AVFormatContext* pContext = nullptr;
    ASSERT_EQ(avformat_open_input(&pContext, output.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(avformat_find_stream_info(pContext, nullptr), 0);
    const AVRational timeBase = pContext->streams[0]->time_base;
    AVPacket* pPacket = av_packet_alloc();
    std::vector<double> shown, decoded;
    while (av_read_frame(pContext, pPacket) >= 0) {
        shown.push_back(pPacket->pts * av_q2d(timeBase));
        decoded.push_back(pPacket->dts * av_q2d(timeBase));
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    const std::vector<double> expectShown = {0, 0.12, 0.04, 0.08};
    const std::vector<double> expectDecoded = {-0.04, 0, 0.04, 0.08};
    ASSERT_EQ(shown.size(), 4u);
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_NEAR(shown[n], expectShown[n], 1e-3) << n;
        EXPECT_NEAR(decoded[n], expectDecoded[n], 1e-3) << n;
    }
}

TEST_F(Mp4Writer, TagsOfTheFileAndItsTracks) {
    const std::vector<MuxTrack> tracks = Tracks();
    {
        CMp4Writer writer(output);
        writer.SetTags({{"title", "A Title"}, {"artist", "An Artist"}, {"track", "4/12"}},
                       {{{"language", "ger"}}, {}});
        writer.Begin({}, tracks);
        WritePackets(writer, tracks);
        writer.End();
    }
    AVFormatContext* pContext = nullptr;
    ASSERT_EQ(avformat_open_input(&pContext, output.c_str(), nullptr, nullptr), 0);
    auto tag = [](AVDictionary* pDictionary, const char* pKey) {
        const AVDictionaryEntry* pEntry = av_dict_get(pDictionary, pKey, nullptr, 0);
        return pEntry ? std::string(pEntry->value) : std::string("(none)");
    };
    EXPECT_EQ(tag(pContext->metadata, "title"), "A Title");
    EXPECT_EQ(tag(pContext->metadata, "artist"), "An Artist");
    EXPECT_EQ(tag(pContext->metadata, "track"), "4/12");
    EXPECT_EQ(tag(pContext->streams[0]->metadata, "language"), "ger");
    EXPECT_EQ(tag(pContext->streams[1]->metadata, "language"), "und");
    avformat_close_input(&pContext);
}

// MPEG-2.5 audio (8, 11.025, 12 kHz) is written, as ffmpeg does with -strict -1.
TEST_F(Mp4Writer, LowSampleRatesOfMpeg25) {
    for (DWORD rate : {8000u, 11025u, 12000u}) {
        std::vector<MuxTrack> tracks = Tracks();
        tracks[1].rate = rate;
        CMp4Writer writer(output);
        EXPECT_NO_THROW(writer.Begin({}, tracks)) << rate;
    }
}

// Where libavformat refuses, the error says its reason, not an errno text.
TEST_F(Mp4Writer, RefusalOfLibavformatInWords) {
    KeepLibavErrors();
    std::vector<MuxTrack> tracks = Tracks();
    tracks[0].width = 0;
    CMp4Writer writer(output);
    try {
        writer.Begin({}, tracks);
        FAIL() << "accepted";
    } catch (const MediaError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("cannot write the MP4 header of " + output + ": "), std::string::npos) << text;
        EXPECT_NE(text.find("dimensions not set"), std::string::npos) << text;
        EXPECT_EQ(text.find("Invalid argument"), std::string::npos) << text;
    }
}

namespace {

// Per stream, what libavformat reads back: decode and presentation times,
// durations, sizes and sync flags.
struct ReadPacket {
    int64_t dts, pts, duration;
    int size;
    bool bKey;
    bool operator==(const ReadPacket& o) const {
        return dts == o.dts && pts == o.pts && duration == o.duration && size == o.size && bKey == o.bKey;
    }
};
using ReadStreams = std::vector<std::vector<ReadPacket>>;

ReadStreams ReadBack(const std::string& path) {
    AVFormatContext* pContext = nullptr;
    if (avformat_open_input(&pContext, path.c_str(), nullptr, nullptr) != 0) return {};
    ReadStreams streams(pContext->nb_streams);
    AVPacket* pPacket = av_packet_alloc();
    while (av_read_frame(pContext, pPacket) >= 0) {
        streams[pPacket->stream_index].push_back({pPacket->dts, pPacket->pts, pPacket->duration, pPacket->size,
                                                  (pPacket->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    return streams;
}

// The top-level box types of the file, and those inside its first moov.
std::vector<std::string> BoxTypes(const std::string& path, bool bInsideMoov) {
    FILE* pFile = std::fopen(path.c_str(), "rb");
    std::vector<std::string> types;
    if (!pFile) return types;
    long end = 0;
    std::fseek(pFile, 0, SEEK_END);
    end = std::ftell(pFile);
    for (long at = 0; at + 8 <= end;) {
        unsigned char head[8];
        std::fseek(pFile, at, SEEK_SET);
        if (std::fread(head, 1, 8, pFile) != 8) break;
        const long size = (long(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        const std::string type(reinterpret_cast<char*>(head) + 4, 4);
        if (size < 8) break;
        if (bInsideMoov && type == "moov") {
            end = at + size;  // its children instead
            at += 8;
            types.clear();
            bInsideMoov = false;
            continue;
        }
        types.push_back(type);
        at += size;
    }
    std::fclose(pFile);
    return types;
}

bool Has(const std::vector<std::string>& types, const std::string& type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// 3 s of video (a sync frame every 0.4 s, B-frame reordering: each P frame shown
// after the B frame that follows it) and of audio, interleaved by decode time,
// payloads of uneven sizes so that a sample moved or lost shows.
void WriteSeconds(CMp4Writer& writer, const std::vector<MuxTrack>& tracks, int videoFrames = 75) {
    std::vector<BYTE> payload(400, 0x5A);
    const REFERENCE_TIME kFrame = 400000, kAudio = 261224;
    int audio = 0;
    for (int n = 0; n < videoFrames; ++n) {
        const REFERENCE_TIME tVideo = (n - 1) * kFrame;
        for (; audio * kAudio <= tVideo; ++audio) {
            MuxPacketView view;
            view.streamId = 2;
            view.pPayload = payload.data();
            view.cbPayload = 100 + audio % 13;
            MuxSampleInfo info;
            info.bHasTime = true;
            info.tStart = audio * kAudio;
            info.tStop = info.tStart + kAudio;
            info.bSyncPoint = true;
            writer.Packet(tracks[1], view, info);
        }
        MuxPacketView view;
        view.streamId = 1;
        view.pPayload = payload.data();
        view.cbPayload = 200 + n % 17;
        MuxSampleInfo info;
        info.bHasTime = true;
        info.tStart = tVideo;
        info.tStop = tVideo + kFrame;
        info.bHasPresentationTime = true;
        // I at 0, then pairs: P shown two frames on, B shown one frame on.
        const int k = n % 10;
        info.tPresentation = tVideo + (k == 0 ? kFrame : (k % 2 == 1 ? 2 * kFrame : 0));
        info.bSyncPoint = k == 0;
        writer.Packet(tracks[0], view, info);
    }
}

}  // namespace

// Every mode reads back with the plain file's samples and times; a finished
// fragmented recording is an ordinary MP4 (no fragments, no mvex), fast start has
// its index before the media data.
TEST_F(Mp4Writer, ModesWriteThePlainFilesSamples) {
    const std::vector<MuxTrack> tracks = Tracks();
    auto write = [&](REFERENCE_TIME tFragment, bool bFastStart, bool bOrder) {
        CMp4Writer writer(output);
        writer.SetFragmentDuration(tFragment);
        writer.SetFastStart(bFastStart);
        writer.SetOrderByDecodeTime(bOrder);
        writer.Begin({}, tracks);
        WriteSeconds(writer, tracks);
        writer.End();
    };
    write(0, false, false);
    const ReadStreams plain = ReadBack(output);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(plain[0].size(), 75u);
    const struct {
        REFERENCE_TIME tFragment;
        bool bFastStart, bOrder;
    } cases[] = {{5000000, false, false}, {1, false, false}, {8000000, false, true}, {100000000, false, false},
                 {0, true, false}};
    for (const auto& c : cases) {
        write(c.tFragment, c.bFastStart, c.bOrder);
        const std::string label = std::to_string(c.tFragment) + (c.bFastStart ? " fast start" : "");
        EXPECT_TRUE(ReadBack(output) == plain) << label;
        const std::vector<std::string> top = BoxTypes(output, false);
        EXPECT_FALSE(Has(top, "moof") || Has(top, "mfra")) << label;
        EXPECT_FALSE(Has(BoxTypes(output, true), "mvex")) << label;
        const auto moov = std::find(top.begin(), top.end(), "moov");
        const auto mdat = std::find(top.begin(), top.end(), "mdat");
        ASSERT_TRUE(moov != top.end() && mdat != top.end()) << label;
        EXPECT_EQ(moov < mdat, c.bFastStart) << label;
    }
}

// While recording, the temporary file plays up to the last fragment made: the
// fragments of 0.4 s each end at a sync frame, and each is in the file without
// waiting for more (the writer's background thread is given a moment).
TEST_F(Mp4Writer, FragmentsReachTheFileWhileRecording) {
    const std::vector<MuxTrack> tracks = Tracks();
    CMp4Writer writer(output);
    writer.SetFragmentDuration(4000000);
    writer.Begin({}, tracks);
    // 25 frames: fragments end at the sync frames 10 and 20, frames 20 to 24
    // are held for the next.
    WriteSeconds(writer, tracks, 25);
    ReadStreams streams;
    for (int n = 0; n < 500 && (streams.size() != 2 || streams[0].size() != 20); ++n) {
        usleep(10000);
        streams = ReadBack(writer.TemporaryPath());
    }
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].size(), 20u);
    EXPECT_FALSE(streams[1].empty());
    EXPECT_TRUE(Has(BoxTypes(writer.TemporaryPath(), false), "moof"));
}

TEST_F(Mp4Writer, RefusesFragmentSettingsItCannotWrite) {
    const struct {
        REFERENCE_TIME tFragment;
        bool bFastStart;
        const char* message;
    } cases[] = {{-1, false, "negative"}, {10000000, true, "fast start cannot be combined with fragments"}};
    for (const auto& c : cases) {
        CMp4Writer writer(output);
        writer.SetFragmentDuration(c.tFragment);
        writer.SetFastStart(c.bFastStart);
        try {
            writer.Begin({}, Tracks());
            ADD_FAILURE() << "accepted " << c.tFragment;
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

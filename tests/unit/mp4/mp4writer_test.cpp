// The MP4 writer: streams from the track table, the temporary file beside the
// output, renamed only when complete and removed otherwise.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "libav/libavlog.h"
#include "libav/mediaerror.h"
#include "mp4/mp4writer.h"
#include "mp4/trackcodec.h"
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

// Every MPEG audio layer the configuration can name is written as MPEG-1/2 audio,
// without decoder configuration (the multiplexer's 3 bytes are its own).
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
        EXPECT_EQ(pContext->streams[0]->codecpar->extradata_size, 0);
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

// Each refusal is one line that says why: a stream type no MP4 holds, a kind
// the output's format does not hold (naming the extension that does), a bad
// configuration or rate. Nothing is left behind.
TEST_F(Mp4Writer, RefusesTracksItCannotWrite) {
    const struct {
        LONG streamType;
        DWORD rate;
        std::vector<BYTE> config;
        const char* name;
        const char* message;
    } cases[] = {
        {2, 8000, {}, "out.mp4", "stream type 2 cannot be written to MP4"},
        {MUXSTREAM_UNKNOWN, 8000, {}, "out.3gp", "stream type -1 cannot be written to MP4"},
        {MUXSTREAM_MPEG_AUDIO, 44100, {0xEA, 0x14, 0x00}, "out.mp4", "names no layer"},  // layer code 00
        {MUXSTREAM_MPEG_AUDIO, 0, {0xEA, 0x16, 0x00}, "out.mp4", "has a rate of 0"},
        {MUXSTREAM_VIDEO_4, 25000, {}, "out.mp4", "track 4 is H.263, which a .mp4 file does not hold: name the output .3gp"},
        {MUXSTREAM_AUDIO_6, 8000, {}, "out.MP4", "track 4 is AMR, which a .mp4 file does not hold: name the output .3gp"},
        {MUXSTREAM_AUDIO_7, 16000, {}, "out.m4a", "name the output .3gp"},
        {MUXSTREAM_AUDIO_7, 22050, {}, "out.3gp", "AMR at 22050 Hz"},
        {MUXSTREAM_MPEG_AUDIO, 44100, {0xEA, 0x16, 0x00}, "out.3gp", "MPEG audio, which a .3gp file does not hold: name the output .mp4"},
        {MUXSTREAM_VIDEO_5, 25000, {}, "out.m4a", "H.264, which a .m4a file does not hold: name the output .mp4"},
    };
    for (const auto& c : cases) {
        std::vector<MuxTrack> bad(1);
        bad[0].streamId = 4;
        bad[0].streamType = c.streamType;
        bad[0].rate = c.rate;
        bad[0].width = 176;
        bad[0].height = 144;
        bad[0].config = c.config;
        const std::string path = tmp.Path(c.name);
        try {
            CMp4Writer writer(path);
            writer.Begin({}, bad);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(Exists(path)) << c.name;
    }
}

// Each kind in the formats that hold it: the codec, the configuration, the
// brand of the file (by the output's extension) as libavformat reads them back.
TEST_F(Mp4Writer, EachKindInItsFormat) {
    auto track = [](BYTE id, LONG type, DWORD rate, std::vector<BYTE> config) {
        MuxTrack t;
        t.streamId = id;
        t.streamType = type;
        t.rate = rate;
        t.width = type == MUXSTREAM_VIDEO_4 || type == MUXSTREAM_VIDEO_5 || type == MUXSTREAM_MPEG4_VIDEO ? 176 : 0;
        t.height = t.width ? 144 : 0;
        t.config = std::move(config);
        return t;
    };
    const std::vector<BYTE> avcC = {0x01, 0x42, 0xC0, 0x0A, 0xFF, 0xE1, 0x00, 0x04, 0x67, 0x42, 0xC0, 0x0A,
                                    0x01, 0x00, 0x02, 0x68, 0xCB};
    const std::vector<BYTE> asc = {0x11, 0x90};  // AAC LC, 48 kHz, stereo
    const struct {
        const char* name;
        std::vector<MuxTrack> tracks;
        std::vector<AVCodecID> codecs;
        const char* brand;
    } cases[] = {
        {"out.mp4", {track(1, MUXSTREAM_VIDEO_5, 25000, avcC), track(2, MUXSTREAM_AUDIO_1, 48000, asc)},
         {AV_CODEC_ID_H264, AV_CODEC_ID_AAC}, "isom"},
        {"out.m4a", {track(1, MUXSTREAM_AUDIO_1, 48000, asc)}, {AV_CODEC_ID_AAC}, "M4A "},
        {"out.3gp",
         {track(1, MUXSTREAM_VIDEO_4, 25000, {}), track(2, MUXSTREAM_AUDIO_6, 8000, {}),
          track(3, MUXSTREAM_AUDIO_7, 16000, {}), track(4, MUXSTREAM_VIDEO_5, 25000, avcC)},
         {AV_CODEC_ID_H263, AV_CODEC_ID_AMR_NB, AV_CODEC_ID_AMR_WB, AV_CODEC_ID_H264}, "3gp6"},
    };
    const BYTE payload[8] = {0x3C, 0x00, 0x00, 0x80, 0x02, 0x1C, 0x00, 0x00};
    for (const auto& c : cases) {
        const std::string path = tmp.Path(c.name);
        {
            CMp4Writer writer(path);
            writer.Begin({}, c.tracks);
            for (const MuxTrack& t : c.tracks) {
                MuxPacketView view;
                view.streamId = t.streamId;
                view.pPayload = payload;
                view.cbPayload = sizeof(payload);
                MuxSampleInfo info;
                info.bHasTime = true;
                info.tStop = 200000;
                info.bSyncPoint = true;
                writer.Packet(t, view, info);
            }
            writer.End();
        }
        AVFormatContext* pContext = nullptr;
        ASSERT_EQ(avformat_open_input(&pContext, path.c_str(), nullptr, nullptr), 0) << c.name;
        const AVDictionaryEntry* brand = av_dict_get(pContext->metadata, "major_brand", nullptr, 0);
        EXPECT_STREQ(brand ? brand->value : "", c.brand) << c.name;
        ASSERT_EQ(pContext->nb_streams, c.codecs.size()) << c.name;
        for (size_t n = 0; n < c.codecs.size(); ++n) {
            const AVCodecParameters* par = pContext->streams[n]->codecpar;
            EXPECT_EQ(par->codec_id, c.codecs[n]) << c.name << " stream " << n;
            const std::vector<BYTE>& config = c.tracks[n].config;
            EXPECT_EQ(std::vector<BYTE>(par->extradata, par->extradata + par->extradata_size), config)
                << c.name << " stream " << n;
            if (par->codec_id == AV_CODEC_ID_AAC) {
                EXPECT_EQ(par->ch_layout.nb_channels, 2) << c.name;
            }
        }
        avformat_close_input(&pContext);
    }
}

// The channel count an AudioSpecificConfig names, with the sampling rate given
// by index or explicitly (index 15 and 24 bits).
TEST(Mp4WriterAac, ChannelsOfTheConfiguration) {
    const struct {
        std::vector<BYTE> config;
        int channels;
    } cases[] = {
        {{0x12, 0x10}, 2},                    // LC, 44.1 kHz, stereo
        {{0x11, 0x88}, 1},                    // LC, 48 kHz, mono
        {{0x11, 0xB0}, 6},                    // 5.1
        {{0x11, 0xB8}, 8},                    // configuration 7: 7.1
        {{0x11, 0x80}, 0},                    // a program config element names them
        {{0x17, 0x80, 0x01, 0xF4, 0x10}, 2},  // explicit 1000 Hz, stereo
        {{0x17, 0x80}, 0},                    // cut short
        {{0x12}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AacChannelsOf(c.config), c.channels) << int(c.config[0]) << " " << c.config.size();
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

// The esds fields of the index-th esds box of path: bufferSizeDB, maxBitrate
// and avgBitrate (libavformat writes each descriptor length in 4 bytes).
struct EsdsRates {
    uint32_t bufferSize = 0, maxBitrate = 0, avgBitrate = 0;
};
EsdsRates ReadEsds(const std::string& path, int index) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (f) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    const std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("esds");
    for (int n = 0; n < index && at != std::string::npos; ++n) at = text.find("esds", at + 4);
    EsdsRates rates;
    if (at == std::string::npos || at + 34 > bytes.size()) return rates;
    auto be = [&](size_t pos, int n) {
        uint32_t v = 0;
        for (int k = 0; k < n; ++k) v = v << 8 | bytes[pos + k];
        return v;
    };
    rates.bufferSize = be(at + 23, 3);
    rates.maxBitrate = be(at + 26, 4);
    rates.avgBitrate = be(at + 30, 4);
    return rates;
}

// What the caller tells of the input streams and the chapters reach the file as
// ffmpeg's copy writes them: the video timescale from the input's time base (a
// millisecond clock becomes 16000), the sample aspect ratio (pasp), maxBitrate
// and bufferSizeDB from the bit rate and CPB properties; chapters with titles.
// Without them (the default) the track table alone decides.
TEST_F(Mp4Writer, StreamDetailsAndChaptersAsGiven) {
    const std::vector<MuxTrack> tracks = Tracks();
    size_t cbProps = 0;
    AVCPBProperties* pProps = av_cpb_properties_alloc(&cbProps);
    ASSERT_TRUE(pProps);
    pProps->max_bitrate = 900000;
    pProps->buffer_size = 8 * 20000;
    const uint8_t* pPropBytes = reinterpret_cast<const uint8_t*>(pProps);
    StreamDetails video;
    video.timeBase = {1, 1000};
    video.avgFrameRate = {25, 1};
    video.sampleAspect = {16, 11};
    video.sideData.push_back({AV_PKT_DATA_CPB_PROPERTIES, std::vector<uint8_t>(pPropBytes, pPropBytes + cbProps)});
    av_free(pProps);
    StreamDetails audio;
    audio.bitRate = 128000;
    const std::vector<Chapter> chapters = {{1, {1, 1000}, 0, 60, {{"title", "One"}}},
                                           {2, {1, 1000}, 60, 120, {{"title", "Two"}}}};
    for (bool bDetails : {false, true}) {
        {
            CMp4Writer writer(output);
            if (bDetails) {
                writer.SetStreamDetails({video, audio});
                writer.SetChapters(chapters);
            }
            writer.Begin({}, tracks);
            WritePackets(writer, tracks);
            writer.End();
        }
        AVFormatContext* pContext = nullptr;
        ASSERT_EQ(avformat_open_input(&pContext, output.c_str(), nullptr, nullptr), 0);
        const AVStream* pVideo = pContext->streams[0];
        EXPECT_EQ(pVideo->time_base.den, bDetails ? 16000 : 12800) << bDetails;
        EXPECT_EQ(av_cmp_q(pVideo->sample_aspect_ratio, bDetails ? AVRational{16, 11} : AVRational{0, 1}), 0)
            << bDetails;
        ASSERT_EQ(pContext->nb_chapters, bDetails ? 2u : 0u);
        for (unsigned n = 0; n < pContext->nb_chapters; ++n) {
            const AVChapter* pChapter = pContext->chapters[n];
            EXPECT_EQ(av_rescale_q(pChapter->start, pChapter->time_base, {1, 1000}), chapters[n].start) << n;
            const AVDictionaryEntry* pTitle = av_dict_get(pChapter->metadata, "title", nullptr, 0);
            EXPECT_STREQ(pTitle ? pTitle->value : "", chapters[n].tags[0].second.c_str()) << n;
        }
        avformat_close_input(&pContext);
        const EsdsRates videoRates = ReadEsds(output, 0), audioRates = ReadEsds(output, 1);
        EXPECT_EQ(videoRates.maxBitrate, bDetails ? 900000u : videoRates.avgBitrate) << bDetails;
        EXPECT_EQ(videoRates.bufferSize, bDetails ? 20000u : 0u) << bDetails;
        EXPECT_EQ(audioRates.maxBitrate, bDetails ? 128000u : audioRates.avgBitrate) << bDetails;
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

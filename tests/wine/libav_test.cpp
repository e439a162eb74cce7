// The FFmpeg libraries cross-built for the windows build, run in Wine: they read
// the repository's sample (AVI with MPEG-4 video and MP2 audio) through the file
// protocol and remux it into MP4 with the mp4 muxer, which they read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct Probe {
    int streams = 0;
    AVCodecID codecs[2] = {AV_CODEC_ID_NONE, AV_CODEC_ID_NONE};
    int width = 0, height = 0, sampleRate = 0;
    long packets = 0;
};

// Opens path, probes it and counts its packets; an empty probe when it cannot.
Probe ProbeFile(const std::string& path) {
    Probe probe;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return probe;
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        probe.streams = static_cast<int>(in->nb_streams);
        for (unsigned i = 0; i < in->nb_streams && i < 2; ++i) {
            const AVCodecParameters* par = in->streams[i]->codecpar;
            probe.codecs[i] = par->codec_id;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO) probe.width = par->width, probe.height = par->height;
            if (par->codec_type == AVMEDIA_TYPE_AUDIO) probe.sampleRate = par->sample_rate;
        }
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(in, pkt) >= 0) {
            ++probe.packets;
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&in);
    return probe;
}

// Copies every packet of in's streams into an MP4 at path; false on any failure.
bool Remux(const std::string& inPath, const std::string& outPath) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, inPath.c_str(), nullptr, nullptr) < 0) return false;
    AVFormatContext* out = nullptr;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, "mp4", outPath.c_str()) >= 0;
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        AVStream* st = avformat_new_stream(out, nullptr);
        ok = st && avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar) >= 0;
        if (ok) st->codecpar->codec_tag = 0, st->time_base = in->streams[i]->time_base;
    }
    ok = ok && avio_open(&out->pb, outPath.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVPacket* pkt = av_packet_alloc();
    while (ok && av_read_frame(in, pkt) >= 0) {
        av_packet_rescale_ts(pkt, in->streams[pkt->stream_index]->time_base,
                             out->streams[pkt->stream_index]->time_base);
        ok = av_interleaved_write_frame(out, pkt) >= 0;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    ok = ok && av_write_trailer(out) >= 0;
    if (out) {
        avio_closep(&out->pb);
        avformat_free_context(out);
    }
    avformat_close_input(&in);
    return ok;
}

TEST(CrossBuiltLibav, ReadsTheSampleAndRemuxesItToMp4) {
    av_log_set_level(AV_LOG_QUIET);
    const Probe sample = ProbeFile(TM_SAMPLE_PATH);
    ASSERT_EQ(sample.streams, 2);
    EXPECT_EQ(sample.codecs[0], AV_CODEC_ID_MPEG4);
    EXPECT_EQ(sample.codecs[1], AV_CODEC_ID_MP2);
    EXPECT_EQ(sample.width, 176);
    EXPECT_EQ(sample.height, 144);
    EXPECT_EQ(sample.sampleRate, 44100);
    EXPECT_GT(sample.packets, 50);

    const std::string out = "libav_test_remux.mp4";
    ASSERT_TRUE(Remux(TM_SAMPLE_PATH, out));
    const Probe remuxed = ProbeFile(out);
    std::remove(out.c_str());
    EXPECT_EQ(remuxed.streams, 2);
    EXPECT_EQ(remuxed.codecs[0], AV_CODEC_ID_MPEG4);
    // MP4 has one object type for every MPEG-1 audio layer: read back as mp3.
    EXPECT_EQ(remuxed.codecs[1], AV_CODEC_ID_MP3);
    EXPECT_EQ(remuxed.width, 176);
    EXPECT_EQ(remuxed.packets, sample.packets);
}

}  // namespace

// Reading a fragmented MP4's sample positions back, and the index rewrite's
// refusals: damaged fragments, and fragments that do not hold the index's samples.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "mp4/fragmentfinaliser.h"
#include "mp4/fragmentlayout.h"
#include "mp4/isobox.h"
#include "tempdir.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator takes raw bytes and skips no whitespace. A file that cannot be opened
    // gives an empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The unnamed stream is closed at the end of this statement, so the bytes are on file before
    // the caller reads them back. Opening truncates, so a shorter version leaves no tail of the
    // longer one it replaces.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An audio-only MP4 of 12 frames (frame n: n + 1 bytes of value n), plain, or
// in fragments of 4 frames with those movflags.
void WriteAudioMp4(const std::string& path, const char* pMovflags) {
    AVFormatContext* pContext = nullptr;
    // A failed ASSERT leaves this helper only; the calling test carries on and fails at its own
    // checks.
    ASSERT_GE(avformat_alloc_output_context2(&pContext, nullptr, "mp4", path.c_str()), 0);
    AVStream* pStream = avformat_new_stream(pContext, nullptr);
    pStream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    pStream->codecpar->codec_id = AV_CODEC_ID_MP3;
    pStream->codecpar->sample_rate = 44100;
    av_channel_layout_default(&pStream->codecpar->ch_layout, 2);
    pStream->time_base = AVRational{1, 44100};
    ASSERT_GE(avio_open(&pContext->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    AVDictionary* pOptions = nullptr;
    if (*pMovflags) {
        av_dict_set(&pOptions, "movflags", pMovflags, 0);
        // The value is in microseconds. Three frames last about 78 ms and four about 104 ms, so a
        // fragment closes after its fourth frame and 12 frames make three fragments.
        av_dict_set(&pOptions, "frag_duration", "100000", 0);  // 4 frames of 1152 samples
    }
    ASSERT_GE(avformat_write_header(pContext, &pOptions), 0);
    av_dict_free(&pOptions);
    for (int n = 0; n < 12; ++n) {
        std::vector<uint8_t> frame(n + 1, static_cast<uint8_t>(n));
        AVPacket* pPacket = av_packet_alloc();
        // The packet borrows the vector's bytes and its buf stays null, so av_packet_free does not
        // release them. The vector must outlive the write call.
        pPacket->data = frame.data();
        pPacket->size = n + 1;
        // Times count audio samples, which is right because the mp4 muxer keeps the sample rate as
        // an audio track's time base. Elsewhere they would need rescaling after the header is
        // written.
        pPacket->pts = pPacket->dts = n * 1152;
        pPacket->duration = 1152;
        pPacket->flags = AV_PKT_FLAG_KEY;
        EXPECT_GE(av_write_frame(pContext, pPacket), 0);
        av_packet_free(&pPacket);
    }
    ASSERT_GE(av_write_trailer(pContext), 0);
    // The trailer still writes through pb, so closing comes after it; avformat_free_context would
    // not close pb itself.
    avio_closep(&pContext->pb);
    avformat_free_context(pContext);
}

bool ReadLayout(const std::string& path, FragmentLayout* pLayout, std::string* pError) {
    AVIOContext* pInput = nullptr;
    // A failed open returns false with pError untouched, so the caller sees an empty message.
    if (avio_open(&pInput, path.c_str(), AVIO_FLAG_READ) < 0) return false;
    const bool bOk = ReadFragmentLayout(pInput, pLayout, pError);
    avio_closep(&pInput);
    return bOk;
}

class FragmentFinaliser : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.Ok()); }
    CTempDir tmp{"tm_fragments"};
};

// Every sample where the fragments say: each of the 12 frames found at its
// bytes, in order, over three fragments.
TEST_F(FragmentFinaliser, LayoutFindsEverySampleOfTheFragments) {
    const std::string path = tmp.Path("frag.mp4");
    WriteAudioMp4(path, "empty_moov+frag_keyframe");
    const std::vector<uint8_t> bytes = ReadAll(path);
    FragmentLayout layout;
    std::string error;
    ASSERT_TRUE(ReadLayout(path, &layout, &error)) << error;
    size_t moofs = 0;
    for (const FileBox& box : layout.boxes) moofs += box.type == BoxType("moof");
    EXPECT_EQ(moofs, 3u);
    // Checked before begin() is dereferenced below; the file has a single audio track, hence one
    // entry.
    ASSERT_EQ(layout.samples.size(), 1u);
    const std::vector<SampleSpan>& samples = layout.samples.begin()->second;
    ASSERT_EQ(samples.size(), 12u);
    for (size_t n = 0; n < samples.size(); ++n) {
        // Length and value both depend on n, so a span that pointed at a neighbouring frame could
        // not pass.
        ASSERT_EQ(samples[n].size, n + 1);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + samples[n].offset,
                                       bytes.begin() + samples[n].offset + samples[n].size),
                  std::vector<uint8_t>(n + 1, static_cast<uint8_t>(n)))
            << n;
    }
}

// Damage found, not read past: a file cut inside its last box, a sample count
// that runs past the file.
TEST_F(FragmentFinaliser, LayoutRefusesDamagedFragments) {
    const std::string path = tmp.Path("frag.mp4");
    WriteAudioMp4(path, "empty_moov+frag_keyframe");
    const std::vector<uint8_t> bytes = ReadAll(path);
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    std::vector<uint8_t> counted = bytes;
    // The last fragment's trun: version and flags, then its sample count.
    const size_t trun = std::string(counted.begin(), counted.end()).rfind("trun");
    ASSERT_NE(trun, std::string::npos);
    // The offset counts from the type field: 4 bytes of "trun" and 4 of version and flags, so the
    // count is at 8. The run really holds 4 samples (frames 8 to 11).
    WriteU32(counted.data() + trun + 8, 1000);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {{"cut", cut, "top-level boxes do not parse"}, {"counted", counted, "does not parse"}};
    for (const auto& c : cases) {
        WriteAll(path, c.bytes);
        FragmentLayout layout;
        std::string error;
        EXPECT_FALSE(ReadLayout(path, &layout, &error)) << c.name;
        // The text is checked as well as the refusal, since a file that failed to open would also
        // return false, but with an empty error.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// The index's samples and the fragments' must agree in number and size; where
// they do, the chunk offsets point at the fragments' samples.
TEST_F(FragmentFinaliser, RelocationNeedsTheIndexesSamples) {
    const std::string plainPath = tmp.Path("plain.mp4"), fragPath = tmp.Path("frag.mp4");
    WriteAudioMp4(plainPath, "");
    WriteAudioMp4(fragPath, "empty_moov+frag_keyframe");
    FragmentLayout plain, fragments;
    std::string error;
    // From the plain file only the box list is used, to cut out its moov; the sample spans come
    // from the fragmented one.
    ASSERT_TRUE(ReadLayout(plainPath, &plain, &error)) << error;
    ASSERT_TRUE(ReadLayout(fragPath, &fragments, &error)) << error;
    const std::vector<uint8_t> bytes = ReadAll(plainPath);
    std::vector<uint8_t> moov;
    for (const FileBox& box : plain.boxes) {
        if (box.type == BoxType("moov")) moov.assign(bytes.begin() + box.offset, bytes.begin() + box.offset + box.size);
    }
    ASSERT_FALSE(moov.empty());
    std::vector<uint8_t> relocated;
    ASSERT_TRUE(RelocateIndex(moov, fragments, &relocated, &error)) << error;
    std::vector<IsoBox> boxes;
    ASSERT_TRUE(ParseBoxes(relocated.data(), relocated.size(), &boxes));
    // The relocated bytes start with the moov's own header, so boxes[0] is the moov and trak its
    // direct child.
    const IsoBox* pStbl = boxes[0].Child(BoxType("trak"))->Child(BoxType("mdia"))->Child(BoxType("minf"))->Child(
        BoxType("stbl"));
    const IsoBox* pStco = pStbl->Child(BoxType("stco"));
    // An index with 64-bit offsets would hold co64 instead; the test then stops here, before the
    // pointer is used.
    ASSERT_NE(pStco, nullptr);
    const std::vector<SampleSpan>& samples = fragments.samples.begin()->second;
    // The payload begins with 4 bytes of version and flags, then the entry count at 4 and the
    // 32-bit offsets from 8 on. Chunk n starts at sample 4n: entries at 8, 12 and 16 must equal
    // the offsets of samples 0, 4 and 8.
    ASSERT_EQ(ReadU32(pStco->payload.data() + 4), 3u);  // a chunk per fragment
    for (uint32_t n = 0; n < 3; ++n)
        EXPECT_EQ(ReadU32(pStco->payload.data() + 8 + 4 * n), samples[4 * n].offset) << n;

    const struct {
        const char* name;
        size_t count;
        uint32_t grow;
    } cases[] = {{"one sample fewer", 11, 0}, {"a sample larger", 12, 1}};
    for (const auto& c : cases) {
        // A fresh copy per case, so that the shortened list of the first does not reach the
        // second. There the resize to 12 changes nothing and the last span grows from 12 bytes to
        // 13.
        FragmentLayout changed = fragments;
        std::vector<SampleSpan>& spans = changed.samples.begin()->second;
        spans.resize(c.count);
        spans.back().size += c.grow;
        EXPECT_FALSE(RelocateIndex(moov, changed, &relocated, &error)) << c.name;
        EXPECT_NE(error.find("samples that are not the 12 of its index"), std::string::npos) << error;
    }
}

}  // namespace

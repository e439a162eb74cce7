// The media types the tool's sources offer, and what the multiplexer's format
// analysis makes of them.
#include <gtest/gtest.h>

#include <cstring>

#include "input/inputformat.h"
#include "input/mediatypeacceptance.h"
#include "source/sourcemediatype.h"
#include "stream/muxstreamtypes.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxkinds.h"

namespace {

// The start of an MPEG-4 Visual configuration: visual object sequence, profile.
const std::vector<BYTE> kVolHeaders = {0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5, 0x89};

// Turns stream descriptions into media types with MakeSourceMediaType and passes the results on to
// CInputFormat, so that what one side writes is also checked as the other side reads it. The tests
// look at the format block first and then at values SetMediaType derives from it, such as the
// rate, the time block and the configuration. This function supplies the MPEG-4 video description
// that the video tests start from and alter, and that the private-kinds table reuses for audio
// too. Refusals and the frame rate conversion are tested on their own.
StreamFormat VideoFormat(uint32_t tag) {
    StreamFormat f;
    f.codec = AV_CODEC_ID_MPEG4;
    f.codecTag = tag;
    f.width = 176;
    f.height = 144;
    f.frameRate = AVRational{25, 1};
    f.extradata = kVolHeaders;
    return f;
}

TEST(SourceMediaType, FourCCVideoWithVideoInfo) {
    CMediaType mt;
    ASSERT_EQ(MakeSourceMediaType(VideoFormat(MKTAG('X', 'V', 'I', 'D')), &mt), S_OK);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
    EXPECT_EQ(mt.subtype.Data1, MKTAG('X', 'V', 'I', 'D'));
    EXPECT_TRUE(IsMpeg4FourCC(mt.subtype));
    EXPECT_EQ(mt.formattype, FORMAT_VideoInfo);
    // The configuration follows the header with no gap, so the block's size is the exact sum.
    ASSERT_EQ(mt.cbFormat, sizeof(VIDEOINFOHEADER) + kVolHeaders.size());
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, mt.pbFormat, sizeof(vih));
    // Ten million units of 100 ns divided by 25 frames.
    EXPECT_EQ(vih.AvgTimePerFrame, 400000);
    EXPECT_EQ(vih.bmiHeader.biWidth, 176);
    EXPECT_EQ(vih.bmiHeader.biHeight, 144);
    EXPECT_EQ(vih.bmiHeader.biCompression, MKTAG('X', 'V', 'I', 'D'));
    EXPECT_EQ(0, std::memcmp(mt.pbFormat + sizeof(vih), kVolHeaders.data(), kVolHeaders.size()));

    CInputFormat format;
    ASSERT_EQ(CInputFormat::CheckMediaType(&mt), S_OK);
    ASSERT_EQ(format.SetMediaType(&mt), S_OK);
    EXPECT_EQ(format.StreamType(), MUXSTREAM_MPEG4_VIDEO);
    EXPECT_TRUE(format.TimeBlock());
    // Rates for video are frames per 1000 seconds, so 25 per second reads 25000.
    EXPECT_EQ(format.Rate(), 25000u);
    ASSERT_EQ(format.ConfigSize(), static_cast<LONG>(kVolHeaders.size()));  // copied, not synthesised
}

// A configuration that does not begin with the visual object sequence would not be
// kept after a VIDEOINFOHEADER: the FourCC type then carries it in the private format.
TEST(SourceMediaType, FourCCVideoWithALayerOnlyConfiguration) {
    const std::vector<BYTE> layerOnly = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0xC4};
    StreamFormat f = VideoFormat(MKTAG('X', 'V', 'I', 'D'));
    f.extradata = layerOnly;
    CMediaType mt;
    ASSERT_EQ(MakeSourceMediaType(f, &mt), S_OK);
    EXPECT_EQ(mt.subtype.Data1, MKTAG('X', 'V', 'I', 'D'));
    EXPECT_EQ(mt.formattype, FORMAT_Mpeg4MuxVideoInfo);
    CInputFormat format;
    ASSERT_EQ(format.SetMediaType(&mt), S_OK);
    // The time block goes with the subtype, not the format type: OtherTagsGiveThePrivateSubtype
    // has the same format type and expects none.
    EXPECT_TRUE(format.TimeBlock());
    EXPECT_EQ(format.Rate(), 25000u);
    ASSERT_EQ(format.ConfigSize(), static_cast<LONG>(layerOnly.size()));
    EXPECT_EQ(0, std::memcmp(format.Config(), layerOnly.data(), layerOnly.size()));

    // Without a configuration: the plain video header, for which the multiplexer makes one.
    f.extradata.clear();
    // mt and format still hold the first case, so the new calls must replace the old block and the
    // 10-byte configuration rather than keep or extend them.
    ASSERT_EQ(MakeSourceMediaType(f, &mt), S_OK);
    EXPECT_EQ(mt.formattype, FORMAT_VideoInfo);
    ASSERT_EQ(format.SetMediaType(&mt), S_OK);
    EXPECT_EQ(format.ConfigSize(), 29);
}

TEST(SourceMediaType, OtherTagsGiveThePrivateSubtype) {
    // FMP4 has the form of a FourCC but is treated like mp4v and like no tag at all: the subtype
    // is the private one, whatever the tag.
    for (uint32_t tag : {uint32_t(MKTAG('m', 'p', '4', 'v')), uint32_t(0), uint32_t(MKTAG('F', 'M', 'P', '4'))}) {
        CMediaType mt;
        StreamFormat f = VideoFormat(tag);
        f.frameRate = AVRational{30000, 1001};
        ASSERT_EQ(MakeSourceMediaType(f, &mt), S_OK);
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_Mpeg4MuxVideo0) << tag;
        EXPECT_EQ(mt.formattype, FORMAT_Mpeg4MuxVideoInfo);
        ASSERT_EQ(mt.cbFormat, sizeof(MUXVIDEOINFOHEADER) + kVolHeaders.size());
        MUXVIDEOINFOHEADER mvih;
        std::memcpy(&mvih, mt.pbFormat, sizeof(mvih));
        // 30000 / 1001 is about 29.97003; times 1000 this gives the whole number 29970.
        EXPECT_EQ(mvih.dwFrameRate, 29970u);

        CInputFormat format;
        ASSERT_EQ(format.SetMediaType(&mt), S_OK);
        EXPECT_FALSE(format.TimeBlock());
        EXPECT_EQ(format.Rate(), 29970u);
        ASSERT_EQ(format.ConfigSize(), static_cast<LONG>(kVolHeaders.size()));
        EXPECT_EQ(0, std::memcmp(format.Config(), kVolHeaders.data(), kVolHeaders.size()));
    }
}

// One codec with the head fields expected for it. The name becomes part of the test's name, so it
// must be unique and hold just letters, digits or underscores.
struct AudioCase {
    const char* name;
    AVCodecID codec;
    int sampleRate;
    int channels;
    WORD layer;       // fwHeadLayer
    WORD flags;       // fwHeadFlags
    WORD mode;        // fwHeadMode
};

// Adds nothing to the fixture; the class gives TEST_P its parameter type and
// INSTANTIATE_TEST_SUITE_P a suite to name.
class SourceAudioType : public ::testing::TestWithParam<AudioCase> {};

TEST_P(SourceAudioType, Mpeg1WaveFormat) {
    const AudioCase& c = GetParam();
    StreamFormat f;
    f.codec = c.codec;
    f.sampleRate = c.sampleRate;
    f.channels = c.channels;
    f.bitRate = 128000;
    CMediaType mt;
    ASSERT_EQ(MakeSourceMediaType(f, &mt), S_OK);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_MPEG1Payload);
    EXPECT_EQ(mt.formattype, FORMAT_WaveFormatEx);
    // WAVEFORMATEX is 18 bytes and the MPEG-1 fields add 22, the number cbSize gives below.
    ASSERT_EQ(mt.cbFormat, 40u);
    MPEG1WAVEFORMAT mwf;
    std::memcpy(&mwf, mt.pbFormat, sizeof(mwf));
    EXPECT_EQ(mwf.wfx.wFormatTag, WAVE_FORMAT_MPEG);
    EXPECT_EQ(mwf.wfx.nChannels, c.channels);
    EXPECT_EQ(mwf.wfx.nSamplesPerSec, static_cast<DWORD>(c.sampleRate));
    // Bytes, not bits: 128000 / 8.
    EXPECT_EQ(mwf.wfx.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(mwf.wfx.cbSize, 22);
    EXPECT_EQ(mwf.fwHeadLayer, c.layer);
    EXPECT_EQ(mwf.fwHeadFlags, c.flags);
    EXPECT_EQ(mwf.fwHeadMode, c.mode);

    CInputFormat format;
    ASSERT_EQ(format.SetMediaType(&mt), S_OK);
    EXPECT_EQ(format.StreamType(), MUXSTREAM_MPEG_AUDIO);
    EXPECT_TRUE(format.TimeBlock());
    EXPECT_EQ(format.Rate(), static_cast<DWORD>(c.sampleRate));
    // The description carries no extradata, so the multiplexer makes this configuration from the
    // wave format.
    EXPECT_EQ(format.ConfigSize(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, SourceAudioType,
    ::testing::Values(AudioCase{"Mp1", AV_CODEC_ID_MP1, 48000, 2, ACM_MPEG_LAYER1, ACM_MPEG_ID_MPEG1, ACM_MPEG_STEREO},
                      AudioCase{"Mp2", AV_CODEC_ID_MP2, 44100, 1, ACM_MPEG_LAYER2, ACM_MPEG_ID_MPEG1,
                                ACM_MPEG_SINGLECHANNEL},
                      // Below 32 kHz the stream is MPEG-2 audio: no MPEG-1 flag.
                      AudioCase{"Mp3Mpeg2", AV_CODEC_ID_MP3, 22050, 2, ACM_MPEG_LAYER3, 0, ACM_MPEG_STEREO}),
    [](const ::testing::TestParamInfo<AudioCase>& info) { return info.param.name; });

// The private kinds: their subtypes and format blocks, and what the multiplexer
// makes of them (stream type, rate, no time block, the configuration whole).
TEST(SourceMediaType, PrivateKindsAsTheMultiplexerReadsThem) {
    const std::vector<BYTE> avcC = {0x01, 0x64, 0x00, 0x0A, 0xFF, 0xE1, 0x00, 0x02, 0x67, 0x64, 0x01, 0x00, 0x01, 0x68};
    const std::vector<BYTE> asc = {0x12, 0x10};
    // A sampleRate of 0 marks a video row. The two AMR rows share one subtype and differ in the
    // stream type expected.
    const struct {
        const char* name;
        AVCodecID codec;
        int sampleRate;
        std::vector<BYTE> config;
        GUID subtype;
        LONG streamType;
        DWORD rate;
    } cases[] = {
        {"H.264", AV_CODEC_ID_H264, 0, avcC, MEDIASUBTYPE_Mpeg4MuxH264, MUXSTREAM_VIDEO_5, 25000},
        {"H.263", AV_CODEC_ID_H263, 0, {}, MEDIASUBTYPE_Mpeg4MuxH263, MUXSTREAM_VIDEO_4, 25000},
        {"AAC", AV_CODEC_ID_AAC, 44100, asc, MEDIASUBTYPE_Mpeg4MuxAac, MUXSTREAM_AUDIO_1, 44100},
        {"AMR-NB", AV_CODEC_ID_AMR_NB, 8000, {}, MEDIASUBTYPE_Mpeg4MuxAmr, MUXSTREAM_AUDIO_6, 8000},
        {"AMR-WB", AV_CODEC_ID_AMR_WB, 16000, {}, MEDIASUBTYPE_Mpeg4MuxAmr, MUXSTREAM_AUDIO_7, 16000},
    };
    for (const auto& c : cases) {
        // The base has 25 frames a second, hence the 25000 of the video rows. extradata is
        // overwritten below even when the row's is empty, or kVolHeaders would stay in the H.263
        // and AMR rows.
        StreamFormat f = VideoFormat(0);
        f.codec = c.codec;
        f.sampleRate = c.sampleRate;
        f.channels = c.sampleRate ? 1 : 0;
        f.extradata = c.config;
        CMediaType mt;
        ASSERT_EQ(MakeSourceMediaType(f, &mt), S_OK) << c.name;
        EXPECT_EQ(mt.subtype, c.subtype) << c.name;
        const bool bVideo = c.sampleRate == 0;
        EXPECT_EQ(mt.majortype, bVideo ? MEDIATYPE_Video : MEDIATYPE_Audio) << c.name;
        EXPECT_EQ(mt.formattype, bVideo ? FORMAT_Mpeg4MuxVideoInfo : FORMAT_WaveFormatEx) << c.name;
        // Without a configuration the block ends with its head, as in the H.263 and AMR rows.
        const size_t cbHead = bVideo ? sizeof(MUXVIDEOINFOHEADER) : sizeof(WAVEFORMATEX);
        ASSERT_EQ(mt.cbFormat, cbHead + c.config.size()) << c.name;

        CInputFormat format;
        ASSERT_EQ(CInputFormat::CheckMediaType(&mt), S_OK) << c.name;
        ASSERT_EQ(format.SetMediaType(&mt), S_OK) << c.name;
        EXPECT_EQ(format.StreamType(), c.streamType) << c.name;
        EXPECT_FALSE(format.TimeBlock()) << c.name;
        EXPECT_EQ(format.Rate(), c.rate) << c.name;
        ASSERT_EQ(format.ConfigSize(), static_cast<LONG>(c.config.size())) << c.name;
        // An empty vector may have a null data pointer, which memcmp must not be given even for
        // zero bytes; the size check above already covers that case.
        EXPECT_TRUE(c.config.empty() || std::memcmp(format.Config(), c.config.data(), c.config.size()) == 0) << c.name;
        if (bVideo) {
            // Read for video rows alone, as the audio rows' format block begins with a
            // WAVEFORMATEX instead.
            EXPECT_EQ(format.VideoFormat()->hdr.bmiHeader.biWidth, 176) << c.name;
        }
    }
}

TEST(SourceMediaType, RefusesOtherCodecs) {
    StreamFormat f;
    f.codec = AV_CODEC_ID_VP9;
    CMediaType mt;
    EXPECT_EQ(MakeSourceMediaType(f, &mt), E_INVALIDARG);
    // The codec is still one that is refused, so E_POINTER shows that a missing output pointer
    // counts before the codec.
    EXPECT_EQ(MakeSourceMediaType(f, nullptr), E_POINTER);
}

TEST(SourceMediaType, FrameRates) {
    EXPECT_EQ(FramesPer1000Seconds(AVRational{25, 1}), 25000u);
    EXPECT_EQ(FramesPer1000Seconds(AVRational{30000, 1001}), 29970u);
    EXPECT_EQ(FramesPer1000Seconds(AVRational{0, 1}), 25000u);  // unknown counts as 25 per second
}

}  // namespace

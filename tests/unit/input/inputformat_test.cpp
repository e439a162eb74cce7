// CInputFormat: stream type codes, time-block flag, records and decoder
// configuration from the agreed media type, and the track description built from them.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "input/inputformat.h"
#include "tesselmux/muxguids.h"
#include "stream/muxstreamtypes.h"
#include "testmediatype.h"

namespace {

// Media types are built from a major type, subtype, format type and raw block, handed to
// CInputFormat::SetMediaType, and the resulting code, time flag, record, configuration and rate
// are compared with worked values. Tables cover the subtypes, the configuration bytes, the frame
// rates and the refused types; single tests cover what survives from one call to the next.
// SetMediaType has to come before UpdateTrack, which turns the stored record and configuration
// into an entry of a CTrackRegistry. Without a record, UpdateTrack succeeds and changes nothing.
GUID FourCC(DWORD data1) { return {data1, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}; }
// The characters are stored low byte first: 58 56 49 44 reads "XVID", and 47 44 45 53 in the next
// constant reads "GDES".
const GUID kXvid = FourCC(0x44495658);
const GUID kGdes = FourCC(0x53454447);

// Copies the bytes, so the result can still be compared after a later SetMediaType has replaced
// the configuration. No configuration, a null pointer, becomes an empty vector, the same form the
// case tables use.
std::vector<BYTE> ConfigOf(const CInputFormat& f) {
    if (!f.Config()) return {};
    return std::vector<BYTE>(f.Config(), f.Config() + f.ConfigSize());
}

// The worked header: 25 fps at 352 x 288.
const std::vector<BYTE> kCif25Header = {0x00, 0x00, 0x01, 0xB0, 0x03, 0x00, 0x00, 0x01, 0xB5, 0x09,
                                        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0xC8,
                                        0x88, 0xB0, 0xD4, 0x50, 0xB0, 0x42, 0x41, 0x41, 0x03};

TEST(InputFormat, NewStateIsEmpty) {
    CInputFormat f;
    EXPECT_EQ(f.StreamType(), MUXSTREAM_UNKNOWN);
    EXPECT_EQ(f.VideoFormat(), nullptr);
    EXPECT_EQ(f.WaveFormat(), nullptr);
    EXPECT_EQ(f.ConfigSize(), 0);
    EXPECT_EQ(f.Config(), nullptr);
    EXPECT_EQ(f.Rate(), 0u);
}

// ---- stream type codes and the time block ---------------------------------------------

struct CodeCase {
    const char* name;
    GUID major;
    GUID sub;
    GUID format;
    // The format block byte for byte; its length is what the media type gives as cbFormat.
    std::vector<BYTE> block;
    LONG streamType;
    BOOL timeBlock;
};
TM_PRINT_CASE_AS_NAME(CodeCase)

std::vector<CodeCase> CodeCases() {
    const GUID& A = MEDIATYPE_Audio;
    const GUID& V = MEDIATYPE_Video;
    const GUID& W = FORMAT_WaveFormatEx;
    // The Audio6 rows show that the sample rate picks the code: exactly 8000 Hz gives
    // MUXSTREAM_AUDIO_6, while 16000 and even 8001 give MUXSTREAM_AUDIO_7. The flag depends on the
    // subtype and not on the code: Video0 and XVID share MUXSTREAM_MPEG4_VIDEO, but the flag is
    // set for XVID alone.
    return {
        {"Audio1", A, MEDIASUBTYPE_Mpeg4MuxAudio1, W, WaveBlock(18, 1, 8000), MUXSTREAM_AUDIO_1, FALSE},
        {"Audio1Timed", A, MEDIASUBTYPE_Mpeg4MuxAudio1Timed, W, WaveBlock(18, 1, 8000), MUXSTREAM_AUDIO_1, TRUE},
        {"Audio6_8000", A, MEDIASUBTYPE_Mpeg4MuxAudio6, W, WaveBlock(18, 1, 8000), MUXSTREAM_AUDIO_6, FALSE},
        {"Audio6_16000", A, MEDIASUBTYPE_Mpeg4MuxAudio6, W, WaveBlock(18, 1, 16000), MUXSTREAM_AUDIO_7, FALSE},
        {"Audio6Timed_8000", A, MEDIASUBTYPE_Mpeg4MuxAudio6Timed, W, WaveBlock(18, 1, 8000), MUXSTREAM_AUDIO_6, TRUE},
        {"Audio6Timed_16000", A, MEDIASUBTYPE_Mpeg4MuxAudio6Timed, W, WaveBlock(18, 1, 16000), MUXSTREAM_AUDIO_7,
         TRUE},
        {"Audio6_8001", A, MEDIASUBTYPE_Mpeg4MuxAudio6, W, WaveBlock(18, 1, 8001), MUXSTREAM_AUDIO_7, FALSE},
        {"MPEG1Payload", A, MEDIASUBTYPE_MPEG1Payload, W, WaveBlock(18, 2, 44100), MUXSTREAM_MPEG_AUDIO, TRUE},
        {"Video0", V, MEDIASUBTYPE_Mpeg4MuxVideo0, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0),
         MUXSTREAM_MPEG4_VIDEO, FALSE},
        {"Video4", V, MEDIASUBTYPE_Mpeg4MuxVideo4, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0),
         MUXSTREAM_VIDEO_4, FALSE},
        {"Video5", V, MEDIASUBTYPE_Mpeg4MuxVideo5, FORMAT_Mpeg4MuxVideoInfo, MuxVideoInfoBlock(104, 352, 288, 25000),
         MUXSTREAM_VIDEO_5, FALSE},
        {"XVID", V, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0), MUXSTREAM_MPEG4_VIDEO, TRUE},
        {"GDES", V, kGdes, FORMAT_Mpeg4MuxVideoInfo, MuxVideoInfoBlock(104, 352, 288, 25000),
         MUXSTREAM_MPEG4_VIDEO, TRUE},
    };
}

class StreamTypeTable : public ::testing::TestWithParam<CodeCase> {};

TEST_P(StreamTypeTable, SetsCodeAndFlag) {
    const CodeCase& c = GetParam();
    CInputFormat f;
    TestMediaType mt(c.major, c.sub, c.format, c.block);
    // A failed call ends the test here, since code and flag would say nothing about an accepted
    // type.
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    EXPECT_EQ(f.StreamType(), c.streamType);
    EXPECT_EQ(f.TimeBlock(), c.timeBlock);
}

// The case name becomes part of the test name, so it must be unique in its table and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Subtypes, StreamTypeTable, ::testing::ValuesIn(CodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown subtype is accepted with S_OK, yet its format block is not read: code and flag are
// reset, while the record and configuration of the earlier type stay.
TEST(InputFormat, SubtypeOutsideBothGroupsOnlyResetsTheCode) {
    CInputFormat f;
    // The block has 20 bytes, two more than the 18-byte head, which gives the two configuration
    // bytes checked at the end.
    TestMediaType audio(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1Timed, FORMAT_WaveFormatEx,
                        WaveBlock(20, 1, 16000));
    ASSERT_EQ(f.SetMediaType(audio.Get()), S_OK);
    TestMediaType pcm(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, WaveBlock(18, 2, 44100));
    EXPECT_EQ(f.SetMediaType(pcm.Get()), S_OK);
    EXPECT_EQ(f.StreamType(), MUXSTREAM_UNKNOWN);
    EXPECT_FALSE(f.TimeBlock());
    ASSERT_NE(f.WaveFormat(), nullptr);
    // 16000 comes from the first type; the PCM block said 44100.
    EXPECT_EQ(f.WaveFormat()->nSamplesPerSec, 16000u);
    EXPECT_EQ(f.ConfigSize(), 2);
}

// ---- configuration cases ------------------------------------------------------------------

struct ConfigCase {
    const char* name;
    GUID major;
    GUID sub;
    GUID format;
    std::vector<BYTE> block;
    std::vector<BYTE> config;  // expected configuration; empty means none (null pointer)
};
TM_PRINT_CASE_AS_NAME(ConfigCase)

std::vector<BYTE> WithTail(std::vector<BYTE> head, const std::vector<BYTE>& tail) {
    // head is taken by value, so the caller's block is left alone and the longer copy is returned.
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<ConfigCase> ConfigCases() {
    const GUID& A = MEDIATYPE_Audio;
    const GUID& V = MEDIATYPE_Video;
    const GUID& W = FORMAT_WaveFormatEx;
    const GUID& P = MEDIASUBTYPE_MPEG1Payload;
    // Starts with 00 00 01 B0, the start code that decides whether the extra bytes of a
    // FORMAT_VideoInfo block are kept.
    const std::vector<BYTE> vos = {0x00, 0x00, 0x01, 0xB0, 0xF5, 0x00, 0x00, 0x01, 0xB5, 0x0E};
    // In mpeg1_layer2, EA 16 00 reads as 11101 (29), 0100 (index 4 for 44100 Hz), 0010 (two
    // channels), 1 (MPEG-1), 10 (Layer II) and zeros. The layer bits count down: 11 is Layer I, 10
    // Layer II, 01 Layer III. So Layer III turns the second byte into 15, and mpeg2_layer3, with
    // index 7 for 22050 Hz and a clear flag, gives EB 91. The 21 bits are filled up with zeros to
    // three bytes.
    return {
        // MPEG audio: 21 bits of object type 29, index, channels, MPEG-1 flag, layer, zero
        {"mpeg1_layer2", A, P, W, Mpeg1WaveBlock(2, 44100, ACM_MPEG_LAYER2, ACM_MPEG_ID_MPEG1), {0xEA, 0x16, 0x00}},
        {"mpeg1_layer3", A, P, W, Mpeg1WaveBlock(2, 44100, ACM_MPEG_LAYER3, ACM_MPEG_ID_MPEG1), {0xEA, 0x15, 0x00}},
        {"mpeg1_layer1_mono_48k", A, P, W, Mpeg1WaveBlock(1, 48000, ACM_MPEG_LAYER1, ACM_MPEG_ID_MPEG1),
         {0xE9, 0x8F, 0x00}},
        // flag clear: MPEG-2, Layer III at 22050 Hz
        {"mpeg2_layer3", A, P, W, Mpeg1WaveBlock(2, 22050, ACM_MPEG_LAYER3, 0), {0xEB, 0x91, 0x00}},
        // an unknown layer value counts as Layer II
        {"unknown_layer_is_2", A, P, W, Mpeg1WaveBlock(2, 44100, 0x0008, ACM_MPEG_ID_MPEG1), {0xEA, 0x16, 0x00}},
        // a block without the whole MPEG1WAVEFORMAT: Layer II, MPEG-1, whatever bytes 18.. say
        {"short_18_is_mpeg1_layer2", A, P, W, WaveBlock(18, 2, 44100), {0xEA, 0x16, 0x00}},
        {"short_39_is_mpeg1_layer2", A, P, W, WithTail(WaveBlock(18, 2, 22050), std::vector<BYTE>(21, 0x04)),
         {0xEB, 0x96, 0x00}},
        // other audio: the bytes after the 18-byte head, length from cbFormat, not cbSize (0xEEEE)
        {"audio1_18_bytes_none", A, MEDIASUBTYPE_Mpeg4MuxAudio1, W, WaveBlock(18, 2, 44100), {}},
        {"audio1_20_bytes", A, MEDIASUBTYPE_Mpeg4MuxAudio1, W, WithTail(WaveBlock(18, 2, 44100), {0x12, 0x10}),
         {0x12, 0x10}},
        {"audio6timed_tail", A, MEDIASUBTYPE_Mpeg4MuxAudio6Timed, W,
         WithTail(WaveBlock(18, 1, 8000), {0x01, 0x02, 0x03}), {0x01, 0x02, 0x03}},
        // FORMAT_Mpeg4MuxVideoInfo: bytes after the 104-byte head
        {"muxvideoinfo_104_none", V, MEDIASUBTYPE_Mpeg4MuxVideo0, FORMAT_Mpeg4MuxVideoInfo,
         MuxVideoInfoBlock(104, 352, 288, 25000), {}},
        {"muxvideoinfo_tail", V, MEDIASUBTYPE_Mpeg4MuxVideo4, FORMAT_Mpeg4MuxVideoInfo,
         WithTail(MuxVideoInfoBlock(104, 352, 288, 25000), {0xAB, 0xCD, 0xEF}), {0xAB, 0xCD, 0xEF}},
        // FORMAT_VideoInfo: extra bytes that begin with a visual object sequence are kept whole
        {"videoinfo_vos_kept", V, kXvid, FORMAT_VideoInfo, WithTail(VideoInfoBlock(88, 352, 288, 0), vos), vos},
        {"videoinfo_bare_start_code_kept", V, kXvid, FORMAT_VideoInfo,
         WithTail(VideoInfoBlock(88, 352, 288, 0), {0x00, 0x00, 0x01, 0xB0}), {0x00, 0x00, 0x01, 0xB0}},
        // ... otherwise, or with fewer than 4 extra bytes, the synthesised header
        {"videoinfo_88_synthesised", V, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0), kCif25Header},
        {"videoinfo_other_start_synthesised", V, kXvid, FORMAT_VideoInfo,
         WithTail(VideoInfoBlock(88, 352, 288, 400000), {0x00, 0x00, 0x01, 0xB6, 0x10}), kCif25Header},
        {"videoinfo_3_extra_synthesised", V, kXvid, FORMAT_VideoInfo,
         WithTail(VideoInfoBlock(88, 352, 288, 400000), {0x00, 0x00, 0x01}), kCif25Header},
    };
}

class ConfigTable : public ::testing::TestWithParam<ConfigCase> {};

// The same call copies the tail of the block or builds a header, depending on subtype, format type
// and the extra bytes. The table fixes which of the two happens.
TEST_P(ConfigTable, CopiesOrSynthesisesTheConfiguration) {
    const ConfigCase& c = GetParam();
    CInputFormat f;
    TestMediaType mt(c.major, c.sub, c.format, c.block);
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    EXPECT_EQ(ConfigOf(f), c.config);
    EXPECT_EQ(f.ConfigSize(), LONG(c.config.size()));
    // No configuration has to be a null pointer and not merely a size of zero.
    EXPECT_EQ(f.Config() == nullptr, c.config.empty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, ConfigTable, ::testing::ValuesIn(ConfigCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- records -----------------------------------------------------------------------------

TEST(InputFormat, VideoRecordKeepsOnlyTheNamedFields) {
    CInputFormat f;
    // 640 x 480 at 333667 units of 100 ns per frame.
    TestMediaType mt(MEDIATYPE_Video, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 640, 480, 333667));
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    MUXVIDEOINFOHEADER expected;
    // The comparison below covers the whole structure, padding included, so it has to start from
    // zero. It also proves that fields not set here, such as the bit rate, are zero in the record.
    std::memset(&expected, 0, sizeof(expected));
    expected.hdr.rcSource.right = 640;
    expected.hdr.rcSource.bottom = 480;
    expected.hdr.rcTarget.right = 640;
    expected.hdr.rcTarget.bottom = 480;
    expected.hdr.bmiHeader.biSize = 40;  // always 40, the block says 99
    expected.hdr.bmiHeader.biWidth = 640;
    expected.hdr.bmiHeader.biHeight = 480;
    expected.hdr.bmiHeader.biPlanes = 1;
    // The same number as the first field of the kXvid subtype.
    expected.hdr.bmiHeader.biCompression = 0x44495658;
    // 1000 seconds are 10000000000 units of 100 ns; divided by 333667 and cut to a whole number
    // that is 29970 frames per 1000 s.
    expected.dwFrameRate = 29970;  // from AvgTimePerFrame 333667
    ASSERT_NE(f.VideoFormat(), nullptr);
    EXPECT_EQ(std::memcmp(f.VideoFormat(), &expected, sizeof(expected)), 0);
    EXPECT_EQ(f.WaveFormat(), nullptr);
    EXPECT_EQ(f.Rate(), 29970u);
}

// 70000 does not fit in 16 bits, so the test would notice if the rate were narrowed on its way
// into the record.
TEST(InputFormat, MuxVideoInfoFrameRateTakenUnchanged) {
    CInputFormat f;
    // 70000 frames per 1000 s: the record keeps it whole, the track's rate too.
    TestMediaType mt(MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxVideo0, FORMAT_Mpeg4MuxVideoInfo,
                     MuxVideoInfoBlock(104, 176, 144, 70000));
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    ASSERT_NE(f.VideoFormat(), nullptr);
    EXPECT_EQ(f.VideoFormat()->dwFrameRate, 70000u);
    EXPECT_EQ(f.VideoFormat()->hdr.bmiHeader.biWidth, 176);
    for (BYTE b : f.VideoFormat()->reserved) EXPECT_EQ(b, 0);
}

struct VideoRateCase {
    // Frame duration in units of 100 ns; zero means the block gives none.
    REFERENCE_TIME avgTimePerFrame;
    // Expected frames per 1000 seconds, so 25000 is 25 fps.
    DWORD frameRate;
};
// Google Test finds this overload by the argument's type. The name generator of the suite uses it
// too, so the output must be a valid test name, such as 400000_gives_25000.
void PrintTo(const VideoRateCase& c, std::ostream* os) { *os << c.avgTimePerFrame << "_gives_" << c.frameRate; }

class VideoInfoRateTable : public ::testing::TestWithParam<VideoRateCase> {};

// The record's frame rate and the synthesised header's time increment resolution
// (bytes 21..23) follow AvgTimePerFrame.
TEST_P(VideoInfoRateTable, RecordAndHeaderCarryTheRate) {
    const VideoRateCase& c = GetParam();
    CInputFormat f;
    TestMediaType mt(MEDIATYPE_Video, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, c.avgTimePerFrame));
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    ASSERT_NE(f.VideoFormat(), nullptr);
    EXPECT_EQ(f.VideoFormat()->dwFrameRate, c.frameRate);
    // The header is always 29 bytes here, which also makes the byte reads below valid.
    ASSERT_EQ(f.ConfigSize(), 29);
    const BYTE* h = f.Config();
    // The 16-bit field starts at the second bit of byte 21, so it is gathered from 7, 8 and 1
    // bits. With B0 D4 50 from the 25 fps header: 0x30 << 9 is 24576, 0xD4 << 1 is 424, and the
    // top bit of 0x50 is 0, together 25000.
    const DWORD resolution = DWORD(h[21] & 0x7F) << 9 | DWORD(h[22]) << 1 | DWORD(h[23] >> 7);
    // The header has room for the low 16 bits, whereas the record holds the full rate: 100000 in
    // the record is 34464 in the header.
    EXPECT_EQ(resolution, c.frameRate & 0xFFFF);
}

// The rate is 10000000000 divided by the frame time, cut and not rounded: 333333 gives 30000, and
// 10000000001 gives 0 although the quotient is almost 1. A frame time of 0 would be a division by
// zero and gives the default of 25000 instead.
INSTANTIATE_TEST_SUITE_P(Rates, VideoInfoRateTable,
                         ::testing::Values(VideoRateCase{400000, 25000}, VideoRateCase{333667, 29970},
                                           VideoRateCase{333333, 30000}, VideoRateCase{0, 25000},
                                           VideoRateCase{10000000001LL, 0},
                                           // 100000 frames per 1000 s: the header keeps 100000 - 65536
                                           VideoRateCase{100000, 100000}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// The three bytes after the head go to the configuration, so the record describes a head with
// nothing behind it and its cbSize must be 0.
TEST(InputFormat, WaveRecordIsTheHeadWithCbSizeZero) {
    CInputFormat f;
    TestMediaType mt(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1, FORMAT_WaveFormatEx,
                     WithTail(WaveBlock(18, 2, 32000), {0x11, 0x90, 0x00}));
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    ASSERT_NE(f.WaveFormat(), nullptr);
    const WAVEFORMATEX& w = *f.WaveFormat();
    EXPECT_EQ(w.wFormatTag, 0x0050);
    EXPECT_EQ(w.nChannels, 2);
    EXPECT_EQ(w.nSamplesPerSec, 32000u);
    EXPECT_EQ(w.nAvgBytesPerSec, 4000u);
    EXPECT_EQ(w.nBlockAlign, 1);
    EXPECT_EQ(w.wBitsPerSample, 16);
    EXPECT_EQ(w.cbSize, 0);  // the block said 0xEEEE
    // For audio the rate is the sample rate; for video it is the frame rate per 1000 s.
    EXPECT_EQ(f.Rate(), 32000u);
}

TEST(InputFormat, RecordsAreReusedAndConfigurationReplaced) {
    CInputFormat f;
    TestMediaType first(MEDIATYPE_Video, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0));
    ASSERT_EQ(f.SetMediaType(first.Get()), S_OK);
    // Kept to show below that a second video type leaves the record at the same address, so a
    // pointer obtained earlier sees the new values.
    const MUXVIDEOINFOHEADER* record = f.VideoFormat();
    // Exactly the 104-byte head, hence no configuration to take the place of the earlier header.
    TestMediaType second(MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxVideo0, FORMAT_Mpeg4MuxVideoInfo,
                         MuxVideoInfoBlock(104, 176, 144, 15000));
    ASSERT_EQ(f.SetMediaType(second.Get()), S_OK);
    EXPECT_EQ(f.VideoFormat(), record);  // the same record, overwritten in place
    EXPECT_EQ(f.VideoFormat()->hdr.bmiHeader.biWidth, 176);
    EXPECT_EQ(f.VideoFormat()->dwFrameRate, 15000u);
    // The first subtype had set the flag, so the second must clear it actively.
    EXPECT_FALSE(f.TimeBlock());
    EXPECT_EQ(f.ConfigSize(), 0);  // the 29-byte header is gone
    EXPECT_EQ(f.Config(), nullptr);
}

// An input connected again with a type of the other kind describes only the new kind.
TEST(InputFormat, OtherKindDropsTheOldRecord) {
    CInputFormat f;
    TestMediaType video(MEDIATYPE_Video, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0));
    TestMediaType audio(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload, FORMAT_WaveFormatEx,
                        Mpeg1WaveBlock(2, 44100, ACM_MPEG_LAYER2, ACM_MPEG_ID_MPEG1));
    ASSERT_EQ(f.SetMediaType(video.Get()), S_OK);
    ASSERT_EQ(f.SetMediaType(audio.Get()), S_OK);
    // At most one kind of record exists after an accepted type.
    EXPECT_EQ(f.VideoFormat(), nullptr);
    ASSERT_NE(f.WaveFormat(), nullptr);
    EXPECT_EQ(f.Rate(), 44100u);
    // Going back to video checks the other direction, and that the header is built afresh after
    // the audio configuration.
    ASSERT_EQ(f.SetMediaType(video.Get()), S_OK);
    EXPECT_EQ(f.WaveFormat(), nullptr);
    EXPECT_EQ(f.Rate(), 25000u);
    EXPECT_EQ(ConfigOf(f), kCif25Header);
}

// ---- refusals ----------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // Held by value, so the case owns its media type and block for as long as the table lives.
    TestMediaType mt;
};
TM_PRINT_CASE_AS_NAME(RefusalCase)

// Types that must be refused with E_INVALIDARG: format types a group does not
// handle, blocks shorter than their fixed head (each exactly as long as cbFormat
// says, so a read past the end shows under AddressSanitizer), absent blocks, and
// MPEG audio that has no configuration.
std::vector<RefusalCase> RefusalCases() {
    const GUID& A = MEDIATYPE_Audio;
    const GUID& V = MEDIATYPE_Video;
    const GUID& W = FORMAT_WaveFormatEx;
    // The short blocks sit just below the limits: 17 of 18 bytes for wave, 103 of 104 for
    // FORMAT_Mpeg4MuxVideoInfo and 87 of 88 for FORMAT_VideoInfo. The 88-byte row would be long
    // enough for FORMAT_VideoInfo, so the required length must follow the format type. The last
    // rows are well formed but have no MPEG audio configuration: seven channels, or 44101 Hz, also
    // with the short block that falls back to Layer II.
    std::vector<RefusalCase> cases = {
        {"video_VideoInfo2", {V, kXvid, FORMAT_VideoInfo2, VideoInfoBlock(120, 352, 288, 0)}},
        {"video_WaveFormatEx", {V, MEDIASUBTYPE_Mpeg4MuxVideo0, W, VideoInfoBlock(120, 352, 288, 0)}},
        {"video_FormatNone", {V, MEDIASUBTYPE_Mpeg4MuxVideo5, FORMAT_None}},
        {"audio_VideoInfo", {A, MEDIASUBTYPE_Mpeg4MuxAudio1, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0)}},
        {"audio_MuxVideoInfo", {A, MEDIASUBTYPE_MPEG1Payload, FORMAT_Mpeg4MuxVideoInfo,
                                MuxVideoInfoBlock(104, 352, 288, 25000)}},
        {"wave_17_bytes", {A, MEDIASUBTYPE_Mpeg4MuxAudio6, W, std::vector<BYTE>(17, 0x40)}},
        {"wave_absent", {A, MEDIASUBTYPE_Mpeg4MuxAudio1, W}},
        {"mpeg_wave_17_bytes", {A, MEDIASUBTYPE_MPEG1Payload, W, std::vector<BYTE>(17, 0x02)}},
        {"muxvideoinfo_103_bytes", {V, MEDIASUBTYPE_Mpeg4MuxVideo0, FORMAT_Mpeg4MuxVideoInfo,
                                    VideoInfoBlock(103, 352, 288, 0)}},
        {"muxvideoinfo_88_bytes", {V, kXvid, FORMAT_Mpeg4MuxVideoInfo, VideoInfoBlock(88, 352, 288, 0)}},
        {"muxvideoinfo_absent", {V, kGdes, FORMAT_Mpeg4MuxVideoInfo}},
        {"videoinfo_87_bytes", {V, kXvid, FORMAT_VideoInfo, std::vector<BYTE>(87, 0x01)}},
        {"videoinfo_absent", {V, MEDIASUBTYPE_Mpeg4MuxVideo4, FORMAT_VideoInfo}},
        {"mpeg_seven_channels", {A, MEDIASUBTYPE_MPEG1Payload, W,
                                 Mpeg1WaveBlock(7, 44100, ACM_MPEG_LAYER2, ACM_MPEG_ID_MPEG1)}},
        {"mpeg_44101_hz", {A, MEDIASUBTYPE_MPEG1Payload, W,
                           Mpeg1WaveBlock(2, 44101, ACM_MPEG_LAYER2, ACM_MPEG_ID_MPEG1)}},
        {"mpeg_short_block_bad_rate", {A, MEDIASUBTYPE_MPEG1Payload, W, WaveBlock(18, 2, 44101)}},
    };
    // cbFormat says 120 but the pointer is null.
    RefusalCase nullBlock{"videoinfo_null_pointer", {V, kXvid, FORMAT_VideoInfo, VideoInfoBlock(120, 1, 1, 0)}};
    // The length of 120 stays and passes the 88-byte minimum, so the pointer needs a check of its
    // own.
    nullBlock.mt.DropBlockPointer();
    cases.push_back(nullBlock);
    // 40 bytes are more than the 18-byte head needs, so again nothing but the null pointer can
    // cause the refusal.
    RefusalCase nullWave{"wave_null_pointer", {A, MEDIASUBTYPE_Mpeg4MuxAudio1, W, WaveBlock(40, 1, 8000)}};
    nullWave.mt.DropBlockPointer();
    cases.push_back(nullWave);
    return cases;
}

class RefusalTable : public ::testing::TestWithParam<RefusalCase> {};

// Refused types keep the records and the configuration of the type set before.
TEST_P(RefusalTable, RefusesAndKeepsRecords) {
    // Each refused type is tried on top of a video and of an audio record, because a refusal of
    // the other kind must not drop the existing record, as an accepted type would.
    for (bool audioFirst : {false, true}) {
        SCOPED_TRACE(audioFirst ? "after audio" : "after video");
        CInputFormat f;
        TestMediaType video(MEDIATYPE_Video, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0));
        TestMediaType audio(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1, FORMAT_WaveFormatEx,
                            WithTail(WaveBlock(18, 2, 48000), {0x11, 0x90}));
        ASSERT_EQ(f.SetMediaType(audioFirst ? audio.Get() : video.Get()), S_OK);
        // One of the two pointers is null, depending on the first type; both must come out
        // unchanged, the null one included.
        const MUXVIDEOINFOHEADER* videoRecord = f.VideoFormat();
        const WAVEFORMATEX* waveRecord = f.WaveFormat();
        const std::vector<BYTE> config = ConfigOf(f);
        const DWORD rate = f.Rate();

        // Stream type and time flag are left out of the checks that follow, because a refused type
        // may still change them, as RefusedVideoFormatStillSetsCodeAndFlag shows.
        EXPECT_EQ(f.SetMediaType(GetParam().mt.Get()), E_INVALIDARG);
        EXPECT_EQ(f.VideoFormat(), videoRecord);
        EXPECT_EQ(f.WaveFormat(), waveRecord);
        EXPECT_EQ(ConfigOf(f), config);
        EXPECT_EQ(f.Rate(), rate);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RefusalTable, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputFormat, RefusedVideoFormatStillSetsCodeAndFlag) {
    CInputFormat f;
    // A timed subtype sets the flag to TRUE, so the FALSE seen after the refused video type is a
    // real change.
    TestMediaType audio(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1Timed, FORMAT_WaveFormatEx,
                        WaveBlock(18, 1, 8000));
    ASSERT_EQ(f.SetMediaType(audio.Get()), S_OK);
    TestMediaType video2(MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxVideo5, FORMAT_VideoInfo2,
                         VideoInfoBlock(120, 352, 288, 0));
    EXPECT_EQ(f.SetMediaType(video2.Get()), E_INVALIDARG);
    // The video group sets code and flag from the subtype before it looks at the format type, so
    // both already describe the refused type.
    EXPECT_EQ(f.StreamType(), MUXSTREAM_VIDEO_5);
    EXPECT_FALSE(f.TimeBlock());
    TestMediaType audioAsVideo(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1Timed, FORMAT_VideoInfo,
                               VideoInfoBlock(88, 352, 288, 0));
    EXPECT_EQ(f.SetMediaType(audioAsVideo.Get()), E_INVALIDARG);
    EXPECT_EQ(f.StreamType(), MUXSTREAM_VIDEO_5);  // the audio group stops before its code is set
    // The refused subtype is a timed one, so a flag still FALSE shows that the audio group had not
    // set it either.
    EXPECT_FALSE(f.TimeBlock());
}

TEST(InputFormat, NullTypeIsAPointerError) {
    CInputFormat f;
    // A missing type has its own error code, distinct from the E_INVALIDARG of a type that is
    // present but unusable.
    EXPECT_EQ(f.SetMediaType(nullptr), E_POINTER);
    EXPECT_EQ(f.StreamType(), MUXSTREAM_UNKNOWN);
}

// ---- the track description ---------------------------------------------------------------

TEST(InputFormat, UpdateTrackFromVideoRecord) {
    CInputFormat f;
    CTrackRegistry tracks;
    TestMediaType mt(MEDIATYPE_Video, kXvid, FORMAT_VideoInfo, VideoInfoBlock(88, 352, 288, 0));
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    // The number is the track's key in the registry, and Find looks it up by the same number.
    EXPECT_EQ(f.UpdateTrack(3, tracks), S_OK);
    const TrackInfo* t = tracks.Find(3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->StreamType(), MUXSTREAM_MPEG4_VIDEO);
    EXPECT_EQ(t->Rate(), 25000u);
    EXPECT_EQ(t->Width(), 352);
    EXPECT_EQ(t->Height(), 288);
    ASSERT_EQ(t->ConfigSize(), 29);
    EXPECT_EQ(std::vector<BYTE>(t->Config(), t->Config() + 29), kCif25Header);
    // The copy lets the input replace or drop its configuration without leaving the track with a
    // dangling pointer.
    EXPECT_NE(t->Config(), f.Config());  // the registry holds its own copy
}

TEST(InputFormat, UpdateTrackFromWaveRecord) {
    CInputFormat f;
    CTrackRegistry tracks;
    TestMediaType mt(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload, FORMAT_WaveFormatEx,
                     Mpeg1WaveBlock(2, 44100, ACM_MPEG_LAYER3, ACM_MPEG_ID_MPEG1));
    ASSERT_EQ(f.SetMediaType(mt.Get()), S_OK);
    EXPECT_EQ(f.UpdateTrack(7, tracks), S_OK);
    const TrackInfo* t = tracks.Find(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->StreamType(), MUXSTREAM_MPEG_AUDIO);
    EXPECT_EQ(t->Rate(), 44100u);
    // Audio has no picture size, so both dimensions are written as zero.
    EXPECT_EQ(t->Width(), 0);
    EXPECT_EQ(t->Height(), 0);
    ASSERT_EQ(t->ConfigSize(), 3);
    // The same bytes as in the mpeg1_layer3 case: the configuration reaches the track unchanged.
    EXPECT_EQ(std::vector<BYTE>(t->Config(), t->Config() + 3), (std::vector<BYTE>{0xEA, 0x15, 0x00}));
}

TEST(InputFormat, UpdateTrackWithoutRecordsChangesNothing) {
    CInputFormat f;
    CTrackRegistry tracks;
    // An entry put in directly, to show that an input without a media type neither overwrites an
    // existing track nor, with number 4, creates one.
    tracks.SetTrack(2, MUXSTREAM_AUDIO_1, 8000, 0, 0, 0, nullptr);
    EXPECT_EQ(f.UpdateTrack(2, tracks), S_OK);
    EXPECT_EQ(f.UpdateTrack(4, tracks), S_OK);
    EXPECT_EQ(tracks.Count(), 1);
    ASSERT_NE(tracks.Find(2), nullptr);
    EXPECT_EQ(tracks.Find(2)->Rate(), 8000u);
}

// The second update uses the same track number, so the entry has to be replaced as a whole: a
// width of 640 or a rate of 30000 left over would describe the old video.
TEST(InputFormat, UpdateTrackReplacesAfterKindChange) {
    CInputFormat f;
    CTrackRegistry tracks;
    TestMediaType video(MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxVideo4, FORMAT_Mpeg4MuxVideoInfo,
                        MuxVideoInfoBlock(104, 640, 480, 30000));
    TestMediaType audio(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio6, FORMAT_WaveFormatEx, WaveBlock(18, 1, 8000));
    ASSERT_EQ(f.SetMediaType(video.Get()), S_OK);
    f.UpdateTrack(1, tracks);
    ASSERT_EQ(f.SetMediaType(audio.Get()), S_OK);
    f.UpdateTrack(1, tracks);
    // Still one track: updating a known number does not add a second entry.
    ASSERT_EQ(tracks.Count(), 1);
    const TrackInfo* t = tracks.Find(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->StreamType(), MUXSTREAM_AUDIO_6);
    EXPECT_EQ(t->Rate(), 8000u);
    EXPECT_EQ(t->Width(), 0);
    // The audio block is just the 18-byte head, so the track ends up without a configuration.
    EXPECT_EQ(t->ConfigSize(), 0);
}

}  // namespace

// The MPEG stream adapter's type conversion: MPEG audio frame headers of every
// version and layer, the search for the MPEG-4 Visual headers, and the table of
// input types and format blocks against the output type made (or the refusal),
// with the output type a stream's first sample calls for.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stream/bytes.h"
#include "testmediatype.h"
#include "tesselmux/muxformats.h"
#include "tesselmux/muxguids.h"
#include "writer/adaptedtypes.h"
#include "writer/mpeg4vol.h"
#include "writer/mpegaudioframe.h"
#include "writer/streamadaptation.h"

namespace {

// ---- Frame headers ----

struct HeaderCase {
    // The header exactly as it stands in the stream, first byte first.
    BYTE bytes[4];
    MpegAudioVersion version;
    // The layer as a plain number from 1 to 3, not the header's two bits, which count the other
    // way (01 is Layer III), nor the ACM flag used in wave formats.
    int layer;
    // In bits per second; 0 stands for free format, where the header names no rate.
    DWORD bitRate;
    DWORD sampleRate;
    // The header's raw two bits: 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel.
    int channelMode;
    // True when a CRC follows the header, which the stream signals with a protection bit of 0.
    bool bProtected;
};

TEST(MpegAudioFrameHeader, ParsesEveryVersionAndLayer) {
    // The third row, traced: 0xFB is 111 11 01 1, so the sync ends, the version is MPEG-1, the
    // layer III and no CRC follows. 0x90 is 1001 00 0 0, bit rate index 9 and sample rate index 0,
    // giving 128000 and 44100. The top bits of 0x64 are 01, joint stereo. The bit rate table
    // depends on version and layer, so the same index means different rates in different rows.
    const HeaderCase cases[] = {
        // sync+version+layer+protection, bit rate+rate+padding+private, mode+ext+flags+emphasis
        {{0xFF, 0xFF, 0xA0, 0xC0}, MPEG_AUDIO_1, 1, 320000, 44100, 3, false},   // index 10 of Layer I
        {{0xFF, 0xFD, 0xC4, 0x00}, MPEG_AUDIO_1, 2, 256000, 48000, 0, false},   // index 12 of Layer II
        {{0xFF, 0xFB, 0x90, 0x64}, MPEG_AUDIO_1, 3, 128000, 44100, 1, false},   // index 9 of Layer III
        {{0xFF, 0xFA, 0x18, 0x80}, MPEG_AUDIO_1, 3, 32000, 32000, 2, true},     // CRC follows
        {{0xFF, 0xF7, 0x40, 0xC0}, MPEG_AUDIO_2, 1, 64000, 22050, 3, false},    // low rates' Layer I table
        {{0xFF, 0xF5, 0x84, 0x00}, MPEG_AUDIO_2, 2, 64000, 24000, 0, false},
        {{0xFF, 0xF3, 0xA8, 0x40}, MPEG_AUDIO_2, 3, 96000, 16000, 1, false},   // index 10 of the low rates
        {{0xFF, 0xE3, 0x88, 0xC0}, MPEG_AUDIO_25, 3, 64000, 8000, 3, false},
        {{0xFF, 0xE5, 0x10, 0xC0}, MPEG_AUDIO_25, 2, 8000, 11025, 3, false},
        {{0xFF, 0xE7, 0x04, 0xC0}, MPEG_AUDIO_25, 1, 0, 12000, 3, false},      // free format
    };
    for (const HeaderCase& c : cases) {
        // The casts to int make the bytes print as hex numbers; a BYTE would be printed as a
        // character.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[1]) << " " << int(c.bytes[2]));
        MpegAudioFrameHeader h;
        // A refusal has to end the test here, because the fields compared below would not have
        // been filled in.
        ASSERT_TRUE(ParseMpegAudioFrameHeader(c.bytes, &h));
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.layer, c.layer);
        EXPECT_EQ(h.bitRate, c.bitRate);
        EXPECT_EQ(h.sampleRate, c.sampleRate);
        EXPECT_EQ(h.channelMode, c.channelMode);
        // Only mode 3 is one channel; dual channel, mode 2, counts as two.
        EXPECT_EQ(h.Channels(), c.channelMode == 3 ? 1 : 2);
        EXPECT_EQ(h.bProtected, c.bProtected);
    }
}

TEST(MpegAudioFrameHeader, ReadsTheFlagBits) {
    const BYTE bytes[4] = {0xFF, 0xFB, 0x93, 0x6D};  // padding, private; ext 2, copyright, original, 50/15 ms
    MpegAudioFrameHeader h;
    ASSERT_TRUE(ParseMpegAudioFrameHeader(bytes, &h));
    EXPECT_TRUE(h.bPadding);
    EXPECT_TRUE(h.bPrivate);
    EXPECT_EQ(h.modeExtension, 2);
    EXPECT_TRUE(h.bCopyright);
    EXPECT_TRUE(h.bOriginal);
    EXPECT_EQ(h.emphasis, 1);
}

TEST(MpegAudioFrameHeader, RefusesReservedFields) {
    // Each row is the valid header FF FB 90 64 from the first test with one field spoiled, so a
    // refusal can come only from that field. A new row should keep to this, or it no longer shows
    // which check works.
    const BYTE cases[][4] = {
        {0xFF, 0x7B, 0x90, 0x64},  // the sync's last three bits missing
        {0xFE, 0xFB, 0x90, 0x64},  // the sync's first byte
        {0xFF, 0xEB, 0x90, 0x64},  // version 01 (reserved)
        {0xFF, 0xF9, 0x90, 0x64},  // layer 00 (reserved)
        {0xFF, 0xFB, 0xF0, 0x64},  // bit rate index 15
        {0xFF, 0xFB, 0x9C, 0x64},  // sample rate index 3
        {0xFF, 0xFB, 0x90, 0x66},  // emphasis 2 (reserved)
    };
    for (const auto& bytes : cases) {
        MpegAudioFrameHeader h;
        EXPECT_FALSE(ParseMpegAudioFrameHeader(bytes, &h)) << std::hex << int(bytes[1]) << int(bytes[2]) << int(bytes[3]);
    }
}

TEST(MpegAudioFrameHeader, FindsTheFirstHeaderAndReadsNothingPastTheEnd) {
    // Three places look like a sync. The bytes at 1 carry the reserved version, so the search must
    // step on from there; those at 4 and at 8 are both valid headers of different versions, which
    // lets the version tell which one was taken.
    std::vector<BYTE> bytes = {0x00, 0xFF, 0xEB, 0x12, 0xFF, 0xF3, 0xA8, 0x40, 0xFF, 0xFB, 0x90, 0x64};
    MpegAudioFrameHeader h;
    ASSERT_TRUE(FindMpegAudioFrameHeader(bytes.data(), bytes.size(), &h));
    EXPECT_EQ(h.version, MPEG_AUDIO_2);  // the one at 4, not the reserved bits at 1
    // A header cut off by the end of the buffer is not one (a heap copy of exactly
    // 3 bytes: a read past them shows under AddressSanitizer).
    std::vector<BYTE> cut(bytes.begin() + 8, bytes.begin() + 11);
    // The spare capacity is dropped so that the allocation ends where the data ends. The three
    // bytes left, FF FB 90, pass every check that can be made without the fourth.
    cut.shrink_to_fit();
    EXPECT_FALSE(FindMpegAudioFrameHeader(cut.data(), cut.size(), &h));
    // With a length of 0 the pointer must not be touched, and null is a legal argument.
    EXPECT_FALSE(FindMpegAudioFrameHeader(nullptr, 0, &h));
}

// ---- MPEG-4 Visual headers ----

const std::vector<BYTE> kVos = {0x00, 0x00, 0x01, 0xB0, 0x03};
// The pieces hold a start code and a few bytes after it. They serve to tell which pieces the
// search keeps, and are not complete headers.
const std::vector<BYTE> kVisualObject = {0x00, 0x00, 0x01, 0xB5, 0x09};
const std::vector<BYTE> kVideoObject = {0x00, 0x00, 0x01, 0x00};
// The piece that decides the result: without a layer header there is no configuration, whatever
// other headers are present.
const std::vector<BYTE> kVol = {0x00, 0x00, 0x01, 0x20, 0x00, 0xC8, 0x88, 0x80, 0x0F};
const std::vector<BYTE> kUserData = {0x00, 0x00, 0x01, 0xB2, 'X', 'v', 'i', 'D'};
// A group header belongs to the pictures, so it ends the configuration just as a picture does.
const std::vector<BYTE> kGov = {0x00, 0x00, 0x01, 0xB3, 0x00, 0x10};
const std::vector<BYTE> kVop = {0x00, 0x00, 0x01, 0xB6, 0x10, 0x20};

// Puts the pieces one after another in the order given, so a case can be written as the sequence
// of headers in its stream.
std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The cases fix both ends of the configuration. It starts at the first header leading to the
// layer, past stray bytes or an earlier picture, and runs to the next group or picture, or to the
// end of the buffer. A sequence header followed only by pictures is not enough, and a start code
// whose last byte is missing must not be read beyond the end.
TEST(VideoObjectLayer, TakesTheHeadersUpToThePictures) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool bFound;
        std::vector<BYTE> config;
    } cases[] = {
        {"whole sequence, then pictures", Join({kVos, kVisualObject, kVideoObject, kVol, kGov, kVop}), true,
         Join({kVos, kVisualObject, kVideoObject, kVol})},
        {"user data after the layer is kept", Join({kVideoObject, kVol, kUserData, kVop}), true,
         Join({kVideoObject, kVol, kUserData})},
        {"the layer alone, to the end", Join({{0x7F, 0x00}, kVol}), true, kVol},
        {"a picture before the headers is left out", Join({kVop, kVideoObject, kVol, kVop}), true,
         Join({kVideoObject, kVol})},
        {"pictures only", Join({kVos, kVop, kVop}), false, {}},
        {"a start code cut off at the end", Join({kVop, {0x00, 0x00, 0x01}}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = c.bytes;
        // A tight copy, so that a read past the end leaves the allocation and a memory checker can
        // see it.
        bytes.shrink_to_fit();
        // The marker byte checks two things at once: a successful search must replace what was in
        // the vector rather than append to it, and a failed one must leave it alone.
        std::vector<BYTE> config = {0xEE};
        EXPECT_EQ(FindVideoObjectLayer(bytes.data(), bytes.size(), &config), c.bFound);
        EXPECT_EQ(config, c.bFound ? c.config : std::vector<BYTE>{0xEE});
    }
}

// ---- Input types ----

std::vector<BYTE> WaveBlock(size_t cb, WORD tag, WORD channels, DWORD rate, DWORD avgBytes, WORD cbSize) {
    // The block starts as zeros and cb must be at least 18, the size of a WAVEFORMATEX. The length
    // and cbSize are given separately so that a test can make them disagree. Bits per sample, at
    // offset 14, stay 0.
    std::vector<BYTE> b(cb);
    PutLe16(b, 0, tag);
    PutLe16(b, 2, channels);
    PutLe32(b, 4, rate);
    PutLe32(b, 8, avgBytes);
    PutLe16(b, 12, 1);
    PutLe16(b, 16, cbSize);
    return b;
}

// A 40-byte MPEG1WAVEFORMAT.
std::vector<BYTE> Mpeg1WaveBlock(WORD channels, DWORD rate, WORD layer, DWORD bitRate, WORD mode, WORD flags) {
    // 40 is the 18-byte WAVEFORMATEX plus the 22 bytes that cbSize announces. The layer is passed
    // as its flag, so Layer III is 4, not 3. The two time stamp fields at the end remain 0.
    std::vector<BYTE> b = WaveBlock(40, 0x50, channels, rate, bitRate / 8, 22);
    PutLe16(b, 18, layer);
    PutLe32(b, 20, bitRate);
    PutLe16(b, 24, mode);
    PutLe16(b, 26, 0);     // mode extension
    PutLe16(b, 28, 1);     // emphasis: none
    PutLe16(b, 30, flags);
    return b;
}

// A 30-byte MPEGLAYER3WAVEFORMAT (its 12 bytes after the head are not read).
std::vector<BYTE> Layer3WaveBlock(WORD channels, DWORD rate, DWORD avgBytes) {
    // This format has no field for layer, mode or bit rate. The rate can come only from the
    // average bytes: 16000 a second gives 128000 bits.
    std::vector<BYTE> b = WaveBlock(30, 0x55, channels, rate, avgBytes, 12);
    PutLe16(b, 18, 1);    // wID: MPEGLAYER3_ID_MPEG
    PutLe32(b, 20, 2);    // fdwFlags
    PutLe16(b, 24, 418);  // nBlockSize
    return b;
}

// The fields that differ between cases. What is fixed or follows from these, such as the average
// bytes per second, is worked out in ExpectAudioOutput.
struct AudioOut {
    WORD channels;
    DWORD rate;
    WORD layer;    // fwHeadLayer
    DWORD bitRate;
    WORD mode;     // fwHeadMode
    WORD flags;    // fwHeadFlags
};

// A failed ASSERT leaves only this function; the calling test carries on with its next statement.
void ExpectAudioOutput(const CMediaType& out, const AudioOut& e) {
    EXPECT_TRUE(IsEqualGUID(out.majortype, MEDIATYPE_Audio));
    EXPECT_TRUE(IsEqualGUID(out.subtype, MEDIASUBTYPE_MPEG1Payload));
    ASSERT_TRUE(IsEqualGUID(out.formattype, FORMAT_WaveFormatEx));
    // Checked before the copy below, which reads a whole MPEG1WAVEFORMAT. The output has this size
    // even when the input block was only 18 or 30 bytes long.
    ASSERT_EQ(out.cbFormat, 40u);
    MPEG1WAVEFORMAT mwf;
    std::memcpy(&mwf, out.pbFormat, sizeof(mwf));
    EXPECT_EQ(mwf.wfx.wFormatTag, WAVE_FORMAT_MPEG);
    EXPECT_EQ(mwf.wfx.nChannels, e.channels);
    EXPECT_EQ(mwf.wfx.nSamplesPerSec, e.rate);
    // Keeps the two statements of the rate in step: 192000 bits a second must appear here as 24000
    // bytes.
    EXPECT_EQ(mwf.wfx.nAvgBytesPerSec, e.bitRate / 8);
    EXPECT_EQ(mwf.wfx.cbSize, 22);
    EXPECT_EQ(mwf.fwHeadLayer, e.layer);
    EXPECT_EQ(mwf.dwHeadBitrate, e.bitRate);
    EXPECT_EQ(mwf.fwHeadMode, e.mode);
    EXPECT_EQ(mwf.fwHeadFlags, e.flags);
}

// These are ACM flag values, not the two mode bits of a frame header: joint stereo is 1 in the
// header but 2 here.
const WORD kStereo = ACM_MPEG_STEREO;
const WORD kJoint = ACM_MPEG_JOINTSTEREO;
const WORD kMono = ACM_MPEG_SINGLECHANNEL;
// Expected in the output exactly when the sample rate is one of MPEG-1's: 32000, 44100 or 48000.
const WORD kMpeg1 = ACM_MPEG_ID_MPEG1;

// The rows show where each output field comes from when the block is incomplete or contradicts
// itself. With a bare WAVEFORMATEX of 48000 Hz, two channels and 24000 bytes a second, the bit
// rate is 24000 * 8 = 192000, the mode is stereo from the channel count, the MPEG-1 flag follows
// from the rate, and Layer II is assumed because nothing states it.
TEST(StreamAdaptation, MpegAudioBecomesMpeg1PayloadWithAWholeMpeg1WaveFormat) {
    struct Case {
        const char* name;
        GUID subtype;
        std::vector<BYTE> block;
        AudioOut out;
    } cases[] = {
        {"AVI splitter's Layer II", kSubtypeMpegAudioPayload, Mpeg1WaveBlock(2, 44100, 2, 192000, kJoint, kMpeg1),
         {2, 44100, ACM_MPEG_LAYER2, 192000, kJoint, kMpeg1}},
        {"MPEG-1 packets, Layer I", kSubtypeMpeg1Packet, Mpeg1WaveBlock(1, 32000, 1, 64000, kMono, kMpeg1),
         {1, 32000, ACM_MPEG_LAYER1, 64000, kMono, kMpeg1}},
        // The MPEG-1 flag follows the rate, whatever the block says; the layer the block's.
        {"MPEG-2 rate with the flag set", kSubtypeMpegAudioPayload, Mpeg1WaveBlock(2, 24000, 4, 64000, kStereo, kMpeg1),
         {2, 24000, ACM_MPEG_LAYER3, 64000, kStereo, 0}},
        // A mode that contradicts the channel count gives way to it.
        {"mono mode for two channels", kSubtypeMpegAudioPayload, Mpeg1WaveBlock(2, 48000, 2, 128000, kMono, 0),
         {2, 48000, ACM_MPEG_LAYER2, 128000, kStereo, kMpeg1}},
        {"a WAVEFORMATEX alone: Layer II", kSubtypeMpegAudioPayload, WaveBlock(18, 0x50, 2, 48000, 24000, 0),
         {2, 48000, ACM_MPEG_LAYER2, 192000, kStereo, kMpeg1}},
        {"MP3 at 44.1 kHz", kSubtypeMpegLayer3, Layer3WaveBlock(2, 44100, 16000),
         {2, 44100, ACM_MPEG_LAYER3, 128000, kStereo, kMpeg1}},
        {"MP3, MPEG-2", kSubtypeMpegLayer3, Layer3WaveBlock(1, 22050, 4000),
         {1, 22050, ACM_MPEG_LAYER3, 32000, kMono, 0}},
        {"MP3, MPEG-2.5", kSubtypeMpegLayer3, Layer3WaveBlock(1, 11025, 1000),
         {1, 11025, ACM_MPEG_LAYER3, 8000, kMono, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMediaType in(MEDIATYPE_Audio, c.subtype, FORMAT_WaveFormatEx, c.block);
        // A new object for each row, so no type or first-sample state is carried over from the row
        // before.
        CStreamAdaptation adaptation;
        ASSERT_EQ(adaptation.SetInputType(*in.Get()), S_OK);
        ExpectAudioOutput(adaptation.OutputType(), c.out);
    }
}

// VIDEOINFOHEADER (88 bytes, bmiHeader at 48) or VIDEOINFOHEADER2 (112, at 72) of
// an MPEG-4 stream, then tail.
std::vector<BYTE> VideoBlock(bool bInfo2, LONG width, LONG height, LONGLONG frameTime, const std::vector<BYTE>& tail,
                             DWORD biSize = 40) {
    // Both sizes are the offset of bmiHeader plus its 40 bytes: 48 + 40 and 72 + 40.
    const size_t cbHead = bInfo2 ? 112 : 88;
    const size_t bmi = bInfo2 ? 72 : 48;
    std::vector<BYTE> b(cbHead);
    // The two structures agree in their first 48 bytes, so these offsets hold for both; only the
    // bitmap header moves.
    PutLe32(b, 8, uint32_t(width));   // rcSource.right
    PutLe32(b, 12, uint32_t(height));  // rcSource.bottom
    PutLe32(b, 32, 500000);            // dwBitRate
    PutLe64(b, 40, uint64_t(frameTime));
    // biSize is the caller's and is not adjusted to the tail, which lets a case claim more bytes
    // than the block has.
    PutLe32(b, bmi, biSize);
    PutLe32(b, bmi + 4, uint32_t(width));
    PutLe32(b, bmi + 8, uint32_t(height));
    PutLe16(b, bmi + 12, 1);
    PutLe32(b, bmi + 16, 0x34504D46);  // biCompression "FMP4"
    // The tail follows the 40-byte bitmap header directly, where the stream's own headers are
    // looked for.
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The subtypes are taken by position, so reordering the table would silently change what the cases
// below test.
const GUID kFmp4 = kAdaptedVideoSubtypes[0];
const GUID kMp4v = kAdaptedVideoSubtypes[2];
const GUID kM4s2 = kAdaptedVideoSubtypes[6];

// The frame rate is in thousandths of a frame per second, worked out from a frame time in 100 ns
// units: 10,000,000,000 / 400000 = 25000, and / 333667 = 29970. A frame time of 0 cannot be
// divided by and falls back to 25000. In the last row the picture ahead of the headers must not
// reach the output.
TEST(StreamAdaptation, Mpeg4VideoBecomesVideo0WithTheStreamsOwnHeaders) {
    const std::vector<BYTE> headers = Join({kVos, kVisualObject, kVideoObject, kVol});
    struct Case {
        const char* name;
        GUID subtype;
        GUID formatType;
        std::vector<BYTE> block;
        DWORD frameRate;
    } cases[] = {
        {"FMP4, VIDEOINFOHEADER", kFmp4, FORMAT_VideoInfo, VideoBlock(false, 352, 288, 400000, headers), 25000},
        {"MP4V, VIDEOINFOHEADER2", kMp4v, FORMAT_VideoInfo2, VideoBlock(true, 640, 480, 333667, headers), 29970},
        {"no frame time: 25 per second", kM4s2, FORMAT_VideoInfo, VideoBlock(false, 176, 144, 0, headers), 25000},
        {"headers after a picture", kFmp4, FORMAT_VideoInfo, VideoBlock(false, 176, 144, 400000, Join({kVop, headers})),
         25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMediaType in(MEDIATYPE_Video, c.subtype, c.formatType, c.block);
        CStreamAdaptation adaptation;
        ASSERT_EQ(adaptation.SetInputType(*in.Get()), S_OK);
        const CMediaType& out = adaptation.OutputType();
        EXPECT_TRUE(IsEqualGUID(out.majortype, MEDIATYPE_Video));
        EXPECT_TRUE(IsEqualGUID(out.subtype, MEDIASUBTYPE_Mpeg4MuxVideo0));
        ASSERT_TRUE(IsEqualGUID(out.formattype, FORMAT_Mpeg4MuxVideoInfo));
        // The configuration follows the fixed header with nothing between or after. This is an
        // ASSERT because the copies below rely on the size.
        ASSERT_EQ(out.cbFormat, sizeof(MUXVIDEOINFOHEADER) + headers.size());
        MUXVIDEOINFOHEADER mvih;
        std::memcpy(&mvih, out.pbFormat, sizeof(mvih));
        // The expected width and height are read from the input block itself, at the offset its
        // format type dictates.
        const BYTE* bmi = c.block.data() + (IsEqualGUID(c.formatType, FORMAT_VideoInfo2) ? 72 : 48);
        EXPECT_EQ(mvih.hdr.bmiHeader.biWidth, LONG(LoadLe32(bmi + 4)));
        EXPECT_EQ(mvih.hdr.bmiHeader.biHeight, LONG(LoadLe32(bmi + 8)));
        // Only the bitmap header is counted, although configuration bytes follow it.
        EXPECT_EQ(mvih.hdr.bmiHeader.biSize, 40u);
        EXPECT_EQ(mvih.hdr.rcSource.right, mvih.hdr.bmiHeader.biWidth);
        EXPECT_EQ(mvih.hdr.dwBitRate, 500000u);
        EXPECT_EQ(mvih.dwFrameRate, c.frameRate);
        EXPECT_EQ(std::vector<BYTE>(out.pbFormat + sizeof(mvih), out.pbFormat + out.cbFormat), headers);
    }
}

TEST(StreamAdaptation, VideoWithoutHeadersGetsTheMultiplexersOwnUntilTheFirstSample) {
    // The tail is a lone picture, so there are bytes after the format header but no layer header
    // among them.
    TestMediaType in(MEDIATYPE_Video, kFmp4, FORMAT_VideoInfo, VideoBlock(false, 320, 240, 400000, kVop));
    CStreamAdaptation adaptation;
    ASSERT_EQ(adaptation.SetInputType(*in.Get()), S_OK);
    // A copy, since FirstSample below replaces the type the adaptation holds; the last check needs
    // the original.
    const CMediaType first = adaptation.OutputType();
    EXPECT_TRUE(IsEqualGUID(first.subtype, MEDIASUBTYPE_Mpeg4MuxVideo0));
    ASSERT_TRUE(IsEqualGUID(first.formattype, FORMAT_VideoInfo));
    EXPECT_EQ(first.cbFormat, 88u);  // no tail: the multiplexer makes its header from this

    // The first sample's headers become the configuration; later samples change nothing.
    const std::vector<BYTE> sample = Join({kVos, kVideoObject, kVol, kVop});
    CMediaType changed;
    // S_OK means the output type has changed and was written to the last argument; S_FALSE means
    // there is nothing new to announce.
    ASSERT_EQ(adaptation.FirstSample(sample.data(), sample.size(), &changed), S_OK);
    ASSERT_TRUE(IsEqualGUID(changed.formattype, FORMAT_Mpeg4MuxVideoInfo));
    EXPECT_EQ(std::vector<BYTE>(changed.pbFormat + sizeof(MUXVIDEOINFOHEADER), changed.pbFormat + changed.cbFormat),
              Join({kVos, kVideoObject, kVol}));
    MUXVIDEOINFOHEADER mvih;
    std::memcpy(&mvih, changed.pbFormat, sizeof(mvih));
    // Size and frame rate still come from the input type; the sample supplied only the headers.
    EXPECT_EQ(mvih.hdr.bmiHeader.biWidth, 320);
    EXPECT_EQ(mvih.dwFrameRate, 25000u);
    EXPECT_TRUE(adaptation.OutputType() == changed);
    EXPECT_EQ(adaptation.FirstSample(sample.data(), sample.size(), &changed), S_FALSE);

    // A new run looks again, but headers already known are not sent again.
    adaptation.RestartStream();
    // The restart makes the sample count as a first one again, but it yields the configuration
    // already in use, so no change is reported.
    EXPECT_EQ(adaptation.FirstSample(sample.data(), sample.size(), &changed), S_FALSE);
    // A first sample without headers keeps the multiplexer's own.
    CStreamAdaptation other;
    ASSERT_EQ(other.SetInputType(*in.Get()), S_OK);
    // A picture alone uses up the first-sample look without altering the type.
    EXPECT_EQ(other.FirstSample(kVop.data(), kVop.size(), &changed), S_FALSE);
    EXPECT_TRUE(other.OutputType() == first);
}

// These cases set the input type from a block and then let the first frame header correct it. In
// the first row the bare block implies Layer II, and the header turns that into Layer III and adds
// joint stereo and the flags. When the header only confirms the block, or none is found, the type
// stays and S_FALSE comes back.
TEST(StreamAdaptation, TheFirstFrameHeaderGivesTheFieldsTheBlockLacksOrMisstates) {
    // 128 kbit/s Layer III at 44.1 kHz, joint stereo (extension 2), original, no CRC.
    const std::vector<BYTE> layer3 = {0x00, 0xFF, 0xFB, 0x90, 0x64, 0x11};
    // The two added flags are read from the header: 0x0004 for the original bit in 0x64, 0x0008
    // for the protection bit in 0xFB, which is set when there is no CRC.
    const AudioOut framed3 = {2, 44100, ACM_MPEG_LAYER3, 128000, kJoint, kMpeg1 | 0x0004 | 0x0008};
    // 80 kbit/s Layer II at 48 kHz, mono, no CRC.
    const std::vector<BYTE> layer2 = {0xFF, 0xFD, 0x54, 0xC0};
    // Has to match the header in every field, down to the 0x0008 flag, since one difference would
    // count as a change.
    std::vector<BYTE> agreeing = Mpeg1WaveBlock(1, 48000, 2, 80000, kMono, kMpeg1 | 0x0008);
    // Wine's AVI splitter: the layer, channels and rate, no bit rate, mode or flags.
    std::vector<BYTE> wine = Mpeg1WaveBlock(2, 44100, 4, 0, 0, 0);
    // Clears the emphasis too, which Mpeg1WaveBlock sets to 1.
    PutLe16(wine, 28, 0);
    struct Case {
        const char* name;
        GUID subtype;
        std::vector<BYTE> block;
        std::vector<BYTE> sample;
        bool bChanged;
        AudioOut out;  // the output type after the first sample
    } cases[] = {
        {"a WAVEFORMATEX alone, Layer III frames", kSubtypeMpegAudioPayload, WaveBlock(18, 0x50, 2, 44100, 16000, 0),
         layer3, true, framed3},
        {"a block without bit rate and mode", kSubtypeMpegAudioPayload, wine, layer3, true, framed3},
        {"a block that agrees in every field", kSubtypeMpegAudioPayload, agreeing, layer2, false,
         {1, 48000, ACM_MPEG_LAYER2, 80000, kMono, kMpeg1 | 0x0008}},
        {"no frame header in the sample", kSubtypeMpegAudioPayload, wine,
         std::vector<BYTE>(layer3.begin(), layer3.begin() + 4), false, {2, 44100, ACM_MPEG_LAYER3, 0, kStereo, kMpeg1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMediaType in(MEDIATYPE_Audio, c.subtype, FORMAT_WaveFormatEx, c.block);
        CStreamAdaptation adaptation;
        ASSERT_EQ(adaptation.SetInputType(*in.Get()), S_OK);
        std::vector<BYTE> sample = c.sample;
        // Matters most for the four-byte sample, 00 FF FB 90, whose header lacks its last byte: a
        // read for it would leave the allocation.
        sample.shrink_to_fit();
        CMediaType changed;
        ASSERT_EQ(adaptation.FirstSample(sample.data(), sample.size(), &changed), c.bChanged ? S_OK : S_FALSE);
        ExpectAudioOutput(adaptation.OutputType(), c.out);
        // The type handed out and the type kept must be the same, or the receiver and the
        // adaptation would disagree about the stream.
        if (c.bChanged) EXPECT_TRUE(adaptation.OutputType() == changed);
        // Only the first sample is read.
        EXPECT_EQ(adaptation.FirstSample(layer2.data(), layer2.size(), &changed), S_FALSE);
    }
}

// Most rows start from a block that would be accepted and spoil one thing, so the refusal points
// to one check. The biSize row is the tightest: 48 + 41 = 89 bytes are claimed in a block of 88.
TEST(StreamAdaptation, RefusesOtherTypesAndShortOrImpossibleBlocks) {
    const std::vector<BYTE> mp2 = Mpeg1WaveBlock(2, 44100, 2, 192000, kStereo, kMpeg1);
    std::vector<BYTE> cutOff = mp2;  // cbSize says 22 more bytes, 12 are there
    // Leaves 18 + 12 bytes, enough for the WAVEFORMATEX but not for the extension it announces.
    cutOff.resize(30);
    std::vector<BYTE> badLayer = mp2;
    // The layer field holds a flag, 1, 2 or 4, so 3 names no single layer.
    PutLe16(badLayer, 18, 3);
    const std::vector<BYTE> vih = VideoBlock(false, 176, 144, 400000, {});
    std::vector<BYTE> shortVih = vih;
    // One byte less than the structure needs.
    shortVih.resize(87);
    std::vector<BYTE> shortVih2 = VideoBlock(true, 176, 144, 400000, {});
    // Longer than a VIDEOINFOHEADER but shorter than a VIDEOINFOHEADER2, so the size has to be
    // checked against the format type given.
    shortVih2.resize(100);
    struct Case {
        const char* name;
        GUID major;
        GUID subtype;
        GUID formatType;
        std::vector<BYTE> block;
    } cases[] = {
        {"the multiplexer's own MPEG1Payload", MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload, FORMAT_WaveFormatEx, mp2},
        {"PCM", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, mp2},
        {"audio subtype under video", MEDIATYPE_Video, kSubtypeMpegAudioPayload, FORMAT_WaveFormatEx, mp2},
        {"audio with a video format", MEDIATYPE_Audio, kSubtypeMpegAudioPayload, FORMAT_VideoInfo, vih},
        {"17-byte wave block", MEDIATYPE_Audio, kSubtypeMpegLayer3, FORMAT_WaveFormatEx,
         std::vector<BYTE>(mp2.begin(), mp2.begin() + 17)},
        {"no wave block", MEDIATYPE_Audio, kSubtypeMpegLayer3, FORMAT_WaveFormatEx, {}},
        {"block shorter than its cbSize", MEDIATYPE_Audio, kSubtypeMpegAudioPayload, FORMAT_WaveFormatEx, cutOff},
        {"no channels", MEDIATYPE_Audio, kSubtypeMpegLayer3, FORMAT_WaveFormatEx, Layer3WaveBlock(0, 44100, 16000)},
        {"six channels", MEDIATYPE_Audio, kSubtypeMpegLayer3, FORMAT_WaveFormatEx, Layer3WaveBlock(6, 44100, 16000)},
        {"a rate MPEG audio lacks", MEDIATYPE_Audio, kSubtypeMpegLayer3, FORMAT_WaveFormatEx,
         Layer3WaveBlock(2, 44000, 16000)},
        {"fwHeadLayer 3", MEDIATYPE_Audio, kSubtypeMpegAudioPayload, FORMAT_WaveFormatEx, badLayer},
        {"XVID, which the multiplexer takes", MEDIATYPE_Video, Mpeg4MuxFourCCSubtype(0x44495658), FORMAT_VideoInfo, vih},
        {"Fmp4 in mixed case", MEDIATYPE_Video, Mpeg4MuxFourCCSubtype(0x34706D46), FORMAT_VideoInfo, vih},
        {"video subtype under audio", MEDIATYPE_Audio, kFmp4, FORMAT_VideoInfo, vih},
        {"video with a wave format", MEDIATYPE_Video, kFmp4, FORMAT_WaveFormatEx, vih},
        {"87-byte VIDEOINFOHEADER", MEDIATYPE_Video, kFmp4, FORMAT_VideoInfo, shortVih},
        {"100-byte VIDEOINFOHEADER2", MEDIATYPE_Video, kFmp4, FORMAT_VideoInfo2, shortVih2},
        {"biSize past the block", MEDIATYPE_Video, kFmp4, FORMAT_VideoInfo, VideoBlock(false, 176, 144, 0, {}, 41)},
        {"no width", MEDIATYPE_Video, kFmp4, FORMAT_VideoInfo, VideoBlock(false, 0, 144, 0, {})},
        {"no height", MEDIATYPE_Video, kFmp4, FORMAT_VideoInfo, VideoBlock(false, 176, 0, 0, {})},
        {"negative frame time", MEDIATYPE_Video, kFmp4, FORMAT_VideoInfo, VideoBlock(false, 176, 144, -1, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMediaType in(c.major, c.subtype, c.formatType, c.block);
        CStreamAdaptation adaptation;
        EXPECT_EQ(adaptation.SetInputType(*in.Get()), VFW_E_TYPE_NOT_ACCEPTED);
        // On an object that never had a type, a refusal must not leave a half-made one behind.
        EXPECT_FALSE(adaptation.OutputType().IsValid());
    }
    // A block length with no block behind it.
    TestMediaType noPointer(MEDIATYPE_Audio, kSubtypeMpegAudioPayload, FORMAT_WaveFormatEx, mp2);
    noPointer.DropBlockPointer();
    CStreamAdaptation adaptation;
    EXPECT_EQ(adaptation.SetInputType(*noPointer.Get()), VFW_E_TYPE_NOT_ACCEPTED);
    // A refusal keeps the type set before.
    TestMediaType good(MEDIATYPE_Audio, kSubtypeMpegAudioPayload, FORMAT_WaveFormatEx, mp2);
    // The same object has just refused a type, so this also shows that a refusal does not stop it
    // from accepting a good one.
    ASSERT_EQ(adaptation.SetInputType(*good.Get()), S_OK);
    // Held by value, so the comparison at the end is with the type as it was before the refusal.
    const CMediaType kept = adaptation.OutputType();
    EXPECT_EQ(adaptation.SetInputType(*noPointer.Get()), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_TRUE(adaptation.OutputType() == kept);
}

}  // namespace

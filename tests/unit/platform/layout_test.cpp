// Field offsets of the format-block structures, which are read as raw bytes.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/platform.h"

namespace {

TEST(Layout, FormatBlockOffsets) {
    EXPECT_EQ(offsetof(VIDEOINFOHEADER, AvgTimePerFrame), 40u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER, bmiHeader), 48u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biCompression), 16u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, nSamplesPerSec), 4u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, cbSize), 16u);
    EXPECT_EQ(offsetof(MPEG1WAVEFORMAT, fwHeadLayer), 18u);
    EXPECT_EQ(offsetof(MPEG1WAVEFORMAT, dwHeadBitrate), 20u);
    EXPECT_EQ(offsetof(MPEG1WAVEFORMAT, wHeadEmphasis), 28u);
    EXPECT_EQ(offsetof(MPEG1WAVEFORMAT, fwHeadFlags), 30u);
    EXPECT_EQ(offsetof(MPEG1WAVEFORMAT, dwPTSLow), 32u);
}

TEST(Layout, PublicGuidValues) {
    // MEDIATYPE_Video is the FourCC 'vids' in the standard media type GUID form.
    EXPECT_EQ(MEDIATYPE_Video.Data1, 0x73646976u);
    EXPECT_EQ(MEDIATYPE_Audio.Data1, 0x73647561u);
    EXPECT_EQ(MEDIASUBTYPE_PCM.Data1, 0x00000001u);
    EXPECT_EQ(IID_IUnknown.Data4[0], 0xC0);
    EXPECT_EQ(IID_IBaseFilter.Data1, 0x56A86895u);
    EXPECT_EQ(IID_IPin.Data1, 0x56A86891u);
    EXPECT_EQ(IID_IMediaSeeking.Data1, 0x36B73880u);
}

}  // namespace

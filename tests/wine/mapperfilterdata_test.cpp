// The reader of the mapper's binary filter record, on a small record written out
// byte by byte: one output pin with one media type.
#include <gtest/gtest.h>

#include <vector>

#include "mapperfilterdata.h"
#include "tesselmux/muxguids.h"

namespace {

std::vector<BYTE> OnePinRecord() {
    return {
        0x02, 0x00, 0x00, 0x00,  // 0x00 version 2
        0x00, 0x00, 0x20, 0x00,  // 0x04 merit 0x00200000
        0x01, 0x00, 0x00, 0x00,  // 0x08 one pin
        0x00, 0x00, 0x00, 0x00,  // 0x0C reserved
        '0',  'p',  'i',  '3',   // 0x10 pin 0 signature
        0x08, 0x00, 0x00, 0x00,  // 0x14 flags: REG_PINFLAG_B_OUTPUT
        0x01, 0x00, 0x00, 0x00,  // 0x18 one instance
        0x01, 0x00, 0x00, 0x00,  // 0x1C one media type
        0x00, 0x00, 0x00, 0x00,  // 0x20 no mediums
        0x00, 0x00, 0x00, 0x00,  // 0x24 no pin category
        '0',  't',  'y',  '3',   // 0x28 type 0 signature
        0x00, 0x00, 0x00, 0x00,  // 0x2C reserved
        0x38, 0x00, 0x00, 0x00,  // 0x30 major type at 0x38
        0x48, 0x00, 0x00, 0x00,  // 0x34 subtype at 0x48
        // 0x38 MEDIATYPE_Stream {E436EB83-524F-11CE-9F53-0020AF0BA770}
        0x83, 0xEB, 0x36, 0xE4, 0x4F, 0x52, 0xCE, 0x11, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70,
        // 0x48 MEDIASUBTYPE_Mpeg4MuxStream {299E3B08-0EE2-473F-B59C-4B6D91EB8ECC}
        0x08, 0x3B, 0x9E, 0x29, 0xE2, 0x0E, 0x3F, 0x47, 0xB5, 0x9C, 0x4B, 0x6D, 0x91, 0xEB, 0x8E, 0xCC,
    };
}

TEST(MapperFilterData, ReadsHeaderPinAndTypes) {
    MapperFilterData data;
    ASSERT_TRUE(ParseMapperFilterData(OnePinRecord(), &data));
    EXPECT_EQ(data.dwVersion, 2u);
    EXPECT_EQ(data.dwMerit, 0x00200000u);
    ASSERT_EQ(data.pins.size(), 1u);
    EXPECT_EQ(data.pins[0].dwFlags, 0x08u);
    EXPECT_EQ(data.pins[0].cInstances, 1u);
    EXPECT_EQ(data.pins[0].cMediums, 0u);
    EXPECT_FALSE(data.pins[0].bHasCategory);
    ASSERT_EQ(data.pins[0].types.size(), 1u);
    EXPECT_TRUE(IsEqualGUID(data.pins[0].types[0].major, MEDIATYPE_Stream));
    EXPECT_TRUE(IsEqualGUID(data.pins[0].types[0].minor, MEDIASUBTYPE_Mpeg4MuxStream));
}

TEST(MapperFilterData, RefusesEveryShortenedRecord) {
    const std::vector<BYTE> full = OnePinRecord();
    for (size_t cb = 0; cb < full.size(); ++cb) {
        MapperFilterData data;
        data.dwMerit = 7;
        EXPECT_FALSE(ParseMapperFilterData(std::vector<BYTE>(full.begin(), full.begin() + cb), &data)) << cb;
        EXPECT_EQ(data.dwMerit, 7u) << "left untouched at " << cb;
    }
}

// One byte changed in the record, and the reason it must be refused.
struct Corruption {
    size_t offset;
    BYTE value;
    const char* pWhy;
};

TEST(MapperFilterData, RefusesMisplacedSignaturesAndOffsets) {
    const Corruption cases[] = {
        {0x10, '1', "pin 0 signed as pin 1"},
        {0x11, 't', "pin record signed as a type"},
        {0x28, '1', "type 0 signed as type 1"},
        {0x30, 0x50, "major type runs past the end"},
        {0x34, 0xFF, "subtype outside the record"},
        {0x1C, 0x02, "a second type that is not there"},
        {0x24, 0x50, "pin category runs past the end"},
    };
    for (const Corruption& c : cases) {
        std::vector<BYTE> bytes = OnePinRecord();
        bytes[c.offset] = c.value;
        MapperFilterData data;
        EXPECT_FALSE(ParseMapperFilterData(bytes, &data)) << c.pWhy;
    }
}

}  // namespace

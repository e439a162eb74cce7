// Byte-stream H.264 to the MP4 form: NAL unit lengths and the avcC record, the
// records checked against those ffmpeg's MP4 muxer wrote for x264's streams.
#include <gtest/gtest.h>

#include <string>

#include "source/avcconfig.h"

namespace {

std::vector<BYTE> Hex(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(AvcConfig, LengthPrefixedUnitsAsLibavformatSplitsThem) {
    const struct {
        const char* name;
        std::string annexB;
        std::string expected;
    } cases[] = {
        {"3- and 4-byte start codes", "000001091000000001674d0102", "00000002091000000004674d0102"},
        // The zero before a 4-byte start code does not belong to the unit before;
        // other zeros before it stay in that unit (trailing zero bytes).
        {"trailing zeros", "00000165aa00000000000141bb", "0000000465aa00000000000241bb"},
        {"bytes before the first start code are dropped", "ffee0000016588", "000000026588"},
        {"an emulation prevention byte stays", "00000165000003010000000141", "0000000565000003010000000141"},
        {"no start code: nothing", "6588aabb", ""},
        {"a start code at the very end: nothing after it", "0000016588000001", "000000026588"},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> in = Hex(c.annexB);
        EXPECT_EQ(AnnexBToLengthPrefixed(in.data(), in.size()), Hex(c.expected)) << c.name;
    }
}

TEST(AvcConfig, RecordsAsFfmpegWritesThem) {
    const struct {
        const char* name;
        std::string annexB;
        std::string avcC;
    } cases[] = {
        {"Baseline: no chroma format", "0000016742c00ad90426c044000003000400000300c83c4899200000000168cb83cb20",
         "0142c00affe100176742c00ad90426c044000003000400000300c83c48992001000568cb83cb20"},
        {"High 4:2:0, 8 bits", "0000016764000aacd94426c044000003000400000300c83c4896580000000168ebe3cb22c0",
         "0164000affe100186764000aacd94426c044000003000400000300c83c48965801000668ebe3cb22c0fdf8f800"},
        {"High 4:4:4, 8 bits", "00000167f4000b919b28589d80880000030008000003019078a14cb00000000168ebe3c44844",
         "01f4000bffe1001967f4000b919b28589d80880000030008000003019078a14cb001000668ebe3c44844fff8f800"},
        {"High 4:4:4, 10 bits", "00000167f4000a90d9b2884d80880000030008000003019078912cb00000000168ebe3c44844",
         "01f4000affe1001967f4000a90d9b2884d80880000030008000003019078912cb001000668ebe3c44844fffafa00"},
        // An access unit that carries its parameter sets among other units.
        {"an access unit", "0000000109100000016742c00ad90426c044000003000400000300c83c489920000001"
                           "68cb83cb200000016588",
         "0142c00affe100176742c00ad90426c044000003000400000300c83c48992001000568cb83cb20"},
        {"no picture parameter set", "0000016742c00ad90426c044", ""},
        {"no sequence parameter set", "0000000168cb83cb20", ""},
        {"an avcC record is no byte stream", "0142c00affe1001767", ""},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> in = Hex(c.annexB);
        EXPECT_EQ(AvcConfigurationOf(in.data(), in.size()), Hex(c.avcC)) << c.name;
    }
}

}  // namespace

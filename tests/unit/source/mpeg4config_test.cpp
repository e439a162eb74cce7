// Finding the configuration an MPEG-4 Part 2 stream carries itself.
#include <gtest/gtest.h>

#include "source/mpeg4config.h"

namespace {

// Visual object sequence, visual object, video object, video object layer.
const std::vector<BYTE> kSequence = {0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5, 0x89, 0x13,
                                     0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0xC4};
// A visual object and its layer only, as some encoders begin.
const std::vector<BYTE> kLayerOnly = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0xC4, 0x8D};
// Start code 0xB6 marks where the headers end: the expected configurations hold what comes before
// it and none of these bytes.
const std::vector<BYTE> kVop = {0x00, 0x00, 0x01, 0xB6, 0x10, 0x20, 0x30};

std::vector<BYTE> Join(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    std::vector<BYTE> joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

TEST(Mpeg4Config, TakesTheExtradataOrTheFirstFramesHeaders) {
    // 18 bytes, of which the first 11 (kLayerOnly) are the expected configuration.
    const std::vector<BYTE> frame = Join(kLayerOnly, kVop);
    // Has a start code, 0xB2, but none for a layer, so extradata that isn't empty must still give
    // way to the frame's headers.
    const std::vector<BYTE> userData = {0x00, 0x00, 0x01, 0xB2, 'X', 'v', 'i', 'D'};
    const struct {
        const char* name;
        std::vector<BYTE> extradata;
        std::vector<BYTE> frame;
        std::vector<BYTE> expected;
    } cases[] = {
        {"extradata with a layer", kSequence, frame, kSequence},
        {"layer in the first frame only", {}, frame, kLayerOnly},
        {"extradata without a layer", userData, frame, kLayerOnly},
        {"a frame without headers", {}, kVop, {}},
        {"headers without a layer", {}, Join(userData, kVop), {}},
        {"nothing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        // An empty frame goes in as a null pointer with size 0, so the call must cope with that
        // pair.
        EXPECT_EQ(OwnMpeg4Configuration(c.extradata, c.frame.empty() ? nullptr : c.frame.data(), c.frame.size()),
                  c.expected)
            << c.name;
    }
}

TEST(Mpeg4Config, LayerStartCodes) {
    // Both ends of the accepted range, each after a stray 0xFF so that the start code isn't at
    // offset 0.
    for (BYTE code : {BYTE(0x20), BYTE(0x2F)}) {
        const BYTE bytes[] = {0xFF, 0x00, 0x00, 0x01, code};
        EXPECT_TRUE(HoldsVideoObjectLayer(bytes, sizeof(bytes))) << int(code);
    }
    // The neighbours just outside 0x20 to 0x2F, and the code kVop begins with.
    for (BYTE code : {BYTE(0x1F), BYTE(0x30), BYTE(0xB6)}) {
        const BYTE bytes[] = {0x00, 0x00, 0x01, code};
        EXPECT_FALSE(HoldsVideoObjectLayer(bytes, sizeof(bytes))) << int(code);
    }
    // The prefix ends the buffer, so there is no code byte to read and the answer must be false.
    const BYTE cut[] = {0x00, 0x00, 0x01};
    EXPECT_FALSE(HoldsVideoObjectLayer(cut, sizeof(cut)));
}

}  // namespace

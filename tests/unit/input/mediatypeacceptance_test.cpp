// Which (major type, subtype) pairs an input accepts, the MPEG-4 FourCC set and the
// registration order of the input pin's media types.
#include <gtest/gtest.h>

#include <string>

#include "input/inputformat.h"
#include "input/inputpintypes.h"
#include "input/mediatypeacceptance.h"
#include "tesselmux/muxguids.h"
#include "testmediatype.h"

namespace {

// A subtype in the FourCC form, from its four characters.
GUID FourCC(const char* code) {
    // The first character lands in the lowest byte, so "DIVX" (44 49 56 58) becomes 0x58564944.
    // The BYTE cast stops a signed char from spreading its sign bit, and the DWORD cast keeps the
    // shift by 24 unsigned. The code must have at least four characters.
    const DWORD data1 = DWORD(BYTE(code[0])) | DWORD(BYTE(code[1])) << 8 | DWORD(BYTE(code[2])) << 16 |
                        DWORD(BYTE(code[3])) << 24;
    // Everything after Data1 is the fixed base shared by FourCC subtypes, so two codes differ in
    // Data1 alone.
    return {data1, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// One row of the acceptance table. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct PairCase {
    std::string name;
    GUID major;
    GUID sub;
    HRESULT expected;
};
TM_PRINT_CASE_AS_NAME(PairCase)

std::vector<PairCase> PairCases() {
    const GUID& V = MEDIATYPE_Video;
    const GUID& A = MEDIATYPE_Audio;
    std::vector<PairCase> cases = {
        {"video_Video0", V, MEDIASUBTYPE_Mpeg4MuxVideo0, S_OK},
        {"video_Video4", V, MEDIASUBTYPE_Mpeg4MuxVideo4, S_OK},
        {"video_Video5", V, MEDIASUBTYPE_Mpeg4MuxVideo5, S_OK},
        {"audio_Audio1", A, MEDIASUBTYPE_Mpeg4MuxAudio1, S_OK},
        {"audio_Audio1Timed", A, MEDIASUBTYPE_Mpeg4MuxAudio1Timed, S_OK},
        {"audio_Audio6", A, MEDIASUBTYPE_Mpeg4MuxAudio6, S_OK},
        {"audio_Audio6Timed", A, MEDIASUBTYPE_Mpeg4MuxAudio6Timed, S_OK},
        {"audio_MPEG1Payload", A, MEDIASUBTYPE_MPEG1Payload, S_OK},
        // pairs crossed over
        {"video_MPEG1Payload", V, MEDIASUBTYPE_MPEG1Payload, VFW_E_TYPE_NOT_ACCEPTED},
        {"video_Audio1", V, MEDIASUBTYPE_Mpeg4MuxAudio1, VFW_E_TYPE_NOT_ACCEPTED},
        {"video_Audio6Timed", V, MEDIASUBTYPE_Mpeg4MuxAudio6Timed, VFW_E_TYPE_NOT_ACCEPTED},
        {"audio_Video0", A, MEDIASUBTYPE_Mpeg4MuxVideo0, VFW_E_TYPE_NOT_ACCEPTED},
        {"audio_Video5", A, MEDIASUBTYPE_Mpeg4MuxVideo5, VFW_E_TYPE_NOT_ACCEPTED},
        {"audio_XVID", A, FourCC("XVID"), VFW_E_TYPE_NOT_ACCEPTED},
        // the filter's own output type, and other types
        {"stream_Mpeg4MuxStream", MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, VFW_E_TYPE_NOT_ACCEPTED},
        {"stream_Video0", MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxVideo0, VFW_E_TYPE_NOT_ACCEPTED},
        {"audio_PCM", A, MEDIASUBTYPE_PCM, VFW_E_TYPE_NOT_ACCEPTED},
        {"null_null", GUID_NULL, GUID_NULL, VFW_E_TYPE_NOT_ACCEPTED},
        {"video_MP4V", V, FourCC("MP4V"), VFW_E_TYPE_NOT_ACCEPTED},
    };
    // A private subtype with one byte changed is another GUID.
    GUID nearVideo0 = MEDIASUBTYPE_Mpeg4MuxVideo0;
    // Flipping one bit gives a different value whatever the byte was, so a comparison that stopped
    // short of the last byte would fail this row.
    nearVideo0.Data4[7] ^= 0x01;
    cases.push_back({"video_Video0_last_byte_changed", V, nearVideo0, VFW_E_TYPE_NOT_ACCEPTED});
    GUID nearVideo = MEDIATYPE_Video;
    // MEDIATYPE_Video has 0 in Data2, so only this field differs. The subtype stays a valid one,
    // which leaves the major type as the sole reason for refusal.
    nearVideo.Data2 = 0x0001;
    cases.push_back({"near_video_major_Video0", nearVideo, MEDIASUBTYPE_Mpeg4MuxVideo0, VFW_E_TYPE_NOT_ACCEPTED});

    // The 18 codes, accepted as video; each with one mixed-case spelling, refused.
    const struct {
        const char* code;
        const char* mixed;
    } kCodes[] = {{"DIVX", "Divx"}, {"divx", "dIVX"}, {"XVID", "Xvid"}, {"xvid", "xVID"}, {"DIV3", "Div3"},
                  {"div3", "dIV3"}, {"DIV4", "DiV4"}, {"div4", "diV4"}, {"DIV5", "DIv5"}, {"div5", "dIv5"},
                  {"DIV6", "dIv6"}, {"div6", "Div6"}, {"DX40", "Dx40"}, {"dx40", "dX40"}, {"DX50", "Dx50"},
                  {"dx50", "dX50"}, {"SEDG", "Sedg"}, {"GDES", "Gdes"}};
    for (const auto& c : kCodes) {
        cases.push_back({std::string("video_") + c.code, V, FourCC(c.code), S_OK});
        // The separate prefix keeps the mixed spellings apart from the accepted codes in the test
        // names. These rows fail if matching ever ignores case.
        cases.push_back({std::string("video_mixed_") + c.mixed, V, FourCC(c.mixed), VFW_E_TYPE_NOT_ACCEPTED});
    }
    // "sedg" and "gdes" in small letters are not members.
    cases.push_back({"video_sedg", V, FourCC("sedg"), VFW_E_TYPE_NOT_ACCEPTED});
    cases.push_back({"video_gdes", V, FourCC("gdes"), VFW_E_TYPE_NOT_ACCEPTED});
    return cases;
}

class AcceptanceTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(AcceptanceTable, JudgesThePair) {
    const PairCase& c = GetParam();
    // The format type and block play no part: an empty block and FORMAT_VideoInfo2.
    TestMediaType mt(c.major, c.sub, FORMAT_VideoInfo2);
    // Called on the class without an object, so the verdict can't depend on a format set earlier.
    // The free function below must give the same result for each pair.
    EXPECT_EQ(CInputFormat::CheckMediaType(mt.Get()), c.expected);
    EXPECT_EQ(CheckInputMediaType(mt.Get()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, AcceptanceTable, ::testing::ValuesIn(PairCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Acceptance, FourCCSetHoldsExactlyTheEighteenCodes) {
    const char* kCodes[] = {"DIVX", "divx", "XVID", "xvid", "DIV3", "div3", "DIV4", "div4", "DIV5",
                            "div5", "DIV6", "div6", "DX40", "dx40", "DX50", "dx50", "SEDG", "GDES"};
    // Covers membership only; the refused spellings are rows of the acceptance table.
    for (const char* code : kCodes) EXPECT_TRUE(IsMpeg4FourCC(FourCC(code))) << code;
    // The Data1 values as written out for the set.
    EXPECT_EQ(FourCC("DIVX").Data1, 0x58564944u);
    // Read from the low byte up: G is 47, D is 44, E is 45, S is 53.
    EXPECT_EQ(FourCC("GDES").Data1, 0x53454447u);
    // Right Data1, wrong rest of the GUID.
    GUID wrongBase = FourCC("XVID");
    // FourCC() sets Data3 to 0x0010. Data1 still spells XVID, so a test of Data1 alone would
    // wrongly match.
    wrongBase.Data3 = 0x0011;
    EXPECT_FALSE(IsMpeg4FourCC(wrongBase));
    // The input accepts this subtype as video, yet it is outside the FourCC set, so acceptance
    // can't rest on this function alone.
    EXPECT_FALSE(IsMpeg4FourCC(MEDIASUBTYPE_Mpeg4MuxVideo0));
}

TEST(Acceptance, NullTypeIsRefused) {
    EXPECT_EQ(CInputFormat::CheckMediaType(nullptr), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(Acceptance, CheckLeavesTheFormatStateAlone) {
    CInputFormat format;
    // An accepted type with a filled format block, so a check that stored anything would have
    // something to store.
    TestMediaType mt(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1, FORMAT_WaveFormatEx, WaveBlock(20, 2, 8000));
    EXPECT_EQ(format.CheckMediaType(mt.Get()), S_OK);
    // The object has only been constructed and asked, so these three are its values before any
    // type is set.
    EXPECT_EQ(format.StreamType(), -1);
    EXPECT_EQ(format.WaveFormat(), nullptr);
    EXPECT_EQ(format.ConfigSize(), 0);
}

TEST(InputPinTypes, RegistrationOrder) {
    // The rows and INPUT_PIN_TYPE_COUNT must change together: a smaller count doesn't compile, and
    // a larger one leaves null pointers that the loop would dereference.
    const GUID* expected[INPUT_PIN_TYPE_COUNT][2] = {
        {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1},      {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6},
        {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1Timed}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6Timed},
        {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Payload},        {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo0},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo4},      {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo5},
    };
    for (UINT i = 0; i < INPUT_PIN_TYPE_COUNT; ++i) {
        // The table holds pointers, so the GUIDs are compared by value, not by address.
        EXPECT_TRUE(IsEqualGUID(*g_InputPinTypes[i].clsMajorType, *expected[i][0])) << i;
        EXPECT_TRUE(IsEqualGUID(*g_InputPinTypes[i].clsMinorType, *expected[i][1])) << i;
        // every registered pair is one the input accepts
        TestMediaType mt(*g_InputPinTypes[i].clsMajorType, *g_InputPinTypes[i].clsMinorType, GUID_NULL);
        // The reverse doesn't hold: the FourCC subtypes are accepted as video but have no row
        // here.
        EXPECT_EQ(CheckInputMediaType(mt.Get()), S_OK) << i;
    }
}

TEST(Acceptance, PrivateSubtypeValues) {
    // The registry forms of the private subtypes.
    EXPECT_EQ(MEDIASUBTYPE_Mpeg4MuxVideo0.Data1, 0x50AD890Eu);
    // Data4[7] is the last byte, the final two hex digits of the registry form; Data1 is its first
    // eight.
    EXPECT_EQ(MEDIASUBTYPE_Mpeg4MuxAudio6Timed.Data4[7], 0x57);
    EXPECT_EQ(MEDIASUBTYPE_MPEG1Payload.Data1, 0xE436EB81u);
}

}  // namespace

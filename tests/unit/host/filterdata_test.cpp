// The host mapper's filter data: copying a REGFILTER2, its serialised bytes, and
// reading them back (including refusal of malformed text).
#include <gtest/gtest.h>

#include "host/filterdata.h"

namespace {

// Checks the conversion of a REGFILTER2 into HostFilterData and the hexadecimal text that stores
// it. One test fixes the exact bytes, two send registrations of version 1 and version 2 through
// encoding and decoding, and the last two cover input that must be refused. Data flows from
// FilterDataFromRegFilter2 to EncodeFilterData and back through DecodeFilterData. Hex renders the
// expected bytes in the same notation, so they compare directly with the encoder's text.
std::wstring Hex(const std::vector<BYTE>& bytes) {
    static const WCHAR kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (BYTE b : bytes) {
        // High half first: 0x4A becomes "4A". The digits are upper case because the comparison
        // with the encoder's text is exact.
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

// {00112233-4455-6677-8899-AABBCCDDEEFF}
constexpr GUID kCategory = {0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}};

// The null minor type stands for "unspecified" and is expected to come out as GUID_NULL.
const REGPINTYPES kStreamTypes[] = {{&MEDIATYPE_Stream, nullptr}};
// Two entries with different major and minor types, so a swap of order or of the two fields would
// be noticed.
const REGPINTYPES kVideoTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_PCM}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Payload}};

// Fixes the stored layout itself. A round trip alone would still pass if encoder and decoder
// changed together, while text stored earlier could no longer be read.
TEST(FilterDataTest, VersionTwoPinSerialisesToTheseBytes) {
    const REGFILTERPINS2 pins[] = {{REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_MANY, 3, 1, kStreamTypes, 0, nullptr, &kCategory}};
    REGFILTER2 rf2 = {};
    rf2.dwVersion = 2;
    rf2.dwMerit = MERIT_NORMAL;
    rf2.cPins2 = 1;
    rf2.rgPins2 = pins;
    HostFilterData data;
    ASSERT_EQ(S_OK, FilterDataFromRegFilter2(rf2, &data));

    // Numbers and the first three GUID fields are stored lowest byte first, so 0x00600000 becomes
    // 00 00 60 00, while Data4 keeps its order. Version 2 pins have no name or connects-to fields,
    // yet these are written as empty, which lets both versions share one layout.
    const std::vector<BYTE> expected = {
        0x48, 0x46, 0x44, 0x31,  // format tag "HFD1"
        0x02, 0x00, 0x00, 0x00,  // registration version 2
        0x00, 0x00, 0x60, 0x00,  // merit MERIT_NORMAL 0x00600000
        0x01, 0x00, 0x00, 0x00,  // one pin
        0x0A, 0x00, 0x00, 0x00,  // pin flags: output (2) | many (8)
        0x03, 0x00, 0x00, 0x00,  // instances 3
        0x00, 0x00, 0x00, 0x00,  // name: no characters
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // connects-to filter GUID_NULL
        0x00, 0x00, 0x00, 0x00,  // connects-to pin: no characters
        0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,  // pin category Data1..Data3
        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,  // pin category Data4
        0x01, 0x00, 0x00, 0x00,  // one media type
        0x83, 0xEB, 0x36, 0xE4, 0x4F, 0x52, 0xCE, 0x11,  // major MEDIATYPE_Stream Data1..Data3
        0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70,  // major MEDIATYPE_Stream Data4
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // minor: null pointer, GUID_NULL
        0x00, 0x00, 0x00, 0x00,  // no mediums
    };
    EXPECT_EQ(Hex(expected), EncodeFilterData(data));
}

TEST(FilterDataTest, VersionOnePinsRoundTrip) {
    // Writable arrays are used because the name field of REGFILTERPINS is a non-const string
    // pointer.
    WCHAR inputName[] = L"Input";
    WCHAR outputName[] = L"Output";
    // After the name come the rendered, output, zero and many flags. The second pin has the
    // opposite value in each, so a flag that is stuck or ignored fails on one of the two.
    const REGFILTERPINS pins[] = {
        {inputName, FALSE, FALSE, TRUE, TRUE, &kCategory, L"Out", 2, kVideoTypes},
        {outputName, TRUE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, kStreamTypes},
    };
    REGFILTER2 rf2 = {};
    rf2.dwVersion = 1;
    // One above a named merit, which shows that the number is kept as given and not matched to a
    // known level.
    rf2.dwMerit = MERIT_DO_NOT_USE + 1;
    rf2.cPins = 2;
    rf2.rgPins = pins;
    HostFilterData data;
    ASSERT_EQ(S_OK, FilterDataFromRegFilter2(rf2, &data));
    HostFilterData back;
    ASSERT_TRUE(DecodeFilterData(EncodeFilterData(data), &back));

    EXPECT_EQ(1u, back.dwVersion);
    EXPECT_EQ(static_cast<DWORD>(MERIT_DO_NOT_USE + 1), back.dwMerit);
    // Fatal on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(2u, back.pins.size());
    const HostFilterPin& in = back.pins[0];
    EXPECT_EQ(L"Input", in.name);
    EXPECT_FALSE(in.bRendered);
    EXPECT_FALSE(in.bOutput);
    EXPECT_TRUE(in.bZero);
    EXPECT_TRUE(in.bMany);
    EXPECT_EQ(kCategory, in.clsConnectsToFilter);
    EXPECT_EQ(L"Out", in.connectsToPin);
    ASSERT_EQ(2u, in.mediaTypes.size());
    EXPECT_EQ(MEDIATYPE_Video, in.mediaTypes[0].majorType);
    EXPECT_EQ(MEDIASUBTYPE_PCM, in.mediaTypes[0].minorType);
    EXPECT_EQ(MEDIATYPE_Audio, in.mediaTypes[1].majorType);
    EXPECT_EQ(MEDIASUBTYPE_MPEG1Payload, in.mediaTypes[1].minorType);
    const HostFilterPin& out = back.pins[1];
    EXPECT_EQ(L"Output", out.name);
    EXPECT_TRUE(out.bRendered);
    EXPECT_TRUE(out.bOutput);
    EXPECT_FALSE(out.bZero);
    EXPECT_FALSE(out.bMany);
    // Null pointers in the registration come back as GUID_NULL and an empty string; the stored
    // form does not tell null from empty.
    EXPECT_EQ(GUID_NULL, out.clsConnectsToFilter);
    EXPECT_EQ(L"", out.connectsToPin);
    ASSERT_EQ(1u, out.mediaTypes.size());
    EXPECT_EQ(MEDIATYPE_Stream, out.mediaTypes[0].majorType);
    EXPECT_EQ(GUID_NULL, out.mediaTypes[0].minorType);
}

TEST(FilterDataTest, VersionTwoMediumsAndFlagsRoundTrip) {
    // Different values for the two numbers, so exchanging them would show up below.
    const REGPINMEDIUM mediums[] = {{kCategory, 7, 9}};
    const REGFILTERPINS2 pins[] = {
        {REG_PINFLAG_B_ZERO | REG_PINFLAG_B_RENDERER, 0, 2, kVideoTypes, 1, mediums, nullptr},
    };
    REGFILTER2 rf2 = {};
    rf2.dwVersion = 2;
    // Four different bytes make a mistake in byte order visible; a value such as 5 would hide some
    // of them.
    rf2.dwMerit = 0x12345678;
    rf2.cPins2 = 1;
    rf2.rgPins2 = pins;
    HostFilterData data, back;
    ASSERT_EQ(S_OK, FilterDataFromRegFilter2(rf2, &data));
    ASSERT_TRUE(DecodeFilterData(EncodeFilterData(data), &back));
    EXPECT_EQ(0x12345678u, back.dwMerit);
    ASSERT_EQ(1u, back.pins.size());
    EXPECT_TRUE(back.pins[0].bZero);
    EXPECT_TRUE(back.pins[0].bRendered);
    EXPECT_FALSE(back.pins[0].bOutput);
    EXPECT_FALSE(back.pins[0].bMany);
    EXPECT_EQ(2u, back.pins[0].mediaTypes.size());
    ASSERT_EQ(1u, back.pins[0].mediums.size());
    EXPECT_EQ(kCategory, back.pins[0].mediums[0].clsMedium);
    EXPECT_EQ(7u, back.pins[0].mediums[0].dw1);
    EXPECT_EQ(9u, back.pins[0].mediums[0].dw2);
    // A null category pointer also turns into GUID_NULL.
    EXPECT_EQ(GUID_NULL, back.pins[0].clsPinCategory);
}

TEST(FilterDataTest, RegistrationThatCannotBeReadIsRefused) {
    HostFilterData data;
    REGFILTER2 rf2 = {};
    rf2.dwMerit = MERIT_NORMAL;
    struct Case {
        DWORD dwVersion;
        ULONG cPins;
        HRESULT hr;
    } cases[] = {
        {0, 0, E_INVALIDARG},  // unknown version
        {3, 0, E_INVALIDARG},  // unknown version
        {1, 1, E_POINTER},     // pin count without pins
        {2, 1, E_POINTER},     // pin count without pins
    };
    for (const Case& c : cases) {
        // The version 1 fields serve for the version 2 row too: in REGFILTER2 the pin count and
        // pointer of both versions share storage through a union.
        rf2.dwVersion = c.dwVersion;
        rf2.cPins = c.cPins;
        rf2.rgPins = nullptr;
        // The version is different in each row, so printing it is enough to identify the row that
        // failed.
        EXPECT_EQ(c.hr, FilterDataFromRegFilter2(rf2, &data)) << c.dwVersion;
    }
    // Here the pin array itself is valid and the gap lies one level deeper, so the check has to be
    // made for each pin and not just for the registration.
    const REGFILTERPINS2 pins[] = {{0, 0, 2, nullptr, 0, nullptr, nullptr}};  // type count without types
    rf2.dwVersion = 2;
    rf2.cPins2 = 1;
    rf2.rgPins2 = pins;
    EXPECT_EQ(E_POINTER, FilterDataFromRegFilter2(rf2, &data));
}

TEST(FilterDataTest, MalformedOrTruncatedTextIsRefused) {
    WCHAR name[] = L"In";
    const REGFILTERPINS pins[] = {{name, FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kStreamTypes}};
    REGFILTER2 rf2 = {};
    rf2.dwVersion = 1;
    rf2.dwMerit = 5;
    rf2.cPins = 1;
    rf2.rgPins = pins;
    HostFilterData data;
    ASSERT_EQ(S_OK, FilterDataFromRegFilter2(rf2, &data));
    const std::wstring good = EncodeFilterData(data);

    // Every cut at a byte boundary short of the whole must fail, without reading on.
    for (size_t cut = 0; cut < good.size(); cut += 2) {
        HostFilterData back;
        // A marker that differs from the encoded merit of 5. If a refused decode had already
        // copied the merit into its output, the check below would see 5 instead of 77.
        back.dwMerit = 77;
        // The first cut is at 0, so empty text is covered too. Each step of two digits removes
        // whole bytes, which leaves the missing data as the reason for refusal.
        EXPECT_FALSE(DecodeFilterData(good.substr(0, cut), &back)) << cut;
        EXPECT_EQ(77u, back.dwMerit);
    }
    HostFilterData back;
    EXPECT_FALSE(DecodeFilterData(good + L"00", &back));              // trailing byte
    EXPECT_FALSE(DecodeFilterData(good.substr(1), &back));            // odd digit count
    EXPECT_FALSE(DecodeFilterData(L"ZZ" + good.substr(2), &back));    // not hexadecimal
    EXPECT_FALSE(DecodeFilterData(L"00" + good.substr(2), &back));    // wrong format tag
    // A pin name length far beyond the bytes that follow.
    std::wstring hugeName = L"48464431"  // format tag
                            L"01000000"  // version 1
                            L"05000000"  // merit 5
                            L"01000000"  // one pin
                            L"00000000"  // flags
                            L"00000000"  // instances
                            L"FFFFFFFF";  // name length 0xFFFFFFFF
    // The 128 digits are 64 bytes of zeros, so there is data after the length but far less than it
    // claims. The count doubled into bytes also exceeds 32 bits: 0x1FFFFFFFE would wrap to
    // 0xFFFFFFFE.
    EXPECT_FALSE(DecodeFilterData(hugeName + std::wstring(128, L'0'), &back));
    // Uses the same object as the refused calls above, showing that the unchanged text still
    // decodes and that the earlier failures do not get in the way.
    EXPECT_TRUE(DecodeFilterData(good, &back));
    EXPECT_EQ(L"In", back.pins.at(0).name);
}

}  // namespace

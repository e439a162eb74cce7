// The module's own identifiers against their registry text forms.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/strings.h"
#include "tesselmux/muxguids.h"

namespace {

// Checks the module's identifiers in two independent ways: the first test turns each one into text
// with GuidToString and compares it with a literal, the second compares the raw values pair by
// pair. A wrong digit shows up in the first test, a value used twice in the second. The two tests
// keep separate lists of the same 16 identifiers, so a new identifier has to be added to both.
TEST(MuxGuids, MatchTheirRegistryForms) {
    struct Case {
        const GUID* guid;
        const wchar_t* text;
    } cases[] = {
        {&CLSID_Mpeg4Mux, L"{1F6AF187-8ECF-48F8-8AFE-FEBE80EF8C91}"},
        {&CLSID_Mpeg4FilterCategory, L"{1CC13159-5C65-41DB-9AD2-377A6DD0C5A7}"},
        {&MEDIASUBTYPE_Mpeg4MuxStream, L"{299E3B08-0EE2-473F-B59C-4B6D91EB8ECC}"},
        {&FORMAT_Mpeg4MuxTrackTable, L"{80CA63A1-0DA4-4337-96DE-222440A3615C}"},
        {&MEDIASUBTYPE_Mpeg4MuxVideo0, L"{50AD890E-DC99-4B4C-803C-5254F5295F90}"},
        {&MEDIASUBTYPE_Mpeg4MuxVideo4, L"{B42C0B7B-0AAB-4C24-8A48-3848B92E72D6}"},
        {&MEDIASUBTYPE_Mpeg4MuxVideo5, L"{10751631-C573-423F-95C0-43CF571B5C1F}"},
        {&MEDIASUBTYPE_Mpeg4MuxAudio1, L"{EAC8E2A2-7DD0-421C-B344-EC112F7D98D8}"},
        {&MEDIASUBTYPE_Mpeg4MuxAudio1Timed, L"{2476CBD2-51B6-4593-B26F-637D90378FCA}"},
        {&MEDIASUBTYPE_Mpeg4MuxAudio6, L"{D9822CCD-03FA-4DA8-8E04-29B2DC9905B8}"},
        {&MEDIASUBTYPE_Mpeg4MuxAudio6Timed, L"{CA9A0EDC-38B0-4FA6-B34A-3019543A0C57}"},
        {&FORMAT_Mpeg4MuxVideoInfo, L"{E1C79847-41CF-4477-9087-12C879CC3D60}"},
        {&IID_IMpeg4MuxSettings, L"{D252646A-5096-413E-838E-34E8322FEB21}"},
        {&IID_IMpeg4MuxVersion, L"{A9DF2D7B-AA0E-4D21-BEF1-2A205AA9D4AB}"},
        {&IID_IMpeg4MuxStatus, L"{3C1FCF34-AEDE-47DE-B386-5A759686AC62}"},
        {&IID_IMpeg4MuxStatistics, L"{F6C3EA18-FD42-433F-8AE7-428C56C2DBC7}"},
    };
    // The literals carry braces and upper-case hex digits, so GuidToString has to produce exactly
    // that form.
    for (const Case& c : cases) EXPECT_EQ(GuidToString(*c.guid), c.text);
}

TEST(MuxGuids, AreDistinct) {
    const GUID* guids[] = {
        &CLSID_Mpeg4Mux,
        &CLSID_Mpeg4FilterCategory,
        &MEDIASUBTYPE_Mpeg4MuxStream,
        &FORMAT_Mpeg4MuxTrackTable,
        &MEDIASUBTYPE_Mpeg4MuxVideo0,
        &MEDIASUBTYPE_Mpeg4MuxVideo4,
        &MEDIASUBTYPE_Mpeg4MuxVideo5,
        &MEDIASUBTYPE_Mpeg4MuxAudio1,
        &MEDIASUBTYPE_Mpeg4MuxAudio1Timed,
        &MEDIASUBTYPE_Mpeg4MuxAudio6,
        &MEDIASUBTYPE_Mpeg4MuxAudio6Timed,
        &FORMAT_Mpeg4MuxVideoInfo,
        &IID_IMpeg4MuxSettings,
        &IID_IMpeg4MuxVersion,
        &IID_IMpeg4MuxStatus,
        &IID_IMpeg4MuxStatistics,
    };
    // Starting j at i + 1 visits each pair once and never compares an identifier with itself: 16
    // entries give 16 * 15 / 2 = 120 comparisons. A failure prints both indexes, which count from
    // 0 in the list above.
    for (size_t i = 0; i < std::size(guids); ++i)
        for (size_t j = i + 1; j < std::size(guids); ++j) EXPECT_FALSE(IsEqualGUID(*guids[i], *guids[j])) << i << " " << j;
}

}  // namespace

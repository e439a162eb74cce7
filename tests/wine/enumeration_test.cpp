// The registered filter as the platform's enumerators list it: the system device
// enumerator over the categories, and the filter mapper's search by media type
// and merit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "apartmenttest.h"
#include "expectedregistration.h"
#include "filterlists.h"
#include "platform/strings.h"

namespace {

using Enumeration = ApartmentTest<>;

using DeviceEnumerator = Enumeration;

TEST_F(DeviceEnumerator, ListsTheFilterInItsCategory) {
    std::vector<ListedFilter> filters;
    ASSERT_EQ(ListCategory(CLSID_Mpeg4FilterCategory, &filters), S_OK);
    const std::vector<ListedFilter> mux = WithClsid(filters, CLSID_Mpeg4Mux);
    ASSERT_EQ(mux.size(), 1u);
    EXPECT_EQ(mux[0].friendlyName, kMuxFilterName);
    EXPECT_TRUE(mux[0].bHasFilterData);
}

TEST_F(DeviceEnumerator, ListsTheFilterInTheDefaultCategory) {
    std::vector<ListedFilter> filters;
    ASSERT_EQ(ListCategory(CLSID_LegacyAmFilterCategory, &filters), S_OK);
    const std::vector<ListedFilter> mux = WithClsid(filters, CLSID_Mpeg4Mux);
    ASSERT_EQ(mux.size(), 1u);
    EXPECT_EQ(mux[0].friendlyName, kMuxFilterName);
    EXPECT_TRUE(mux[0].bHasFilterData);
}

TEST_F(DeviceEnumerator, ListsTheCategoryAmongTheCategories) {
    std::vector<ListedFilter> categories;
    ASSERT_EQ(ListCategory(CLSID_ActiveMovieCategories, &categories), S_OK);
    const std::vector<ListedFilter> mux = WithClsid(categories, CLSID_Mpeg4FilterCategory);
    ASSERT_EQ(mux.size(), 1u);
    EXPECT_EQ(mux[0].friendlyName, kMuxCategoryName);
}

// One search of the filter mapper and whether the multiplexer must be among the
// results.
struct MatchCase {
    const char* pName;
    DWORD dwMerit;
    bool bInput;
    TypePair input;
    bool bOutput;
    TypePair output;
    bool bFound;
};

std::string CaseName(const testing::TestParamInfo<MatchCase>& info) { return info.param.pName; }
// Shown in test names and failures instead of the raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.pName; }

using FilterMapperMatch = ApartmentTest<testing::TestWithParam<MatchCase>>;

TEST_P(FilterMapperMatch, FindsTheFilterOnlyWhereItsPinsAndMeritFit) {
    const MatchCase& c = GetParam();
    std::vector<ListedFilter> filters;
    ASSERT_EQ(MatchFilters(c.dwMerit, c.bInput ? &c.input : nullptr, c.bOutput ? &c.output : nullptr, &filters), S_OK);
    const std::vector<ListedFilter> mux = WithClsid(filters, CLSID_Mpeg4Mux);
    if (c.bFound) {
        ASSERT_FALSE(mux.empty());
        for (const ListedFilter& filter : mux) EXPECT_EQ(filter.friendlyName, kMuxFilterName);
    } else {
        EXPECT_TRUE(mux.empty()) << mux.size() << " entries";
    }
}

// The MPEG-4 FourCC subtype "XVID": accepted at run time, never registered.
const GUID kXvidSubtype = {0x44495658, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const TypePair kMuxOutput = {MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream};
const TypePair kNone = {GUID_NULL, GUID_NULL};

INSTANTIATE_TEST_SUITE_P(
    Searches, FilterMapperMatch,
    testing::Values(
        // its output type, at exactly its merit
        MatchCase{"OutputTypeAtItsMerit", MERIT_DO_NOT_USE, false, kNone, true, kMuxOutput, true},
        // its output type, below its merit
        MatchCase{"OutputTypeBelowItsMerit", MERIT_DO_NOT_USE - 1, false, kNone, true, kMuxOutput, true},
        // its output type, any merit
        MatchCase{"OutputTypeAnyMerit", 0, false, kNone, true, kMuxOutput, true},
        // its output type, one above its merit
        MatchCase{"OutputTypeAboveItsMerit", MERIT_DO_NOT_USE + 1, false, kNone, true, kMuxOutput, false},
        // another subtype of the stream major type
        MatchCase{"OtherStreamSubtype", 0, false, kNone, true, {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1System}, false},
        // registered input pairs, first and last of the list, and MPEG audio
        MatchCase{"InputAudio1", 0, true, {MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1}, false, kNone, true},
        MatchCase{"InputMpegAudio", 0, true, {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload}, false, kNone, true},
        MatchCase{"InputVideo5", 0, true, {MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxVideo5}, false, kNone, true},
        // input and output together
        MatchCase{"InputVideo4AndOutput", MERIT_DO_NOT_USE, true, {MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxVideo4},
                  true, kMuxOutput, true},
        // a FourCC subtype is not in the registration data
        MatchCase{"InputFourCCNotRegistered", 0, true, {MEDIATYPE_Video, kXvidSubtype}, false, kNone, false},
        // the output type is no input type
        MatchCase{"OutputTypeAsInput", 0, true, kMuxOutput, false, kNone, false},
        // an input pair is no output type
        MatchCase{"InputTypeAsOutput", 0, false, kNone, true, {MEDIATYPE_Video, MEDIASUBTYPE_Mpeg4MuxVideo0},
                  false}),
    CaseName);

}  // namespace

// The registry entries that regsvr32 left for the module: the server key, the
// filter in the default DirectShow category and in its own category with its
// registration record, and the category itself.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "expectedregistration.h"
#include "mapperfilterdata.h"
#include "modulefile.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "registryvalues.h"

namespace {

std::wstring ServerKey() { return L"CLSID\\" + GuidToString(CLSID_Mpeg4Mux); }

std::wstring ReadString(const std::wstring& key, const WCHAR* valueName) {
    std::wstring value;
    EXPECT_EQ(RegistryGetString(key, valueName, &value), S_OK) << Narrow(key);
    return value;
}

TEST(RegisteredServer, KeyNamesTheFilter) { EXPECT_EQ(ReadString(ServerKey(), nullptr), kMuxFilterName); }

TEST(RegisteredServer, InprocServerIsTheBuiltModuleWithBothThreadingModel) {
    const std::wstring key = ServerKey() + L"\\InprocServer32";
    const std::wstring path = ReadString(key, nullptr);
    // A full Windows path ("X:\...") to the very file the build made.
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), L":\\") << Narrow(path);
    EXPECT_TRUE(IsSameFile(path, MuxModulePath())) << Narrow(path) << " vs " << Narrow(MuxModulePath());
    EXPECT_EQ(ReadString(key, L"ThreadingModel"), L"Both");
}

TEST(MuxFilterCategory, CategoryIsRegisteredWithNameAndMerit) {
    const std::wstring key = CategoryInstanceKey(CLSID_ActiveMovieCategories, GuidToString(CLSID_Mpeg4FilterCategory));
    EXPECT_EQ(ReadString(key, L"FriendlyName"), kMuxCategoryName);
    EXPECT_EQ(ReadString(key, L"CLSID"), GuidToString(CLSID_Mpeg4FilterCategory));
    DWORD dwMerit = 0;
    ASSERT_EQ(RegistryGetDword(key, L"Merit", &dwMerit), S_OK);
    EXPECT_EQ(dwMerit, kMuxMerit);
}

// One registration of the filter in a category: where it is and under which
// instance name the mapper stored it.
struct InstanceCase {
    const char* pName;
    const GUID* pCategory;
    std::wstring instance;
};

std::string CaseName(const testing::TestParamInfo<InstanceCase>& info) { return info.param.pName; }
// Shown in test names and failures instead of the raw bytes.
void PrintTo(const InstanceCase& c, std::ostream* os) { *os << c.pName; }

class FilterInstance : public testing::TestWithParam<InstanceCase> {
protected:
    std::wstring Key() const { return CategoryInstanceKey(*GetParam().pCategory, GetParam().instance); }
};

TEST_P(FilterInstance, NamesTheFilterAndItsClass) {
    EXPECT_EQ(ReadString(Key(), L"FriendlyName"), kMuxFilterName);
    EXPECT_EQ(ReadString(Key(), L"CLSID"), GuidToString(CLSID_Mpeg4Mux));
}

void ExpectPairs(const MapperPin& pin, const ExpectedPair* pPairs, size_t cPairs) {
    ASSERT_EQ(pin.types.size(), cPairs);
    for (size_t i = 0; i < cPairs; ++i) {
        EXPECT_TRUE(IsEqualGUID(pin.types[i].major, *pPairs[i].pMajor)) << "type " << i;
        EXPECT_TRUE(IsEqualGUID(pin.types[i].minor, *pPairs[i].pMinor)) << "type " << i;
    }
}

TEST_P(FilterInstance, FilterDataHoldsMeritAndPins) {
    std::vector<BYTE> bytes;
    ASSERT_EQ(RegistryGetBinary(Key(), L"FilterData", &bytes), S_OK);
    MapperFilterData data;
    ASSERT_TRUE(ParseMapperFilterData(bytes, &data));
    EXPECT_EQ(data.dwMerit, kMuxMerit);
    ASSERT_EQ(data.pins.size(), 2u);
    // "Input": many pins allowed, not rendered, not output, not zero.
    EXPECT_EQ(data.pins[0].dwFlags, static_cast<DWORD>(REG_PINFLAG_B_MANY));
    EXPECT_EQ(data.pins[0].cMediums, 0u);
    EXPECT_FALSE(data.pins[0].bHasCategory);
    ExpectPairs(data.pins[0], kExpectedInputPairs, sizeof(kExpectedInputPairs) / sizeof(kExpectedInputPairs[0]));
    // "Output": the one output pin.
    EXPECT_EQ(data.pins[1].dwFlags, static_cast<DWORD>(REG_PINFLAG_B_OUTPUT));
    EXPECT_EQ(data.pins[1].cMediums, 0u);
    EXPECT_FALSE(data.pins[1].bHasCategory);
    ExpectPairs(data.pins[1], &kExpectedOutputPair, 1);
}

INSTANTIATE_TEST_SUITE_P(Categories, FilterInstance,
                         testing::Values(
                             // default DirectShow category: instance named by the class id
                             InstanceCase{"DefaultCategory", &CLSID_LegacyAmFilterCategory,
                                          GuidToString(CLSID_Mpeg4Mux)},
                             // own category: instance named by the filter's name
                             InstanceCase{"MuxCategory", &CLSID_Mpeg4FilterCategory, kMuxFilterName}),
                         CaseName);

}  // namespace

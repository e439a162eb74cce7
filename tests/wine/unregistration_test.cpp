// After regsvr32 /u: the filter is gone from the default DirectShow category and
// from its own category, the server key is gone, and the category stays.
#include <gtest/gtest.h>

#include <vector>

#include "apartmenttest.h"
#include "expectedregistration.h"
#include "filterlists.h"
#include "platform/comref.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "registryvalues.h"

namespace {

using Unregistered = ApartmentTest<>;

TEST_F(Unregistered, ServerKeyIsGone) {
    EXPECT_FALSE(RegistryKeyExists(L"CLSID\\" + GuidToString(CLSID_Mpeg4Mux)));
    CComRef<IBaseFilter> filter;
    // Asking COM itself, besides looking at the key, shows that no other registration of the class
    // is found.
    EXPECT_EQ(CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.OutVoid()),
              REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(filter);
}

TEST_F(Unregistered, FilterIsGoneFromBothCategories) {
    // The two categories name their instances differently: the default one by the CLSID's text,
    // the filter's own by the filter name. Each key must be built in its own way, or the check
    // would pass on a key that never existed.
    EXPECT_FALSE(RegistryKeyExists(CategoryInstanceKey(CLSID_LegacyAmFilterCategory, GuidToString(CLSID_Mpeg4Mux))));
    EXPECT_FALSE(RegistryKeyExists(CategoryInstanceKey(CLSID_Mpeg4FilterCategory, kMuxFilterName)));
    const GUID* categories[] = {&CLSID_LegacyAmFilterCategory, &CLSID_Mpeg4FilterCategory};
    for (const GUID* pCategory : categories) {
        std::vector<ListedFilter> filters;
        // SUCCEEDED accepts S_FALSE as well as S_OK, as a category may have no filter left to
        // list.
        EXPECT_TRUE(SUCCEEDED(ListCategory(*pCategory, &filters))) << Narrow(GuidToString(*pCategory));
        EXPECT_TRUE(WithClsid(filters, CLSID_Mpeg4Mux).empty()) << Narrow(GuidToString(*pCategory));
    }
}

TEST_F(Unregistered, MapperNoLongerFindsIt) {
    // No input types are passed, so the output type alone selects the filters.
    const TypePair output = {MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream};
    std::vector<ListedFilter> filters;
    ASSERT_EQ(MatchFilters(0, nullptr, &output, &filters), S_OK);
    EXPECT_TRUE(WithClsid(filters, CLSID_Mpeg4Mux).empty());
}

TEST_F(Unregistered, CategoryStays) {
    // A category is itself an instance, listed by its GUID below the category of categories.
    const std::wstring key = CategoryInstanceKey(CLSID_ActiveMovieCategories, GuidToString(CLSID_Mpeg4FilterCategory));
    std::wstring name;
    ASSERT_EQ(RegistryGetString(key, L"FriendlyName", &name), S_OK);
    EXPECT_EQ(name, kMuxCategoryName);
    DWORD dwMerit = 0;
    ASSERT_EQ(RegistryGetDword(key, L"Merit", &dwMerit), S_OK);
    EXPECT_EQ(dwMerit, kMuxMerit);
    std::vector<ListedFilter> categories;
    ASSERT_EQ(ListCategory(CLSID_ActiveMovieCategories, &categories), S_OK);
    // Exactly one entry: the category was neither removed nor listed twice.
    EXPECT_EQ(WithClsid(categories, CLSID_Mpeg4FilterCategory).size(), 1u);
}

}  // namespace

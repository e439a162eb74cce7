// DllRegisterServer and DllUnregisterServer against the native host's registry
// and filter mapper: the filter in the default DirectShow category and in its own,
// and what remains after unregistration.
#include <gtest/gtest.h>

#include "filter/registration.h"
#include "host/host.h"
#include "platform/strings.h"
#include "tesselmux/muxguids.h"

namespace {

const HostFilterEntry* FindFilter(const std::vector<HostFilterEntry>& entries) {
    for (const HostFilterEntry& e : entries)
        if (IsEqualGUID(e.clsid, CLSID_Mpeg4Mux)) return &e;
    return nullptr;
}

TEST(FilterRegistration, BothCategoriesThenGoneFromBoth) {
    HostRegistryClear();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_EQ(DllRegisterServer(), S_OK);

    const GUID* categories[] = {&CLSID_LegacyAmFilterCategory, &CLSID_Mpeg4FilterCategory};
    for (const GUID* pCategory : categories) {
        const std::vector<HostFilterEntry> entries = HostListCategoryFilters(*pCategory);
        const HostFilterEntry* pEntry = FindFilter(entries);
        ASSERT_NE(pEntry, nullptr) << Narrow(GuidToString(*pCategory));
        EXPECT_EQ(pEntry->friendlyName, L"Corvane(Tessel) MPEG-4 Multiplexer");
        EXPECT_EQ(pEntry->dwMerit, 0x00200000u);
        ASSERT_TRUE(pEntry->bHasFilterData);
        EXPECT_EQ(pEntry->data.dwVersion, 1u);
        ASSERT_EQ(pEntry->data.pins.size(), 2u);
        EXPECT_EQ(pEntry->data.pins[0].name, L"Input");
        EXPECT_EQ(pEntry->data.pins[0].mediaTypes.size(), 8u);
        EXPECT_TRUE(pEntry->data.pins[0].bMany);
        EXPECT_EQ(pEntry->data.pins[1].name, L"Output");
        EXPECT_TRUE(pEntry->data.pins[1].bOutput);
        EXPECT_EQ(pEntry->data.pins[1].mediaTypes.size(), 1u);
    }
    // The category itself, with its name and merit.
    bool bCategory = false;
    for (const HostFilterEntry& e : HostListCategoryFilters(CLSID_ActiveMovieCategories)) {
        if (!IsEqualGUID(e.clsid, CLSID_Mpeg4FilterCategory)) continue;
        bCategory = true;
        EXPECT_EQ(e.friendlyName, L" Corvane MPEG4 Filters");
        EXPECT_EQ(e.dwMerit, 0x00200000u);
    }
    EXPECT_TRUE(bCategory);
    // The server: its InprocServer32 with the threading model "Both".
    const std::wstring server = L"CLSID\\" + GuidToString(CLSID_Mpeg4Mux) + L"\\InprocServer32";
    std::wstring model;
    EXPECT_EQ(RegistryGetString(server, L"ThreadingModel", &model), S_OK);
    EXPECT_EQ(model, L"Both");

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    for (const GUID* pCategory : categories) EXPECT_EQ(FindFilter(HostListCategoryFilters(*pCategory)), nullptr);
    bCategory = false;
    for (const HostFilterEntry& e : HostListCategoryFilters(CLSID_ActiveMovieCategories))
        if (IsEqualGUID(e.clsid, CLSID_Mpeg4FilterCategory)) bCategory = true;
    EXPECT_TRUE(bCategory);  // the category stays
    EXPECT_FALSE(RegistryKeyExists(server));

    // Unregistering again: the category step finds nothing, which is not reported.
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    CoUninitialize();
}

}  // namespace

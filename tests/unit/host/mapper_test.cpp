// The host's filter mapper: categories and filter registrations written to the host
// registry, read back with HostListCategoryFilters, and removed again.
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/strings.h"

namespace {

// {11111111-2222-3333-4444-555555555555}
constexpr CLSID kFilterClsid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// {99999999-8888-7777-6666-555555555555}
constexpr CLSID kCategory = {0x99999999, 0x8888, 0x7777, {0x66, 0x66, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// REGPINTYPES holds pointers to the GUIDs, and the pin descriptions point to these arrays in turn.
// They have static lifetime, so a registration structure can be returned by value without
// dangling.
const REGPINTYPES kInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_PCM}};
const REGPINTYPES kOutputTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Payload}};

// Registers categories and filters through the mapper and reads them back from the host registry,
// either as raw strings or as parsed entries. The registry is shared by all the tests, so it is
// cleared before and after each one, which the tests that count entries depend on. VersionOne
// supplies a ready registration whose pins can be compared field by field. An entry is found by
// its category and instance name, and a null for either selects a default.
class MapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostRegistryClear();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                         reinterpret_cast<void**>(&m_pMapper)));
    }
    void TearDown() override {
        // The pointer is still null if creating the mapper failed in SetUp. The expected 0 shows
        // that the test gave back every reference it took.
        if (m_pMapper) {
            EXPECT_EQ(0u, m_pMapper->Release());
        }
        HostRegistryClear();
    }

    // A version-1 registration with one input and one output pin.
    static REGFILTER2 VersionOne(DWORD dwMerit) {
        // Static because the returned structure only points to the pins and their names. The names
        // are writable arrays since REGFILTERPINS takes non-const strings.
        static WCHAR inName[] = L"Input", outName[] = L"Output";
        // The four flags after the name are bRendered, bOutput, bZero and bMany, so Input sets
        // only bMany and Output only bOutput.
        static const REGFILTERPINS pins[] = {
            {inName, FALSE, FALSE, FALSE, TRUE, nullptr, nullptr, 1, kInputTypes},
            {outName, FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, kOutputTypes},
        };
        REGFILTER2 rf2 = {};
        // The version tells the mapper which half of the structure's union to read: 1 means cPins
        // and rgPins.
        rf2.dwVersion = 1;
        rf2.dwMerit = dwMerit;
        rf2.cPins = 2;
        rf2.rgPins = pins;
        return rf2;
    }

    IFilterMapper2* m_pMapper = nullptr;
};

TEST_F(MapperTest, CreateCategoryWritesItsEntry) {
    ASSERT_EQ(S_OK, m_pMapper->CreateCategory(kCategory, MERIT_NORMAL, L" Test Filters"));
    // A category is itself stored as an instance, under the category that lists all categories,
    // with its own GUID as the instance name.
    std::wstring key = L"CLSID\\" + GuidToString(CLSID_ActiveMovieCategories) + L"\\Instance\\" + GuidToString(kCategory);
    std::wstring value;
    EXPECT_EQ(S_OK, RegistryGetString(key, L"FriendlyName", &value));
    // The leading space is part of the name and must not be trimmed on the way in or out.
    EXPECT_EQ(L" Test Filters", value);
    EXPECT_EQ(S_OK, RegistryGetString(key, L"CLSID", &value));
    EXPECT_EQ(GuidToString(kCategory), value);

    // The parsed view must agree with the raw strings. A category describes no pins, so it has a
    // merit but no filter data.
    std::vector<HostFilterEntry> categories = HostListCategoryFilters(CLSID_ActiveMovieCategories);
    ASSERT_EQ(1u, categories.size());
    EXPECT_EQ(kCategory, categories[0].clsid);
    EXPECT_EQ(L" Test Filters", categories[0].friendlyName);
    EXPECT_EQ(static_cast<DWORD>(MERIT_NORMAL), categories[0].dwMerit);
    EXPECT_FALSE(categories[0].bHasFilterData);
    EXPECT_EQ(E_POINTER, m_pMapper->CreateCategory(kCategory, MERIT_NORMAL, nullptr));
}

TEST_F(MapperTest, RegisterFilterInCategoryRoundTripsMeritAndPins) {
    REGFILTER2 rf2 = VersionOne(MERIT_DO_NOT_USE);
    // A non-null dummy, so that the null checked below proves the call wrote to it.
    IMoniker* pMoniker = reinterpret_cast<IMoniker*>(1);
    ASSERT_EQ(S_OK, m_pMapper->RegisterFilter(kFilterClsid, L"Test Mux", &pMoniker, &kCategory, nullptr, &rf2));
    EXPECT_EQ(nullptr, pMoniker);  // no monikers natively

    std::vector<HostFilterEntry> entries = HostListCategoryFilters(kCategory);
    ASSERT_EQ(1u, entries.size());
    const HostFilterEntry& entry = entries[0];
    // No instance name was passed, so the filter's CLSID in string form takes its place.
    EXPECT_EQ(GuidToString(kFilterClsid), entry.instance);
    EXPECT_EQ(kFilterClsid, entry.clsid);
    EXPECT_EQ(L"Test Mux", entry.friendlyName);
    EXPECT_EQ(static_cast<DWORD>(MERIT_DO_NOT_USE), entry.dwMerit);
    ASSERT_TRUE(entry.bHasFilterData);
    EXPECT_EQ(1u, entry.data.dwVersion);
    ASSERT_EQ(2u, entry.data.pins.size());
    EXPECT_EQ(L"Input", entry.data.pins[0].name);
    EXPECT_TRUE(entry.data.pins[0].bMany);
    EXPECT_FALSE(entry.data.pins[0].bOutput);
    ASSERT_EQ(1u, entry.data.pins[0].mediaTypes.size());
    EXPECT_EQ(MEDIATYPE_Video, entry.data.pins[0].mediaTypes[0].majorType);
    EXPECT_EQ(MEDIASUBTYPE_PCM, entry.data.pins[0].mediaTypes[0].minorType);
    EXPECT_EQ(L"Output", entry.data.pins[1].name);
    EXPECT_TRUE(entry.data.pins[1].bOutput);
    // The number of types on this pin is not asserted first, so at() is used: it throws on an
    // empty list, where [] would be undefined.
    EXPECT_EQ(MEDIATYPE_Stream, entry.data.pins[1].mediaTypes.at(0).majorType);

    // Nothing went to the default category.
    EXPECT_TRUE(HostListCategoryFilters(CLSID_LegacyAmFilterCategory).empty());
}

TEST_F(MapperTest, RegisterWithoutCategoryUsesTheLegacyCategoryAndInstanceName) {
    // In this layout the flags come first, then the instance count and the number of media types,
    // both 1 here.
    const REGFILTERPINS2 pins[] = {{REG_PINFLAG_B_OUTPUT, 1, 1, kOutputTypes, 0, nullptr, nullptr}};
    REGFILTER2 rf2 = {};
    // Version 2 makes the mapper read cPins2 and rgPins2 instead of the version 1 fields.
    rf2.dwVersion = 2;
    rf2.dwMerit = MERIT_UNLIKELY;
    rf2.cPins2 = 1;
    rf2.rgPins2 = pins;
    ASSERT_EQ(S_OK, m_pMapper->RegisterFilter(kFilterClsid, L"Plain", nullptr, nullptr, nullptr, &rf2));
    // The same CLSID again, but the instance name keeps it apart from the first registration, so
    // it adds a second entry instead of replacing it.
    ASSERT_EQ(S_OK, m_pMapper->RegisterFilter(kFilterClsid, L"Named", nullptr, nullptr, L"Second", &rf2));

    std::vector<HostFilterEntry> entries = HostListCategoryFilters(CLSID_LegacyAmFilterCategory);
    // The order follows character codes: 'S' is 0x53 and '{' is 0x7B, so a plain name sorts before
    // a GUID in braces.
    ASSERT_EQ(2u, entries.size());
    // Sorted by instance name: "Second" before "{1111...}".
    EXPECT_EQ(L"Second", entries[0].instance);
    EXPECT_EQ(L"Named", entries[0].friendlyName);
    EXPECT_EQ(GuidToString(kFilterClsid), entries[1].instance);
    for (const HostFilterEntry& entry : entries) {
        EXPECT_EQ(kFilterClsid, entry.clsid);
        EXPECT_EQ(static_cast<DWORD>(MERIT_UNLIKELY), entry.dwMerit);
        ASSERT_EQ(1u, entry.data.pins.size());
        EXPECT_TRUE(entry.data.pins[0].bOutput);
        EXPECT_EQ(1u, entry.data.pins[0].cInstances);
    }
}

TEST_F(MapperTest, UnregisterFilterRemovesOnlyItsEntry) {
    REGFILTER2 rf2 = VersionOne(MERIT_NORMAL);
    ASSERT_EQ(S_OK, m_pMapper->RegisterFilter(kFilterClsid, L"A", nullptr, &kCategory, nullptr, &rf2));
    ASSERT_EQ(S_OK, m_pMapper->RegisterFilter(kFilterClsid, L"B", nullptr, &kCategory, L"Other", &rf2));

    // A null instance stands for the CLSID string, just as it does when registering, so this
    // removes "A" and leaves the entry named "Other".
    EXPECT_EQ(S_OK, m_pMapper->UnregisterFilter(&kCategory, nullptr, kFilterClsid));
    std::vector<HostFilterEntry> entries = HostListCategoryFilters(kCategory);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(L"Other", entries[0].instance);

    EXPECT_EQ(HOST_E_FILE_NOT_FOUND, m_pMapper->UnregisterFilter(&kCategory, nullptr, kFilterClsid));
    // A null category means the legacy category. "Other" exists only in kCategory, so it is not
    // found here, and the next call, which names the category, removes it.
    EXPECT_EQ(HOST_E_FILE_NOT_FOUND, m_pMapper->UnregisterFilter(nullptr, L"Other", kFilterClsid));
    EXPECT_EQ(S_OK, m_pMapper->UnregisterFilter(&kCategory, L"Other", kFilterClsid));
    EXPECT_TRUE(HostListCategoryFilters(kCategory).empty());
}

TEST_F(MapperTest, RefusedRegistrationsWriteNothing) {
    REGFILTER2 rf2 = VersionOne(MERIT_NORMAL);
    // A shallow copy: it shares the pin array with rf2 and differs only in its version, so the
    // version alone causes the refusal.
    REGFILTER2 badVersion = rf2;
    badVersion.dwVersion = 3;
    EXPECT_EQ(E_POINTER, m_pMapper->RegisterFilter(kFilterClsid, L"X", nullptr, &kCategory, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, m_pMapper->RegisterFilter(kFilterClsid, nullptr, nullptr, &kCategory, nullptr, &rf2));
    EXPECT_EQ(E_INVALIDARG, m_pMapper->RegisterFilter(kFilterClsid, L"X", nullptr, &kCategory, nullptr, &badVersion));
    // Even the category's key is absent, so the arguments must be checked before anything is
    // written.
    EXPECT_FALSE(RegistryKeyExists(L"CLSID\\" + GuidToString(kCategory)));
}

TEST_F(MapperTest, EnumMatchingFiltersIsNotAvailable) {
    // Starts non-null to show that the out pointer is cleared although the call fails.
    IEnumMoniker* pEnum = reinterpret_cast<IEnumMoniker*>(1);
    EXPECT_EQ(E_NOTIMPL, m_pMapper->EnumMatchingFilters(&pEnum, 0, FALSE, 0, FALSE, 0, nullptr, nullptr, nullptr, FALSE,
                                                        FALSE, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, pEnum);
}

TEST_F(MapperTest, ReferencesAreCounted) {
    IUnknown* pUnk = nullptr;
    ASSERT_EQ(S_OK, m_pMapper->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)));
    // Asking for IUnknown gives the same address as the mapper's own interface pointer.
    EXPECT_EQ(static_cast<void*>(m_pMapper), static_cast<void*>(pUnk));
    EXPECT_EQ(1u, pUnk->Release());  // the query added one reference
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, m_pMapper->QueryInterface(IID_IFilterGraph, &pv));
    EXPECT_EQ(nullptr, pv);
    // The count of 2 shows that the failed query above added no reference. The Release that
    // follows leaves 1, the one TearDown gives back.
    EXPECT_EQ(2u, m_pMapper->AddRef());
    EXPECT_EQ(1u, m_pMapper->Release());
}

}  // namespace

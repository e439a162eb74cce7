// AMovieDllRegisterServer2 and IAMovieSetup: the server keys of every template and
// the filters with setup data in the default filter category.
#include <gtest/gtest.h>

#include <string>

#include "base/basefilter.h"
#include "base/dllsetup.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "registration.h"
#include "testpins.h"
#include "testtemplates.h"

namespace {

// Registers and unregisters filters, through the module's entry point and through a single filter,
// and reads the outcome back from the registry and the default category. Both routes change state
// that outlives a call, so each test unregisters what it registered before it ends.
std::wstring ServerKey(REFCLSID clsid) { return L"CLSID\\" + GuidToString(clsid); }

std::wstring Value(const std::wstring& key, const WCHAR* name) {
    std::wstring value;
    if (RegistryGetString(key, name, &value) != S_OK) return L"<none>";
    return value;
}

TEST(DllSetup, RegisterWritesServerKeysAndTheDefaultCategory) {
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    std::wstring key = ServerKey(CLSID_FactoryObject);
    EXPECT_EQ(Value(key, nullptr), kFactoryObjectName);
    // The address of a function inside the module identifies the module, so the expected path does
    // not depend on where the tests are built.
    std::wstring module = GetModulePath(reinterpret_cast<const void*>(&AMovieDllRegisterServer2));
    EXPECT_FALSE(module.empty());
    EXPECT_EQ(Value(key + L"\\InprocServer32", nullptr), module);
    EXPECT_EQ(Value(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    // Every template gets its server key; only those with setup data a filter entry.
    EXPECT_EQ(Value(ServerKey(CLSID_FactoryNothing), nullptr), L"Nothing");
    EXPECT_TRUE(IsInDefaultCategory(CLSID_FactoryObject));
    EXPECT_TRUE(RegisteredWith(CLSID_FactoryObject, MERIT_DO_NOT_USE, 2));
    EXPECT_FALSE(IsInDefaultCategory(CLSID_FactoryNothing));

    ASSERT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
    EXPECT_FALSE(RegistryKeyExists(key));
    // CLSID_FactoryFailing was not looked at after registering; its missing key shows that
    // unregistering covers more than the template tested above.
    EXPECT_FALSE(RegistryKeyExists(ServerKey(CLSID_FactoryFailing)));
    EXPECT_FALSE(IsInDefaultCategory(CLSID_FactoryObject));
}

// A filter that offers setup data to IAMovieSetup.
class CSetupFilter : public CPinTestFilter {
public:
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_SetupFilterSetup; }
};

TEST(DllSetup, MovieSetupRegistersTheFiltersSetupData) {
    CSetupFilter* pFilter = new CSetupFilter();
    // The test takes the sole reference here, which is why the Release at the end must return 0.
    pFilter->AddRef();
    // A cast, unlike QueryInterface, adds no reference, so pSetup needs no release.
    IAMovieSetup* pSetup = static_cast<IAMovieSetup*>(pFilter);
    EXPECT_EQ(pSetup->Register(), S_OK);
    EXPECT_TRUE(IsInDefaultCategory(CLSID_SetupFilter));
    EXPECT_TRUE(RegisteredWith(CLSID_SetupFilter, MERIT_UNLIKELY, 1));
    EXPECT_EQ(pSetup->Unregister(), S_OK);
    EXPECT_FALSE(IsInDefaultCategory(CLSID_SetupFilter));
    EXPECT_EQ(pFilter->Release(), 0u);
}

}  // namespace

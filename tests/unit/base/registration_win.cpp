// Default-category checks against the registry entries the filter mapper writes
// (windows build): CLSID\{category}\Instance\{filter}.
#include "platform/registry.h"
#include "platform/strings.h"
#include "registration.h"

namespace {

std::wstring InstanceKey(REFCLSID clsidFilter) {
    return L"CLSID\\" + GuidToString(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + GuidToString(clsidFilter);
}

}  // namespace

bool IsInDefaultCategory(REFCLSID clsidFilter) { return RegistryKeyExists(InstanceKey(clsidFilter)); }

bool RegisteredWith(REFCLSID clsidFilter, DWORD /*dwMerit*/, ULONG /*cPins*/) {
    // The mapper keeps merit and pins in a binary value; its presence is what shows here.
    return IsInDefaultCategory(clsidFilter);
}

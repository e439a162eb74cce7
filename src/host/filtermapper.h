// The host's filter mapper (CLSID_FilterMapper2): categories and filter registrations
// in the host registry, and the host-only listing of a category's filters.
//
// Registry layout (below HKEY_CLASSES_ROOT):
//   CLSID\{CLSID_ActiveMovieCategories}\Instance\{category}
//       CLSID = {category}, FriendlyName = description, Merit = merit as 0xXXXXXXXX
//   CLSID\{category}\Instance\{instance}   (instance: szInstance, else {filter clsid})
//       CLSID = {filter clsid}, FriendlyName = name, FilterData = EncodeFilterData text
// Filters registered without a category go to CLSID_LegacyAmFilterCategory.
// EnumMatchingFilters is not available natively (E_NOTIMPL); use
// HostListCategoryFilters. RegisterFilter gives no moniker: *ppMoniker is set to null.
#pragma once

#include <string>
#include <vector>

#include "host/filterdata.h"
#include "platform/platform.h"

// Makes a new filter mapper; S_OK with *ppv holding one reference for riid.
HRESULT CreateHostFilterMapper(IUnknown* pUnkOuter, REFIID riid, void** ppv);

// One entry of a category, as read back from the registry.
struct HostFilterEntry {
    std::wstring instance;      // the instance key's name
    CLSID clsid = GUID_NULL;    // the CLSID value (GUID_NULL when missing or malformed)
    std::wstring friendlyName;  // empty when missing
    DWORD dwMerit = 0;          // from FilterData, else from the Merit value, else 0
    bool bHasFilterData = false;  // FilterData present and readable
    HostFilterData data;        // valid when bHasFilterData
};

// Every entry below CLSID\{category}\Instance, sorted by instance name; empty when the
// category has none. CLSID_ActiveMovieCategories lists the categories themselves.
std::vector<HostFilterEntry> HostListCategoryFilters(REFCLSID category);

// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): UnregisterFilter found no such entry.
#define HOST_E_FILE_NOT_FOUND ((HRESULT)0x80070002)

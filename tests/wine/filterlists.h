// The filters that the platform's enumerators list, read through each moniker's
// property bag: the system device enumerator over one category, and the filter
// mapper's search by pin media types.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct ListedFilter {
    std::wstring friendlyName;  // "FriendlyName", empty when missing
    CLSID clsid = GUID_NULL;    // "CLSID", GUID_NULL when missing or not a GUID
    bool bHasFilterData = false;
};

// Reads one moniker's entry; the failure of binding its property bag otherwise.
HRESULT ReadListedFilter(IMoniker* pMoniker, ListedFilter* pFilter);

// Every entry that the enumerator yields (a null enumerator yields none).
HRESULT CollectListedFilters(IEnumMoniker* pEnum, std::vector<ListedFilter>* pFilters);

// ICreateDevEnum::CreateClassEnumerator of the system device enumerator over the
// category: its result (S_FALSE for an empty category) with the entries listed.
HRESULT ListCategory(REFCLSID category, std::vector<ListedFilter>* pFilters);

// One (major type, subtype) pair for a search.
struct TypePair {
    GUID major;
    GUID minor;
};

// IFilterMapper2::EnumMatchingFilters with dwMerit and, where given, one input
// pair and one output pair that the filter's pins must offer.
HRESULT MatchFilters(DWORD dwMerit, const TypePair* pInput, const TypePair* pOutput,
                     std::vector<ListedFilter>* pFilters);

// The entries of the list whose class id is clsid.
std::vector<ListedFilter> WithClsid(const std::vector<ListedFilter>& filters, REFCLSID clsid);

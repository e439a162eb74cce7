// Listing filters through the system device enumerator and the filter mapper.
#include "filterlists.h"

#include "platform/comref.h"
#include "platform/strings.h"

namespace {

// S_OK with the text of a string property; S_FALSE when it is missing or not text.
HRESULT ReadBagString(IPropertyBag* pBag, const WCHAR* name, std::wstring* pText) {
    // On S_FALSE *pText is left as it was, so a caller's default survives.
    VARIANT var;
    VariantInit(&var);
    HRESULT hr = pBag->Read(name, &var, nullptr);
    if (FAILED(hr)) return S_FALSE;
    // A null BSTR stands for an empty string, and building a wstring from it would dereference
    // null. It is therefore reported as missing.
    if (var.vt == VT_BSTR && var.bstrVal) {
        *pText = var.bstrVal;
        hr = S_OK;
    } else {
        hr = S_FALSE;
    }
    // Frees the BSTR that the variant owns, which is why the text is copied out first.
    VariantClear(&var);
    return hr;
}

// Tells only whether the value can be read. Its type does not matter, and the variant is cleared
// unseen.
bool HasBagValue(IPropertyBag* pBag, const WCHAR* name) {
    VARIANT var;
    VariantInit(&var);
    HRESULT hr = pBag->Read(name, &var, nullptr);
    VariantClear(&var);
    return SUCCEEDED(hr);
}

}  // namespace

// Fills a local entry and copies it out at the end, so *pFilter is unchanged when the bag cannot
// be bound.
HRESULT ReadListedFilter(IMoniker* pMoniker, ListedFilter* pFilter) {
    CComRef<IPropertyBag> bag;
    HRESULT hr = pMoniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid());
    if (FAILED(hr)) return hr;
    ListedFilter filter;
    // The result is ignored on purpose: an entry without a name is still listed, with an empty
    // one.
    ReadBagString(bag.Get(), L"FriendlyName", &filter.friendlyName);
    std::wstring clsidText;
    // A missing CLSID keeps the GUID_NULL default. Text that does not parse is set back to it,
    // whatever the conversion left behind.
    if (ReadBagString(bag.Get(), L"CLSID", &clsidText) == S_OK && !StringToGuid(clsidText, &filter.clsid))
        filter.clsid = GUID_NULL;
    filter.bHasFilterData = HasBagValue(bag.Get(), L"FilterData");
    *pFilter = filter;
    return S_OK;
}

HRESULT CollectListedFilters(IEnumMoniker* pEnum, std::vector<ListedFilter>* pFilters) {
    pFilters->clear();
    if (!pEnum) return S_OK;
    for (;;) {
        // Declared inside the loop so that each moniker is released before the next is fetched.
        CComRef<IMoniker> moniker;
        ULONG cFetched = 0;
        HRESULT hr = pEnum->Next(1, moniker.Out(), &cFetched);
        if (FAILED(hr)) return hr;
        // Next answers S_FALSE once fewer monikers remain than were asked for, which is the normal
        // end of the list.
        if (hr != S_OK || cFetched != 1) return S_OK;
        ListedFilter filter;
        hr = ReadListedFilter(moniker.Get(), &filter);
        // One unreadable entry ends the listing with its error. The entries read before it stay in
        // *pFilters.
        if (FAILED(hr)) return hr;
        pFilters->push_back(filter);
    }
}

HRESULT ListCategory(REFCLSID category, std::vector<ListedFilter>* pFilters) {
    pFilters->clear();
    CComRef<ICreateDevEnum> devEnum;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  devEnum.OutVoid());
    if (FAILED(hr)) return hr;
    CComRef<IEnumMoniker> monikers;
    // For an empty category this succeeds with S_FALSE and a null enumerator. The result is kept
    // apart from hr because collecting from null gives S_OK, which would hide the difference from
    // the caller.
    HRESULT hrEnum = devEnum->CreateClassEnumerator(category, monikers.Out(), 0);
    if (FAILED(hrEnum)) return hrEnum;
    hr = CollectListedFilters(monikers.Get(), pFilters);
    return FAILED(hr) ? hr : hrEnum;
}

// A null pInput or pOutput means no condition on that side: its flag is false, its pair count is 0
// and the GUID_NULL pair is not searched for.
HRESULT MatchFilters(DWORD dwMerit, const TypePair* pInput, const TypePair* pOutput,
                     std::vector<ListedFilter>* pFilters) {
    pFilters->clear();
    CComRef<IFilterMapper2> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  mapper.OutVoid());
    if (FAILED(hr)) return hr;
    // The mapper takes each pair as two consecutive GUIDs: major type, subtype.
    const GUID input[2] = {pInput ? pInput->major : GUID_NULL, pInput ? pInput->minor : GUID_NULL};
    const GUID output[2] = {pOutput ? pOutput->major : GUID_NULL, pOutput ? pOutput->minor : GUID_NULL};
    CComRef<IEnumMoniker> monikers;
    // The counts are in pairs, not GUIDs, so two GUIDs count as 1. The first FALSE permits inexact
    // matches, and dwMerit is the lowest merit accepted.
    hr = mapper->EnumMatchingFilters(monikers.Out(), 0, FALSE, dwMerit, pInput != nullptr, pInput ? 1 : 0, input,
                                     nullptr, nullptr, FALSE, pOutput != nullptr, pOutput ? 1 : 0, output, nullptr,
                                     nullptr);
    if (FAILED(hr)) return hr;
    return CollectListedFilters(monikers.Get(), pFilters);
}

// Keeps order and duplicates, so a caller can check how often a filter is listed.
std::vector<ListedFilter> WithClsid(const std::vector<ListedFilter>& filters, REFCLSID clsid) {
    std::vector<ListedFilter> found;
    for (const ListedFilter& filter : filters)
        if (IsEqualGUID(filter.clsid, clsid)) found.push_back(filter);
    return found;
}

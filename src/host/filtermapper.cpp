// The host's IFilterMapper2 object over the host registry.
#include "host/filtermapper.h"

#include <atomic>
#include <cstdio>

#include "platform/registry.h"
#include "platform/strings.h"

namespace {

// Stores filter categories and registrations as string values in the registry and reads them back
// as plain records. CreateCategory and RegisterFilter write below a key built by InstanceKey,
// UnregisterFilter deletes that key, and HostListCategoryFilters walks the same keys through
// ReadEntry. A category is itself an instance below CLSID_ActiveMovieCategories, so one layout and
// one reader serve both. The mapper object holds nothing but its reference count, so entries do
// not depend on the object that wrote them.
std::wstring InstanceKey(REFCLSID category, const std::wstring& instance) {
    return L"CLSID\\" + GuidToString(category) + L"\\Instance\\" + instance;
}

std::wstring MeritText(DWORD dwMerit) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(dwMerit));
    return Widen(text);
}

// Base 0 lets strtoul take "0x00600000" as hexadecimal and "100" as decimal, but a leading zero
// means octal: "010" gives 8. Trailing text is refused. Empty text needs its own test, because
// strtoul then stops at the terminator just as it does after a good number. *pMerit is left alone
// on failure.
bool ParseMerit(const std::wstring& text, DWORD* pMerit) {
    std::string narrow = Narrow(text);
    char* pEnd = nullptr;
    unsigned long value = std::strtoul(narrow.c_str(), &pEnd, 0);
    if (narrow.empty() || *pEnd) return false;
    *pMerit = static_cast<DWORD>(value);
    return true;
}

class CFilterMapper : public IFilterMapper2 {
public:
    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IFilterMapper2) {
            *ppv = static_cast<IFilterMapper2*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG cRef = --m_cRef;
        if (cRef == 0) delete this;
        return cRef;
    }

    // IFilterMapper2
    STDMETHODIMP CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit, LPCWSTR Description) override {
        if (!Description) return E_POINTER;
        std::wstring key = InstanceKey(CLSID_ActiveMovieCategories, GuidToString(clsidCategory));
        HRESULT hr = RegistrySetString(key, L"CLSID", GuidToString(clsidCategory));
        if (FAILED(hr)) return hr;
        hr = RegistrySetString(key, L"FriendlyName", Description);
        if (FAILED(hr)) return hr;
        return RegistrySetString(key, L"Merit", MeritText(dwCategoryMerit));
    }

    STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) override {
        REFCLSID category = pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory;
        // An instance name, when given, replaces the filter's CLSID in the key, so it must be the
        // same name that RegisterFilter was given.
        std::wstring instance = szInstance ? std::wstring(szInstance) : GuidToString(Filter);
        HRESULT hr = RegistryDeleteTree(InstanceKey(category, instance));
        if (FAILED(hr)) return hr;
        // A success code other than S_OK means that there was no such key, which the caller sees
        // as an error.
        return hr == S_OK ? S_OK : HOST_E_FILE_NOT_FOUND;
    }

    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker, const CLSID* pclsidCategory,
                                LPCOLESTR szInstance, const REGFILTER2* prf2) override {
        if (ppMoniker) *ppMoniker = nullptr;
        if (!Name || !prf2) return E_POINTER;
        HostFilterData data;
        // The record is converted before the first registry write, so a bad version or a missing
        // pin array leaves the registry as it was.
        HRESULT hr = FilterDataFromRegFilter2(*prf2, &data);
        if (FAILED(hr)) return hr;
        REFCLSID category = pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory;
        std::wstring key = InstanceKey(category, szInstance ? std::wstring(szInstance) : GuidToString(clsidFilter));
        hr = RegistrySetString(key, L"CLSID", GuidToString(clsidFilter));
        if (FAILED(hr)) return hr;
        hr = RegistrySetString(key, L"FriendlyName", Name);
        if (FAILED(hr)) return hr;
        return RegistrySetString(key, L"FilterData", EncodeFilterData(data));
    }

    STDMETHODIMP EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                     const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD, const GUID*,
                                     const REGPINMEDIUM*, const CLSID*) override {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }

private:
    virtual ~CFilterMapper() = default;
    std::atomic<ULONG> m_cRef{1};
};

HostFilterEntry ReadEntry(REFCLSID category, const std::wstring& instance) {
    HostFilterEntry entry;
    entry.instance = instance;
    std::wstring key = InstanceKey(category, instance), text;
    // Text that cannot be parsed must not leave a partly filled CLSID behind, so the field is set
    // back to GUID_NULL.
    if (RegistryGetString(key, L"CLSID", &text) == S_OK && !StringToGuid(text, &entry.clsid)) entry.clsid = GUID_NULL;
    RegistryGetString(key, L"FriendlyName", &entry.friendlyName);
    if (RegistryGetString(key, L"Merit", &text) == S_OK && !ParseMerit(text, &entry.dwMerit)) entry.dwMerit = 0;
    // The merit inside FilterData wins over the Merit value read above: with 0x00400000 in Merit
    // and 0x00600000 in FilterData, the entry reports 0x00600000. Categories made by
    // CreateCategory have no FilterData and keep the Merit value.
    if (RegistryGetString(key, L"FilterData", &text) == S_OK && DecodeFilterData(text, &entry.data)) {
        entry.bHasFilterData = true;
        entry.dwMerit = entry.data.dwMerit;
    }
    return entry;
}

}  // namespace

HRESULT CreateHostFilterMapper(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    CFilterMapper* pMapper = new CFilterMapper;
    // On success this adds the caller's reference; the Release below drops the one from
    // construction, or destroys the mapper if riid is not supported.
    HRESULT hr = pMapper->QueryInterface(riid, ppv);
    pMapper->Release();
    return hr;
}

std::vector<HostFilterEntry> HostListCategoryFilters(REFCLSID category) {
    std::vector<HostFilterEntry> entries;
    // Subkeys with missing or malformed values still give an entry, with defaults in those fields.
    for (const std::wstring& instance : RegistrySubKeys(L"CLSID\\" + GuidToString(category) + L"\\Instance"))
        entries.push_back(ReadEntry(category, instance));
    return entries;
}

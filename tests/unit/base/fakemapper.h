// A filter mapper for the native base tests that records what is registered: one
// static instance, not reference counted.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// Describes one registration and the mapper that collects them. Filter registration code calls the
// mapper through IFilterMapper2, and tests then look through m_Registered for the class id,
// category, merit and pins they expect. The list is shared through Instance, so entries stay until
// they are unregistered.
struct MapperRegistration {
    CLSID clsidFilter;
    std::wstring name;
    CLSID category;
    std::wstring instance;  // empty when none was given
    DWORD dwVersion;
    DWORD dwMerit;
    ULONG cPins;
    // Points at the registering caller's array, which has to outlive this record.
    const REGFILTERPINS* rgPins;
};

class CFakeMapper : public IFilterMapper2 {
public:
    static CFakeMapper& Instance();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    // Fixed counts: the static instance is not destroyed by a Release, and callers see a value
    // that never reaches 0.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit, LPCWSTR Description) override;
    STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) override;
    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker, const CLSID* pclsidCategory,
                                LPCOLESTR szInstance, const REGFILTER2* prf2) override;
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker**, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                     const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD, const GUID*,
                                     const REGPINMEDIUM*, const CLSID*) override {
        return E_NOTIMPL;
    }

    std::vector<MapperRegistration> m_Registered;  // current registrations
};

// The recording filter mapper of the native base tests.
#include "fakemapper.h"

// Keeps a list of filter registrations in one shared object, built on the first call.
// RegisterFilter appends an entry and UnregisterFilter erases the first one that matches, so what
// is left is what is registered now.
CFakeMapper& CFakeMapper::Instance() {
    static CFakeMapper mapper;
    return mapper;
}

STDMETHODIMP CFakeMapper::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IFilterMapper2) || IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = static_cast<IFilterMapper2*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CFakeMapper::CreateCategory(REFCLSID, DWORD, LPCWSTR) { return S_OK; }

STDMETHODIMP CFakeMapper::UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) {
    // A null instance is stored and compared as an empty string, so leaving it out matches in both
    // calls.
    std::wstring instance = szInstance ? szInstance : L"";
    for (auto it = m_Registered.begin(); it != m_Registered.end(); ++it) {
        if (IsEqualGUID(it->clsidFilter, Filter) && IsEqualGUID(it->category, *pclsidCategory) &&
            it->instance == instance) {
            // Returning straight after the erase matters, since erase invalidates the iterator. Of
            // two equal registrations one therefore remains.
            m_Registered.erase(it);
            return S_OK;
        }
    }
    // S_FALSE tells the caller that nothing matched, without reporting a failure.
    return S_FALSE;
}

STDMETHODIMP CFakeMapper::RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** /*ppMoniker*/,
                                         const CLSID* pclsidCategory, LPCOLESTR szInstance, const REGFILTER2* prf2) {
    if (!pclsidCategory || !prf2) return E_POINTER;
    // cPins and rgPins belong to the version 1 form of REGFILTER2. The pin array is not copied,
    // just its address.
    MapperRegistration reg{clsidFilter, Name ? Name : L"", *pclsidCategory, szInstance ? szInstance : L"",
                           prf2->dwVersion, prf2->dwMerit, prf2->cPins, prf2->rgPins};
    m_Registered.push_back(reg);
    return S_OK;
}

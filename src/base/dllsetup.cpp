// AMovieDllRegisterServer2: server keys and default-category filter registration.
#include "base/dllsetup.h"

#include <string>

#include "base/classfactory.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace {

// Registration and removal both build the key here, so the tree that is deleted is the one that
// was written.
std::wstring ServerKey(const CLSID& clsid) { return L"CLSID\\" + GuidToString(clsid); }

HRESULT RegisterServer(const CFactoryTemplate& tmpl) {
    std::wstring key = ServerKey(*tmpl.m_ClsID);
    // The address of a function in this module selects the module whose path is written, which
    // need not be the running program.
    std::wstring path = GetModulePath(reinterpret_cast<const void*>(&AMovieDllRegisterServer2));
    if (path.empty()) return E_FAIL;
    HRESULT hr = RegistrySetString(key, nullptr, tmpl.m_Name ? tmpl.m_Name : L"");
    if (FAILED(hr)) return hr;
    hr = RegistrySetString(key + L"\\InprocServer32", nullptr, path);
    if (FAILED(hr)) return hr;
    return RegistrySetString(key + L"\\InprocServer32", L"ThreadingModel", L"Both");
}

HRESULT RegisterFilters(BOOL bRegister) {
    IFilterMapper2* pMapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pMapper));
    if (FAILED(hr)) return hr;
    HRESULT hrResult = S_OK;
    for (int i = 0; i < g_cTemplates; ++i) {
        const AMOVIESETUP_FILTER* pSetup = g_Templates[i].m_pAMovieSetup_Filter;
        if (!pSetup) continue;
        hr = RegisterFilterSetup(pMapper, pSetup, &CLSID_LegacyAmFilterCategory, nullptr, bRegister != FALSE);
        // Only registration stops at a failure. Removal goes on to the remaining filters and keeps
        // S_OK, so a filter that was not registered does not hold up the others.
        if (FAILED(hr) && bRegister) {
            hrResult = hr;
            break;
        }
    }
    pMapper->Release();
    return hrResult;
}

}  // namespace

HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    if (bRegister) {
        for (int i = 0; i < g_cTemplates; ++i) {
            HRESULT hr = RegisterServer(g_Templates[i]);
            if (FAILED(hr)) return hr;
        }
        return RegisterFilters(TRUE);
    }
    // The result is dropped on purpose: even when the filter mapper cannot be created, the server
    // keys below are still deleted.
    RegisterFilters(FALSE);
    HRESULT hrResult = S_OK;
    for (int i = 0; i < g_cTemplates; ++i) {
        HRESULT hr = RegistryDeleteTree(ServerKey(*g_Templates[i].m_ClsID));
        // The first failure is kept while the loop goes on: if the second and fourth keys fail,
        // the second's code is returned and all keys have been tried.
        if (FAILED(hr) && SUCCEEDED(hrResult)) hrResult = hr;
    }
    return hrResult;
}

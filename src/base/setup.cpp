// Registering one filter's setup record with the filter mapper.
#include "base/setup.h"

HRESULT RegisterFilterSetup(IFilterMapper2* pMapper, const AMOVIESETUP_FILTER* pSetup, const CLSID* pCategory,
                            const WCHAR* pInstance, bool bRegister) {
    // The class id is dereferenced on both paths below, so it is checked before they part.
    if (!pMapper || !pSetup || !pSetup->clsID) return E_POINTER;
    // Removal needs only the category, the instance name and the class id; the merit, pins and
    // display name are not read.
    if (!bRegister) return pMapper->UnregisterFilter(pCategory, pInstance, *pSetup->clsID);
    REGFILTER2 rf2;
    // Version 1 selects the REGFILTER2 layout whose pins are REGFILTERPINS records, the type lpPin
    // points to.
    rf2.dwVersion = 1;
    rf2.dwMerit = pSetup->dwMerit;
    rf2.cPins = pSetup->nPins;
    rf2.rgPins = pSetup->lpPin;
    // The null third argument means that no moniker is passed in or handed back.
    return pMapper->RegisterFilter(*pSetup->clsID, pSetup->strName, nullptr, pCategory, pInstance, &rf2);
}

HRESULT RegisterFilterSetupDefault(const AMOVIESETUP_FILTER* pSetup, bool bRegister) {
    IFilterMapper2* pMapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pMapper));
    if (FAILED(hr)) return hr;
    hr = RegisterFilterSetup(pMapper, pSetup, &CLSID_LegacyAmFilterCategory, nullptr, bRegister);
    pMapper->Release();
    return hr;
}

// DllGetClassObject and DllCanUnloadNow over g_Templates.
#include "base/dllentry.h"

#include <new>

// Serves class requests by a linear search of g_Templates, wrapping the first template with a
// matching class in a new factory. Unloading is allowed by the counts that factories and objects
// keep, and the init routines are run from the same table.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(riid, IID_IClassFactory) && !IsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate* pTemplate = &g_Templates[i];
        if (!pTemplate->IsClassID(rclsid)) continue;
        CClassFactory* pFactory = new (std::nothrow) CClassFactory(pTemplate);
        if (!pFactory) return E_OUTOFMEMORY;
        // The factory starts at zero, so this is the caller's reference.
        pFactory->AddRef();
        *ppv = static_cast<IClassFactory*>(pFactory);
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    // A factory counts as a live object, so holding one blocks unloading even without LockServer.
    if (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0) return S_FALSE;
    return S_OK;
}

void DllInitClasses(BOOL bLoading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate* pTemplate = &g_Templates[i];
        if (pTemplate->m_lpfnInit) pTemplate->m_lpfnInit(bLoading, pTemplate->m_ClsID);
    }
}

// The host's class table and the trivial COM initialisation calls.
#include "host/classtable.h"

#include "host/filtergraph.h"
#include "host/filtermapper.h"
#include "host/modules.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace {

// Finds a maker for a class identifier. HostCreateInstance searches the built-in table first and
// hands other classes to CreateFromModule, which gets the module's path from HostGetServerPath and
// lets that module's class factory build the object. The COM initialisation calls keep no state,
// so creation here does not depend on them.
typedef HRESULT (*PFN_CREATE)(IUnknown* pUnkOuter, REFIID riid, void** ppv);

struct CBuiltinClass {
    const CLSID* pClsid;
    PFN_CREATE pfnCreate;
};

const CBuiltinClass g_builtinClasses[] = {
    {&CLSID_FilterGraph, CreateHostFilterGraph},
    {&CLSID_FilterMapper2, CreateHostFilterMapper},
};

HRESULT CreateFromModule(REFCLSID rclsid, IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    std::wstring path;
    HRESULT hr = HostGetServerPath(rclsid, &path);
    if (FAILED(hr)) return hr;
    // S_FALSE passes the FAILED test above, so an unregistered class is caught here, as is an
    // empty path.
    if (hr != S_OK || path.empty()) return REGDB_E_CLASSNOTREG;
    IClassFactory* pFactory = nullptr;
    hr = HostGetModuleClassObject(path, rclsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
    if (FAILED(hr)) return hr;
    if (!pFactory) return E_UNEXPECTED;
    hr = pFactory->CreateInstance(pUnkOuter, riid, ppv);
    // The factory serves for one creation only; the new object lives on its own reference.
    pFactory->Release();
    return hr;
}

}  // namespace

HRESULT HostGetServerPath(REFCLSID rclsid, std::wstring* pPath) {
    if (!pPath) return E_POINTER;
    pPath->clear();
    return RegistryGetString(L"CLSID\\" + GuidToString(rclsid) + L"\\InprocServer32", nullptr, pPath);
}

HRESULT HostCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD /*dwClsContext*/, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const CBuiltinClass& entry : g_builtinClasses) {
        if (*entry.pClsid != rclsid) continue;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        return entry.pfnCreate(nullptr, riid, ppv);
    }
    HRESULT hr = CreateFromModule(rclsid, pUnkOuter, riid, ppv);
    // Whatever a failing module left in *ppv is not passed on.
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

extern "C" HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*coinit*/) { return S_OK; }

extern "C" void CoUninitialize() {}

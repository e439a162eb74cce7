// Creating the multiplexer through the native module's class factory, loaded by
// the host.
#include "tools/muxmodule.h"

#include "host/host.h"
#include "platform/comref.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "tesselmux/muxguids.h"

// Looks for tesselmux.so beside the binary that holds this function, falls back to the built-in
// TM_MUX_MODULE_PATH, and makes the filter through a class factory taken from the module at the
// path given.
std::wstring FindMuxModule() {
    const std::string self = Narrow(GetModulePath(reinterpret_cast<const void*>(&FindMuxModule)));
    const size_t slash = self.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string beside = self.substr(0, slash + 1) + "tesselmux.so";
        if (FileIsReadable(beside)) return Widen(beside);
    }
    // Not tested for readability: a module missing here too shows up only when it is loaded.
    return Widen(TM_MUX_MODULE_PATH);
}

HRESULT CreateMultiplexer(const std::wstring& path, IBaseFilter** ppMux) {
    // Past this check *ppMux is null until the factory fills it.
    if (!ppMux) return E_POINTER;
    *ppMux = nullptr;
    CComRef<IClassFactory> factory;
    HRESULT hr = HostGetModuleClassObject(path, CLSID_Mpeg4Mux, IID_IClassFactory, factory.OutVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(ppMux));
}

std::string LastMuxModuleError() { return HostLastModuleError(); }

// Creating the multiplexer through the module's class factory.
#include "tools/muxmodule.h"

#include <unistd.h>

#include "tesselmux/muxinterfaces.h"
#include "host/host.h"
#include "platform/strings.h"
#include "tesselmux/muxguids.h"
#include "tools/comptr.h"

std::wstring FindMuxModule() {
    const std::string self = Narrow(GetModulePath(reinterpret_cast<const void*>(&FindMuxModule)));
    const size_t slash = self.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string beside = self.substr(0, slash + 1) + "tesselmux.so";
        if (access(beside.c_str(), R_OK) == 0) return Widen(beside);
    }
    return Widen(TM_MUX_MODULE_PATH);
}

HRESULT CreateMultiplexer(const std::wstring& path, IBaseFilter** ppMux) {
    if (!ppMux) return E_POINTER;
    *ppMux = nullptr;
    CComRef<IClassFactory> factory;
    HRESULT hr = HostGetModuleClassObject(path, CLSID_Mpeg4Mux, IID_IClassFactory, factory.OutVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(ppMux));
}

HRESULT GetMultiplexerVersion(IBaseFilter* pMux, std::string* pLabel) {
    CComRef<IMpeg4MuxVersion> version;
    HRESULT hr = pMux->QueryInterface(IID_IMpeg4MuxVersion, version.OutVoid());
    if (FAILED(hr)) return hr;
    char label[256] = {};
    hr = version->GetVersionLabel(label, sizeof(label));
    if (FAILED(hr)) return hr;
    *pLabel = label;
    return S_OK;
}

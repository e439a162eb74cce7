// Creating the multiplexer on Windows: through COM when the filter is registered;
// otherwise the module is loaded (for the rest of the process) and its class
// factory asked, as COM would.
#include "tools/muxmodule.h"

#include "platform/comref.h"
#include "platform/registry.h"
#include "tesselmux/muxguids.h"

namespace {

// Makes the multiplexer in up to two tries: CreateMultiplexer asks COM, and on failure
// CreateFromModule loads the module and calls its exported class-object function directly. This
// text is what LastMuxModuleError returns. It is cleared at the start of each CreateMultiplexer
// call and set when the load or the export lookup fails.
std::string g_strLastError;

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

HRESULT CreateFromModule(const std::wstring& path, IBaseFilter** ppMux) {
    HMODULE hModule = LoadLibraryW(path.c_str());
    if (!hModule) {
        // Taken before the string is built, because further calls may change the thread's last
        // error.
        const DWORD error = GetLastError();
        g_strLastError = "cannot load the module (error " + std::to_string(error) + ")";
        return HRESULT_FROM_WIN32(error);
    }
    auto pGetClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "DllGetClassObject")));
    if (!pGetClassObject) {
        g_strLastError = "the module has no DllGetClassObject";
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    CComRef<IClassFactory> factory;
    HRESULT hr = pGetClassObject(CLSID_Mpeg4Mux, IID_IClassFactory, factory.OutVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(ppMux));
}

}  // namespace

std::wstring FindMuxModule() {
    const std::wstring self = GetModulePath(reinterpret_cast<const void*>(&FindMuxModule));
    const size_t slash = self.find_last_of(L"/\\");
    // Either separator counts, so C:\t/tool.exe gives C:\t/tesselmux.ax; whether that file exists
    // is not tested here.
    return (slash == std::wstring::npos ? std::wstring() : self.substr(0, slash + 1)) + L"tesselmux.ax";
}

HRESULT CreateMultiplexer(const std::wstring& path, IBaseFilter** ppMux) {
    if (!ppMux) return E_POINTER;
    *ppMux = nullptr;
    g_strLastError.clear();
    const HRESULT hr = CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(ppMux));
    // From here on COM's own error is dropped, and the caller gets the result of the module try.
    if (SUCCEEDED(hr)) return hr;
    return CreateFromModule(path, ppMux);
}

std::string LastMuxModuleError() { return g_strLastError; }

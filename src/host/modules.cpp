// Loading server modules with dlopen and calling their entry points.
#include "host/modules.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/strings.h"

namespace {

// Maps a module path to a dlopen handle, looks up a named entry point with dlsym and calls it
// through one of these pointer types. The public functions all go through FindEntryPoint, which
// loads the module on first use. Failures come back as an HRESULT, with the text kept per thread.
typedef HRESULT (*PFN_GETCLASSOBJECT)(REFCLSID, REFIID, void**);
typedef HRESULT (*PFN_REGISTER)();

thread_local std::string t_lastError;

std::mutex& ModuleMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

// Handles of loaded modules by path; never closed, like COM keeps servers in use.
std::map<std::wstring, void*>& LoadedModules() {
    // The map is never deleted, so it stays usable while other statics are destroyed at exit.
    static std::map<std::wstring, void*>* s_pModules = new std::map<std::wstring, void*>;
    return *s_pModules;
}

void* LoadModule(const std::wstring& path) {
    // Held across the dlopen as well, so two threads asking for the same new path cannot both load
    // it.
    std::lock_guard<std::mutex> lock(ModuleMutex());
    auto it = LoadedModules().find(path);
    if (it != LoadedModules().end()) return it->second;
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps a
    // module's symbols from resolving those of modules loaded later.
    void* hModule = dlopen(Narrow(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!hModule) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* pError = dlerror();
        t_lastError = pError ? pError : "dlopen failed";
        return nullptr;
    }
    // Only successful loads are stored, so a failed path is tried again next time.
    LoadedModules()[path] = hModule;
    return hModule;
}

// Finds an entry point of the module at path; *ppfn is null on failure.
HRESULT FindEntryPoint(const std::wstring& path, const char* pName, void** ppfn) {
    *ppfn = nullptr;
    void* hModule = LoadModule(path);
    if (!hModule) return HOST_E_MODULE_NOT_FOUND;
    *ppfn = dlsym(hModule, pName);
    if (!*ppfn) {
        t_lastError = std::string("no entry point ") + pName;
        return HOST_E_ERROR_IN_MODULE;
    }
    return S_OK;
}

HRESULT CallRegistration(const std::wstring& path, const char* pName) {
    void* pfn = nullptr;
    HRESULT hr = FindEntryPoint(path, pName, &pfn);
    if (FAILED(hr)) return hr;
    // The module lock is already released here, so the entry point may itself cause modules to
    // load.
    return reinterpret_cast<PFN_REGISTER>(pfn)();
}

}  // namespace

HRESULT HostRegisterModule(const std::wstring& path) { return CallRegistration(path, "DllRegisterServer"); }

HRESULT HostUnregisterModule(const std::wstring& path) { return CallRegistration(path, "DllUnregisterServer"); }

HRESULT HostGetModuleClassObject(const std::wstring& path, REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* pfn = nullptr;
    HRESULT hr = FindEntryPoint(path, "DllGetClassObject", &pfn);
    if (FAILED(hr)) return hr;
    return reinterpret_cast<PFN_GETCLASSOBJECT>(pfn)(clsid, riid, ppv);
}

std::string HostLastModuleError() { return t_lastError; }

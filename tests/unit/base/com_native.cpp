// Test-only COM run time for the native build of the base tests: CoCreateInstance
// serves CLSID_MemoryAllocator through CreateMemAllocator and CLSID_FilterMapper2
// through the recording mapper; the registry is an in-memory map. The windows
// build uses ole32 and the system registry instead.
#include <map>
#include <string>

#include "base/memallocator.h"
#include "fakemapper.h"
#include "platform/registry.h"

namespace {

struct RegistryKey {
    std::map<std::wstring, std::wstring> values;  // L"" is the default value
};

std::map<std::wstring, RegistryKey>& Keys() {
    static std::map<std::wstring, RegistryKey> keys;
    return keys;
}

}  // namespace

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD /*dwClsContext*/, REFIID riid,
                                    void** ppv) {
    if (IsEqualGUID(rclsid, CLSID_MemoryAllocator)) return CreateMemAllocator(pUnkOuter, riid, ppv);
    if (IsEqualGUID(rclsid, CLSID_FilterMapper2)) return CFakeMapper::Instance().QueryInterface(riid, ppv);
    if (ppv) *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}

extern "C" HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*coinit*/) { return S_OK; }
extern "C" void CoUninitialize() {}

HRESULT RegistrySetString(const std::wstring& key, const WCHAR* valueName, const std::wstring& value) {
    // Parents exist as keys too.
    for (size_t pos = key.find(L'\\'); pos != std::wstring::npos; pos = key.find(L'\\', pos + 1))
        Keys()[key.substr(0, pos)];
    Keys()[key].values[valueName ? valueName : L""] = value;
    return S_OK;
}

HRESULT RegistryGetString(const std::wstring& key, const WCHAR* valueName, std::wstring* pValue) {
    auto it = Keys().find(key);
    if (it == Keys().end()) return S_FALSE;
    auto value = it->second.values.find(valueName ? valueName : L"");
    if (value == it->second.values.end()) return S_FALSE;
    *pValue = value->second;
    return S_OK;
}

HRESULT RegistryDeleteTree(const std::wstring& key) {
    bool bFound = false;
    for (auto it = Keys().begin(); it != Keys().end();) {
        if (it->first == key || it->first.compare(0, key.size() + 1, key + L"\\") == 0) {
            it = Keys().erase(it);
            bFound = true;
        } else {
            ++it;
        }
    }
    return bFound ? S_OK : S_FALSE;
}

bool RegistryKeyExists(const std::wstring& key) { return Keys().count(key) != 0; }

std::vector<std::wstring> RegistrySubKeys(const std::wstring& key) {
    std::vector<std::wstring> names;
    std::wstring prefix = key + L"\\";
    for (const auto& entry : Keys()) {
        if (entry.first.compare(0, prefix.size(), prefix) != 0) continue;
        std::wstring rest = entry.first.substr(prefix.size());
        if (rest.find(L'\\') == std::wstring::npos) names.push_back(rest);
    }
    return names;
}

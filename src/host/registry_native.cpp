// The platform's registry functions over the host's in-process registry tree.
#include "host/hostregistry.h"
#include "host/registrytree.h"
#include "platform/registry.h"

// Gives the process one registry tree, created on first use, and maps the Registry* functions onto
// it. The functions hold no state or lock of their own; they turn the tree's bool results into
// HRESULTs.
CRegistryTree& HostRegistry() {
    static CRegistryTree* s_pTree = new CRegistryTree;  // never destroyed: modules may use it at exit
    return *s_pTree;
}

void HostRegistryClear() { HostRegistry().Clear(); }

std::wstring HostRegistryDump() { return HostRegistry().Dump(); }

std::vector<std::wstring> HostRegistryValueNames(const std::wstring& key) { return HostRegistry().ValueNames(key); }

HRESULT RegistrySetString(const std::wstring& key, const WCHAR* valueName, const std::wstring& value) {
    // A null name selects the default value, and must be replaced because a std::wstring cannot be
    // built from null.
    if (!HostRegistry().SetValue(key, valueName ? valueName : L"", value)) return E_INVALIDARG;
    return S_OK;
}

HRESULT RegistryGetString(const std::wstring& key, const WCHAR* valueName, std::wstring* pValue) {
    if (!pValue) return E_POINTER;
    // S_FALSE passes SUCCEEDED, so callers must compare with S_OK to know that a value was found.
    return HostRegistry().GetValue(key, valueName ? valueName : L"", pValue) ? S_OK : S_FALSE;
}

HRESULT RegistryDeleteTree(const std::wstring& key) { return HostRegistry().DeleteTree(key) ? S_OK : S_FALSE; }

bool RegistryKeyExists(const std::wstring& key) { return HostRegistry().KeyExists(key); }

std::vector<std::wstring> RegistrySubKeys(const std::wstring& key) { return HostRegistry().SubKeys(key); }

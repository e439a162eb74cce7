// Binary and DWORD registry reads over the Win32 registry API.
#include "registryvalues.h"

#include "platform/strings.h"

namespace {

// S_OK with the value's type and bytes; S_FALSE when the key or value is missing.
HRESULT ReadValue(const std::wstring& key, const WCHAR* valueName, DWORD* pType, std::vector<BYTE>* pBytes) {
    HKEY hKey;
    // Every failure to open the key, a denied access included, ends as S_FALSE. Only the queries
    // below can yield an error HRESULT.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return S_FALSE;
    DWORD cb = 0;
    // With a null data pointer this call fetches just the type and the size, from which the buffer
    // for the second call is made.
    LONG err = RegQueryValueExW(hKey, valueName, nullptr, pType, nullptr, &cb);
    if (err == ERROR_SUCCESS) {
        pBytes->assign(cb, 0);
        err = RegQueryValueExW(hKey, valueName, nullptr, pType, pBytes->data(), &cb);
        // The second call sets cb anew, so a value that became shorter between the two calls
        // leaves no trailing zeros.
        pBytes->resize(cb);
    }
    RegCloseKey(hKey);
    if (err == ERROR_FILE_NOT_FOUND) return S_FALSE;
    return err == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(err);
}

}  // namespace

HRESULT RegistryGetBinary(const std::wstring& key, const WCHAR* valueName, std::vector<BYTE>* pBytes) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    HRESULT hr = ReadValue(key, valueName, &type, &bytes);
    // S_FALSE leaves here too, so *pBytes is written on S_OK alone.
    if (hr != S_OK) return hr;
    if (type != REG_BINARY) return S_FALSE;
    *pBytes = bytes;
    return S_OK;
}

HRESULT RegistryGetDword(const std::wstring& key, const WCHAR* valueName, DWORD* pValue) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    HRESULT hr = ReadValue(key, valueName, &type, &bytes);
    if (hr != S_OK) return hr;
    // The size check guards the four indexed reads below, which take the lowest byte first: 00 00
    // 20 00 gives 0x00200000.
    if (type != REG_DWORD || bytes.size() != sizeof(DWORD)) return S_FALSE;
    *pValue = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
              static_cast<DWORD>(bytes[3]) << 24;
    return S_OK;
}

std::wstring CategoryInstanceKey(REFCLSID category, const std::wstring& instance) {
    return L"CLSID\\" + GuidToString(category) + L"\\Instance\\" + instance;
}

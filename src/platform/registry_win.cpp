// Registry access and module paths over the Win32 API (windows build only).
#include "registry.h"

namespace {
// Carries out registry reads, writes, deletions and listings below HKEY_CLASSES_ROOT, and finds
// the file of a loaded module. Win32 error codes pass through one conversion to HRESULT, while
// absence is reported as S_FALSE or an empty result. Each registry function opens its own key
// handle and closes it before returning, so no state is kept between calls.
HRESULT FromWin32(LONG err) { return err == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(err); }
}  // namespace

HRESULT RegistrySetString(const std::wstring& key, const WCHAR* valueName, const std::wstring& value) {
    HKEY hKey;
    LONG err = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr);
    if (err != ERROR_SUCCESS) return FromWin32(err);
    // The size is in bytes and includes the terminator: three characters give (3 + 1) * 2 = 8.
    err = RegSetValueExW(hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(hKey);
    return FromWin32(err);
}

HRESULT RegistryGetString(const std::wstring& key, const WCHAR* valueName, std::wstring* pValue) {
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return S_FALSE;
    DWORD type = 0, cb = 0;
    LONG err = RegQueryValueExW(hKey, valueName, nullptr, &type, nullptr, &cb);
    // This first query fetches only type and size; a value that is not REG_SZ is reported like a
    // missing one.
    if (err != ERROR_SUCCESS || type != REG_SZ) {
        RegCloseKey(hKey);
        return S_FALSE;
    }
    // Stored strings need not end in a terminator, so one extra zero character guarantees an end
    // for the trim below.
    std::wstring text(cb / sizeof(WCHAR) + 1, L'\0');
    err = RegQueryValueExW(hKey, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &cb);
    RegCloseKey(hKey);
    if (err != ERROR_SUCCESS) return FromWin32(err);
    text.resize(wcsnlen(text.c_str(), text.size()));
    *pValue = text;
    return S_OK;
}

HRESULT RegistryDeleteTree(const std::wstring& key) {
    // Checked first so that a missing key gives S_FALSE instead of a Win32 error.
    if (!RegistryKeyExists(key)) return S_FALSE;
    return FromWin32(RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()));
}

bool RegistryKeyExists(const std::wstring& key) {
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
}

std::vector<std::wstring> RegistrySubKeys(const std::wstring& key) {
    std::vector<std::wstring> names;
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return names;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites cch with the name's length, so the capacity must be set again for
        // each subkey.
        DWORD cch = 256;
        if (RegEnumKeyExW(hKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, cch);
    }
    RegCloseKey(hKey);
    return names;
}

std::wstring GetModulePath(const void* pAddressInModule) {
    HMODULE hModule = nullptr;
    // The address itself is passed in place of a name, and the reference count stays unchanged, so
    // no FreeLibrary is due.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(pAddressInModule), &hModule))
        return std::wstring();
    WCHAR path[MAX_PATH];
    DWORD cch = GetModuleFileNameW(hModule, path, MAX_PATH);
    return std::wstring(path, cch);
}

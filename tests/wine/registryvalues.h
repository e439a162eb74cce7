// Reads of the registry values that the string helpers of the platform layer do
// not cover: binary and DWORD values below HKEY_CLASSES_ROOT, as the filter
// mapper stores filter data and category merits.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// S_OK with the bytes of a REG_BINARY value; S_FALSE when the key or value does
// not exist or has another type.
HRESULT RegistryGetBinary(const std::wstring& key, const WCHAR* valueName, std::vector<BYTE>* pBytes);

// S_OK with a REG_DWORD value; S_FALSE when the key or value does not exist or
// has another type.
HRESULT RegistryGetDword(const std::wstring& key, const WCHAR* valueName, DWORD* pValue);

// The key of one instance in a category: CLSID\{category}\Instance\<instance>.
std::wstring CategoryInstanceKey(REFCLSID category, const std::wstring& instance);

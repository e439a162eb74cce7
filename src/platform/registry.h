// The registry below HKEY_CLASSES_ROOT, as registration reads and writes it: the
// Windows registry in the windows build, the host's in-process registry natively
// (implemented by src/host). Key paths use backslashes, e.g. L"CLSID\\{...}".
#pragma once

#include <string>
#include <vector>

#include "platform.h"

// Creates the key (and its parents) and sets a string value; a null valueName sets
// the key's default value.
HRESULT RegistrySetString(const std::wstring& key, const WCHAR* valueName, const std::wstring& value);

// S_OK with the value, S_FALSE when the key or value does not exist.
HRESULT RegistryGetString(const std::wstring& key, const WCHAR* valueName, std::wstring* pValue);

// Deletes the key with everything below it; S_FALSE when it did not exist.
HRESULT RegistryDeleteTree(const std::wstring& key);

bool RegistryKeyExists(const std::wstring& key);

// Names of the direct subkeys, in no particular order.
std::vector<std::wstring> RegistrySubKeys(const std::wstring& key);

// Full file path of the module (executable or library) that holds the address.
std::wstring GetModulePath(const void* pAddressInModule);

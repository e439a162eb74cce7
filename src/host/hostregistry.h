// Host-only access to the process-wide in-process registry that the platform's
// Registry* functions (platform/registry.h) read and write in the native build.
#pragma once

#include <string>
#include <vector>

class CRegistryTree;

// The one registry of the process; lives until the process ends.
CRegistryTree& HostRegistry();

// Removes every key, e.g. between tests.
void HostRegistryClear();

// Text listing of every key and value (see CRegistryTree::Dump), for diagnostics.
std::wstring HostRegistryDump();

// Value names of a key ("" is the default value); empty when the key does not exist.
std::vector<std::wstring> HostRegistryValueNames(const std::wstring& key);

// Server modules of the native build: shared libraries exporting DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer. A module is loaded once
// per path with dlopen and stays loaded until the process ends.
#pragma once

#include <string>

#include "platform/platform.h"

// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND): the module could not be loaded.
#define HOST_E_MODULE_NOT_FOUND ((HRESULT)0x8007007E)
// CO_E_ERRORINDLL: the module lacks an entry point.
#define HOST_E_ERROR_IN_MODULE ((HRESULT)0x800401F9)

// Loads the module at path (once) and calls its DllRegisterServer, as regsvr32 does.
// Returns the entry point's result, or HOST_E_MODULE_NOT_FOUND / HOST_E_ERROR_IN_MODULE.
HRESULT HostRegisterModule(const std::wstring& path);

// As HostRegisterModule, calling DllUnregisterServer.
HRESULT HostUnregisterModule(const std::wstring& path);

// Asks the module at path for the class object of clsid (DllGetClassObject). On
// success *ppv holds a reference the caller releases.
HRESULT HostGetModuleClassObject(const std::wstring& path, REFCLSID clsid, REFIID riid, void** ppv);

// The dlerror text of the last failed load on this thread (empty when none).
std::string HostLastModuleError();

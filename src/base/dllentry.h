// The module entry points that the base library provides over the template table:
// DllGetClassObject and DllCanUnloadNow, and the load/unload notification of the
// templates' init routines. A module links these and defines only its
// g_Templates / g_cTemplates (and its own DllRegisterServer/DllUnregisterServer).
#pragma once

#include "base/classfactory.h"

// A class factory for a class of the table. Only IID_IClassFactory and IID_IUnknown
// are handed out (E_NOINTERFACE otherwise); CLASS_E_CLASSNOTAVAILABLE for a class
// that is not in the table.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// S_OK when no object of the module is alive and no factory is locked, else S_FALSE.
STDAPI DllCanUnloadNow();

// Calls every template's init routine with bLoading (the Windows module entry
// point calls it on process attach and detach).
void DllInitClasses(BOOL bLoading);

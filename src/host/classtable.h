// The host's class table: the classes CoCreateInstance can make in the native build.
// Built in: CLSID_FilterGraph and CLSID_FilterMapper2. Any other class is looked up in
// the host registry under CLSID\{clsid}\InprocServer32 (default value: the path of
// the server module) and made by the module's class factory. CLSID_MemoryAllocator is
// added by the tm_host library's CoCreateInstance (builtin_allocator.cpp).
#pragma once

#include <string>

#include "platform/platform.h"

// Creates an object as CoCreateInstance does, without the memory allocator.
// S_OK with *ppv holding one reference; REGDB_E_CLASSNOTREG for a class that is
// neither built in nor registered; CLASS_E_NOAGGREGATION when pUnkOuter is given for a
// built-in class; the module's own failures otherwise. *ppv is null on failure.
HRESULT HostCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);

// The registered server path of a class; S_FALSE (and empty) when not registered.
HRESULT HostGetServerPath(REFCLSID rclsid, std::wstring* pPath);

// The native host in one include: what tests and the command-line tool call.
//
//   CoInitializeEx / CoCreateInstance(CLSID_FilterGraph, ...)   build and run graphs
//   CoCreateInstance(CLSID_FilterMapper2, ...)                 register filters
//   HostRegisterModule(path) / HostUnregisterModule(path)      what regsvr32 does
//   HostListCategoryFilters(category)                          read registrations back
//   HostRegistryClear() / HostRegistryDump()                   the in-process registry
//
// Link tm_host (with the memory allocator of the base classes) or tm_host_core
// (without it). Executables export their symbols natively, so loaded modules resolve
// CoCreateInstance and the Registry* functions from them.
#pragma once

#include "host/classtable.h"
#include "host/filtermapper.h"
#include "host/hostregistry.h"
#include "host/modules.h"
#include "platform/platform.h"
#include "platform/registry.h"

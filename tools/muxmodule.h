// The multiplexer, created as a host creates it. Natively from the module
// (tesselmux.so) through its class factory (DllGetClassObject for CLSID_Mpeg4Mux);
// on Windows through COM when the filter is registered, else from the module
// (tesselmux.ax) through its class factory in the same way.
#pragma once

#include <string>

#include "platform/platform.h"

// The module's path. Natively tesselmux.so beside the running executable when it
// exists, else the path the build gave; on Windows tesselmux.ax beside the
// executable (the build puts a copy there).
std::wstring FindMuxModule();

// A new multiplexer (from the module at path when it is not taken from COM). S_OK
// with *ppMux holding one reference; the module's or the factory's failure
// otherwise (*ppMux null).
HRESULT CreateMultiplexer(const std::wstring& path, IBaseFilter** ppMux);

// Why the last CreateMultiplexer failed to load the module, as text; empty when
// there is nothing to add to its HRESULT.
std::string LastMuxModuleError();

// The filter's version label (IMpeg4MuxVersion), or the failure.
HRESULT GetMultiplexerVersion(IBaseFilter* pMux, std::string* pLabel);

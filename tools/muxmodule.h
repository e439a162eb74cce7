// The multiplexer, created as a host creates it: from the native module
// (tesselmux.so) through its class factory (DllGetClassObject for CLSID_Mpeg4Mux).
#pragma once

#include <string>

#include "platform/platform.h"

// The module's path: tesselmux.so beside the running executable when it exists,
// else the path the build gave.
std::wstring FindMuxModule();

// A new multiplexer from the module at path. S_OK with *ppMux holding one
// reference; the module's or the factory's failure otherwise (*ppMux null).
HRESULT CreateMultiplexer(const std::wstring& path, IBaseFilter** ppMux);

// The filter's version label (IMpeg4MuxVersion), or the failure.
HRESULT GetMultiplexerVersion(IBaseFilter* pMux, std::string* pLabel);

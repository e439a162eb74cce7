// What the module tells the system about its filter: the factory template table,
// the filter's setup data, and the registration in the filter's own category.
#pragma once

#include "base/classfactory.h"

inline constexpr DWORD MUX_MERIT = 0x00200000;  // MERIT_DO_NOT_USE: never picked by intelligent connect

extern const WCHAR g_wszMpeg4MuxName[];          // "Corvane(Tessel) MPEG-4 Multiplexer"
extern const WCHAR g_wszMpeg4FilterCategory[];   // " Corvane MPEG4 Filters" (leading blank)
extern const AMOVIESETUP_FILTER g_Mpeg4MuxSetup;

// The module's exported registration entry points (DllGetClassObject and
// DllCanUnloadNow come from the base library over g_Templates).
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

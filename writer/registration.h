// What tesselmp4 tells the system about its filter: the factory template table and
// the filter's setup data, registered in the default DirectShow category at
// MERIT_DO_NOT_USE, so that intelligent connection never picks it.
#pragma once

#include "base/classfactory.h"

inline constexpr DWORD MP4_FILE_WRITER_MERIT = 0x00200000;  // MERIT_DO_NOT_USE

extern const WCHAR g_wszMp4FileWriterName[];  // "tesselmux MP4 File Writer"
extern const AMOVIESETUP_FILTER g_Mp4FileWriterSetup;

// The module's exported registration entry points (DllGetClassObject and
// DllCanUnloadNow come from the base library over g_Templates).
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

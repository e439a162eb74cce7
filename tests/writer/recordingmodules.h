// What a recording test needs of its platform: the multiplexer's and the MP4
// File Writer's classes known to CoCreateInstance, and a graph with a reference
// clock. The build picks recordingmodules_native.cpp (the host's registry and a
// test clock) or recordingmodules_windows.cpp (regsvr32 has registered both
// modules; the platform's graph takes the system clock as it runs).
#pragma once

#include "platform/platform.h"

// S_OK when both classes can be created; REGDB_E_CLASSNOTREG or the
// registration's failure otherwise.
HRESULT RegisterRecordingModules();

// Gives pGraph a reference clock where the platform's graph would run without one.
HRESULT GiveGraphAClock(IFilterGraph* pGraph);

// How the base tests look at the default filter category: the recording mapper
// natively, the filter mapper's registry entries under Wine.
#pragma once

#include "platform/platform.h"

// True when the filter is registered in CLSID_LegacyAmFilterCategory.
bool IsInDefaultCategory(REFCLSID clsidFilter);
// Checks what the registration recorded for the filter, where the build can see it
// (merit, pin count); true when nothing contradicts.
bool RegisteredWith(REFCLSID clsidFilter, DWORD dwMerit, ULONG cPins);

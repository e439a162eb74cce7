// What the host tests know of the test server module (test_module.cpp): its class,
// and the interface its objects answer besides IUnknown.
#pragma once

#include "platform/platform.h"

// {6A1D0C1E-3B52-4F0B-9C7E-1A2B3C4D5E6F}
inline constexpr CLSID CLSID_HostTestObject = {0x6a1d0c1e, 0x3b52, 0x4f0b, {0x9c, 0x7e, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f}};

// The object's own interface: IPersist, whose GetClassID answers CLSID_HostTestObject.

// Class ids of the tool's own filters (private to the tool, never registered).
#pragma once

#include "platform/platform.h"

// {8E0B4C61-2D7A-4C1F-A5B3-7F14D2C90A01}
inline constexpr GUID CLSID_TesselmuxFileSource = {0x8e0b4c61, 0x2d7a, 0x4c1f, {0xa5, 0xb3, 0x7f, 0x14, 0xd2, 0xc9, 0x0a, 0x01}};
// {8E0B4C61-2D7A-4C1F-A5B3-7F14D2C90A02}
inline constexpr GUID CLSID_TesselmuxMp4Renderer = {0x8e0b4c61, 0x2d7a, 0x4c1f, {0xa5, 0xb3, 0x7f, 0x14, 0xd2, 0xc9, 0x0a, 0x02}};

// Reader for the "FilterData" value that the filter mapper writes beside a
// registered filter: the binary form of the filter's registration record
// (version, merit, pins with their flags and media types).
//
// Layout, all fields little-endian DWORDs unless noted:
//   header    version, merit, pin count, reserved                       16 bytes
//   per pin   signature "<i>pi3" (4 chars), flags, instances, media type
//             count, medium count, offset of the pin category GUID or 0 24 bytes
//   per type  signature "<j>ty3", reserved, offset of the major type GUID,
//             offset of the subtype GUID                                16 bytes
//   mediums   one offset per medium, after the pin's types
// Offsets count from the start of the value; the GUIDs sit after the records.
#pragma once

#include <vector>

#include "platform/platform.h"

struct MapperMediaType {
    GUID major;
    GUID minor;
};

struct MapperPin {
    DWORD dwFlags = 0;  // REG_PINFLAG_B_* bits
    DWORD cInstances = 0;
    DWORD cMediums = 0;
    bool bHasCategory = false;
    std::vector<MapperMediaType> types;
};

struct MapperFilterData {
    DWORD dwVersion = 0;
    DWORD dwMerit = 0;
    std::vector<MapperPin> pins;
};

// True with the parsed record; false when the bytes are short, a signature does
// not match its position, or an offset points outside the value.
bool ParseMapperFilterData(const std::vector<BYTE>& bytes, MapperFilterData* pData);

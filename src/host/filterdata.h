// A filter's registration data (merit and pins of a REGFILTER2, version 1 or 2) as the
// host's filter mapper keeps it: a plain record, and its serialised form, stored as a
// hexadecimal string in the "FilterData" value of the filter's registry key.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct HostPinType {
    GUID majorType;  // GUID_NULL where the registration gave a null pointer
    GUID minorType;
};

struct HostPinMedium {
    CLSID clsMedium;
    DWORD dw1;
    DWORD dw2;
};

// One pin, with the fields of both REGFILTERPINS (version 1) and REGFILTERPINS2
// (version 2); fields the version does not have keep their defaults.
struct HostFilterPin {
    std::wstring name;                 // version 1 only
    bool bRendered = false;            // version 2: REG_PINFLAG_B_RENDERER
    bool bOutput = false;              // version 2: REG_PINFLAG_B_OUTPUT
    bool bZero = false;                // version 2: REG_PINFLAG_B_ZERO
    bool bMany = false;                // version 2: REG_PINFLAG_B_MANY
    UINT cInstances = 0;               // version 2 only
    CLSID clsConnectsToFilter = GUID_NULL;  // version 1 only
    std::wstring connectsToPin;        // version 1 only
    CLSID clsPinCategory = GUID_NULL;  // version 2 only
    std::vector<HostPinType> mediaTypes;
    std::vector<HostPinMedium> mediums;  // version 2 only
};

struct HostFilterData {
    DWORD dwVersion = 0;  // 1 or 2, as registered
    DWORD dwMerit = 0;
    std::vector<HostFilterPin> pins;
};

// Copies a REGFILTER2 into a record. E_INVALIDARG for a version other than 1 or 2,
// E_POINTER for a null pin or type array that a count says is there.
HRESULT FilterDataFromRegFilter2(const REGFILTER2& rf2, HostFilterData* pData);

// The serialised record as upper-case hexadecimal text.
std::wstring EncodeFilterData(const HostFilterData& data);

// Reads text written by EncodeFilterData; false (and *pData unchanged) for anything
// malformed or truncated.
bool DecodeFilterData(const std::wstring& text, HostFilterData* pData);

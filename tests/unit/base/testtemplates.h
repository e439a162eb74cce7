// The template table of the base test program and what its entries create.
#pragma once

#include <vector>

#include "base/classfactory.h"

// {0B8C2A11-5D2E-4C1B-8E8F-6A0F2C3D4E20}: a CUnknown offering IPersist, with
// setup data (a filter with one input and one output pin).
inline constexpr GUID CLSID_FactoryObject = {0x0b8c2a11, 0x5d2e, 0x4c1b, {0x8e, 0x8f, 0x6a, 0x0f, 0x2c, 0x3d, 0x4e, 0x20}};
// {...4E21}: a create function that returns nothing.
inline constexpr GUID CLSID_FactoryNothing = {0x0b8c2a11, 0x5d2e, 0x4c1b, {0x8e, 0x8f, 0x6a, 0x0f, 0x2c, 0x3d, 0x4e, 0x21}};
// {...4E22}: a create function that reports E_FAIL with an object.
inline constexpr GUID CLSID_FactoryFailing = {0x0b8c2a11, 0x5d2e, 0x4c1b, {0x8e, 0x8f, 0x6a, 0x0f, 0x2c, 0x3d, 0x4e, 0x22}};

// {...4E23}: a filter class registered only through IAMovieSetup (not in the table).
inline constexpr GUID CLSID_SetupFilter = {0x0b8c2a11, 0x5d2e, 0x4c1b, {0x8e, 0x8f, 0x6a, 0x0f, 0x2c, 0x3d, 0x4e, 0x23}};

extern const WCHAR kFactoryObjectName[];
extern const AMOVIESETUP_FILTER g_FactoryObjectSetup;
extern const AMOVIESETUP_FILTER g_SetupFilterSetup;

struct InitCall {
    bool bLoading;
    CLSID clsid;
};
extern std::vector<InitCall> g_InitCalls;

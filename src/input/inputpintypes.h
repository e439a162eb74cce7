// The input pin's media types as the filter's registration data lists them: eight
// (major type, subtype) pairs, audio first. The FourCC video subtypes are taken at
// run time but are not listed.
#pragma once

#include "platform/platform.h"

inline constexpr UINT INPUT_PIN_TYPE_COUNT = 8;

// The eight pairs in registration order; static data, never freed.
extern const REGPINTYPES g_InputPinTypes[INPUT_PIN_TYPE_COUNT];

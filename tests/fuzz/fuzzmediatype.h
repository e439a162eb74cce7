// Input media types made from fuzz data: mostly the kinds a multiplexer input
// takes (MPEG-4 video under a FourCC or a private subtype, the private audio kinds,
// MPEG audio) with arbitrary rates, picture sizes within the track limits,
// configuration bytes and block lengths, and now and then a format type the
// subtype does not go with or a pair the input refuses.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include "base/mediatype.h"

CMediaType FuzzMediaType(FuzzedDataProvider& fdp);

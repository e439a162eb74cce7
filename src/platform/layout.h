// Byte layouts that format blocks are read with: the same in both builds.
#pragma once

static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER is 88 bytes");
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
static_assert(sizeof(MPEG1WAVEFORMAT) == 40, "MPEG1WAVEFORMAT is 40 bytes");
static_assert(sizeof(REFERENCE_TIME) == 8, "REFERENCE_TIME is 64-bit");

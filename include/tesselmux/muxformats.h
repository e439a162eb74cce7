// The format structure of the module's private video input type: MUXVIDEOINFOHEADER,
// the 104-byte head of a FORMAT_Mpeg4MuxVideoInfo format block (the decoder
// configuration follows it), also the layout of an input's video record.
// Little-endian, as the block carries it.
#pragma once

#include <cstddef>

#include "platform/platform.h"

struct MUXVIDEOINFOHEADER {
    VIDEOINFOHEADER hdr;  // offset 0, 88 bytes
    DWORD dwFrameRate;    // offset 88: frames per 1000 seconds (25 fps is 25000)
    BYTE reserved[12];    // offset 92: never read, zero in an input's record
};

static_assert(sizeof(MUXVIDEOINFOHEADER) == 104, "MUXVIDEOINFOHEADER is 104 bytes");
static_assert(offsetof(MUXVIDEOINFOHEADER, dwFrameRate) == 88, "dwFrameRate follows the VIDEOINFOHEADER");

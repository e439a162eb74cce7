// The decoder configuration an MPEG-4 Part 2 video stream carries itself: its
// visual object sequence, visual object and video object layer headers, found in
// the container's extradata or, in streams that have none there, at the start of
// the first key frame.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"

// True when the bytes hold a video object layer start code (00 00 01 20 to 2F).
bool HoldsVideoObjectLayer(const BYTE* pBytes, size_t cbBytes);

// The configuration: the extradata when it holds a video object layer; else the
// bytes of the first frame before its first VOP start code (00 00 01 B6), when
// they hold one; else empty (the stream carries none). pFrame may be null.
std::vector<BYTE> OwnMpeg4Configuration(const std::vector<BYTE>& extradata, const BYTE* pFrame, size_t cbFrame);

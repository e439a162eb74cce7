// The MPEG-4 Visual decoder configuration (ISO/IEC 14496-2) that an input makes for
// video described only by a plain video header: visual object sequence, visual
// object, video object and a Simple Profile video object layer header.
#pragma once

#include "platform/platform.h"

inline constexpr LONG MPEG4_VISUAL_HEADER_SIZE = 29;

// Writes the 29-byte header into pOut, which must hold MPEG4_VISUAL_HEADER_SIZE
// bytes. frameRate (frames per 1000 seconds) becomes the vop_time_increment_resolution
// modulo 65536; width and height are written as their low 13 bits.
void WriteMpeg4VisualHeader(DWORD frameRate, LONG width, LONG height, BYTE* pOut) noexcept;

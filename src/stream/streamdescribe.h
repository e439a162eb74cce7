// Text descriptions of the multiplexed stream's byte formats, one field per item,
// for inspection tools and test diagnostics. Each reads only the bytes it is
// given and says where a structure is cut short. They build std::string and so
// may throw std::bad_alloc: not for use behind a COM interface.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

// Describes a track table block (cbBlock bytes at pBlock), e.g.
//   [TrackTable] size=42 count=2
//     [Track] streamId=1 streamType=0 (MPEG4_VIDEO) rate=25000 width=320 height=240 configSize=0
//     [Track] streamId=3 ... configSize=5 config=00 00 01 b0 01
//   (a cut-short entry ends its line with "truncated: ...")
// streamType is read as the signed 8-bit value the low byte stands for (0xFF is -1).
std::string DescribeTrackTable(const BYTE* pBlock, size_t cbBlock);

// Describes one packet (cbPacket bytes at pPacket); bTimeBlock says whether its
// input's packets carry the time block, which the bytes alone do not tell. Shows
// at most the first 16 payload bytes, e.g.
//   [Packet] size=20 streamId=2 reserved=0 T=24000 T2=24000 payloadSize=2 payload=ab cd
std::string DescribePacket(const BYTE* pPacket, size_t cbPacket, bool bTimeBlock);

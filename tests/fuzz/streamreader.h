// The readers of the multiplexed stream as the fuzz targets call them: reading a
// track table block, finding a track, splitting a packet and describing both.
// The targets reach the readers only through these few calls and the types below,
// so that they follow the readers wherever the readers are kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

struct StreamTrack {
    BYTE streamId = 0;
    LONG streamType = -1;
    DWORD rate = 0;
    DWORD width = 0;
    DWORD height = 0;
    std::vector<BYTE> config;
};

struct StreamPacket {
    BYTE streamId = 0;
    bool bTimeBlock = false;
    LONGLONG tTimeValue = 0;  // T, when bTimeBlock
    const BYTE* pPayload = nullptr;
    size_t cbPayload = 0;
};

// Reads cbBlock bytes at pBlock into *pTracks; false (with a reason in *pError)
// when the block is not a whole track table.
bool ReadStreamTrackTable(const BYTE* pBlock, size_t cbBlock, std::vector<StreamTrack>* pTracks,
                          std::string* pError);

// The track with streamId, or null.
const StreamTrack* FindStreamTrack(const std::vector<StreamTrack>& tracks, BYTE streamId);

// Splits one packet of a stream at dwRate that started at tStart; false when the
// packet is shorter than its head.
bool SplitStreamPacket(const BYTE* pPacket, size_t cbPacket, DWORD dwRate, REFERENCE_TIME tStart,
                       StreamPacket* pPacketView);

// The inspection texts of a block and of a packet.
std::string DescribeStreamTrackTable(const BYTE* pBlock, size_t cbBlock);
std::string DescribeStreamPacket(const BYTE* pPacket, size_t cbPacket, bool bTimeBlock);

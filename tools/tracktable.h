// Reading the multiplexer's track table block (the format block of its output
// media type): a count byte, then per track an 18-byte head (stream id, stream
// type, rate, width, height, configuration size; little-endian) and the
// configuration bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

struct MuxTrack {
    BYTE streamId = 0;
    LONG streamType = -1;  // the type byte read as a signed 8-bit value (0xFF is -1)
    DWORD rate = 0;        // audio: samples per second; video: frames per 1000 seconds
    DWORD width = 0;
    DWORD height = 0;
    std::vector<BYTE> config;
};

// Parses cbBlock bytes at pBlock into *pTracks (replacing its content). false, with
// *pError saying why, when the block is empty, an entry is cut short, or bytes
// follow the last entry; *pTracks is then unspecified.
bool ParseTrackTable(const BYTE* pBlock, size_t cbBlock, std::vector<MuxTrack>* pTracks, std::string* pError);

// The track with streamId, or null.
const MuxTrack* FindTrack(const std::vector<MuxTrack>& tracks, BYTE streamId);

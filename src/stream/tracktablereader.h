// Reading the multiplexer's track table block (the format block of its output
// media type), the counterpart of CTrackRegistry::WriteTrackTable: a count byte,
// then per track an entry laid out as stream/trackentry.h has it. The tool, its
// inspection output and the tests read the table only through these calls.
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

// How much of one entry the block holds.
enum class TrackEntryRead {
    Whole,           // head and configuration
    HeadCutShort,    // fewer than 18 bytes left: nothing read
    ConfigCutShort,  // the head is read; its configuration runs past the block
};

// Reads the entry at p, with cbLeft bytes left in the block: the head's fields
// into *pTrack (unless the head is cut short), the configuration when it is
// whole. *pcbConfig is the configuration length the head states (0 when the head
// is cut short).
TrackEntryRead ReadTrackEntry(const BYTE* p, size_t cbLeft, MuxTrack* pTrack, size_t* pcbConfig);

// Parses cbBlock bytes at pBlock into *pTracks (replacing its content). false, with
// *pError saying why, when the block is empty, an entry is cut short, or bytes
// follow the last entry; *pTracks then holds the entries read whole before that.
bool ParseTrackTable(const BYTE* pBlock, size_t cbBlock, std::vector<MuxTrack>* pTracks, std::string* pError);

// The track with streamId, or null.
const MuxTrack* FindTrack(const std::vector<MuxTrack>& tracks, BYTE streamId);

// Track table parsing.
#include "tools/tracktable.h"

namespace {

// Decodes a track table with a single offset that moves over each entry's fixed head and then its
// configuration. Every length is checked against the bytes left before it is read, and the entries
// must fill the block exactly.
const size_t kEntryHeadSize = 18;

DWORD ReadDword(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

}  // namespace

bool ParseTrackTable(const BYTE* pBlock, size_t cbBlock, std::vector<MuxTrack>* pTracks, std::string* pError) {
    pTracks->clear();
    if (!pBlock || cbBlock < 1) {
        *pError = "track table is empty";
        return false;
    }
    const size_t count = pBlock[0];
    size_t offset = 1;
    for (size_t n = 0; n < count; ++n) {
        // Subtracting cannot wrap, because offset never passes cbBlock: it starts at 1 and grows
        // only after a check.
        if (cbBlock - offset < kEntryHeadSize) {
            *pError = "track table entry " + std::to_string(n) + " is cut short";
            return false;
        }
        const BYTE* p = pBlock + offset;
        MuxTrack track;
        track.streamId = p[0];
        track.streamType = static_cast<signed char>(p[1]);
        track.rate = ReadDword(p + 2);
        track.width = ReadDword(p + 6);
        track.height = ReadDword(p + 10);
        const DWORD cbConfig = ReadDword(p + 14);
        offset += kEntryHeadSize;
        if (cbBlock - offset < cbConfig) {
            *pError = "configuration of track table entry " + std::to_string(n) + " is cut short";
            return false;
        }
        track.config.assign(pBlock + offset, pBlock + offset + cbConfig);
        offset += cbConfig;
        pTracks->push_back(std::move(track));
    }
    // One entry with 4 configuration bytes must end at 1 + 18 + 4 = 23.
    if (offset != cbBlock) {
        *pError = "track table has " + std::to_string(cbBlock - offset) + " bytes after its last entry";
        return false;
    }
    return true;
}

// The pointer refers into the vector and is valid only while that is unchanged; with duplicate ids
// the first entry wins.
const MuxTrack* FindTrack(const std::vector<MuxTrack>& tracks, BYTE streamId) {
    for (const MuxTrack& track : tracks) {
        if (track.streamId == streamId) return &track;
    }
    return nullptr;
}

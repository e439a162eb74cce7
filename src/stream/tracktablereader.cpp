// Track table reading: one entry, a whole block, and a track by its id.
#include "stream/tracktablereader.h"

#include "stream/bytes.h"
#include "stream/trackentry.h"

// Decodes track table entries from raw bytes, checking lengths before reading. ParseTrackTable
// calls ReadTrackEntry once per counted entry, steps on by the head size plus the stated
// configuration length, and turns a cut-short result into an error text with the entry's
// zero-based index. FindTrack then searches the parsed vector.
TrackEntryRead ReadTrackEntry(const BYTE* p, size_t cbLeft, MuxTrack* pTrack, size_t* pcbConfig) {
    *pcbConfig = 0;
    if (cbLeft < MUX_ENTRY_HEAD_SIZE) return TrackEntryRead::HeadCutShort;
    *pTrack = MuxTrack();
    pTrack->streamId = p[MUX_ENTRY_STREAM_ID];
    pTrack->streamType = static_cast<signed char>(p[MUX_ENTRY_STREAM_TYPE]);
    pTrack->rate = LoadLe32(p + MUX_ENTRY_RATE);
    pTrack->width = LoadLe32(p + MUX_ENTRY_WIDTH);
    pTrack->height = LoadLe32(p + MUX_ENTRY_HEIGHT);
    *pcbConfig = LoadLe32(p + MUX_ENTRY_CONFIG_SIZE);
    // Comparing against the remaining bytes avoids adding the stated length to an offset, which
    // could overflow where size_t has 32 bits. With cbLeft 20 and a stated length of 5, 2 < 5
    // reports ConfigCutShort and config stays empty.
    if (cbLeft - MUX_ENTRY_HEAD_SIZE < *pcbConfig) return TrackEntryRead::ConfigCutShort;
    pTrack->config.assign(p + MUX_ENTRY_HEAD_SIZE, p + MUX_ENTRY_HEAD_SIZE + *pcbConfig);
    return TrackEntryRead::Whole;
}

bool ParseTrackTable(const BYTE* pBlock, size_t cbBlock, std::vector<MuxTrack>* pTracks, std::string* pError) {
    pTracks->clear();
    if (!pBlock || cbBlock < 1) {
        *pError = "track table is empty";
        return false;
    }
    // A count of 0 is valid: a block of the single byte 0 parses to no tracks and returns true.
    const size_t count = pBlock[0];
    size_t offset = 1;
    for (size_t n = 0; n < count; ++n) {
        MuxTrack track;
        size_t cbConfig = 0;
        switch (ReadTrackEntry(pBlock + offset, cbBlock - offset, &track, &cbConfig)) {
        case TrackEntryRead::HeadCutShort:
            *pError = "track table entry " + std::to_string(n) + " is cut short";
            return false;
        case TrackEntryRead::ConfigCutShort:
            *pError = "configuration of track table entry " + std::to_string(n) + " is cut short";
            return false;
        case TrackEntryRead::Whole: break;
        }
        offset += MUX_ENTRY_HEAD_SIZE + cbConfig;
        pTracks->push_back(std::move(track));
    }
    // offset cannot exceed cbBlock here. One entry without configuration ends at 19, so a block of
    // 21 bytes reports 2 bytes left over.
    if (offset != cbBlock) {
        *pError = "track table has " + std::to_string(cbBlock - offset) + " bytes after its last entry";
        return false;
    }
    return true;
}

// Returns the first match, as parsing does not reject repeated ids. The pointer refers into tracks
// and lasts only until that vector changes or is destroyed.
const MuxTrack* FindTrack(const std::vector<MuxTrack>& tracks, BYTE streamId) {
    for (const MuxTrack& track : tracks) {
        if (track.streamId == streamId) return &track;
    }
    return nullptr;
}

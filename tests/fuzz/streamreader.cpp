// The fuzz targets' entry to the stream readers: the track table and
// packet readers, and the descriptions used for inspection.
#include "streamreader.h"

#include "stream/streamdescribe.h"
#include "stream/packetreader.h"
#include "stream/tracktablereader.h"

// Converts what the stream readers return into the fuzz targets' own StreamTrack and StreamPacket
// types, and passes the descriptions through unchanged. Tracks are handed over by value, but a
// found track points into the caller's vector and a split payload into the caller's packet, so
// both must outlive the results.
bool ReadStreamTrackTable(const BYTE* pBlock, size_t cbBlock, std::vector<StreamTrack>* pTracks,
                          std::string* pError) {
    std::vector<MuxTrack> tracks;
    const bool bOk = ParseTrackTable(pBlock, cbBlock, &tracks, pError);
    // Drops the tracks of an earlier read even when this one fails, as COutputCheck reads each new
    // table into the same vector.
    pTracks->clear();
    for (MuxTrack& t : tracks) {
        StreamTrack track;
        track.streamId = t.streamId;
        track.streamType = t.streamType;
        track.rate = t.rate;
        track.width = t.width;
        track.height = t.height;
        track.config = std::move(t.config);
        pTracks->push_back(std::move(track));
    }
    return bOk;
}

const StreamTrack* FindStreamTrack(const std::vector<StreamTrack>& tracks, BYTE streamId) {
    // With duplicate stream ids the first track wins.
    for (const StreamTrack& track : tracks)
        if (track.streamId == streamId) return &track;
    return nullptr;
}

bool SplitStreamPacket(const BYTE* pPacket, size_t cbPacket, DWORD dwRate, REFERENCE_TIME tStart,
                       StreamPacket* pPacketView) {
    MuxPacketView view;
    // On failure the caller's view is left untouched, so the result must be tested before its
    // fields are used.
    if (!SplitMuxPacket(pPacket, cbPacket, dwRate, tStart, &view)) return false;
    pPacketView->streamId = view.streamId;
    pPacketView->bTimeBlock = view.bTimeBlock;
    pPacketView->tTimeValue = view.tTimeValue;
    pPacketView->pPayload = view.pPayload;
    pPacketView->cbPayload = view.cbPayload;
    return true;
}

std::string DescribeStreamTrackTable(const BYTE* pBlock, size_t cbBlock) { return DescribeTrackTable(pBlock, cbBlock); }

std::string DescribeStreamPacket(const BYTE* pPacket, size_t cbPacket, bool bTimeBlock) {
    return DescribePacket(pPacket, cbPacket, bTimeBlock);
}

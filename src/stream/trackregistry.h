// CTrackRegistry: the filter's ordered list of stream descriptions (one TrackInfo
// per described input, ascending streamId, ids unique) and the track table block
// written from it. The registry takes no lock: its holder (the filter, as m_Tracks)
// calls every operation with the filter lock held.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "stream/trackinfo.h"

class CTrackRegistry {
public:
    CTrackRegistry() noexcept = default;
    // Destroys every record still held.
    ~CTrackRegistry();
    CTrackRegistry(const CTrackRegistry&) = delete;
    CTrackRegistry& operator=(const CTrackRegistry&) = delete;

    // Puts a description in, replacing any record with the same streamId. Values
    // outside TrackInfo's limits, or a record that cannot be allocated, leave the
    // registry unchanged. The configuration (configSize bytes at config) is copied;
    // if the copy cannot be made, or config is null, the track is registered
    // without configuration.
    void SetTrack(LONG streamId, LONG streamType, DWORD rate, LONG width, LONG height, LONG configSize,
                  const BYTE* config) noexcept;

    // The same with the values and configuration of a record.
    void SetTrack(const TrackInfo& track) noexcept;

    // Makes this registry a copy of other (records it cannot copy are left out).
    void CopyFrom(const CTrackRegistry& other) noexcept;

    // Takes out and destroys the record with this streamId; nothing if there is none.
    void RemoveTrack(LONG streamId) noexcept;

    // Returns the length of the track table block: 1 + the sum of the entries'
    // lengths. With pBuffer non-null also writes the block into it; pBuffer must
    // hold the length that a call without buffer returned for the same registry.
    size_t WriteTrackTable(BYTE* pBuffer) const noexcept;

    // Destroys every record.
    void Clear() noexcept;

    // Number of records (at most 240).
    int Count() const noexcept;
    // The record at position index in ascending streamId order, or null when index
    // is outside 0..Count()-1. Owned by the registry; valid until it changes.
    const TrackInfo* At(int index) const noexcept;
    // The record with this streamId, or null. Owned by the registry; valid until it changes.
    const TrackInfo* Find(LONG streamId) const noexcept;

private:
    struct Node {
        TrackInfo track;
        Node* pNext = nullptr;
    };

    void Insert(Node* pNode) noexcept;

    Node* m_pHead = nullptr;
};

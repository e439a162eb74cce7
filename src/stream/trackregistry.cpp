// CTrackRegistry: a singly linked list of owned records kept in ascending streamId
// order, and the track table block written from it.
#include "stream/trackregistry.h"

#include <new>

// Owns a chain of heap nodes, each holding one record, and serialises them in list order. SetTrack
// builds a complete node first, then removes the record with the same id and lets Insert find the
// sorted place, so ids stay unique and ascending. CopyFrom goes through the same path for each
// record. WriteTrackTable is meant to be called twice, once to measure and once to write, with no
// change to the list in between.
CTrackRegistry::~CTrackRegistry() { Clear(); }

void CTrackRegistry::SetTrack(LONG streamId, LONG streamType, DWORD rate, LONG width, LONG height,
                              LONG configSize, const BYTE* config) noexcept {
    Node* pNode = new (std::nothrow) Node;
    if (pNode == nullptr) return;
    if (!pNode->track.SetParams(streamId, streamType, rate, width, height)) {
        delete pNode;
        return;
    }
    // A refused or failed copy leaves the record without configuration; it is
    // registered all the same.
    pNode->track.SetConfig(configSize, config);
    // The old record goes only after the new one is complete. A refused call thus leaves it in
    // place, and config may point into the very record being replaced, as its bytes are already
    // copied.
    RemoveTrack(streamId);
    Insert(pNode);
}

void CTrackRegistry::SetTrack(const TrackInfo& track) noexcept {
    SetTrack(track.StreamId(), track.StreamType(), track.Rate(), track.Width(), track.Height(), track.ConfigSize(),
             track.Config());
}

void CTrackRegistry::CopyFrom(const CTrackRegistry& other) noexcept {
    // Without this check, Clear would destroy the records about to be copied.
    if (&other == this) return;
    Clear();
    for (const Node* pNode = other.m_pHead; pNode != nullptr; pNode = pNode->pNext) SetTrack(pNode->track);
}

void CTrackRegistry::Insert(Node* pNode) noexcept {
    // ppLink addresses the link to be changed, so the head needs no special case. Inserting 3 into
    // 1, 5 stops at the link from 1 to 5.
    Node** ppLink = &m_pHead;
    while (*ppLink != nullptr && (*ppLink)->track.StreamId() <= pNode->track.StreamId()) ppLink = &(*ppLink)->pNext;
    pNode->pNext = *ppLink;
    *ppLink = pNode;
}

void CTrackRegistry::RemoveTrack(LONG streamId) noexcept {
    for (Node** ppLink = &m_pHead; *ppLink != nullptr; ppLink = &(*ppLink)->pNext) {
        Node* pNode = *ppLink;
        if (pNode->track.StreamId() == streamId) {
            *ppLink = pNode->pNext;
            delete pNode;
            return;
        }
    }
}

size_t CTrackRegistry::WriteTrackTable(BYTE* pBuffer) const noexcept {
    // Starts at 1 for the count byte and doubles as the write offset of the next entry. Two tracks
    // with 0 and 5 configuration bytes give 1 + 18 + 23 = 42.
    size_t cbBlock = 1;
    unsigned count = 0;
    for (const Node* pNode = m_pHead; pNode != nullptr; pNode = pNode->pNext) {
        cbBlock += pNode->track.Write(pBuffer != nullptr ? pBuffer + cbBlock : nullptr);
        ++count;
    }
    // Unique ids in 0..239 allow at most 240 records, so the count fits in one byte.
    if (pBuffer != nullptr) pBuffer[0] = static_cast<BYTE>(count);
    return cbBlock;
}

void CTrackRegistry::Clear() noexcept {
    while (m_pHead != nullptr) {
        Node* pNode = m_pHead;
        m_pHead = pNode->pNext;
        delete pNode;
    }
}

int CTrackRegistry::Count() const noexcept {
    int count = 0;
    for (const Node* pNode = m_pHead; pNode != nullptr; pNode = pNode->pNext) ++count;
    return count;
}

const TrackInfo* CTrackRegistry::At(int index) const noexcept {
    if (index < 0) return nullptr;
    const Node* pNode = m_pHead;
    for (; pNode != nullptr && index > 0; --index) pNode = pNode->pNext;
    return pNode != nullptr ? &pNode->track : nullptr;
}

const TrackInfo* CTrackRegistry::Find(LONG streamId) const noexcept {
    for (const Node* pNode = m_pHead; pNode != nullptr; pNode = pNode->pNext)
        if (pNode->track.StreamId() == streamId) return &pNode->track;
    return nullptr;
}

// TrackInfo: limits of a stream description, its configuration copy and its
// serialised track table entry.
#include "stream/trackinfo.h"

#include <cstring>
#include <new>

#include "stream/bytes.h"
#include "stream/trackentry.h"

// Holds one stream's values with an owned heap copy of its configuration, and serialises both as a
// track table entry. The pointer and the size of the configuration change together: FreeConfig
// resets both, and SetConfig sets the size only once the bytes are copied. Write and Clone rely on
// this when they take a size above 0 to mean a valid buffer.
TrackInfo::~TrackInfo() { FreeConfig(); }

// streamType and rate are stored unchecked. Write keeps only the low 8 bits of the type, so 0x101
// would be written as 1.
bool TrackInfo::SetParams(LONG streamId, LONG streamType, DWORD rate, LONG width, LONG height) noexcept {
    if (streamId < 0 || streamId > MAX_STREAM_ID) return false;
    if (width < 0 || width > MAX_DIMENSION) return false;
    if (height < 0 || height > MAX_DIMENSION) return false;
    m_StreamId = streamId;
    m_StreamType = streamType;
    m_dwRate = rate;
    m_Width = width;
    m_Height = height;
    return true;
}

bool TrackInfo::SetConfig(LONG size, const BYTE* bytes) noexcept {
    if (bytes == nullptr || size < 0) return false;
    // The old buffer goes before the new one is filled, so bytes must not point into this record's
    // own configuration.
    FreeConfig();
    if (size == 0) return true;
    m_pConfig = new (std::nothrow) BYTE[static_cast<size_t>(size)];
    if (m_pConfig == nullptr) return false;
    std::memcpy(m_pConfig, bytes, static_cast<size_t>(size));
    m_cbConfig = size;
    return true;
}

size_t TrackInfo::Write(BYTE* pBuffer) const noexcept {
    const size_t cbEntry = ENTRY_HEAD_SIZE + static_cast<size_t>(m_cbConfig);
    if (pBuffer == nullptr) return cbEntry;
    pBuffer[MUX_ENTRY_STREAM_ID] = static_cast<BYTE>(m_StreamId & 0xFF);
    pBuffer[MUX_ENTRY_STREAM_TYPE] = static_cast<BYTE>(m_StreamType & 0xFF);
    StoreLe32(pBuffer + MUX_ENTRY_RATE, m_dwRate);
    StoreLe32(pBuffer + MUX_ENTRY_WIDTH, static_cast<uint32_t>(m_Width));
    StoreLe32(pBuffer + MUX_ENTRY_HEIGHT, static_cast<uint32_t>(m_Height));
    StoreLe32(pBuffer + MUX_ENTRY_CONFIG_SIZE, static_cast<uint32_t>(m_cbConfig));
    if (m_cbConfig > 0) std::memcpy(pBuffer + ENTRY_HEAD_SIZE, m_pConfig, static_cast<size_t>(m_cbConfig));
    return cbEntry;
}

TrackInfo* TrackInfo::Clone(const TrackInfo* pTrack) noexcept {
    if (pTrack == nullptr) return nullptr;
    TrackInfo* pCopy = new (std::nothrow) TrackInfo;
    if (pCopy == nullptr) return nullptr;
    // SetParams refuses the streamId -1 of a record never given values; the copy then keeps its
    // defaults, which are the same values. If the configuration cannot be copied, the clone is
    // returned without one.
    pCopy->SetParams(pTrack->m_StreamId, pTrack->m_StreamType, pTrack->m_dwRate, pTrack->m_Width, pTrack->m_Height);
    if (pTrack->m_cbConfig > 0) pCopy->SetConfig(pTrack->m_cbConfig, pTrack->m_pConfig);
    return pCopy;
}

void TrackInfo::FreeConfig() noexcept {
    delete[] m_pConfig;
    m_pConfig = nullptr;
    m_cbConfig = 0;
}

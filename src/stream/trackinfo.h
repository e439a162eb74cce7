// TrackInfo: one stream's description as the track table carries it, with its own
// copy of the decoder configuration bytes.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "stream/trackentry.h"

class TrackInfo {
public:
    static constexpr LONG MAX_STREAM_ID = 239;     // stream ids are 0..239
    static constexpr LONG MAX_DIMENSION = 8192;    // width and height are 0..8192
    static constexpr size_t ENTRY_HEAD_SIZE = MUX_ENTRY_HEAD_SIZE;  // entry bytes before the configuration

    // A record that has not been given its values: streamId -1, every other number
    // 0, no configuration.
    TrackInfo() noexcept = default;
    // Frees the configuration bytes.
    ~TrackInfo();
    TrackInfo(const TrackInfo&) = delete;
    TrackInfo& operator=(const TrackInfo&) = delete;

    // Stores all five values and returns true; returns false and changes nothing
    // when streamId is outside 0..239 or width or height is outside 0..8192.
    bool SetParams(LONG streamId, LONG streamType, DWORD rate, LONG width, LONG height) noexcept;

    // Replaces the configuration with a private copy of size bytes from bytes.
    // Returns false and changes nothing when bytes is null or size is negative.
    // Size 0 leaves the record without configuration (true). When the copy cannot
    // be allocated the record is left without configuration and the result is false.
    bool SetConfig(LONG size, const BYTE* bytes) noexcept;

    // Writes the track table entry (18-byte head, then the configuration) into
    // pBuffer, which must hold the returned length; with pBuffer null writes
    // nothing. Returns 18 + configSize either way.
    size_t Write(BYTE* pBuffer) const noexcept;

    // A new record with the values and a copy of the configuration of pTrack; null
    // when pTrack is null or the record cannot be allocated. The caller owns it.
    static TrackInfo* Clone(const TrackInfo* pTrack) noexcept;

    LONG StreamId() const { return m_StreamId; }
    LONG StreamType() const { return m_StreamType; }
    DWORD Rate() const { return m_dwRate; }
    LONG Width() const { return m_Width; }
    LONG Height() const { return m_Height; }
    LONG ConfigSize() const { return m_cbConfig; }
    // The record's configuration bytes (ConfigSize() of them), or null; owned by
    // the record and valid until the next SetConfig or its destruction.
    const BYTE* Config() const { return m_pConfig; }

private:
    void FreeConfig() noexcept;

    LONG m_StreamId = -1;
    LONG m_StreamType = 0;
    DWORD m_dwRate = 0;
    LONG m_Width = 0;
    LONG m_Height = 0;
    LONG m_cbConfig = 0;
    BYTE* m_pConfig = nullptr;
};

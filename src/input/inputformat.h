// CInputFormat: what an input keeps of its agreed media type — the stream type
// code, whether its packets carry the time block, trimmed copies of the video
// header or the wave format head, and the decoder configuration bytes, copied from
// the format block or synthesised. The input pin holds one and calls it from its
// CheckMediaType, SetMediaType and UpdateTrack, with the filter lock held; the
// class takes no lock of its own.
#pragma once

#include "tesselmux/muxformats.h"
#include "platform/platform.h"
#include "stream/trackregistry.h"

class CInputFormat {
public:
    // A new input's state: stream type MUXSTREAM_UNKNOWN (-1), no time block, no
    // records, no configuration.
    CInputFormat() noexcept = default;
    // Frees both records and the configuration.
    ~CInputFormat();
    CInputFormat(const CInputFormat&) = delete;
    CInputFormat& operator=(const CInputFormat&) = delete;

    // Acceptance of a proposed type by its (major type, subtype) pair alone: S_OK
    // or VFW_E_TYPE_NOT_ACCEPTED (see CheckInputMediaType). Keeps no state.
    static HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept;

    // Analyses the agreed type; the pin calls it after its base class has kept the
    // type as the connection type. pmt is read only and not kept.
    // S_OK: the members describe the type. The record of the type's kind is made
    //   once and overwritten by later types; the record of the other kind is
    //   dropped; the configuration is replaced. A subtype outside both groups only
    //   sets the stream type to MUXSTREAM_UNKNOWN.
    // E_INVALIDARG: a format type the subtype's group does not handle, a format
    //   block shorter than its fixed head (18 bytes for FORMAT_WaveFormatEx, 104
    //   for FORMAT_Mpeg4MuxVideoInfo, 88 for FORMAT_VideoInfo) or without bytes, or
    //   MPEG audio whose channel count or sample rate has no configuration.
    // E_OUTOFMEMORY: a record or the configuration could not be allocated.
    // E_POINTER: pmt is null.
    // On every failure the records and the configuration keep their values; the
    // stream type and the time-block flag may have been set for the new type.
    HRESULT SetMediaType(const AM_MEDIA_TYPE* pmt) noexcept;

    // Puts this input's description into tracks under streamId: with a video
    // record its frame rate, width and height; otherwise with a wave record its
    // sample rate and size 0 x 0; with neither nothing happens. The registry copies
    // the configuration. Returns S_OK.
    HRESULT UpdateTrack(LONG streamId, CTrackRegistry& tracks) const noexcept;

    // The time scale of the stream's time block: the video record's dwFrameRate,
    // else the wave record's nSamplesPerSec, else 0.
    DWORD Rate() const noexcept;

    LONG StreamType() const noexcept { return m_StreamType; }
    BOOL TimeBlock() const noexcept { return m_bTimeBlock; }
    // The records, owned by this object, or null; valid until the next
    // SetMediaType or the object's destruction.
    const MUXVIDEOINFOHEADER* VideoFormat() const noexcept { return m_pVideoFormat; }
    const WAVEFORMATEX* WaveFormat() const noexcept { return m_pWaveFormat; }
    LONG ConfigSize() const noexcept { return m_cbConfig; }
    // The configuration bytes (ConfigSize() of them), or null; owned by this object
    // and valid until the next successful SetMediaType or its destruction.
    const BYTE* Config() const noexcept { return m_pConfig; }

private:
    HRESULT SetAudioFormat(const AM_MEDIA_TYPE& mt) noexcept;
    HRESULT SetVideoFormat(const AM_MEDIA_TYPE& mt) noexcept;
    void ReplaceConfig(BYTE* pConfig, LONG cbConfig) noexcept;
    void DropVideoFormat() noexcept;
    void DropWaveFormat() noexcept;

    LONG m_StreamType = -1;                       // stream type code (MUXSTREAM_*)
    BOOL m_bTimeBlock = FALSE;                    // packets carry the 16-byte time block
    MUXVIDEOINFOHEADER* m_pVideoFormat = nullptr;  // owned video record, or null
    WAVEFORMATEX* m_pWaveFormat = nullptr;         // owned 18-byte wave record, or null
    LONG m_cbConfig = 0;                          // number of configuration bytes
    BYTE* m_pConfig = nullptr;                    // owned configuration, or null
};

// CStreamAdaptation: the stream adapter's type conversion, without pins. From an
// input type it makes the output type that the multiplexer's inputs take, and from
// the stream's first sample the type that replaces it when the sample tells more
// than the input type did.
//
//  - MPEG audio (the 0x50 and 0x55 wave format subtypes, MPEG-1 packets; a
//    FORMAT_WaveFormatEx block of a WAVEFORMATEX, an MPEG1WAVEFORMAT or an
//    MPEGLAYER3WAVEFORMAT) becomes MEDIASUBTYPE_MPEG1Payload with a whole 40-byte
//    MPEG1WAVEFORMAT. The layer comes from fwHeadLayer (a 40-byte block), from the
//    subtype (0x55: Layer III) or is taken as Layer II; the MPEG-1 flag from the
//    sample rate. The first frame header of the first sample replaces the type when
//    any field it gives differs (a block without the bit rate or mode, as Wine's AVI
//    splitter gives, or a frame of another layer than the block says).
//  - MPEG-4 Visual video under an adapted FourCC (FORMAT_VideoInfo or
//    FORMAT_VideoInfo2) becomes MEDIASUBTYPE_Mpeg4MuxVideo0: with the stream's own
//    headers (from a video object layer in the block's tail) as FORMAT_Mpeg4MuxVideoInfo;
//    without them as FORMAT_VideoInfo, for which the multiplexer makes a header of
//    its own, until the first sample brings its video object layer.
//
// Anything else, and a block too short for its structure or with values no MPEG
// stream has, is refused with VFW_E_TYPE_NOT_ACCEPTED. Not thread-safe: the
// adapter calls it under its own locks.
#pragma once

#include <cstddef>

#include "base/mediatype.h"

class CStreamAdaptation {
public:
    // Makes the output type for mt: S_OK, VFW_E_TYPE_NOT_ACCEPTED, or E_OUTOFMEMORY.
    // On success the adaptation holds mt's output type and waits for a first sample;
    // on failure it is as it was.
    HRESULT SetInputType(const AM_MEDIA_TYPE& mt);
    // Forgets the input type (OutputType becomes empty).
    void Reset();

    // The output type since SetInputType; an empty type (no major type) before.
    const CMediaType& OutputType() const { return m_Output; }

    // For the first sample after SetInputType or RestartStream (later calls answer
    // S_FALSE at once): S_OK when the cb bytes at p call for another output type,
    // which is then in *pChanged and becomes OutputType; S_FALSE when they do not.
    // E_OUTOFMEMORY when the type cannot be made.
    HRESULT FirstSample(const BYTE* p, size_t cb, CMediaType* pChanged);
    // The next sample is a stream's first again (a new run).
    void RestartStream() { m_bFirstSample = true; }

private:
    CMediaType m_Output;
    bool m_bFirstSample = false;
};

// The media type a source filter of a stream offers: what a capture or splitter
// filter would offer the multiplexer for each kind it takes (see
// tesselmux/muxkinds.h for the private kinds).
#pragma once

#include <cstdint>
#include <vector>

#include "base/mediatype.h"
#include "libav/libav.h"

// What the media type is made from, read from a demuxed stream.
struct StreamFormat {
    AVCodecID codec = AV_CODEC_ID_NONE;
    uint32_t codecTag = 0;        // the container's FourCC, 0 when it has none
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};   // frames per second; {0, 1} when unknown
    int sampleRate = 0;
    int channels = 0;
    int64_t bitRate = 0;          // bits per second, 0 when unknown
    std::vector<BYTE> extradata;  // the decoder configuration (for video: see OwnMpeg4Configuration)
};

// The stream's format: codec parameters, and the average (else the real base)
// frame rate of the stream.
StreamFormat ReadStreamFormat(const AVStream* pStream);

// Fills *pmt for the stream:
//  - MPEG-4 video whose codec tag is one of the multiplexer's FourCC subtypes,
//    without configuration or with one that begins with the visual object
//    sequence: MEDIATYPE_Video, that FourCC subtype, FORMAT_VideoInfo: a
//    VIDEOINFOHEADER (AvgTimePerFrame from the frame rate, 25 per second when
//    unknown) followed by the configuration (without one the multiplexer makes
//    its own);
//  - FourCC video with a configuration that begins otherwise (a visual object or
//    the layer itself), which the multiplexer would not keep after a
//    VIDEOINFOHEADER: that FourCC subtype with FORMAT_Mpeg4MuxVideoInfo;
//  - other MPEG-4 video: MEDIASUBTYPE_Mpeg4MuxVideo0, FORMAT_Mpeg4MuxVideoInfo: a
//    MUXVIDEOINFOHEADER (dwFrameRate in frames per 1000 seconds) followed by the
//    configuration;
//  - MPEG audio: MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload, FORMAT_WaveFormatEx:
//    a 40-byte MPEG1WAVEFORMAT with the layer, rate, channels and the MPEG-1 flag
//    (set for 32, 44.1 and 48 kHz);
//  - H.264 and H.263: their private subtypes with FORMAT_Mpeg4MuxVideoInfo, the
//    configuration (H.264's avcC record, see streamconfig.h) after the head;
//  - AAC and AMR: their private subtypes (without the time block) with
//    FORMAT_WaveFormatEx, the configuration (AAC's AudioSpecificConfig) after
//    the 18 bytes.
// S_OK; E_INVALIDARG for any other codec; E_OUTOFMEMORY when the block cannot be
// allocated.
HRESULT MakeSourceMediaType(const StreamFormat& format, CMediaType* pmt);

// The FourCC subtype GUID of a codec tag: {tag-0000-0010-8000-00AA00389B71}.
GUID FourCCSubtypeOf(uint32_t codecTag);

// Frames per 1000 seconds of a frame rate, rounded; 25000 when the rate is unknown.
DWORD FramesPer1000Seconds(AVRational frameRate);

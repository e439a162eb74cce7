// What the multiplexer's private stream kinds carry, for any source that offers
// them. The multiplexer frames every kind alike (one packet per sample, the
// configuration bytes of the format block in the track table); the meaning of
// each kind is this module's own assignment, which the MP4 writer reads back:
//
// | code | subtype                      | media                      | format block after the head | sample            |
// |------|------------------------------|----------------------------|-----------------------------|-------------------|
// | 1    | MEDIASUBTYPE_Mpeg4MuxAac     | AAC (LC, HE)               | AudioSpecificConfig         | one raw frame     |
// | 4    | MEDIASUBTYPE_Mpeg4MuxH263    | H.263 (3GP only)           | nothing                     | one picture       |
// | 5    | MEDIASUBTYPE_Mpeg4MuxH264    | H.264/AVC                  | avcC record                 | one access unit   |
// | 6    | MEDIASUBTYPE_Mpeg4MuxAmr     | AMR narrow band, 8000 Hz   | nothing                     | AMR frames       |
// | 7    | MEDIASUBTYPE_Mpeg4MuxAmr     | AMR wide band, 16000 Hz    | nothing                     | AMR frames       |
//
// - Video kinds use FORMAT_Mpeg4MuxVideoInfo: a MUXVIDEOINFOHEADER (muxformats.h;
//   width, height, dwFrameRate in frames per 1000 seconds) and then the
//   configuration. An H.264 sample holds NAL units each after a 4-byte
//   big-endian length (the length size the avcC record names); byte-stream H.264
//   (start codes) is converted before it is offered. B-frames: the samples leave
//   in decode order, start at their decode times and carry the presentation time
//   as a composition offset in media times (stream/compositionoffset.h).
// - Audio kinds use FORMAT_WaveFormatEx: a WAVEFORMATEX (18 bytes; channels,
//   nSamplesPerSec) and then the configuration. An AAC sample is a raw frame
//   without its ADTS header. AMR frames are the storage format's (a frame type
//   byte, then the speech bits), one or more per sample; the sample rate tells
//   narrow band (8000 Hz) from wide band.
// - The sources of this module offer the kinds under the subtypes without the
//   time block (MEDIASUBTYPE_Mpeg4MuxAudio1, not ...Audio1Timed): every sample
//   carries its start and stop times already, which the writer uses. The timed
//   subtypes are accepted from other sources and mean the same media.
// - MP4 holds H.264 and AAC; H.263 and AMR need a 3GPP file (.3gp).
#pragma once

#include "tesselmux/muxguids.h"

// The subtypes of the private kinds by what they carry.
inline constexpr const GUID& MEDIASUBTYPE_Mpeg4MuxAac = MEDIASUBTYPE_Mpeg4MuxAudio1;
inline constexpr const GUID& MEDIASUBTYPE_Mpeg4MuxH263 = MEDIASUBTYPE_Mpeg4MuxVideo4;
inline constexpr const GUID& MEDIASUBTYPE_Mpeg4MuxH264 = MEDIASUBTYPE_Mpeg4MuxVideo5;
inline constexpr const GUID& MEDIASUBTYPE_Mpeg4MuxAmr = MEDIASUBTYPE_Mpeg4MuxAudio6;

// The compression FourCCs the module's sources put in the video header
// (informative: the kind is the subtype's) and the wave format tags of the
// audio kinds (informative too).
inline constexpr DWORD MUXKIND_FOURCC_H264 = 0x31637661;  // "avc1"
inline constexpr DWORD MUXKIND_FOURCC_H263 = 0x33363273;  // "s263"
inline constexpr WORD MUXKIND_WAVE_AAC = 0x00FF;          // raw AAC
inline constexpr WORD MUXKIND_WAVE_AMR_NB = 0x7361;
inline constexpr WORD MUXKIND_WAVE_AMR_WB = 0x7362;

// The media types the MPEG stream adapter takes: the platform's MPEG audio
// subtypes and the FourCCs of MPEG-4 Visual streams that the multiplexer's inputs
// do not list, with the subtype GUIDs of both.
#pragma once

#include "platform/platform.h"
#include "tesselmux/muxfourcc.h"

// MEDIASUBTYPE_MPEG1AudioPayload: the wave format tag 0x50 (WAVE_FORMAT_MPEG) in
// the FourCC form, as the AVI splitter gives MPEG audio Layers I and II.
inline constexpr GUID kSubtypeMpegAudioPayload = Mpeg4MuxFourCCSubtype(0x00000050);
// The wave format tag 0x55 (WAVE_FORMAT_MPEGLAYER3): MP3.
inline constexpr GUID kSubtypeMpegLayer3 = Mpeg4MuxFourCCSubtype(0x00000055);
// MEDIASUBTYPE_MPEG1Packet: MPEG-1 audio as the MPEG-1 splitter gives it.
// {E436EB80-524F-11CE-9F53-0020AF0BA770}
inline constexpr GUID kSubtypeMpeg1Packet = {0xE436EB80, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The audio subtypes, in the order the registration lists them.
inline constexpr const GUID* kAdaptedAudioSubtypes[] = {&kSubtypeMpegAudioPayload, &kSubtypeMpeg1Packet,
                                                       &kSubtypeMpegLayer3};

// MPEG-4 Visual FourCCs outside the multiplexer's set (Data1 of the subtype, the
// first character in the lowest byte), compared case-exact like the set's.
inline constexpr GUID kAdaptedVideoSubtypes[] = {
    Mpeg4MuxFourCCSubtype(0x34504D46),  // "FMP4"
    Mpeg4MuxFourCCSubtype(0x34706D66),  // "fmp4"
    Mpeg4MuxFourCCSubtype(0x5634504D),  // "MP4V"
    Mpeg4MuxFourCCSubtype(0x7634706D),  // "mp4v"
    Mpeg4MuxFourCCSubtype(0x5334504D),  // "MP4S"
    Mpeg4MuxFourCCSubtype(0x7334706D),  // "mp4s"
    Mpeg4MuxFourCCSubtype(0x3253344D),  // "M4S2"
    Mpeg4MuxFourCCSubtype(0x3273346D),  // "m4s2"
    Mpeg4MuxFourCCSubtype(0x32564933),  // "3IV2"
    Mpeg4MuxFourCCSubtype(0x32766933),  // "3iv2"
    Mpeg4MuxFourCCSubtype(0x58495658),  // "XVIX"
    Mpeg4MuxFourCCSubtype(0x34504D52),  // "RMP4"
    Mpeg4MuxFourCCSubtype(0x34504D55),  // "UMP4"
    Mpeg4MuxFourCCSubtype(0x56344D44),  // "DM4V"
};

inline bool IsAdaptedAudioSubtype(REFGUID subtype) noexcept {
    for (const GUID* pMember : kAdaptedAudioSubtypes) {
        if (IsEqualGUID(subtype, *pMember)) return true;
    }
    return false;
}

inline bool IsAdaptedVideoSubtype(REFGUID subtype) noexcept {
    for (const GUID& member : kAdaptedVideoSubtypes) {
        if (IsEqualGUID(subtype, member)) return true;
    }
    return false;
}

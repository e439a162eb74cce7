// The FourCC subtypes that the multiplexer's inputs take as MPEG-4 video (under
// MEDIATYPE_Video, with a VIDEOINFOHEADER format), beside its private subtypes.
#pragma once

#include "platform/platform.h"

// A subtype in the standard FourCC form: Data1 holds the four characters, the
// first in the lowest byte; the rest is the fixed media subtype base.
constexpr GUID Mpeg4MuxFourCCSubtype(DWORD fourcc) {
    return {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The 18 accepted FourCCs, compared whole and case-exact.
inline constexpr GUID kMpeg4MuxFourCCs[] = {
    Mpeg4MuxFourCCSubtype(0x58564944),  // "DIVX"
    Mpeg4MuxFourCCSubtype(0x78766964),  // "divx"
    Mpeg4MuxFourCCSubtype(0x44495658),  // "XVID"
    Mpeg4MuxFourCCSubtype(0x64697678),  // "xvid"
    Mpeg4MuxFourCCSubtype(0x33564944),  // "DIV3"
    Mpeg4MuxFourCCSubtype(0x33766964),  // "div3"
    Mpeg4MuxFourCCSubtype(0x34564944),  // "DIV4"
    Mpeg4MuxFourCCSubtype(0x34766964),  // "div4"
    Mpeg4MuxFourCCSubtype(0x35564944),  // "DIV5"
    Mpeg4MuxFourCCSubtype(0x35766964),  // "div5"
    Mpeg4MuxFourCCSubtype(0x36564944),  // "DIV6"
    Mpeg4MuxFourCCSubtype(0x36766964),  // "div6"
    Mpeg4MuxFourCCSubtype(0x30345844),  // "DX40"
    Mpeg4MuxFourCCSubtype(0x30347864),  // "dx40"
    Mpeg4MuxFourCCSubtype(0x30355844),  // "DX50"
    Mpeg4MuxFourCCSubtype(0x30357864),  // "dx50"
    Mpeg4MuxFourCCSubtype(0x47444553),  // "SEDG"
    Mpeg4MuxFourCCSubtype(0x53454447),  // "GDES"
};

// True when subtype is one of kMpeg4MuxFourCCs.
inline bool IsMpeg4FourCC(REFGUID subtype) noexcept {
    for (const GUID& member : kMpeg4MuxFourCCs) {
        if (IsEqualGUID(subtype, member)) return true;
    }
    return false;
}

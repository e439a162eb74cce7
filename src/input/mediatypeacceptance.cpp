// Input media type acceptance: the accepted pairs and the MPEG-4 FourCC set.
#include "input/mediatypeacceptance.h"

#include "tesselmux/muxguids.h"

namespace {

// A subtype in the standard FourCC form: Data1 holds the four characters, the
// first in the lowest byte; the rest is the fixed media subtype base.
constexpr GUID FourCCSubtype(DWORD fourcc) {
    return {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

const GUID kMpeg4FourCCSet[] = {
    FourCCSubtype(0x58564944),  // "DIVX"
    FourCCSubtype(0x78766964),  // "divx"
    FourCCSubtype(0x44495658),  // "XVID"
    FourCCSubtype(0x64697678),  // "xvid"
    FourCCSubtype(0x33564944),  // "DIV3"
    FourCCSubtype(0x33766964),  // "div3"
    FourCCSubtype(0x34564944),  // "DIV4"
    FourCCSubtype(0x34766964),  // "div4"
    FourCCSubtype(0x35564944),  // "DIV5"
    FourCCSubtype(0x35766964),  // "div5"
    FourCCSubtype(0x36564944),  // "DIV6"
    FourCCSubtype(0x36766964),  // "div6"
    FourCCSubtype(0x30345844),  // "DX40"
    FourCCSubtype(0x30347864),  // "dx40"
    FourCCSubtype(0x30355844),  // "DX50"
    FourCCSubtype(0x30357864),  // "dx50"
    FourCCSubtype(0x47444553),  // "SEDG"
    FourCCSubtype(0x53454447),  // "GDES"
};

}  // namespace

bool IsMpeg4FourCC(REFGUID subtype) noexcept {
    for (const GUID& member : kMpeg4FourCCSet) {
        if (IsEqualGUID(subtype, member)) return true;
    }
    return false;
}

bool IsVideoGroupSubtype(REFGUID subtype) noexcept {
    return IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxVideo0) || IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxVideo5) ||
           IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxVideo4) || IsMpeg4FourCC(subtype);
}

bool IsAudioGroupSubtype(REFGUID subtype) noexcept {
    return IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio1) || IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio6) ||
           IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio1Timed) ||
           IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio6Timed) || IsEqualGUID(subtype, MEDIASUBTYPE_MPEG1Payload);
}

HRESULT CheckInputMediaType(const AM_MEDIA_TYPE* pmt) noexcept {
    if (!pmt) return VFW_E_TYPE_NOT_ACCEPTED;
    if (IsEqualGUID(pmt->majortype, MEDIATYPE_Video)) {
        return IsVideoGroupSubtype(pmt->subtype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (IsEqualGUID(pmt->majortype, MEDIATYPE_Audio)) {
        return IsAudioGroupSubtype(pmt->subtype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

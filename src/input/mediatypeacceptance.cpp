// Input media type acceptance: the accepted pairs.
#include "input/mediatypeacceptance.h"

#include "tesselmux/muxguids.h"

// Two subtype tests that ignore the major type serve CheckInputMediaType, which picks one by major
// type, and CInputFormat::SetMediaType, which calls them directly; a subtype added to a group is
// therefore both accepted and sent to that group's analysis.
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
        // The major type has already chosen the group, so MEDIASUBTYPE_Mpeg4MuxVideo0 under
        // MEDIATYPE_Audio is refused here.
        return IsAudioGroupSubtype(pmt->subtype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

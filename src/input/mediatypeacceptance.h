// Which media types an input takes: the accepted (major type, subtype) pairs, the
// FourCC subtypes counted as MPEG-4 video, and the subtype groups that the format
// analysis sorts by. Only the major type and the subtype are judged here; the
// format type and block are judged when the type is set (CInputFormat).
#pragma once

#include "platform/platform.h"
#include "tesselmux/muxfourcc.h"  // IsMpeg4FourCC: the FourCC set, part of the public contract

// True for the subtypes taken under MEDIATYPE_Video: MEDIASUBTYPE_Mpeg4MuxVideo0,
// MEDIASUBTYPE_Mpeg4MuxVideo5, MEDIASUBTYPE_Mpeg4MuxVideo4 and the FourCC set.
bool IsVideoGroupSubtype(REFGUID subtype) noexcept;

// True for the subtypes taken under MEDIATYPE_Audio: MEDIASUBTYPE_Mpeg4MuxAudio1,
// MEDIASUBTYPE_Mpeg4MuxAudio6, their Timed forms and MEDIASUBTYPE_MPEG1Payload.
bool IsAudioGroupSubtype(REFGUID subtype) noexcept;

// S_OK when the pair (pmt->majortype, pmt->subtype) is accepted: a video-group
// subtype under MEDIATYPE_Video or an audio-group subtype under MEDIATYPE_Audio.
// VFW_E_TYPE_NOT_ACCEPTED for every other type, and for a null pmt. Reads nothing
// else of the type and keeps no state.
HRESULT CheckInputMediaType(const AM_MEDIA_TYPE* pmt) noexcept;

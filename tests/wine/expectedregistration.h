// What registration must leave behind for the multiplexer: its names, its
// category, and the media type pairs of its pins in registration order.
#pragma once

#include "platform/platform.h"
#include "tesselmux/muxguids.h"

inline const WCHAR kMuxFilterName[] = L"Corvane(Tessel) MPEG-4 Multiplexer";
inline const WCHAR kMuxCategoryName[] = L" Corvane MPEG4 Filters";  // one leading blank
inline constexpr DWORD kMuxMerit = 0x00200000;                      // MERIT_DO_NOT_USE

struct ExpectedPair {
    const GUID* pMajor;
    const GUID* pMinor;
};

// The input pin's registered pairs, in order.
inline const ExpectedPair kExpectedInputPairs[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1},      {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1Timed}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6Timed},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Payload},        {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo0},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo4},      {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo5},
};

// The output pin's one pair.
inline const ExpectedPair kExpectedOutputPair = {&MEDIATYPE_Stream, &MEDIASUBTYPE_Mpeg4MuxStream};

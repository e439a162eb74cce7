// The input pin's registered media types.
#include "input/inputpintypes.h"

#include "tesselmux/muxguids.h"

// Each row holds pointers to GUID constants, not copies; the bound INPUT_PIN_TYPE_COUNT makes a
// ninth row a compile error, but a removed row would leave null pointers at the end.
const REGPINTYPES g_InputPinTypes[INPUT_PIN_TYPE_COUNT] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1Timed},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6Timed},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Payload},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo0},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo4},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo5},
};

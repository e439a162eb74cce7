// Registration data and entry points: the server and its filters (the MP4 File
// Writer and the MPEG Stream Adapter) in the default DirectShow category.
#include "writer/registration.h"

#include "base/dllsetup.h"
#include "tesselmux/muxguids.h"
#include "writer/adaptedtypes.h"
#include "writer/mp4filewriter.h"
#include "writer/mpegstreamadapter.h"
#include "writer/writerguids.h"

const WCHAR g_wszMp4FileWriterName[] = L"tesselmux MP4 File Writer";
const WCHAR g_wszMpegStreamAdapterName[] = L"tesselmux MPEG Stream Adapter";

namespace {

const AMOVIESETUP_MEDIATYPE kInputPinTypes[] = {
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_Mpeg4MuxStream},
};

WCHAR kInputName[] = L"Input";

const AMOVIESETUP_PIN kPins[] = {
    // name, rendered, output, zero, many, connects to filter, to pin, types
    {kInputName, TRUE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kInputPinTypes},
};

// The adapter's input: the platform's MPEG audio subtypes, then the adapted
// MPEG-4 FourCCs; its output: the multiplexer's registered input pairs it makes.
const AMOVIESETUP_MEDIATYPE kAdapterInputTypes[] = {
    {&MEDIATYPE_Audio, &kSubtypeMpegAudioPayload}, {&MEDIATYPE_Audio, &kSubtypeMpeg1Packet},
    {&MEDIATYPE_Audio, &kSubtypeMpegLayer3},
    {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[0]}, {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[1]},
    {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[2]}, {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[3]},
    {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[4]}, {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[5]},
    {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[6]}, {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[7]},
    {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[8]}, {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[9]},
    {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[10]}, {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[11]},
    {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[12]}, {&MEDIATYPE_Video, &kAdaptedVideoSubtypes[13]},
};
static_assert(sizeof(kAdapterInputTypes) / sizeof(kAdapterInputTypes[0]) ==
                  3 + sizeof(kAdaptedVideoSubtypes) / sizeof(kAdaptedVideoSubtypes[0]),
              "every adapted subtype is registered");

const AMOVIESETUP_MEDIATYPE kAdapterOutputTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Payload},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo0},
};

WCHAR kOutputName[] = L"Output";

const AMOVIESETUP_PIN kAdapterPins[] = {
    {kInputName, FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr,
     sizeof(kAdapterInputTypes) / sizeof(kAdapterInputTypes[0]), kAdapterInputTypes},
    {kOutputName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 2, kAdapterOutputTypes},
};

}  // namespace

const AMOVIESETUP_FILTER g_MpegStreamAdapterSetup = {&CLSID_TesselmuxMpegStreamAdapter, g_wszMpegStreamAdapterName,
                                                     MPEG_STREAM_ADAPTER_MERIT, 2, kAdapterPins};

const AMOVIESETUP_FILTER g_Mp4FileWriterSetup = {&CLSID_TesselmuxMp4FileWriter, g_wszMp4FileWriterName,
                                                 MP4_FILE_WRITER_MERIT, 1, kPins};

CFactoryTemplate g_Templates[] = {
    {g_wszMp4FileWriterName, &CLSID_TesselmuxMp4FileWriter, CMp4FileWriter::CreateInstance, nullptr,
     &g_Mp4FileWriterSetup},
    {g_wszMpegStreamAdapterName, &CLSID_TesselmuxMpegStreamAdapter, CMpegStreamAdapter::CreateInstance, nullptr,
     &g_MpegStreamAdapterSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

// Registration data and entry points: the server and its filters (the MP4 File
// Writer, the MPEG Stream Adapter, the MP4 Recorder) in the default DirectShow
// category, and the MP4 Recorder in the multiplexer category too.
#include "writer/registration.h"

#include "base/dllsetup.h"
#include "input/inputpintypes.h"
#include "platform/comref.h"
#include "tesselmux/muxguids.h"
#include "writer/adaptedtypes.h"
#include "writer/mp4filewriter.h"
#include "writer/mp4recorder.h"
#include "writer/mpegstreamadapter.h"
#include "writer/writerguids.h"

const WCHAR g_wszMp4FileWriterName[] = L"tesselmux MP4 File Writer";
const WCHAR g_wszMpegStreamAdapterName[] = L"tesselmux MPEG Stream Adapter";
const WCHAR g_wszMp4RecorderName[] = L"tesselmux MP4 Recorder";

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

// The recorder's inputs: the multiplexer's, as many as are connected.
const AMOVIESETUP_PIN kRecorderPins[] = {
    {kInputName, TRUE, FALSE, FALSE, TRUE, &GUID_NULL, nullptr, INPUT_PIN_TYPE_COUNT, g_InputPinTypes},
};

// Registers (or unregisters) the recorder in the multiplexer category; the
// mapper's result.
HRESULT RegisterRecorderAsMultiplexer(bool bRegister) {
    CComRef<IFilterMapper2> pMapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  pMapper.OutVoid());
    if (FAILED(hr)) return hr;
    if (bRegister) {
        REGFILTER2 rf2 = {};
        rf2.dwVersion = 1;
        rf2.dwMerit = MP4_FILE_WRITER_MERIT;
        rf2.cPins = g_Mp4RecorderSetup.nPins;
        rf2.rgPins = g_Mp4RecorderSetup.lpPin;
        hr = pMapper->RegisterFilter(CLSID_TesselmuxMp4Recorder, g_wszMp4RecorderName, nullptr,
                                     &CLSID_MediaMultiplexerCategory, g_wszMp4RecorderName, &rf2);
    } else {
        hr = pMapper->UnregisterFilter(&CLSID_MediaMultiplexerCategory, g_wszMp4RecorderName,
                                       CLSID_TesselmuxMp4Recorder);
    }
    return hr;
}

}  // namespace

const AMOVIESETUP_FILTER g_MpegStreamAdapterSetup = {&CLSID_TesselmuxMpegStreamAdapter, g_wszMpegStreamAdapterName,
                                                     MPEG_STREAM_ADAPTER_MERIT, 2, kAdapterPins};

const AMOVIESETUP_FILTER g_Mp4FileWriterSetup = {&CLSID_TesselmuxMp4FileWriter, g_wszMp4FileWriterName,
                                                 MP4_FILE_WRITER_MERIT, 1, kPins};
const AMOVIESETUP_FILTER g_Mp4RecorderSetup = {&CLSID_TesselmuxMp4Recorder, g_wszMp4RecorderName,
                                               MP4_FILE_WRITER_MERIT, 1, kRecorderPins};

CFactoryTemplate g_Templates[] = {
    {g_wszMp4FileWriterName, &CLSID_TesselmuxMp4FileWriter, CMp4FileWriter::CreateInstance, nullptr,
     &g_Mp4FileWriterSetup},
    {g_wszMpegStreamAdapterName, &CLSID_TesselmuxMpegStreamAdapter, CMpegStreamAdapter::CreateInstance, nullptr,
     &g_MpegStreamAdapterSetup},
    {g_wszMp4RecorderName, &CLSID_TesselmuxMp4Recorder, CMp4Recorder::CreateInstance, nullptr, &g_Mp4RecorderSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    const HRESULT hr = AMovieDllRegisterServer2(TRUE);
    if (FAILED(hr)) return hr;
    return RegisterRecorderAsMultiplexer(true);
}

STDAPI DllUnregisterServer() {
    RegisterRecorderAsMultiplexer(false);  // nothing to remove is no failure
    return AMovieDllRegisterServer2(FALSE);
}

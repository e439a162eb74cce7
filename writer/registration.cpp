// Registration data and entry points: the server and the filters in the default
// DirectShow category, and the MP4 Recorder in the multiplexer category too.
#include "writer/registration.h"

#include "base/dllsetup.h"
#include "input/inputpintypes.h"
#include "tesselmux/muxguids.h"
#include "writer/mp4filewriter.h"
#include "writer/mp4recorder.h"
#include "writer/writerguids.h"

const WCHAR g_wszMp4FileWriterName[] = L"tesselmux MP4 File Writer";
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

// The recorder's inputs: the multiplexer's, as many as are connected.
const AMOVIESETUP_PIN kRecorderPins[] = {
    {kInputName, TRUE, FALSE, FALSE, TRUE, &GUID_NULL, nullptr, INPUT_PIN_TYPE_COUNT, g_InputPinTypes},
};

// Registers (or unregisters) the recorder in the multiplexer category; the
// mapper's result.
HRESULT RegisterRecorderAsMultiplexer(bool bRegister) {
    IFilterMapper2* pMapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pMapper));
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
    pMapper->Release();
    return hr;
}

}  // namespace

const AMOVIESETUP_FILTER g_Mp4FileWriterSetup = {&CLSID_TesselmuxMp4FileWriter, g_wszMp4FileWriterName,
                                                 MP4_FILE_WRITER_MERIT, 1, kPins};
const AMOVIESETUP_FILTER g_Mp4RecorderSetup = {&CLSID_TesselmuxMp4Recorder, g_wszMp4RecorderName,
                                               MP4_FILE_WRITER_MERIT, 1, kRecorderPins};

CFactoryTemplate g_Templates[] = {
    {g_wszMp4FileWriterName, &CLSID_TesselmuxMp4FileWriter, CMp4FileWriter::CreateInstance, nullptr,
     &g_Mp4FileWriterSetup},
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

// Registration data and entry points: the server and the filter in the default
// DirectShow category.
#include "writer/registration.h"

#include "base/dllsetup.h"
#include "tesselmux/muxguids.h"
#include "writer/mp4filewriter.h"
#include "writer/writerguids.h"

const WCHAR g_wszMp4FileWriterName[] = L"tesselmux MP4 File Writer";

namespace {

const AMOVIESETUP_MEDIATYPE kInputPinTypes[] = {
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_Mpeg4MuxStream},
};

WCHAR kInputName[] = L"Input";

const AMOVIESETUP_PIN kPins[] = {
    // name, rendered, output, zero, many, connects to filter, to pin, types
    {kInputName, TRUE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kInputPinTypes},
};

}  // namespace

const AMOVIESETUP_FILTER g_Mp4FileWriterSetup = {&CLSID_TesselmuxMp4FileWriter, g_wszMp4FileWriterName,
                                                 MP4_FILE_WRITER_MERIT, 1, kPins};

CFactoryTemplate g_Templates[] = {
    {g_wszMp4FileWriterName, &CLSID_TesselmuxMp4FileWriter, CMp4FileWriter::CreateInstance, nullptr,
     &g_Mp4FileWriterSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

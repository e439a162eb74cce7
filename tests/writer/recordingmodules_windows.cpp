// Windows build: regsvr32 registered both modules before the tests ran; check
// that the classes are there. The platform's graph picks its clock itself.
#include "platform/registry.h"
#include "platform/strings.h"
#include "recordingmodules.h"
#include "tesselmux/mp4filewriter.h"
#include "tesselmux/muxguids.h"

namespace {
bool Registered(REFCLSID clsid) {
    return RegistryKeyExists(L"CLSID\\" + GuidToString(clsid) + L"\\InprocServer32");
}
}  // namespace

HRESULT RegisterRecordingModules() {
    return Registered(CLSID_Mpeg4Mux) && Registered(CLSID_TesselmuxMp4FileWriter) ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT GiveGraphAClock(IFilterGraph*) { return S_OK; }

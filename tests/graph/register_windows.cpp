// Windows build: regsvr32 registered the module before the tests ran; check that
// the class is there.
#include "graphrun.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "tesselmux/muxguids.h"

HRESULT RegisterMuxModule() {
    return RegistryKeyExists(L"CLSID\\" + GuidToString(CLSID_Mpeg4Mux) + L"\\InprocServer32") ? S_OK
                                                                                              : REGDB_E_CLASSNOTREG;
}

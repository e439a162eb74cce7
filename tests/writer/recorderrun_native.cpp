// Native build: the modules built beside the tests registered with the host.
#include "host/host.h"
#include "platform/strings.h"
#include "recorderrun.h"

HRESULT RegisterRecorderModules() {
    HRESULT hr = HostRegisterModule(Widen(TM_MUX_MODULE_PATH));
    if (FAILED(hr)) return hr;
    return HostRegisterModule(Widen(TM_MP4_MODULE_PATH));
}

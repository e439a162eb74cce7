// Native build: the host registers the modules built beside the tests, as
// regsvr32 would; the host's graph has no clock of its own, so it gets a test clock.
#include "host/host.h"
#include "platform/comref.h"
#include "platform/strings.h"
#include "recordingmodules.h"
#include "testclock.h"

HRESULT RegisterRecordingModules() {
    const HRESULT hr = HostRegisterModule(Widen(TM_MUX_MODULE_PATH));
    return FAILED(hr) ? hr : HostRegisterModule(Widen(TM_WRITER_MODULE_PATH));
}

HRESULT GiveGraphAClock(IFilterGraph* pGraph) {
    CComRef<IMediaFilter> graph;
    HRESULT hr = pGraph->QueryInterface(IID_IMediaFilter, graph.OutVoid());
    if (FAILED(hr)) return hr;
    CComRef<IReferenceClock> clock(new CTestClock());
    clock->AddRef();
    return graph->SetSyncSource(clock.Get());
}

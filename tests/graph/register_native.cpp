// Native build: the host registers the module built beside the tests, as regsvr32
// would register it on Windows.
#include "graphrun.h"
#include "host/host.h"
#include "platform/strings.h"

HRESULT RegisterMuxModule() { return HostRegisterModule(Widen(TM_MUX_MODULE_PATH)); }

// Windows build: regsvr32 registered both modules (the tier's fixtures).
#include "recorderrun.h"

HRESULT RegisterRecorderModules() { return S_OK; }

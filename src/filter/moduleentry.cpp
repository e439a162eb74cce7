// The module's four entry points. DllGetClassObject and DllCanUnloadNow come from
// the base library over g_Templates, DllRegisterServer and DllUnregisterServer
// from the registration data; this table makes the linker keep all four in the
// module, whose exports (a .def file on Windows) name them.
#include "base/dllentry.h"
#include "filter/registration.h"

struct ModuleEntryPoints {
    HRESULT(STDAPICALLTYPE* pGetClassObject)(REFCLSID, REFIID, void**);
    HRESULT(STDAPICALLTYPE* pCanUnloadNow)();
    HRESULT(STDAPICALLTYPE* pRegisterServer)();
    HRESULT(STDAPICALLTYPE* pUnregisterServer)();
};

extern const ModuleEntryPoints g_ModuleEntryPoints;
const ModuleEntryPoints g_ModuleEntryPoints = {DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
                                               DllUnregisterServer};

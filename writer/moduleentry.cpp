// The module's four entry points (see src/filter/moduleentry.cpp): this table makes
// the linker keep them all in the module, whose exports (a .def file on Windows)
// name them.
#include "base/dllentry.h"
#include "writer/registration.h"

struct Mp4ModuleEntryPoints {
    HRESULT(STDAPICALLTYPE* pGetClassObject)(REFCLSID, REFIID, void**);
    HRESULT(STDAPICALLTYPE* pCanUnloadNow)();
    HRESULT(STDAPICALLTYPE* pRegisterServer)();
    HRESULT(STDAPICALLTYPE* pUnregisterServer)();
};

extern const Mp4ModuleEntryPoints g_Mp4ModuleEntryPoints;
const Mp4ModuleEntryPoints g_Mp4ModuleEntryPoints = {DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
                                                     DllUnregisterServer};

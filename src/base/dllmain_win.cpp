// The Windows module entry point of a filter module built on this library: tells
// the templates' init routines about process attach and detach. Built into the
// windows build only (see CMakeLists.txt); a module that defines its own DllMain
// does not pull this object in.
#include "base/dllentry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID /*pReserved*/) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hInstance);
        DllInitClasses(TRUE);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        DllInitClasses(FALSE);
    }
    return TRUE;
}

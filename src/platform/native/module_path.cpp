// Module paths from the dynamic loader in the native build.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "../registry.h"
#include "../strings.h"

std::wstring GetModulePath(const void* pAddressInModule) {
    Dl_info info;
    if (!dladdr(pAddressInModule, &info) || !info.dli_fname) return std::wstring();
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved)) return Widen(info.dli_fname);
    return Widen(resolved);
}

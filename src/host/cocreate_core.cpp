// CoCreateInstance of the tm_host_core library: the host's class table without the
// memory allocator (which needs the base classes).
#include "host/classtable.h"

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    return HostCreateInstance(rclsid, pUnkOuter, dwClsContext, riid, ppv);
}

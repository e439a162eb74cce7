// CoCreateInstance of the tm_host library: the host's class table plus
// CLSID_MemoryAllocator, made by the base classes' memory allocator.
#include "base/memallocator.h"
#include "host/classtable.h"

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    if (rclsid == CLSID_MemoryAllocator) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return CreateMemAllocator(pUnkOuter, riid, ppv);
    }
    return HostCreateInstance(rclsid, pUnkOuter, dwClsContext, riid, ppv);
}

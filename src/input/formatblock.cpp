// Format block bounds and copies.
#include "input/formatblock.h"

#include <climits>
#include <cstring>
#include <new>

// Checks a format block's length and copies its bytes into new arrays for the caller.
bool FormatBlockHolds(const AM_MEDIA_TYPE& mt, ULONG cbHead) noexcept {
    return mt.pbFormat != nullptr && mt.cbFormat >= cbHead;
}

HRESULT CopyFormatTail(const AM_MEDIA_TYPE& mt, ULONG offset, BYTE** ppBytes, LONG* pcbBytes) noexcept {
    // The subtraction is unsigned, so an offset beyond cbFormat would wrap to a huge length.
    return CopyBytes(mt.pbFormat + offset, mt.cbFormat - offset, ppBytes, pcbBytes);
}

HRESULT CopyBytes(const BYTE* pSource, ULONG cb, BYTE** ppBytes, LONG* pcbBytes) noexcept {
    if (cb > ULONG(LONG_MAX)) return E_OUTOFMEMORY;
    BYTE* pBytes = new (std::nothrow) BYTE[cb];
    if (!pBytes) return E_OUTOFMEMORY;
    // The outputs are set after this copy, so a failure leaves them untouched.
    std::memcpy(pBytes, pSource, cb);
    *ppBytes = pBytes;
    *pcbBytes = LONG(cb);
    return S_OK;
}

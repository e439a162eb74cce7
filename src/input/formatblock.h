// Bounds-checked access to a media type's format block for the format analysis.
#pragma once

#include "platform/platform.h"

// True when the format block holds at least cbHead bytes (and its pointer is set).
bool FormatBlockHolds(const AM_MEDIA_TYPE& mt, ULONG cbHead) noexcept;

// Makes a new array (new[]; the caller owns it and frees it with delete[]) with
// the block's bytes from offset to its end. The caller has checked that the block
// holds more than offset bytes. Returns S_OK with *ppBytes and *pcbBytes set, or
// E_OUTOFMEMORY (nothing allocated) when the array cannot be made or its length
// does not fit a LONG.
HRESULT CopyFormatTail(const AM_MEDIA_TYPE& mt, ULONG offset, BYTE** ppBytes, LONG* pcbBytes) noexcept;

// Makes a new array holding cb bytes from pSource; same ownership and results as
// CopyFormatTail.
HRESULT CopyBytes(const BYTE* pSource, ULONG cb, BYTE** ppBytes, LONG* pcbBytes) noexcept;

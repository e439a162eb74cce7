// The output pin's one media type: MEDIATYPE_Stream / MEDIASUBTYPE_Mpeg4MuxStream /
// FORMAT_Mpeg4MuxTrackTable, fixed-size samples of size 1, no temporal
// compression, no extra interface, and the track table block as format block.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "stream/trackregistry.h"

// True when mt's major type, subtype and format type are the output type's three
// identifiers; nothing else of mt (the format block among it) is looked at.
bool IsOutputMediaType(const AM_MEDIA_TYPE& mt) noexcept;

// Holds the output media type built from a registry: its fields and its own copy
// of the track table block.
class COutputMediaType {
public:
    // Holds the fields with no format block until Build succeeds.
    COutputMediaType() noexcept;
    ~COutputMediaType();
    COutputMediaType(const COutputMediaType&) = delete;
    COutputMediaType& operator=(const COutputMediaType&) = delete;

    // Writes the registry's track table in two passes (length, then the block into
    // a buffer of that length). S_OK; E_OUTOFMEMORY when the buffer cannot be
    // allocated, and then no format block is held (never a partial one). The
    // caller holds the lock that guards the registry.
    HRESULT Build(const CTrackRegistry& tracks) noexcept;

    // The type: pbFormat/cbFormat point at the block held here (null/0 before a
    // successful Build) and stay valid until the next Build or destruction; pUnk is
    // null. A receiver copies what it keeps (e.g. CMediaType's SetFormat).
    const AM_MEDIA_TYPE& Type() const noexcept { return m_mt; }
    const BYTE* Format() const noexcept { return m_pBlock; }
    size_t FormatSize() const noexcept { return m_cbBlock; }

private:
    void FreeBlock() noexcept;

    AM_MEDIA_TYPE m_mt;
    BYTE* m_pBlock = nullptr;
    size_t m_cbBlock = 0;
};

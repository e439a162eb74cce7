// CMediaType: an AM_MEDIA_TYPE that owns its format block (CoTaskMemAlloc) and
// copies it deeply, plus the free functions for media types handed across COM.
#pragma once

#include "platform/platform.h"

class CMediaType : public AM_MEDIA_TYPE {
public:
    // An empty type: null GUIDs, fixed-size samples of 1 byte, no format block.
    CMediaType();
    // An empty type with the given major type (none when null).
    explicit CMediaType(const GUID* pMajorType);
    // Deep copies; on an allocation failure the copy has no format block.
    CMediaType(const AM_MEDIA_TYPE& rt);
    CMediaType(const CMediaType& rt);
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    CMediaType& operator=(const CMediaType& rt);

    // Same major type, subtype and format type and an identical format block.
    bool operator==(const CMediaType& rt) const;
    bool operator!=(const CMediaType& rt) const { return !(*this == rt); }

    // Deep copy of rt into this type; E_OUTOFMEMORY leaves this type empty.
    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);

    // True when a major type is set.
    bool IsValid() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* pType) { majortype = *pType; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* pType) { subtype = *pType; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* pType) { formattype = *pType; }

    bool IsFixedSize() const { return bFixedSizeSamples != FALSE; }
    bool IsTemporalCompressed() const { return bTemporalCompression != FALSE; }
    ULONG GetSampleSize() const;
    // A size of 0 marks variable-size samples; any other fixes the size.
    void SetSampleSize(ULONG sz);
    void SetVariableSize();
    void SetTemporalCompression(BOOL bCompressed);

    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // Replaces the format block with a copy of length bytes; false when out of memory.
    bool SetFormat(const BYTE* pFormat, ULONG length);
    // Replaces the format block with length uninitialised bytes owned by this type;
    // null when out of memory (the old block is then gone too).
    BYTE* AllocFormatBuffer(ULONG length);
    // Resizes the format block keeping its leading bytes; null when out of memory
    // (the old block is kept).
    BYTE* ReallocFormatBuffer(ULONG length);
    void ResetFormatBuffer();
    // Frees the format block and returns to the empty type.
    void InitMediaType();

    // True when the major type or the format type is GUID_NULL.
    bool IsPartiallySpecified() const;
    // True when every non-null GUID of the partial type equals this type's, and
    // the partial type's format block (if it has one) is identical.
    bool MatchesPartial(const CMediaType* ppartial) const;
};

// Frees the format block and releases pUnk of a type; the structure itself stays.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a type made by CreateMediaType (or handed out through COM). Null is allowed.
void DeleteMediaType(AM_MEDIA_TYPE* pmt);
// A deep copy in task memory, for the caller to DeleteMediaType; null when out of memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc);
// Deep copy of pSrc into the uninitialised *pDest; E_OUTOFMEMORY leaves *pDest
// without a format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pDest, const AM_MEDIA_TYPE* pSrc);

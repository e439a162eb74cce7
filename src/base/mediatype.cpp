// CMediaType and the media type helpers.
#include "base/mediatype.h"

#include <cstring>

namespace {

// Manages the memory behind AM_MEDIA_TYPE: the free functions copy and free the format block and
// the pUnk reference, and CMediaType builds on them so that an object owns its own block. Its
// constructors start from InitEmpty, because Set first frees what the object holds and would
// otherwise free garbage pointers. Format blocks come from task memory throughout, so either layer
// can free them. Methods that replace the block change pbFormat and cbFormat together, a null
// block going with length 0.
void InitEmpty(AM_MEDIA_TYPE* pmt) {
    std::memset(pmt, 0, sizeof(*pmt));
    pmt->lSampleSize = 1;
    pmt->bFixedSizeSamples = TRUE;
}

}  // namespace

void FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat != 0 || mt.pbFormat) CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

// The plain assignment shares the source's pointers for a moment; the format block is then
// replaced by a private copy and pUnk gets its own reference. *pDest is overwritten without being
// freed, so anything it owned must be released first, as Set does.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pDest, const AM_MEDIA_TYPE* pSrc) {
    *pDest = *pSrc;
    if (pSrc->cbFormat != 0 && pSrc->pbFormat) {
        pDest->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pSrc->cbFormat));
        if (!pDest->pbFormat) {
            pDest->cbFormat = 0;
            // No reference on pUnk has been taken yet, so the pointer is dropped; a later
            // FreeMediaType would otherwise release the source's reference.
            pDest->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pDest->pbFormat, pSrc->pbFormat, pSrc->cbFormat);
    } else {
        pDest->cbFormat = 0;
        pDest->pbFormat = nullptr;
    }
    if (pDest->pUnk) pDest->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    AM_MEDIA_TYPE* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt) return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

CMediaType::CMediaType() { InitEmpty(this); }

CMediaType::CMediaType(const GUID* pMajorType) {
    InitEmpty(this);
    if (pMajorType) majortype = *pMajorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt) {
    InitEmpty(this);
    Set(rt);
}

CMediaType::CMediaType(const CMediaType& rt) : AM_MEDIA_TYPE() {
    InitEmpty(this);
    Set(rt);
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    Set(rt);
    return *this;
}

HRESULT CMediaType::Set(const CMediaType& rt) { return Set(static_cast<const AM_MEDIA_TYPE&>(rt)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    // Without this check a self-assignment would free the format block before copying it.
    if (&rt == this) return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr)) {
        InitEmpty(this);
        return hr;
    }
    return S_OK;
}

bool CMediaType::operator==(const CMediaType& rt) const {
    // Sample size, the two flags and pUnk may differ between equal types. Comparing the lengths
    // first keeps memcmp within both blocks.
    if (!IsEqualGUID(majortype, rt.majortype) || !IsEqualGUID(subtype, rt.subtype) ||
        !IsEqualGUID(formattype, rt.formattype) || cbFormat != rt.cbFormat)
        return false;
    return cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0;
}

bool CMediaType::IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

ULONG CMediaType::GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }

void CMediaType::SetSampleSize(ULONG sz) {
    if (sz == 0) {
        SetVariableSize();
        return;
    }
    bFixedSizeSamples = TRUE;
    lSampleSize = sz;
}

// lSampleSize keeps its old value; GetSampleSize reports 0 because it looks at the flag first.
void CMediaType::SetVariableSize() { bFixedSizeSamples = FALSE; }

void CMediaType::SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }

bool CMediaType::SetFormat(const BYTE* pFormat, ULONG length) {
    if (length && !pFormat) return false;
    if (length == 0) {
        ResetFormatBuffer();
        return true;
    }
    BYTE* pNew = AllocFormatBuffer(length);
    if (!pNew) return false;
    std::memcpy(pNew, pFormat, length);
    return true;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    // A block of the right length is reused with its old bytes still in it, which spares SetFormat
    // an allocation that could fail.
    if (cbFormat == length) return pbFormat;
    BYTE* pNew = static_cast<BYTE*>(CoTaskMemAlloc(length));
    ResetFormatBuffer();
    if (!pNew) return nullptr;
    pbFormat = pNew;
    cbFormat = length;
    return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    BYTE* pNew = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!pNew) return nullptr;
    // Copies the smaller of the two lengths: growing from 40 to 88 bytes keeps 40 and leaves 48
    // uninitialised, shrinking from 88 to 40 keeps the first 40.
    if (pbFormat) std::memcpy(pNew, pbFormat, cbFormat < length ? cbFormat : length);
    ResetFormatBuffer();
    pbFormat = pNew;
    cbFormat = length;
    return pbFormat;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType() {
    FreeMediaType(*this);
    InitEmpty(this);
}

bool CMediaType::IsPartiallySpecified() const {
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

// Null GUIDs in ppartial are wildcards. Its format block is looked at only when it names a format
// type, so a block next to a null formattype is ignored.
bool CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    if (!IsEqualGUID(ppartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, ppartial->majortype)) return false;
    if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype)) return false;
    if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, ppartial->formattype)) return false;
        if (ppartial->cbFormat != 0) {
            if (cbFormat != ppartial->cbFormat) return false;
            if (std::memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0) return false;
        }
    }
    return true;
}

// CEnumMediaTypes: media type enumeration over a pin's proposals.
#include "base/enummediatypes.h"

#include <new>

#include "base/basepin.h"
#include "base/mediatype.h"

// Walks a pin's media types by index, asking the pin for each type when it is needed instead of
// storing a list. The version recorded at construction or Reset is compared with the pin's at the
// start of Next, Skip and Clone, because a position means nothing in a changed list. A clone takes
// over both position and version from its source. The pin reference lasts as long as the
// enumerator, so the pin can be asked at any time.
CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, const CEnumMediaTypes* pCopy)
    : CUnknown(L"CEnumMediaTypes", nullptr), m_pPin(pPin) {
    m_pPin->AddRef();
    m_Position = pCopy ? pCopy->m_Position : 0;
    m_Version = pCopy ? pCopy->m_Version : m_pPin->GetMediaTypeVersion();
}

CEnumMediaTypes::~CEnumMediaTypes() { m_pPin->Release(); }

STDMETHODIMP CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IEnumMediaTypes)) return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CEnumMediaTypes::IsOutOfSync() const { return m_pPin->GetMediaTypeVersion() != m_Version; }

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) {
    if (!ppMediaTypes) return E_POINTER;
    // Without pcFetched the result alone must tell how many types were fetched, which works only
    // for a request of one.
    if (!pcFetched && cMediaTypes != 1) return E_POINTER;
    if (pcFetched) *pcFetched = 0;
    if (IsOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG cFetched = 0;
    while (cFetched < cMediaTypes) {
        CMediaType cmt;
        if (m_pPin->GetMediaType(m_Position, &cmt) != S_OK) break;
        AM_MEDIA_TYPE* pmt = CreateMediaType(&cmt);
        // The position has not moved yet, so a type that could not be copied is offered again by
        // the next call.
        if (!pmt) break;
        ++m_Position;
        ppMediaTypes[cFetched++] = pmt;
    }
    if (pcFetched) *pcFetched = cFetched;
    return cFetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
    if (IsOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    for (ULONG i = 0; i < cMediaTypes; ++i) {
        CMediaType cmt;
        // The list length is unknown, so each skipped type is fetched and dropped. With three
        // types and position 1, Skip(5) advances to 3 and then returns S_FALSE, leaving the
        // position at the end.
        if (m_pPin->GetMediaType(m_Position, &cmt) != S_OK) return S_FALSE;
        ++m_Position;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    if (IsOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    CEnumMediaTypes* pEnum = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    if (!pEnum) return E_OUTOFMEMORY;
    pEnum->AddRef();
    *ppEnum = pEnum;
    return S_OK;
}

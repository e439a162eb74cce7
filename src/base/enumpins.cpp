// CEnumPins: pin enumeration with version checks.
#include "base/enumpins.h"

#include <new>

#include "base/basefilter.h"
#include "base/basepin.h"

// Walks a filter's pins by index, using a position, pin count and version that belong together. A
// new enumerator reads count and version under the filter's state lock, so a change made under
// that lock cannot fall between the two reads; a clone copies them from its source. Next, Skip and
// Clone compare versions under the lock before they use the position, and Reset takes the current
// set. The filter reference held until destruction keeps the lock itself alive.
CEnumPins::CEnumPins(CBaseFilter* pFilter, const CEnumPins* pCopy)
    : CUnknown(L"CEnumPins", nullptr), m_pFilter(pFilter) {
    m_pFilter->AddRef();
    if (pCopy) {
        m_Position = pCopy->m_Position;
        m_PinCount = pCopy->m_PinCount;
        m_Version = pCopy->m_Version;
    } else {
        CAutoLock lock(m_pFilter->pStateLock());
        m_Position = 0;
        m_PinCount = m_pFilter->GetPinCount();
        m_Version = m_pFilter->GetPinVersion();
    }
}

CEnumPins::~CEnumPins() { m_pFilter->Release(); }

STDMETHODIMP CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IEnumPins)) return GetInterface(static_cast<IEnumPins*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CEnumPins::IsOutOfSync() const { return m_pFilter->GetPinVersion() != m_Version; }

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    if (!ppPins) return E_POINTER;
    if (!pcFetched && cPins != 1) return E_POINTER;
    if (pcFetched) *pcFetched = 0;
    CAutoLock lock(m_pFilter->pStateLock());
    if (IsOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG cFetched = 0;
    while (cFetched < cPins && m_Position < m_PinCount) {
        CBasePin* pPin = m_pFilter->GetPin(m_Position++);
        // The position has already moved past this index, so a null pin ends this call with
        // S_FALSE and the next call continues after it.
        if (!pPin) break;
        ppPins[cFetched] = pPin;
        pPin->AddRef();
        ++cFetched;
    }
    if (pcFetched) *pcFetched = cFetched;
    return cFetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    CAutoLock lock(m_pFilter->pStateLock());
    if (IsOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG cLeft = static_cast<ULONG>(m_PinCount - m_Position);
    // The whole request is checked before anything moves. With four pins and position 1, three are
    // left: Skip(3) moves to 4, while Skip(4) returns S_FALSE and stays at 1.
    if (cPins > cLeft) return S_FALSE;
    m_Position += static_cast<int>(cPins);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
    CAutoLock lock(m_pFilter->pStateLock());
    m_Version = m_pFilter->GetPinVersion();
    // The count must be renewed together with the version, or Next would run to the end of the
    // former set.
    m_PinCount = m_pFilter->GetPinCount();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CAutoLock lock(m_pFilter->pStateLock());
    if (IsOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    CEnumPins* pEnum = new (std::nothrow) CEnumPins(m_pFilter, this);
    if (!pEnum) return E_OUTOFMEMORY;
    pEnum->AddRef();
    *ppEnum = pEnum;
    return S_OK;
}

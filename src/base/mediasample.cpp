// CMediaSample: the sample of a CMemAllocator buffer.
#include "base/mediasample.h"

#include "base/mediatype.h"
#include "base/memallocator.h"

// Carries one allocator buffer together with its times, flags, data length and an optional media
// type. When the last reference goes, Release hands the sample to its allocator's ReturnSample
// instead of deleting it. Times are stored beside flag bits that say whether they are set, and the
// getters test those bits before they give out a value. The data length starts as the full buffer
// size. The setters take no lock, so holders that share a sample must agree on who changes it.
CMediaSample::CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG cbBuffer)
    : m_pAllocator(pAllocator), m_pBuffer(pBuffer), m_cbBuffer(cbBuffer), m_lActual(cbBuffer) {}

CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMediaSample) || IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = static_cast<IMediaSample*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// Taking a reference needs no ordering; letting one go orders this holder's
// writes before the sample's return to its allocator.
STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    return static_cast<ULONG>(m_cRef.fetch_add(1, std::memory_order_relaxed) + 1);
}

STDMETHODIMP_(ULONG) CMediaSample::Release() {
    // A count of 1 seen by a holder is its own reference alone: no other thread can
    // take one, so the count drops without a read-modify-write. The acquire orders
    // the other holders' earlier releases before the sample goes back.
    LONG cRef = 0;
    if (m_cRef.load(std::memory_order_acquire) == 1)
        m_cRef.store(0, std::memory_order_relaxed);
    else
        cRef = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // From here on the sample is the allocator's again, so the result comes from the local count
    // and no member is read afterwards.
    if (cRef == 0) m_pAllocator->ReturnSample(this);
    return static_cast<ULONG>(cRef);
}

void CMediaSample::ForgetMediaType() {
    DeleteMediaType(m_pMediaType);
    // Clearing the pointer keeps a later SetMediaType or the destructor from freeing the same type
    // twice.
    m_pMediaType = nullptr;
}

void CMediaSample::SetFlag(DWORD dwFlag, BOOL bSet) {
    if (bSet)
        m_dwFlags |= dwFlag;
    else
        m_dwFlags &= ~dwFlag;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() { return m_cbBuffer; }

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!pTimeStart || !pTimeEnd) return E_POINTER;
    if (!(m_dwFlags & kTimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = m_tStart;
    // A start without a stop is still a success: for a start of 500 the end is given as 501, with
    // VFW_S_NO_STOP_TIME to show that it was made up.
    if (!(m_dwFlags & kStopValid)) {
        *pTimeEnd = m_tStart + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = m_tEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!pTimeStart) {
        // A stop has no meaning without a start, so both bits go, even when pTimeEnd is given. The
        // stored values remain but GetTime no longer reports them.
        m_dwFlags &= ~(kTimeValid | kStopValid);
        return S_OK;
    }
    m_tStart = *pTimeStart;
    m_dwFlags |= kTimeValid;
    if (pTimeEnd) {
        m_tEnd = *pTimeEnd;
        m_dwFlags |= kStopValid;
    } else {
        // The stop bit may be left from an earlier SetTime; if it stayed, GetTime would pair the
        // new start with the old end.
        m_dwFlags &= ~kStopValid;
    }
    return S_OK;
}

// S_FALSE passes SUCCEEDED as well, so callers must compare the answer with S_OK.
STDMETHODIMP CMediaSample::IsSyncPoint() { return (m_dwFlags & kSyncPoint) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
    SetFlag(kSyncPoint, bIsSyncPoint);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() { return (m_dwFlags & kPreroll) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
    SetFlag(kPreroll, bIsPreroll);
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() { return m_lActual; }

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length) {
    // Both bounds are allowed: for a buffer of 4096 bytes, 0 and 4096 are accepted, while -1 and
    // 4097 are refused and leave the length as it was.
    if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType) return E_POINTER;
    *ppMediaType = nullptr;
    if (!m_pMediaType) return S_FALSE;
    *ppMediaType = CreateMediaType(m_pMediaType);
    // The caller gets a copy of its own to free with DeleteMediaType; the sample keeps its type.
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    AM_MEDIA_TYPE* pCopy = nullptr;
    if (pMediaType) {
        pCopy = CreateMediaType(pMediaType);
        if (!pCopy) return E_OUTOFMEMORY;
    }
    // The old type is freed only once the copy exists, so running out of memory leaves the sample
    // unchanged. A null argument arrives here with a null copy and simply removes the type.
    DeleteMediaType(m_pMediaType);
    m_pMediaType = pCopy;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() { return (m_dwFlags & kDiscontinuity) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
    SetFlag(kDiscontinuity, bDiscontinuity);
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!pTimeStart || !pTimeEnd) return E_POINTER;
    if (!(m_dwFlags & kMediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_llMediaStart;
    *pTimeEnd = m_llMediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!pTimeStart) {
        m_dwFlags &= ~kMediaTimeValid;
        return S_OK;
    }
    // One bit covers both media times, so a start without an end is refused, unlike in SetTime.
    // Values set earlier stay valid.
    if (!pTimeEnd) return E_POINTER;
    m_llMediaStart = *pTimeStart;
    m_llMediaEnd = *pTimeEnd;
    m_dwFlags |= kMediaTimeValid;
    return S_OK;
}

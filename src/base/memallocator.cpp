// CMemAllocator: equal buffers in one block, blocking GetBuffer, lazy decommit.
#include "base/memallocator.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "base/mediasample.h"

namespace {

// Hands out equal buffers cut from one malloc block, each wrapped in a CMediaSample that moves
// between a free list and the callers. SetProperties fixes the layout, Commit builds block and
// samples, GetBuffer pops a sample or waits, and a returning sample goes through TakeBack.
// Decommit frees the memory at once when no sample is out and otherwise leaves that to the last
// TakeBack. m_lock guards the list, the waiter count and the state flags; deleting the allocator
// or releasing the outer unknown waits until it is let go, since either can destroy the lock
// itself.
LONGLONG AlignUp(LONGLONG value, LONG alignment) { return (value + alignment - 1) / alignment * alignment; }

// A single block larger than this is refused rather than attempted.
const LONGLONG kMaxBlock = 0x7FFFFFFF;

}  // namespace

// *phr is written only on failure, so the caller must set it to S_OK beforehand, as
// CreateMemAllocator does.
CMemAllocator::CMemAllocator(const WCHAR* pName, IUnknown* pUnk, HRESULT* phr)
    : CUnknown(pName ? pName : L"CMemAllocator", pUnk), m_bAggregated(pUnk != nullptr) {
    if (phr && !m_evFree.IsValid()) *phr = E_OUTOFMEMORY;
}

STDMETHODIMP_(ULONG) CMemAllocator::NonDelegatingAddRef() {
    const LONG cRef = m_cRef.fetch_add(1, std::memory_order_relaxed) + 1;
    return static_cast<ULONG>(cRef + m_lOutstanding.load(std::memory_order_relaxed));
}

STDMETHODIMP_(ULONG) CMemAllocator::NonDelegatingRelease() {
    const LONG cRef = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (cRef != 0) return static_cast<ULONG>(cRef + m_lOutstanding.load(std::memory_order_relaxed));
    {
        // The lock makes this thread and TakeBack agree on who deletes. If a sample is still out,
        // m_bOrphaned hands the job to TakeBack; if the last one came back first, TakeBack saw
        // m_bOrphaned unset and the deletion happens here.
        CSpinAutoLock lock(&m_lock);
        const LONG nOut = m_lOutstanding.load(std::memory_order_relaxed);
        if (nOut > 0) {
            m_bOrphaned = true;  // the last sample to come back deletes the allocator
            return static_cast<ULONG>(nOut);
        }
    }
    // Guard against a re-entrant release during destruction.
    m_cRef.store(1, std::memory_order_relaxed);
    delete this;
    return 0;
}

CMemAllocator::~CMemAllocator() {
    m_bCommitted = false;
    FreeMemory();
}

STDMETHODIMP CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMemAllocator)) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual) return E_POINTER;
    CSpinAutoLock lock(&m_lock);
    if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
    if (!AllSamplesFree()) return VFW_E_BUFFERS_OUTSTANDING;
    LONG align = pRequest->cbAlign;
    if (align <= 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0) return E_INVALIDARG;

    LONGLONG prefixSpan = AlignUp(pRequest->cbPrefix, align);
    // The padding left by rounding goes to the buffer. With align 16, prefix 4 and cbBuffer 100,
    // prefixSpan is 16, stride is AlignUp(116, 16) = 128 and the granted size is 112.
    LONGLONG stride = AlignUp(prefixSpan + pRequest->cbBuffer, align);
    // Divides the limit instead of multiplying the stride; align is set aside for the slack that
    // AllocateMemory adds to the block.
    if (pRequest->cBuffers > 0 && stride > (kMaxBlock - align) / pRequest->cBuffers) return E_OUTOFMEMORY;

    m_lCount = pRequest->cBuffers;
    m_lAlignment = align;
    m_lPrefix = pRequest->cbPrefix;
    m_lSize = static_cast<LONG>(stride - prefixSpan);
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps) return E_POINTER;
    CSpinAutoLock lock(&m_lock);
    pProps->cBuffers = m_lCount;
    pProps->cbBuffer = m_lSize;
    pProps->cbAlign = m_lAlignment;
    pProps->cbPrefix = m_lPrefix;
    return S_OK;
}

HRESULT CMemAllocator::AllocateMemory() {
    if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
    // Properties changed since the last commit: the old buffers go first.
    FreeMemory();
    LONGLONG prefixSpan = AlignUp(m_lPrefix, m_lAlignment);
    LONGLONG stride = prefixSpan + m_lSize;
    // malloc may return an address off the wanted alignment; the extra m_lAlignment bytes leave
    // room to move the start up. Three buffers with a stride of 128 and alignment 16 take 400
    // bytes.
    size_t cbTotal = static_cast<size_t>(stride * m_lCount + m_lAlignment);
    m_pMemory = static_cast<BYTE*>(std::malloc(cbTotal));
    if (!m_pMemory) return E_OUTOFMEMORY;
    uintptr_t base = reinterpret_cast<uintptr_t>(m_pMemory);
    base = (base + static_cast<uintptr_t>(m_lAlignment) - 1) / static_cast<uintptr_t>(m_lAlignment) *
           static_cast<uintptr_t>(m_lAlignment);
    BYTE* pAligned = reinterpret_cast<BYTE*>(base);
    for (LONG i = 0; i < m_lCount; ++i) {
        BYTE* pData = pAligned + stride * i + prefixSpan;
        CMediaSample* pSample = new (std::nothrow) CMediaSample(this, pData, m_lSize);
        if (!pSample) {
            FreeMemory();
            return E_OUTOFMEMORY;
        }
        m_Samples.push_back(pSample);
        PushFree(pSample);
    }
    return S_OK;
}

// Needs every sample back, since it deletes them without looking at their reference counts. It
// also works on an empty or half-built allocator, which AllocateMemory relies on when a sample
// cannot be created.
void CMemAllocator::FreeMemory() {
    for (CMediaSample* pSample : m_Samples) delete pSample;
    m_Samples.clear();
    m_pFree = nullptr;
    m_lFree = 0;
    std::free(m_pMemory);
    m_pMemory = nullptr;
    m_bDecommitInProgress = false;
}

STDMETHODIMP CMemAllocator::Commit() {
    CSpinAutoLock lock(&m_lock);
    if (m_bCommitted) return S_OK;
    // The old buffers still match m_lCount and m_lSize, because SetProperties refuses changes
    // while samples are out. With the flag cleared, returning samples stay on the free list
    // instead of triggering FreeMemory.
    if (m_bDecommitInProgress) {
        // Samples are still out: keep the buffers that exist.
        m_bDecommitInProgress = false;
        m_bCommitted = true;
        return S_OK;
    }
    if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
    if (m_Samples.empty() || static_cast<LONG>(m_Samples.size()) != m_lCount || !m_pMemory) {
        HRESULT hr = AllocateMemory();
        if (FAILED(hr)) return hr;
    }
    m_bCommitted = true;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Decommit() {
    CSpinAutoLock lock(&m_lock);
    if (!m_bCommitted) return S_OK;
    m_bCommitted = false;
    if (AllSamplesFree())
        FreeMemory();
    else
        m_bDecommitInProgress = true;
    // One Set is enough for all waiters: each one that wakes to a decommitted allocator sets the
    // event again while others remain.
    if (m_lWaiting > 0) m_evFree.Set();
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* /*pStartTime*/,
                                      REFERENCE_TIME* /*pEndTime*/, DWORD dwFlags) {
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    CMediaSample* pSample = nullptr;
    for (;;) {
        {
            CSpinAutoLock lock(&m_lock);
            if (!m_bCommitted) {
                // Pass the wake-up on to the next waiter, if any.
                if (m_lWaiting > 0) m_evFree.Set();
                return VFW_E_NOT_COMMITTED;
            }
            pSample = PopFree();
            if (pSample) {
                // Two buffers coming back in quick succession may wake only one waiter, so whoever
                // takes a sample while more are free wakes the next.
                if (m_lWaiting > 0 && m_pFree) m_evFree.Set();
                // An outstanding sample keeps its allocator alive.
                if (!m_bAggregated)
                    m_lOutstanding.store(m_lOutstanding.load(std::memory_order_relaxed) + 1,
                                         std::memory_order_relaxed);
                break;
            }
            if (dwFlags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
            // Counted under the same lock that found the list empty, so a sample returned before
            // the wait below begins already sees a waiter and sets the event.
            ++m_lWaiting;
        }
        m_evFree.Wait(INFINITE);
        CSpinAutoLock lock(&m_lock);
        // Waking promises no buffer: another caller may have taken it, so the loop checks again.
        --m_lWaiting;
    }
    // The sample is the caller's alone from here on; its properties were forgotten
    // when it came back.
    if (m_bAggregated) GetOwner()->AddRef();
    pSample->SetReference(1);
    *ppBuffer = pSample;
    return S_OK;
}

STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
    if (!pBuffer) return E_POINTER;
    IUnknown* pOwner = SampleHolder();
    bool bDelete = false;
    {
        CSpinAutoLock lock(&m_lock);
        // Compared as pointers: a foreign sample is never looked into.
        auto ours = std::find(m_Samples.begin(), m_Samples.end(), pBuffer);
        // m_bFree catches a sample that is already back; pushing it twice would corrupt the list
        // and the count in m_lFree.
        if (ours == m_Samples.end() || (*ours)->m_bFree) return E_INVALIDARG;
        bDelete = TakeBack(*ours);
    }
    DropSampleReference(pOwner, bDelete);
    return S_OK;
}

void CMemAllocator::ReturnSample(CMediaSample* pSample) {
    IUnknown* pOwner = SampleHolder();
    bool bDelete = false;
    {
        CSpinAutoLock lock(&m_lock);
        bDelete = TakeBack(pSample);
    }
    DropSampleReference(pOwner, bDelete);
}

CMediaSample* CMemAllocator::PopFree() {
    CMediaSample* pSample = m_pFree;
    if (!pSample) return nullptr;
    m_pFree = pSample->m_pNextFree;
    pSample->m_pNextFree = nullptr;
    pSample->m_bFree = false;
    --m_lFree;
    return pSample;
}

// Last in, first out: the sample returned most recently is the next one PopFree gives out.
void CMemAllocator::PushFree(CMediaSample* pSample) {
    pSample->m_pNextFree = m_pFree;
    pSample->m_bFree = true;
    m_pFree = pSample;
    ++m_lFree;
}

bool CMemAllocator::TakeBack(CMediaSample* pSample) {
    pSample->ResetProperties();
    PushFree(pSample);
    if (m_lWaiting > 0) m_evFree.Set();
    // FreeMemory deletes pSample along with the others, so nothing below may touch it.
    if (m_bDecommitInProgress && AllSamplesFree()) FreeMemory();
    if (m_bAggregated) return false;
    const LONG nOut = m_lOutstanding.load(std::memory_order_relaxed) - 1;
    m_lOutstanding.store(nOut, std::memory_order_relaxed);
    return nOut == 0 && m_bOrphaned;
}

void CMemAllocator::DropSampleReference(IUnknown* pOwner, bool bDelete) {
    if (pOwner)
        pOwner->Release();  // may delete this allocator
    else if (bDelete)
        delete this;
}

HRESULT CreateMemAllocator(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter && !IsEqualGUID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    HRESULT hr = S_OK;
    CMemAllocator* pAllocator = new (std::nothrow) CMemAllocator(nullptr, pUnkOuter, &hr);
    if (!pAllocator) return E_OUTOFMEMORY;
    // Keeps the object alive across the query. The release below then leaves just the reference
    // the query gave out, or deletes the object when construction or the query failed.
    pAllocator->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = pAllocator->NonDelegatingQueryInterface(riid, ppv);
    pAllocator->NonDelegatingRelease();
    return hr;
}

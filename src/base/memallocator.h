// CMemAllocator: IMemAllocator over one block of memory cut into equal buffers,
// with prefix and alignment; GetBuffer blocks until a buffer is free.
// CreateMemAllocator makes one as a COM object (CLSID_MemoryAllocator natively).
#pragma once

#include <atomic>
#include <vector>

#include "base/spinlock.h"
#include "base/unknown.h"
#include "platform/sync.h"

class CMediaSample;

class CMemAllocator : public CUnknown, public IMemAllocator {
public:
    CMemAllocator(const WCHAR* pName, IUnknown* pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Every sample out counts as one reference on the allocator (on its outer
    // unknown when aggregated), so the allocator outlives its last sample. Without
    // an outer unknown the samples are counted apart from the COM references, under
    // the allocator's lock, rather than by an AddRef and a Release per buffer: the
    // counts returned are the sum of both, and the object goes when both are 0.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // Only while decommitted (VFW_E_ALREADY_COMMITTED) and with no sample out
    // (VFW_E_BUFFERS_OUTSTANDING). cbAlign must be a power of two (VFW_E_BADALIGN);
    // counts, sizes and prefix must not be negative (E_INVALIDARG). pActual gets
    // the granted values: cbBuffer may grow so that buffers keep the alignment.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    // Allocates the buffers; VFW_E_SIZENOTSET before SetProperties gave buffers.
    STDMETHODIMP Commit() override;
    // Stops handing out buffers and wakes every GetBuffer waiter (they answer
    // VFW_E_NOT_COMMITTED); the memory goes when the last sample comes back.
    STDMETHODIMP Decommit() override;
    // A free sample with one reference for the caller, after waiting for one unless
    // dwFlags has AM_GBF_NOWAIT (then VFW_E_TIMEOUT). VFW_E_NOT_COMMITTED while
    // decommitted. The times are not used.
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    // Takes back a sample of this allocator whose last reference went (the sample
    // calls it); E_INVALIDARG for a sample that is not out from this allocator.
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

private:
    friend class CMediaSample;
    // Takes back one of this allocator's samples whose last reference went: the
    // sample's own Release calls it. May delete the allocator (see
    // NonDelegatingRelease) and, while a decommit is pending, the samples.
    void ReturnSample(CMediaSample* pSample);
    // With m_lock held: puts the sample (its properties forgotten) back on the free
    // list, wakes a waiter, ends a pending decommit, counts the sample in. True when
    // the allocator is to be deleted (orphaned and nothing out).
    bool TakeBack(CMediaSample* pSample);
    // With m_lock held: the free list's top, taken off it (null when empty).
    CMediaSample* PopFree();
    void PushFree(CMediaSample* pSample);
    // The outer unknown that a sample holds when aggregated, else null. Read
    // before a sample is taken back: once it is back, the last release on
    // another thread may delete the allocator, so nothing of it is read after.
    IUnknown* SampleHolder() { return m_bAggregated ? GetOwner() : nullptr; }
    // Without the lock: lets go of the reference a sample held (pOwner, as
    // SampleHolder gave it), or deletes the allocator when bDelete.
    void DropSampleReference(IUnknown* pOwner, bool bDelete);
    void FreeMemory();
    HRESULT AllocateMemory();
    bool AllSamplesFree() const { return static_cast<size_t>(m_lFree) == m_Samples.size(); }

    CSpinLock m_lock;  // guards everything below but the event; nothing waits while holding it
    CEvent m_evFree;  // set when a buffer comes back or on Decommit, while waiters exist
    LONG m_lCount = 0;
    LONG m_lSize = 0;
    LONG m_lAlignment = 0;
    LONG m_lPrefix = 0;
    bool m_bCommitted = false;
    bool m_bDecommitInProgress = false;
    LONG m_lWaiting = 0;
    BYTE* m_pMemory = nullptr;  // the raw block, owned
    std::vector<CMediaSample*> m_Samples;      // every sample, owned
    CMediaSample* m_pFree = nullptr;           // those not handed out, linked through the samples
    LONG m_lFree = 0;                          // how many are on that list
    const bool m_bAggregated;                  // samples hold the outer unknown instead
    std::atomic<LONG> m_lOutstanding{0};       // samples out (not aggregated); written under m_lock
    bool m_bOrphaned = false;                  // no COM reference left; the last sample back deletes
};

// Creates a CMemAllocator: CLASS_E_NOAGGREGATION for an outer unknown with an
// interface other than IID_IUnknown; otherwise the object's answer for riid.
HRESULT CreateMemAllocator(IUnknown* pUnkOuter, REFIID riid, void** ppv);

// CMemAllocator: IMemAllocator over one block of memory cut into equal buffers,
// with prefix and alignment; GetBuffer blocks until a buffer is free.
// CreateMemAllocator makes one as a COM object (CLSID_MemoryAllocator natively).
#pragma once

#include <vector>

#include "base/unknown.h"
#include "platform/sync.h"

class CMediaSample;

class CMemAllocator : public CUnknown, public IMemAllocator {
public:
    CMemAllocator(const WCHAR* pName, IUnknown* pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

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
    void FreeMemory();
    HRESULT AllocateMemory();
    bool AllSamplesFree() const { return m_FreeSamples.size() == m_Samples.size(); }

    CCritSec m_csAllocator;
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
    std::vector<CMediaSample*> m_FreeSamples;  // those not handed out
};

// Creates a CMemAllocator: CLASS_E_NOAGGREGATION for an outer unknown with an
// interface other than IID_IUnknown; otherwise the object's answer for riid.
HRESULT CreateMemAllocator(IUnknown* pUnkOuter, REFIID riid, void** ppv);

// CMediaSample: one buffer of a CMemAllocator as an IMediaSample, with its times,
// media times, flags, valid length and attached media type. Its last Release
// hands it back to the allocator instead of deleting it.
#pragma once

#include <atomic>

#include "platform/platform.h"

class CMemAllocator;

class CMediaSample : public IMediaSample {
public:
    // pBuffer (cbBuffer bytes) belongs to pAllocator, which owns the sample too.
    CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG cbBuffer);
    virtual ~CMediaSample();
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // At 0 the sample returns to its allocator, which makes it forget its
    // properties. The last holder lets go without a read-modify-write.
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    // VFW_E_SAMPLE_TIME_NOT_SET without a start time; VFW_S_NO_STOP_TIME (stop =
    // start + 1) without a stop time.
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    // A null start clears both times; a null end clears the stop time only.
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    // VFW_E_BUFFER_OVERFLOW for a length below 0 or above the buffer size.
    STDMETHODIMP SetActualDataLength(LONG length) override;
    // S_OK with a copy for the caller to DeleteMediaType; S_FALSE (null) without one.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    // Keeps a deep copy; null removes the type.
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    // VFW_E_MEDIA_TIME_NOT_SET without media times.
    STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    // A null start clears the media times; a start needs an end (E_POINTER).
    STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // Forgets times, flags and media type and sets the valid length to the buffer
    // size; the allocator calls it when the sample comes back, while no one holds it.
    void ResetProperties() {
        if (m_pMediaType) ForgetMediaType();
        m_dwFlags = 0;
        m_lActual = m_cbBuffer;
    }
    // The allocator's lock (or the hand-over to the caller) orders it.
    void SetReference(LONG cRef) { m_cRef.store(cRef, std::memory_order_relaxed); }

private:
    friend class CMemAllocator;
    enum : DWORD {
        kSyncPoint = 0x1,
        kPreroll = 0x2,
        kDiscontinuity = 0x4,
        kTimeValid = 0x8,
        kStopValid = 0x10,
        kMediaTimeValid = 0x20
    };
    void SetFlag(DWORD dwFlag, BOOL bSet);
    void ForgetMediaType();

    CMemAllocator* m_pAllocator;
    BYTE* m_pBuffer;
    LONG m_cbBuffer;
    LONG m_lActual;
    DWORD m_dwFlags = 0;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tEnd = 0;
    LONGLONG m_llMediaStart = 0;
    LONGLONG m_llMediaEnd = 0;
    AM_MEDIA_TYPE* m_pMediaType = nullptr;  // owned
    std::atomic<LONG> m_cRef{0};
    // The allocator's free list, under the allocator's lock: the next free sample
    // and whether this one is on the list.
    CMediaSample* m_pNextFree = nullptr;
    bool m_bFree = false;
};

// CBaseInputPin: an input pin with IMemInputPin: the allocator negotiation of the
// receiving side, the base step of Receive, and the flushing and run-time-error
// marks that decide whether the pin takes data.
#pragma once

#include <atomic>

#include "base/basepin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const WCHAR* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                  const WCHAR* pName);
    // Releases the notified allocator, if any.
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    // IMemInputPin besides CBasePin's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin. GetAllocator hands out the notified allocator or, when none was
    // notified, a memory allocator of the pin's own (kept as the pin's allocator).
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // Keeps a reference on pAllocator in place of the previous one.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    // E_NOTIMPL: the pin has no requirements.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // The base step: E_POINTER for a null sample; CheckStreaming's answer when it is
    // not S_OK; a media type change on the sample is checked with CheckMediaType
    // (refused: the run-time error is marked and VFW_E_INVALIDMEDIATYPE returned;
    // accepted: SetMediaType with it, its result not used). S_OK when the sample
    // may be taken.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // The same base step, asking the sample for its media type once for the caller
    // too: on S_OK *ppmt is the sample's media type change (the caller's, to free
    // with DeleteMediaType) or null when it carries none; otherwise null.
    HRESULT ReceiveStep(IMediaSample* pSample, AM_MEDIA_TYPE** ppmt);
    // Receive for each sample in turn, stopping at the first result other than S_OK.
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) override;
    // S_FALSE only when every connected output pin of the filter delivers to a pin
    // that does not block; S_OK otherwise (and for a filter without output pins).
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin base steps: BeginFlush sets the flushing mark; EndFlush clears it and the
    // run-time error mark. Both under the pin's lock; S_OK.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // Clears the marks and decommits the allocator; VFW_E_NO_ALLOCATOR without one.
    HRESULT Inactive() override;

    // S_OK while the pin takes data: VFW_E_NOT_CONNECTED, VFW_E_WRONG_STATE when the
    // filter is stopped, S_FALSE while flushing, VFW_E_RUNTIME_ERROR after an error.
    virtual HRESULT CheckStreaming();

    bool IsFlushing() const { return m_bFlushing; }
    bool IsReadOnly() const { return m_bReadOnly; }
    IMemAllocator* Allocator() const { return m_pAllocator; }

protected:
    IMemAllocator* m_pAllocator = nullptr;  // one reference
    bool m_bReadOnly = false;
    std::atomic<bool> m_bFlushing{false};
};

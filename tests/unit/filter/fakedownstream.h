// A downstream side for the output pin's allocator negotiation: CGrantAllocator
// grants configured buffer numbers and records what it was asked for; CSinkFilter
// has one input pin that states allocator requirements, hands out a given
// allocator and records the allocator it is finally given.
#pragma once

#include <vector>

#include "base/basefilter.h"
#include "base/inputpin.h"

class CGrantAllocator : public IMemAllocator {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }  // a stack object

    // Records the request; answers m_hrSet with m_Grant as the actual numbers.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }

    ALLOCATOR_PROPERTIES m_Grant = {1, 4000000, 1, 0};
    HRESULT m_hrSet = S_OK;
    std::vector<ALLOCATOR_PROPERTIES> m_Requests;
    LONG m_cRef = 1;
};

class CSinkFilter;

class CSinkPin : public CBaseInputPin {
public:
    CSinkPin(CSinkFilter* pFilter, CCritSec* pLock, HRESULT* phr);
    // Every type is accepted.
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // The filter's requirements.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // The filter's allocator when one is set, else the base's.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // Records the allocator, then the base step.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;

private:
    CSinkFilter* m_pSink;
};

class CSinkFilter : public CBaseFilter {
public:
    // Created with no reference: the creator AddRefs it.
    CSinkFilter();
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }
    CSinkPin* InputPin() { return &m_Pin; }

    ALLOCATOR_PROPERTIES m_Requirements = {0, 0, 0, 0};
    IMemAllocator* m_pOffered = nullptr;    // handed out by GetAllocator (no reference kept)
    std::vector<IMemAllocator*> m_Notified;  // as given to NotifyAllocator (no reference kept)

private:
    CCritSec m_csFilter;
    CSinkPin m_Pin;
};

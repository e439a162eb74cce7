// Small filters and pins for the base class tests: a filter with a changeable pin
// set, an output pin and an input pin with configurable type lists that record
// the order in which types were checked, and an allocator that grants less.
#pragma once

#include <vector>

#include "base/basefilter.h"
#include "base/inputpin.h"
#include "base/outputpin.h"

// {0B8C2A11-5D2E-4C1B-8E8F-6A0F2C3D4E01}
inline constexpr GUID CLSID_BaseTestFilter = {0x0b8c2a11, 0x5d2e, 0x4c1b, {0x8e, 0x8f, 0x6a, 0x0f, 0x2c, 0x3d, 0x4e, 0x01}};

// A media type with the given subtype (major type MEDIATYPE_Video, format type
// FORMAT_None), so that subtypes tell the types of a test apart.
CMediaType MakeType(const GUID& subtype);
// Test subtypes: distinct GUIDs numbered by n.
GUID TestSubtype(int n);

// A filter whose pins the test adds and removes; it owns them.
class CPinTestFilter : public CBaseFilter {
public:
    CPinTestFilter();
    ~CPinTestFilter() override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    // Adds a pin (owned from now on) and raises the pin version.
    void AddPin(CBasePin* pPin);
    // Removes and deletes pin n and raises the pin version.
    void RemovePin(int n);
    CCritSec* Lock() { return &m_csFilter; }

private:
    CCritSec m_csFilter;
    std::vector<CBasePin*> m_Pins;
};

// What a test pin offers and accepts, and what it saw.
struct PinTypes {
    std::vector<CMediaType> offered;   // GetMediaType list
    std::vector<GUID> accepted;        // subtypes CheckMediaType accepts
    std::vector<GUID> checked;         // subtypes CheckMediaType was asked about, in order
    HRESULT HrCheck(const CMediaType* pmt);
    HRESULT GetType(int iPosition, CMediaType* pmt) const;
};

class CTestOutputPin : public CBaseOutputPin {
public:
    CTestOutputPin(CBaseFilter* pFilter, CCritSec* pLock, const WCHAR* pName);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // Asks for m_Wanted (cbAlign and cbPrefix from the request); E_FAIL when less
    // is granted. Records every request it got.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // The base's unless m_hrInitAllocator is set to a failure.
    HRESULT InitAllocator(IMemAllocator** ppAlloc) override;
    // Counted; the base's answer unless m_hrActive / m_hrInactive is a failure.
    HRESULT Active() override;
    HRESULT Inactive() override;
    // Counted, with the start time kept.
    HRESULT Run(REFERENCE_TIME tStart) override;

    PinTypes m_Types;
    ALLOCATOR_PROPERTIES m_Wanted = {2, 1000, 1, 0};
    std::vector<ALLOCATOR_PROPERTIES> m_Requests;
    std::vector<IMemAllocator*> m_Decided;  // allocators sized, in order (no references)
    HRESULT m_hrInitAllocator = S_OK;
    HRESULT m_hrActive = S_OK;
    HRESULT m_hrInactive = S_OK;
    int m_nActive = 0;
    int m_nInactive = 0;
    int m_nRun = 0;
    REFERENCE_TIME m_tRun = -1;
};

class CTestInputPin : public CBaseInputPin {
public:
    CTestInputPin(CBaseFilter* pFilter, CCritSec* pLock, const WCHAR* pName);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // m_Requirements when m_bHasRequirements, else the base's E_NOTIMPL.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // m_pOffered (with a reference) when set, else the base's allocator.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;

    PinTypes m_Types;
    bool m_bHasRequirements = false;
    ALLOCATOR_PROPERTIES m_Requirements = {};
    IMemAllocator* m_pOffered = nullptr;         // not owned
    std::vector<IMemAllocator*> m_Notified;      // no references
    std::vector<BOOL> m_NotifiedReadOnly;
    int m_nSetMediaType = 0;
};

// An allocator that grants cbBuffer - 1 of what is asked (or fails SetProperties
// with m_hrSetProperties). Not a real allocator: no buffers.
class CStingyAllocator : public CUnknown, public IMemAllocator {
public:
    CStingyAllocator();
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_FAIL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_FAIL; }

    HRESULT m_hrSetProperties = S_OK;
    ALLOCATOR_PROPERTIES m_Granted = {};
};

// The reference count of an object, read by an AddRef/Release pair.
ULONG RefCount(IUnknown* pUnk);

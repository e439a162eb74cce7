// CBaseFilter: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup for
// a filter whose pins are CBasePin objects: state changes that reach every
// connected pin, the pin version that pin enumerators check, the graph it joined.
#pragma once

#include <atomic>
#include <string>

#include "base/setup.h"
#include "base/unknown.h"
#include "platform/sync.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // pLock guards the filter state (the filter's lock, shared with its pins as a
    // rule); it must outlive the filter. phr is not written.
    CBaseFilter(const WCHAR* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(const WCHAR* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN

    // IBaseFilter, IMediaFilter, IPersist, IAMovieSetup; IUnknown through CUnknown.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The pins, numbered from 0; GetPin answers null outside 0 .. GetPinCount()-1.
    // The pin is not AddRef'd.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter. Stop makes every connected pin inactive (unless already stopped)
    // and returns the first failure, if any, after stopping; Pause makes every
    // connected pin active when leaving the stopped state; Run pauses first when
    // stopped and runs every connected pin.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    // IBaseFilter. EnumPins always hands out an enumerator (E_OUTOFMEMORY aside);
    // FindPin matches pin names, VFW_E_NOT_FOUND otherwise.
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    // Keeps the graph and its IMediaEventSink without references (the graph owns
    // the filter); a null graph forgets both.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IAMovieSetup: S_FALSE when GetSetupData offers nothing, else the result of
    // registering the setup data in the default filter category.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    // Raised whenever pins are added or removed; enumerators compare it.
    virtual LONG GetPinVersion();
    void IncrementPinVersion();

    // The time since Run's start time by the sync source; E_FAIL without a clock.
    virtual HRESULT StreamTime(REFERENCE_TIME& rtStream);
    // The setup data for IAMovieSetup; none by default.
    virtual const AMOVIESETUP_FILTER* GetSetupData();

    bool IsActive() const;
    bool IsStopped() const { return m_State == State_Stopped; }
    FILTER_STATE State() const { return m_State; }
    CCritSec* pStateLock() const { return m_pLock; }
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }

    // Sends an event to the graph's IMediaEventSink; E_NOTIMPL outside a graph.
    // For EC_COMPLETE the second parameter is this filter.
    HRESULT NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);

protected:
    std::atomic<FILTER_STATE> m_State{State_Stopped};  // written under m_pLock
    IReferenceClock* m_pClock = nullptr;  // one reference
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec* m_pLock;
    std::wstring m_strFilterName;
    IFilterGraph* m_pGraph = nullptr;      // no reference
    IMediaEventSink* m_pSink = nullptr;    // no reference
    LONG m_PinVersion = 1;
};

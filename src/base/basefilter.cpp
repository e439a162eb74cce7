// CBaseFilter: filter state, pin access, graph membership and setup.
#include "base/basefilter.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "base/basepin.h"
#include "base/enumpins.h"
#include "platform/strings.h"

// Moves a set of pins between stopped, paused and running, and keeps the clock, graph and name the
// filter was given. A state change takes the lock, walks the pins by index through the derived
// class's GetPin, and calls the connected ones before the new state is stored. Run goes through
// Pause when stopped, so a pin sees Active before Run. The clock is held with a reference, while
// the graph and its event sink are plain pointers that JoinFilterGraph replaces.
CBaseFilter::CBaseFilter(const WCHAR* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock) {}

CBaseFilter::CBaseFilter(const WCHAR* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* /*phr*/)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

CBaseFilter::~CBaseFilter() {
    if (m_pClock) m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Each cast selects the base whose address the caller will use; with several bases these
    // addresses can differ, so a bare this would not do.
    if (IsEqualGUID(riid, IID_IBaseFilter)) return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMediaFilter)) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (IsEqualGUID(riid, IID_IPersist)) return GetInterface(static_cast<IPersist*>(this), ppv);
    if (IsEqualGUID(riid, IID_IAMovieSetup)) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID) return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT hrResult = S_OK;
    if (m_State != State_Stopped) {
        int cPins = GetPinCount();
        for (int i = 0; i < cPins; ++i) {
            CBasePin* pPin = GetPin(i);
            if (!pPin || !pPin->IsConnected()) continue;
            HRESULT hr = pPin->Inactive();
            // Only the first failure is kept and the loop goes on. If pin 0 succeeds and pins 1
            // and 2 fail, pin 1's code is returned, yet pin 2 was still told to stop.
            if (FAILED(hr) && SUCCEEDED(hrResult)) hrResult = hr;
        }
    }
    m_State = State_Stopped;
    return hrResult;
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        int cPins = GetPinCount();
        for (int i = 0; i < cPins; ++i) {
            CBasePin* pPin = GetPin(i);
            if (!pPin || !pPin->IsConnected()) continue;
            HRESULT hr = pPin->Active();
            if (FAILED(hr)) return hr;
        }
    }
    // Stored after the loop, so IsStopped() is still true while a pin's Active runs. Coming from
    // running, the pins are not called and only the state changes.
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    // Set before any pin runs, so a pin that calls StreamTime from its Run already measures from
    // the new start.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Pause takes m_pLock again on this thread, so the lock must be one that its owner can
        // re-enter.
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    if (m_State == State_Paused) {
        int cPins = GetPinCount();
        for (int i = 0; i < cPins; ++i) {
            CBasePin* pPin = GetPin(i);
            if (!pPin || !pPin->IsConnected()) continue;
            HRESULT hr = pPin->Run(tStart);
            if (FAILED(hr)) return hr;
        }
    }
    m_State = State_Running;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD /*dwMilliSecsTimeout*/, FILTER_STATE* State) {
    // No lock and no waiting: m_State is atomic, and a caller sees the old state until a change in
    // progress has finished its pin loop.
    if (!State) return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    // AddRef comes before Release so that setting the current clock again cannot drop its last
    // reference in between.
    if (pClock) pClock->AddRef();
    if (m_pClock) m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock) return E_POINTER;
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    // Taken under the lock, so SetSyncSource cannot release the clock before the caller has its
    // own reference. Without a clock the caller gets null and S_OK.
    if (m_pClock) m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    CEnumPins* pEnum = new (std::nothrow) CEnumPins(this, nullptr);
    *ppEnum = pEnum;
    if (!pEnum) return E_OUTOFMEMORY;
    pEnum->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin) return E_POINTER;
    CAutoLock lock(m_pLock);
    int cPins = GetPinCount();
    for (int i = 0; i < cPins; ++i) {
        CBasePin* pPin = GetPin(i);
        // The match is exact, including case, and the lowest-numbered pin wins if two share a
        // name.
        if (pPin && std::wcscmp(pPin->Name(), Id) == 0) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    *ppPin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    CAutoLock lock(m_pLock);
    CopyWideString(pInfo->achName, MAX_FILTER_NAME, m_strFilterName.c_str());
    pInfo->pGraph = m_pGraph;
    if (m_pGraph) m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    m_pGraph = pGraph;
    // Cleared first, so a null graph, or one without an event sink, leaves no pointer from the
    // previous graph.
    m_pSink = nullptr;
    if (pGraph) {
        IMediaEventSink* pSink = nullptr;
        if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&pSink))) && pSink) {
            // The graph owns the filter: holding a reference would make a cycle.
            m_pSink = pSink;
            pSink->Release();
        }
    }
    m_strFilterName = pName ? pName : L"";
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* /*pVendorInfo*/) { return E_NOTIMPL; }

STDMETHODIMP CBaseFilter::Register() {
    const AMOVIESETUP_FILTER* pSetup = GetSetupData();
    if (!pSetup) return S_FALSE;
    return RegisterFilterSetupDefault(pSetup, true);
}

STDMETHODIMP CBaseFilter::Unregister() {
    const AMOVIESETUP_FILTER* pSetup = GetSetupData();
    if (!pSetup) return S_FALSE;
    return RegisterFilterSetupDefault(pSetup, false);
}

LONG CBaseFilter::GetPinVersion() { return m_PinVersion; }

void CBaseFilter::IncrementPinVersion() {
    CAutoLock lock(m_pLock);
    ++m_PinVersion;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream) {
    if (!m_pClock) return E_FAIL;
    HRESULT hr = m_pClock->GetTime(&rtStream);
    if (FAILED(hr)) return hr;
    // With the clock at 5,000,000 and m_tStart at 3,000,000 the result is 2,000,000, which is 0.2
    // s in 100 ns units. Before the start time the result is negative.
    rtStream -= m_tStart;
    return S_OK;
}

const AMOVIESETUP_FILTER* CBaseFilter::GetSetupData() { return nullptr; }

bool CBaseFilter::IsActive() const { return m_State != State_Stopped; }

HRESULT CBaseFilter::NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    IMediaEventSink* pSink = m_pSink;
    if (!pSink) return E_NOTIMPL;
    // Replaces whatever the caller passed. The cast goes through IBaseFilter first because the
    // integer must carry that interface's address.
    if (EventCode == EC_COMPLETE) EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

// The host's filter graph: state changes (IMediaControl, IMediaFilter) and the
// automation stubs of its dual interfaces.
#include "host/filtergraph.h"
#include "host/graphorder.h"

// Moves the whole graph between stopped, paused and running, and hands the reference clock to its
// filters. Run, Pause and Stop of both control interfaces end in ChangeState, which compares the
// target with m_State, starts a new run when leaving the stopped state and lets ApplyState call
// the filters. m_State is the state last asked for; whether the filters have reached it is found
// out by GetState, which asks each of them. State, clock and filter list share m_csGraph.
void CFilterGraph::BeginRun() {
    std::vector<IBaseFilter*> renderers;
    for (const CGraphFilter& entry : m_filters) {
        IAMFilterMiscFlags* pFlags = nullptr;
        if (FAILED(entry.m_pFilter->QueryInterface(IID_IAMFilterMiscFlags, reinterpret_cast<void**>(&pFlags))) || !pFlags)
            continue;
        if (pFlags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER) renderers.push_back(entry.m_pFilter);
        pFlags->Release();
    }
    m_events.BeginRun(renderers);
}

HRESULT CFilterGraph::ApplyState(FILTER_STATE target, REFERENCE_TIME tStart) {
    HRESULT hrResult = S_OK;
    // Downstream filters go first, so that a receiver is ready before the filter feeding it starts
    // to deliver.
    for (IBaseFilter* pFilter : OrderDownstreamFirst(Filters())) {
        HRESULT hr = target == State_Stopped  ? pFilter->Stop()
                     : target == State_Paused ? pFilter->Pause()
                                              : pFilter->Run(tStart);
        if (FAILED(hr)) {
            // The first failure is kept and the remaining filters are still called. S_OK, S_FALSE,
            // E_FAIL gives E_FAIL; S_OK, S_FALSE, S_OK gives S_FALSE, a change still in progress.
            if (SUCCEEDED(hrResult)) hrResult = hr;
        } else if (hr == S_FALSE && hrResult == S_OK) {
            hrResult = S_FALSE;
        }
    }
    // Set even when a filter failed: if the state stayed at stopped, a later Stop would return
    // early in ChangeState and not reach the filters that did start.
    m_State = target;
    return hrResult;
}

HRESULT CFilterGraph::ChangeState(FILTER_STATE target, REFERENCE_TIME tStart) {
    CAutoLock lock(&m_csGraph);
    if (m_State == target) return S_OK;
    // The target differs from the stopped state here, so the graph is leaving it; the renderers
    // are counted before a filter can begin to deliver.
    if (m_State == State_Stopped) BeginRun();
    if (target == State_Running && m_State == State_Stopped) {
        HRESULT hr = ApplyState(State_Paused, 0);
        if (FAILED(hr)) return hr;
    }
    return ApplyState(target, tStart);
}

STDMETHODIMP CFilterGraph::Run() {
    REFERENCE_TIME tStart = 0;
    {
        CAutoLock lock(&m_csGraph);
        // The lock keeps SetSyncSource from releasing the clock during the call. With the clock at
        // 5,000,000 (0.5 s in 100 ns units), tStart is 5,000,000, and stream time reaches 1 s at
        // 15,000,000.
        if (m_pClock && FAILED(m_pClock->GetTime(&tStart))) tStart = 0;
    }
    return ChangeState(State_Running, tStart);
}
STDMETHODIMP CFilterGraph::Run(REFERENCE_TIME tStart) { return ChangeState(State_Running, tStart); }
STDMETHODIMP CFilterGraph::Pause() { return ChangeState(State_Paused, 0); }
STDMETHODIMP CFilterGraph::Stop() { return ChangeState(State_Stopped, 0); }

STDMETHODIMP CFilterGraph::GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) {
    if (!State) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    *State = m_State;
    HRESULT hrResult = S_OK;
    for (const CGraphFilter& entry : m_filters) {
        FILTER_STATE fs;
        // The timeout applies to each filter in turn: three filters and 1000 ms can take up to
        // 3000 ms, with m_csGraph held throughout. Only the return code is used, not fs.
        HRESULT hr = entry.m_pFilter->GetState(dwMilliSecsTimeout, &fs);
        if (FAILED(hr)) return hr;
        if (hr == VFW_S_STATE_INTERMEDIATE) hrResult = hr;
    }
    return hrResult;
}

STDMETHODIMP CFilterGraph::GetState(LONG msTimeout, OAFilterState* pfs) {
    if (!pfs) return E_POINTER;
    FILTER_STATE fs = State_Stopped;
    // The cast turns -1 into 0xFFFFFFFF, which is INFINITE.
    HRESULT hr = GetState(static_cast<DWORD>(msTimeout), &fs);
    *pfs = fs;
    return hr;
}

STDMETHODIMP CFilterGraph::StopWhenReady() {
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
    FILTER_STATE fs;
    // Waits until the filters have finished pausing, so that renderers have received their data
    // before the graph stops.
    hr = GetState(static_cast<DWORD>(INFINITE), &fs);
    if (FAILED(hr)) return hr;
    return Stop();
}

STDMETHODIMP CFilterGraph::GetClassID(CLSID* pClassID) {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_FilterGraph;
    return S_OK;
}

STDMETHODIMP CFilterGraph::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(&m_csGraph);
    // AddRef comes before Release so that setting the current clock again cannot destroy it when
    // the graph holds the last reference.
    if (pClock) pClock->AddRef();
    if (m_pClock) m_pClock->Release();
    m_pClock = pClock;
    HRESULT hrResult = S_OK;
    for (const CGraphFilter& entry : m_filters) {
        HRESULT hr = entry.m_pFilter->SetSyncSource(pClock);
        if (FAILED(hr) && SUCCEEDED(hrResult)) hrResult = hr;
    }
    return hrResult;
}

STDMETHODIMP CFilterGraph::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    *pClock = m_pClock;
    if (m_pClock) m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CFilterGraph::RenderFile(BSTR) { return E_NOTIMPL; }
STDMETHODIMP CFilterGraph::AddSourceFilter(BSTR, IDispatch** ppUnk) {
    if (ppUnk) *ppUnk = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::get_FilterCollection(IDispatch** ppUnk) {
    if (ppUnk) *ppUnk = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::get_RegFilterCollection(IDispatch** ppUnk) {
    if (ppUnk) *ppUnk = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CFilterGraph::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP CFilterGraph::GetTypeInfo(UINT, DWORD, void**) { return E_NOTIMPL; }
STDMETHODIMP CFilterGraph::GetIDsOfNames(REFIID, LPOLESTR*, UINT, DWORD, LONG*) { return E_NOTIMPL; }
STDMETHODIMP CFilterGraph::Invoke(LONG, REFIID, DWORD, WORD, void*, void*, void*, UINT*) { return E_NOTIMPL; }

// The host's filter graph: COM identity, lifetime, and the filter list and
// connection methods of IFilterGraph, IGraphBuilder and IFilterGraph2.
#include "host/filtergraph.h"

#include <cwchar>

#include "host/enumfilters.h"
#include "host/graphpins.h"

// Keeps a list of filters, each with a unique name and one reference, and passes connection
// requests on to the pins, keeping no record of its own of what is connected. AddFilter picks the
// name, lets the filter join and only then lists it; RemoveFilter and the destructor both go
// through RemoveAt, which undoes this in reverse. The list and the connections are guarded by
// m_csGraph, which is held during calls into filters and taken again by nested calls, so it has to
// be re-entrant.
HRESULT CreateHostFilterGraph(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    CFilterGraph* pGraph = new CFilterGraph;
    // A new graph starts with one reference and a successful QueryInterface adds a second, so the
    // Release below leaves the caller with one. For an unsupported riid that Release destroys the
    // graph.
    HRESULT hr = pGraph->QueryInterface(riid, ppv);
    pGraph->Release();
    return hr;
}

CFilterGraph::CFilterGraph() = default;

CFilterGraph::~CFilterGraph() {
    // Stopping comes first, while the filters are still listed and connected; once RemoveAt has
    // run, ApplyState could no longer reach them.
    ChangeState(State_Stopped, 0);
    CAutoLock lock(&m_csGraph);
    while (!m_filters.empty()) RemoveAt(m_filters.size() - 1);
    if (m_pClock) m_pClock->Release();
}

STDMETHODIMP CFilterGraph::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IUnknown gets the same base pointer each time, as COM identity requires. IDispatch is a base
    // of both IMediaControl and IMediaEvent, so the cast has to name one of them.
    if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder || riid == IID_IFilterGraph2)
        *ppv = static_cast<IFilterGraph2*>(this);
    else if (riid == IID_IMediaControl || riid == IID_IDispatch)
        *ppv = static_cast<IMediaControl*>(this);
    else if (riid == IID_IMediaEvent)
        *ppv = static_cast<IMediaEvent*>(this);
    else if (riid == IID_IMediaEventSink)
        *ppv = static_cast<IMediaEventSink*>(this);
    else if (riid == IID_IMediaFilter || riid == IID_IPersist)
        *ppv = static_cast<IMediaFilter*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CFilterGraph::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) CFilterGraph::Release() {
    ULONG cRef = --m_cRef;
    if (cRef != 0) return cRef;
    // Filters leaving the graph may still query and release it: keep the count
    // above zero while it is torn down.
    m_cRef = 1;
    delete this;
    return 0;
}

bool CFilterGraph::NameTaken(const std::wstring& name) const {
    for (const CGraphFilter& entry : m_filters)
        if (entry.m_szName == name) return true;
    return false;
}

// Counts up until a name is free: with "Video" and "Video 0001" listed, another "Video" becomes
// "Video 0002", and null gives "0001" in an empty graph. The count restarts at 1 on each call, so
// the number of a removed filter is used again.
std::wstring CFilterGraph::UniqueName(LPCWSTR pName) const {
    std::wstring base = pName ? pName : L"";
    if (!base.empty() && !NameTaken(base)) return base;
    for (unsigned n = 1;; ++n) {
        WCHAR suffix[16];
        std::swprintf(suffix, 16, L"%04u", n);
        std::wstring candidate = base.empty() ? std::wstring(suffix) : base + L" " + suffix;
        if (!NameTaken(candidate)) return candidate;
    }
}

// The pointers carry no extra reference, so the caller must hold m_csGraph for as long as it uses
// them.
std::vector<IBaseFilter*> CFilterGraph::Filters() const {
    std::vector<IBaseFilter*> filters;
    for (const CGraphFilter& entry : m_filters) filters.push_back(entry.m_pFilter);
    return filters;
}

namespace {

// Breaks every connection of the filter's pins, at both ends. A filter may add or
// remove pins when one is disconnected, so the pins are read again until none is
// connected (a bounded number of times).
void DisconnectPins(IBaseFilter* pFilter) {
    const int kMaxPasses = 8;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool bDisconnected = false;
        std::vector<IPin*> pins = SnapshotPins(pFilter);
        for (IPin* pPin : pins) {
            IPin* pPeer = nullptr;
            if (pPin->ConnectedTo(&pPeer) != S_OK || !pPeer) continue;
            pPeer->Disconnect();
            // Only S_OK counts as progress, so a pin that refuses does not cause another pass.
            // With two connected pins, the first pass breaks both and the second finds none and
            // returns.
            if (pPin->Disconnect() == S_OK) bDisconnected = true;
            pPeer->Release();
        }
        ReleasePins(&pins);
        if (!bDisconnected) return;
    }
}

}  // namespace

void CFilterGraph::RemoveAt(size_t index) {
    IBaseFilter* pFilter = m_filters[index].m_pFilter;
    // The entry goes first, so a call coming back from the filter on this thread no longer finds
    // it in the list. The graph's reference, now held through pFilter, is kept until the last
    // line.
    m_filters.erase(m_filters.begin() + static_cast<std::ptrdiff_t>(index));
    DisconnectPins(pFilter);
    pFilter->JoinFilterGraph(nullptr, nullptr);
    pFilter->Release();
}

STDMETHODIMP CFilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
    if (!pFilter) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    std::wstring name = UniqueName(pName);
    // Only a name that was given and had to change counts as a duplicate; a null or empty one that
    // became "0001" returns S_OK.
    bool bDuplicate = pName && *pName && name != pName;
    pFilter->AddRef();
    HRESULT hr = pFilter->JoinFilterGraph(GraphInterface(), name.c_str());
    if (FAILED(hr)) {
        pFilter->Release();
        return hr;
    }
    m_filters.push_back({pFilter, name});
    if (m_pClock) pFilter->SetSyncSource(m_pClock);
    return bDuplicate ? VFW_S_DUPLICATE_NAME : S_OK;
}

STDMETHODIMP CFilterGraph::RemoveFilter(IBaseFilter* pFilter) {
    if (!pFilter) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    for (size_t i = 0; i < m_filters.size(); ++i) {
        if (m_filters[i].m_pFilter != pFilter) continue;
        RemoveAt(i);
        return S_OK;
    }
    return E_FAIL;
}

STDMETHODIMP CFilterGraph::EnumFilters(IEnumFilters** ppEnum) {
    CAutoLock lock(&m_csGraph);
    return CreateFilterEnumerator(Filters(), ppEnum);
}

STDMETHODIMP CFilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
    if (!ppFilter) return E_POINTER;
    *ppFilter = nullptr;
    if (!pName) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    for (const CGraphFilter& entry : m_filters) {
        if (entry.m_szName != pName) continue;
        *ppFilter = entry.m_pFilter;
        entry.m_pFilter->AddRef();
        return S_OK;
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CFilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
    if (!ppinOut || !ppinIn) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    return ppinOut->Connect(ppinIn, pmt);
}

STDMETHODIMP CFilterGraph::Reconnect(IPin* ppin) { return ReconnectEx(ppin, nullptr); }

STDMETHODIMP CFilterGraph::ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) {
    if (!ppin) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    IPin* pPeer = nullptr;
    HRESULT hr = ppin->ConnectedTo(&pPeer);
    if (FAILED(hr)) return hr;
    if (!pPeer) return VFW_E_NOT_CONNECTED;
    PIN_DIRECTION dir = PINDIR_INPUT;
    // ppin may be either end, but ConnectDirect needs the output pin first, so the direction
    // decides the argument order below. The reference on pPeer from ConnectedTo is held until the
    // new connection has been tried.
    hr = ppin->QueryDirection(&dir);
    if (SUCCEEDED(hr)) hr = pPeer->Disconnect();
    if (SUCCEEDED(hr)) hr = ppin->Disconnect();
    if (SUCCEEDED(hr)) hr = dir == PINDIR_OUTPUT ? ConnectDirect(ppin, pPeer, pmt) : ConnectDirect(pPeer, ppin, pmt);
    pPeer->Release();
    return hr;
}

STDMETHODIMP CFilterGraph::Disconnect(IPin* ppin) {
    if (!ppin) return E_POINTER;
    CAutoLock lock(&m_csGraph);
    return ppin->Disconnect();
}

STDMETHODIMP CFilterGraph::SetDefaultSyncSource() { return S_OK; }

STDMETHODIMP CFilterGraph::Connect(IPin* ppinOut, IPin* ppinIn) {
    HRESULT hr = ConnectDirect(ppinOut, ppinIn, nullptr);
    // E_POINTER is kept apart so that a null pin is not reported as a failed connection; success
    // codes pass through unchanged.
    if (hr == E_POINTER) return hr;
    return FAILED(hr) ? VFW_E_CANNOT_CONNECT : hr;
}

STDMETHODIMP CFilterGraph::Render(IPin*) { return E_NOTIMPL; }
STDMETHODIMP CFilterGraph::RenderFile(LPCWSTR, LPCWSTR) { return E_NOTIMPL; }
STDMETHODIMP CFilterGraph::AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** ppFilter) {
    if (ppFilter) *ppFilter = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::SetLogFile(DWORD_PTR) { return E_NOTIMPL; }
STDMETHODIMP CFilterGraph::Abort() { return S_OK; }
STDMETHODIMP CFilterGraph::ShouldOperationContinue() { return S_OK; }
STDMETHODIMP CFilterGraph::AddSourceFilterForMoniker(IMoniker*, IBindCtx*, LPCWSTR, IBaseFilter** ppFilter) {
    if (ppFilter) *ppFilter = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::RenderEx(IPin*, DWORD, DWORD*) { return E_NOTIMPL; }

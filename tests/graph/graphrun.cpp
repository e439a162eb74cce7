// Whole-run helpers over the platform's COM interfaces only.
#include "graphrun.h"

#include "base/pinsearch.h"

// Wraps a filter graph so that a test can add filters, connect them and run to completion in a few
// calls. When the graph cannot be created its pointer stays null, so IsValid has to be checked
// before filters are added or the graph is run. Control and event interfaces are queried for one
// call and released within it.
GraphRun::GraphRun() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                reinterpret_cast<void**>(&m_pGraph))))
        m_pGraph = nullptr;
}

// Streaming has to end before the graph goes. The run's own filter references are dropped last, so
// the filters outlive the graph's release.
GraphRun::~GraphRun() {
    if (m_pGraph) {
        Stop();
        m_pGraph->Release();
    }
    for (IBaseFilter* pFilter : m_Filters) pFilter->Release();
}

HRESULT GraphRun::Add(IBaseFilter* pFilter, const WCHAR* pName) {
    HRESULT hr = m_pGraph->AddFilter(pFilter, pName);
    if (SUCCEEDED(hr)) {
        pFilter->AddRef();
        m_Filters.push_back(pFilter);
    }
    return hr;
}

HRESULT GraphRun::RunToCompletion(LONG msTimeout, LONG* plCode) {
    IMediaControl* pControl = nullptr;
    IMediaEvent* pEvent = nullptr;
    HRESULT hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl));
    // The first failure skips the later steps and is returned; both pointers start null, so the
    // cleanup below fits every exit.
    if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&pEvent));
    if (SUCCEEDED(hr)) hr = pControl->Run();
    if (SUCCEEDED(hr)) hr = pEvent->WaitForCompletion(msTimeout, plCode);
    if (pEvent) pEvent->Release();
    if (pControl) pControl->Release();
    return hr;
}

HRESULT GraphRun::Stop() {
    IMediaControl* pControl = nullptr;
    HRESULT hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl));
    if (FAILED(hr)) return hr;
    hr = pControl->Stop();
    pControl->Release();
    return hr;
}


// Detach hands the pin's reference to the caller, who must release it.
IPin* FirstFreeInput(IBaseFilter* pFilter) {
    return FindFirstPin(pFilter, PINDIR_INPUT, PinChoice::Unconnected).Detach();
}
IPin* OutputPinOf(IBaseFilter* pFilter) { return FindFirstPin(pFilter, PINDIR_OUTPUT, PinChoice::Any).Detach(); }

// Whole-run helpers over the platform's COM interfaces only.
#include "graphrun.h"

GraphRun::GraphRun() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                reinterpret_cast<void**>(&m_pGraph))))
        m_pGraph = nullptr;
}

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

namespace {
IPin* FindPin(IBaseFilter* pFilter, PIN_DIRECTION want, bool bFreeOnly) {
    IEnumPins* pEnum = nullptr;
    if (FAILED(pFilter->EnumPins(&pEnum))) return nullptr;
    IPin* pFound = nullptr;
    IPin* pPin = nullptr;
    while (!pFound && pEnum->Next(1, &pPin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        IPin* pPeer = nullptr;
        bool bFree = true;
        if (SUCCEEDED(pPin->ConnectedTo(&pPeer)) && pPeer) {
            bFree = false;
            pPeer->Release();
        }
        if (SUCCEEDED(pPin->QueryDirection(&dir)) && dir == want && (bFree || !bFreeOnly)) {
            pFound = pPin;
        } else {
            pPin->Release();
        }
    }
    pEnum->Release();
    return pFound;
}
}  // namespace

IPin* FirstFreeInput(IBaseFilter* pFilter) { return FindPin(pFilter, PINDIR_INPUT, true); }
IPin* OutputPinOf(IBaseFilter* pFilter) { return FindPin(pFilter, PINDIR_OUTPUT, false); }

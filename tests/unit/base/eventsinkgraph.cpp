// The stand-in filter graph of the base tests.
#include "eventsinkgraph.h"

// Hands out the graph's two interfaces and logs the events sent to it; Notify appends under
// m_csEvents and Events copies under the same lock, so a test can read the log while another
// thread is still sending.
STDMETHODIMP CEventSinkGraph::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IUnknown is answered through the IFilterGraph base, giving one fixed identity pointer.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IFilterGraph)) {
        *ppv = static_cast<IFilterGraph*>(this);
    } else if (IsEqualGUID(riid, IID_IMediaEventSink)) {
        *ppv = static_cast<IMediaEventSink*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP CEventSinkGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    CAutoLock lock(&m_csEvents);
    m_Events.push_back({EventCode, EventParam1, EventParam2});
    return S_OK;
}

std::vector<GraphEvent> CEventSinkGraph::Events() {
    CAutoLock lock(&m_csEvents);
    return m_Events;
}

// The host's filter graph: events (IMediaEvent) and notifications from filters
// (IMediaEventSink), over CGraphEvents.
#include "host/filtergraph.h"

// Checks the caller's pointers, forwards each call to m_events and turns its bool answers into
// HRESULTs. The queue has its own lock, so m_csGraph is taken just to read the graph's state.
STDMETHODIMP CFilterGraph::GetEventHandle(OAEVENT* hEvent) {
    if (!hEvent) return E_POINTER;
    *hEvent = reinterpret_cast<OAEVENT>(m_events.QueueEvent());
    return S_OK;
}

STDMETHODIMP CFilterGraph::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) {
    if (!lEventCode || !lParam1 || !lParam2) return E_POINTER;
    // A timeout of -1 becomes 0xFFFFFFFF, which is INFINITE.
    if (m_events.GetEvent(static_cast<DWORD>(msTimeout), lEventCode, lParam1, lParam2)) return S_OK;
    *lEventCode = 0;
    *lParam1 = 0;
    *lParam2 = 0;
    return E_ABORT;
}

STDMETHODIMP CFilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
    if (!pEvCode) return E_POINTER;
    *pEvCode = 0;
    {
        // The lock covers the state test and ends before the wait; held longer, it would block
        // every other user of m_csGraph until the run completes.
        CAutoLock lock(&m_csGraph);
        if (m_State != State_Running) return VFW_E_WRONG_STATE;
    }
    return m_events.WaitForCompletion(static_cast<DWORD>(msTimeout), pEvCode) ? S_OK : E_ABORT;
}

STDMETHODIMP CFilterGraph::CancelDefaultHandling(LONG lEvCode) { return m_events.CancelDefaultHandling(lEvCode); }

STDMETHODIMP CFilterGraph::RestoreDefaultHandling(LONG lEvCode) { return m_events.RestoreDefaultHandling(lEvCode); }

// Queued parameters are plain integers without references, so there is nothing to release.
STDMETHODIMP CFilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) { return S_OK; }

STDMETHODIMP CFilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    m_events.Notify(EventCode, EventParam1, EventParam2);
    return S_OK;
}

// The MP4 Recorder's inner graph.
#include "writer/recordergraph.h"

#include "platform/comref.h"

STDMETHODIMP CRecorderGraph::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown is reached through both bases, so one cast is fixed for it; COM identity needs the
    // same pointer on each request. No AddRef is called, as it would count nothing.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IFilterGraph))
        *ppv = static_cast<IFilterGraph*>(this);
    else if (IsEqualGUID(riid, IID_IMediaEventSink))
        *ppv = static_cast<IMediaEventSink*>(this);
    else
        return E_NOINTERFACE;
    return S_OK;
}

STDMETHODIMP CRecorderGraph::AddFilter(IBaseFilter*, LPCWSTR) { return E_NOTIMPL; }
STDMETHODIMP CRecorderGraph::RemoveFilter(IBaseFilter*) { return E_NOTIMPL; }

STDMETHODIMP CRecorderGraph::EnumFilters(IEnumFilters** ppEnum) {
    // Cleared even though the call fails, so the caller is not left with a stale pointer.
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CRecorderGraph::FindFilterByName(LPCWSTR, IBaseFilter** ppFilter) {
    if (!ppFilter) return E_POINTER;
    *ppFilter = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CRecorderGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
    if (!ppinOut || !ppinIn) return E_POINTER;
    return ppinOut->Connect(ppinIn, pmt);
}

STDMETHODIMP CRecorderGraph::Reconnect(IPin* ppin) {
    if (!ppin) return E_POINTER;
    CComRef<IPin> peer;
    HRESULT hr = ppin->ConnectedTo(peer.Out());
    if (FAILED(hr)) return hr;
    // Covers a pin that reports success but hands back no peer.
    if (!peer) return VFW_E_NOT_CONNECTED;
    PIN_DIRECTION dir = PINDIR_INPUT;
    hr = ppin->QueryDirection(&dir);
    if (FAILED(hr)) return hr;
    // The caller may pass either end of the link; the direction sorts the two, because Connect has
    // to be called on the output pin.
    IPin* pOut = dir == PINDIR_OUTPUT ? ppin : peer.Get();
    IPin* pIn = dir == PINDIR_OUTPUT ? peer.Get() : ppin;
    // Held by this call while both are disconnected.
    const CComRef<IPin> out = HoldReference(pOut), in = HoldReference(pIn);
    hr = out->Disconnect();
    if (FAILED(hr)) return hr;
    hr = in->Disconnect();
    if (FAILED(hr)) return hr;
    // The null type leaves the choice open, so a type changed since the last connection can be
    // agreed on.
    return out->Connect(in.Get(), nullptr);
}

STDMETHODIMP CRecorderGraph::Disconnect(IPin* ppin) {
    if (!ppin) return E_POINTER;
    // The peer is not told; a caller wanting the link fully undone calls this for both ends.
    return ppin->Disconnect();
}

STDMETHODIMP CRecorderGraph::SetDefaultSyncSource() { return E_NOTIMPL; }

STDMETHODIMP CRecorderGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    // The recorder's result is returned to the inner filter that raised the event.
    return m_pOwner->OnInnerEvent(EventCode, EventParam1, EventParam2);
}

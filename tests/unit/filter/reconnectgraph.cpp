// The reconnect-recording graph.
#include "reconnectgraph.h"

STDMETHODIMP CReconnectGraph::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Recorded before the match, so refused ids are listed too.
    m_Asked.push_back(riid);
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IFilterGraph)) {
        *ppv = static_cast<IFilterGraph*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CReconnectGraph::Reconnect(IPin* ppin) {
    // No reference is taken, so an entry can outlive its pin: compare it, don't dereference it.
    m_Reconnected.push_back(ppin);
    return m_hrReconnect;
}

// The stream adapter's input pin.
#include "writer/adapterinputpin.h"

#include "writer/mpegstreamadapter.h"

// Feeds the adapter: connecting sets the input type on the shared CStreamAdaptation, and each
// sample then passes through it to the output pin. Setting or resetting the adaptation, samples
// and end of stream take the receive lock, so a type cannot change in the middle of a sample.
// Flushes and new segments do not take it here.
CAdapterInputPin::CAdapterInputPin(CMpegStreamAdapter* pAdapter, CCritSec* pLock)
    : CBaseInputPin(L"MPEG stream adapter input", pAdapter, pLock, nullptr, L"Input"), m_pAdapter(pAdapter) {}

HRESULT CAdapterInputPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // A local probe tests the type, so the adaptation in use keeps its state. Any success code
    // other than S_OK is a refusal too.
    CStreamAdaptation probe;
    const HRESULT hr = probe.SetInputType(*pmt);
    return hr == E_OUTOFMEMORY ? hr : (hr == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
}

HRESULT CAdapterInputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    CAutoLock receiveLock(m_pAdapter->ReceiveLock());
    return m_pAdapter->Adaptation().SetInputType(*pmt);
}

HRESULT CAdapterInputPin::BreakConnect() {
    {
        // The lock covers only the reset and is released before the base class runs.
        CAutoLock receiveLock(m_pAdapter->ReceiveLock());
        m_pAdapter->Adaptation().Reset();
    }
    return CBaseInputPin::BreakConnect();
}

HRESULT CAdapterInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    CAdapterOutputPin* pOutput = m_pAdapter->OutputPin();
    IFilterGraph* pGraph = m_pAdapter->GetFilterGraph();
    // A downstream connection made for an earlier input type would otherwise stay on the old
    // output type.
    if (pOutput->IsConnected() && pGraph && pOutput->CurrentMediaType() != m_pAdapter->Adaptation().OutputType())
        pGraph->Reconnect(pOutput);
    return S_OK;
}

STDMETHODIMP CAdapterInputPin::Receive(IMediaSample* pSample) {
    CAutoLock receiveLock(m_pAdapter->ReceiveLock());
    AM_MEDIA_TYPE* pmt = nullptr;
    HRESULT hr = ReceiveStep(pSample, &pmt);
    if (hr != S_OK) return hr;
    CStreamAdaptation& adaptation = m_pAdapter->Adaptation();
    CMediaType changed;
    bool bChanged = false;
    if (pmt) {
        // The upstream type changed (CheckMediaType accepted it): its output goes along.
        hr = adaptation.SetInputType(*pmt);
        // Freed before the result is checked, so the failure path does not leak it.
        DeleteMediaType(pmt);
        if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : VFW_E_INVALIDMEDIATYPE;
        hr = changed.Set(adaptation.OutputType());
        if (FAILED(hr)) return hr;
        bChanged = true;
    }
    BYTE* pData = nullptr;
    if (SUCCEEDED(pSample->GetPointer(&pData)) && pData) {
        const LONG cb = pSample->GetActualDataLength();
        hr = adaptation.FirstSample(pData, cb > 0 ? static_cast<size_t>(cb) : 0, &changed);
        if (FAILED(hr)) return hr;
        // S_OK means the first sample called for an output type in changed; another success code
        // leaves an upstream change noted above in force.
        bChanged = bChanged || hr == S_OK;
    }
    return m_pAdapter->OutputPin()->DeliverSample(pSample, bChanged ? &changed : nullptr);
}

STDMETHODIMP CAdapterInputPin::EndOfStream() {
    // Waiting for the lock puts end of stream after a sample still being delivered.
    CAutoLock receiveLock(m_pAdapter->ReceiveLock());
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_pAdapter->OutputPin()->DeliverEndOfStream();
}

STDMETHODIMP CAdapterInputPin::BeginFlush() {
    // The receive lock is not taken, since Receive() may hold it while blocked downstream, and the
    // flush is what frees it. The base goes first so that new samples are refused before
    // downstream flushes.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pAdapter->OutputPin()->DeliverBeginFlush();
}

STDMETHODIMP CAdapterInputPin::EndFlush() {
    // The reverse order of BeginFlush(): downstream is ready again before this pin takes samples.
    HRESULT hr = m_pAdapter->OutputPin()->DeliverEndFlush();
    CBaseInputPin::EndFlush();
    return hr;
}

STDMETHODIMP CAdapterInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBaseInputPin::NewSegment(tStart, tStop, dRate);
    return m_pAdapter->OutputPin()->DeliverNewSegment(tStart, tStop, dRate);
}

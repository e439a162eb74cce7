// The streaming thread's start and end for source filters.
#include "base/sourcefilter.h"

#include "base/basepin.h"

CSourceFilter::CSourceFilter(const WCHAR* pName, IUnknown* pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid) {}

STDMETHODIMP CSourceFilter::Stop() {
    // Set before the lock is taken, so the thread can see the request even while this call waits
    // for the lock.
    m_bStopRequested = true;
    HRESULT hr;
    {
        CAutoLock lock(&m_csFilter);
        // Decommitting the allocator ends a GetDeliveryBuffer that waits.
        hr = CBaseFilter::Stop();
    }
    // Joined outside the lock: a thread that needs the filter lock to finish would otherwise
    // deadlock with this call.
    m_Thread.Join();
    return hr;
}

STDMETHODIMP CSourceFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    const bool bWasStopped = m_State == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr) || !bWasStopped || !HasConnectedOutput()) return hr;
    // A thread that ended by itself is still joined here, before the flag is cleared, so no
    // earlier run can miss its stop request.
    m_Thread.Join();
    m_bStopRequested = false;
    OnStreamStart();
    if (!m_Thread.Start(&CSourceFilter::StreamProc, this)) return E_OUTOFMEMORY;
    return hr;
}

bool CSourceFilter::HasConnectedOutput() {
    CBasePin* pOutput = GetPin(0);
    return pOutput && pOutput->IsConnected();
}

void CSourceFilter::EndStreaming() {
    m_bStopRequested = true;
    m_Thread.Join();
}

void CSourceFilter::StreamProc(void* pContext) { static_cast<CSourceFilter*>(pContext)->Stream(); }

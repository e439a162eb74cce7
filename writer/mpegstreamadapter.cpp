// The MPEG stream adapter filter.
#include "writer/mpegstreamadapter.h"

#include <new>

#include "writer/registration.h"
#include "writer/writerguids.h"

// Returns null when allocation fails; phr is optional and is written only in that case.
CUnknown* CMpegStreamAdapter::CreateInstance(IUnknown* pUnk, HRESULT* phr) {
    CMpegStreamAdapter* pAdapter = new (std::nothrow) CMpegStreamAdapter(pUnk);
    if (!pAdapter && phr) *phr = E_OUTOFMEMORY;
    return pAdapter;
}

CMpegStreamAdapter::CMpegStreamAdapter(IUnknown* pUnk)
    : CBaseFilter(g_wszMpegStreamAdapterName, pUnk, &m_Lock, CLSID_TesselmuxMpegStreamAdapter),
      m_InputPin(this, &m_Lock),
      m_OutputPin(this, &m_Lock) {}

CMpegStreamAdapter::~CMpegStreamAdapter() = default;

CBasePin* CMpegStreamAdapter::GetPin(int n) {
    if (n == 0) return &m_InputPin;
    if (n == 1) return &m_OutputPin;
    return nullptr;
}

const AMOVIESETUP_FILTER* CMpegStreamAdapter::GetSetupData() { return &g_MpegStreamAdapterSetup; }

STDMETHODIMP CMpegStreamAdapter::Pause() {
    CAutoLock lock(&m_Lock);
    if (IsStopped()) {
        // Lock order is m_Lock, then m_ReceiveLock, as in Stop. The restart precedes the base
        // Pause so that it is done before streaming begins; pausing from running skips it.
        CAutoLock receiveLock(&m_ReceiveLock);
        m_Adaptation.RestartStream();
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CMpegStreamAdapter::Stop() {
    CAutoLock lock(&m_Lock);
    HRESULT hr = CBaseFilter::Stop();
    // Taking the lock is itself the wait. Taken before the base Stop, it could block on a Receive
    // that only stopping releases.
    CAutoLock receiveLock(&m_ReceiveLock);
    return hr;
}

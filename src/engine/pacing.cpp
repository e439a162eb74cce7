// Pacing in pass-through mode: an input running more than MUX_MAX_LEAD ahead of
// the slowest connected input waits once, up to MUX_WAIT_TIMEOUT, with the receive
// lock released; and the multiplexing position of both modes.
#include <limits>

#include "filter/mpeg4mux.h"

REFERENCE_TIME CMpeg4Mux::GetMinimumTime() {
    CAutoLock lock(&m_csFilter);
    REFERENCE_TIME tMin = std::numeric_limits<REFERENCE_TIME>::max();
    for (CMpeg4MuxInputPin* pInput : m_InputPins)
        if (pInput->IsConnected() && pInput->LastStart() < tMin) tMin = pInput->LastStart();
    return tMin;
}

void CMpeg4Mux::AdvanceMinimumTime() {
    CAutoLock lock(&m_csFilter);
    const REFERENCE_TIME tMin = GetMinimumTime();
    if (tMin <= m_tLastMinimum) return;
    for (CMpeg4MuxInputPin* pInput : m_InputPins)
        if (pInput->IsConnected()) pInput->WakeIfPassed(tMin);
    m_tLastMinimum = tMin;
}

REFERENCE_TIME CMpeg4Mux::GetMuxPosition() {
    if (!IsPassThrough()) return m_tLastDelivered.load();
    CAutoLock lock(&m_csFilter);
    bool bAny = false;
    REFERENCE_TIME tMin = 0;
    for (CMpeg4MuxInputPin* pInput : m_InputPins) {
        if (!pInput->IsConnected()) continue;
        if (!bAny || pInput->LastStart() < tMin) tMin = pInput->LastStart();
        bAny = true;
    }
    return bAny ? tMin : 0;
}

void CMpeg4MuxInputPin::WakeIfPassed(REFERENCE_TIME tMinimum) {
    if (m_tWakeTime == -1 || tMinimum <= m_tWakeTime) return;
    m_hWakeEvent.Set();
    m_tWakeTime = -1;
}

void CMpeg4MuxInputPin::Pace(REFERENCE_TIME tStart) {
    const REFERENCE_TIME tMin = m_pMux->GetMinimumTime();
    // The difference is taken in unsigned arithmetic so that extreme times wrap
    // instead of overflowing; the comparison stays a signed one.
    const REFERENCE_TIME lead =
        static_cast<REFERENCE_TIME>(static_cast<ULONGLONG>(tStart) - static_cast<ULONGLONG>(tMin));
    if (lead > MUX_MAX_LEAD) {
        m_tWakeTime = tStart;
        CCritSec* pReceiveLock = m_pMux->ReceiveLock();
        pReceiveLock->Unlock();
        m_hWakeEvent.Wait(MUX_WAIT_TIMEOUT);
        pReceiveLock->Lock();
    }
    m_tLastStart = tStart;
    m_pMux->AdvanceMinimumTime();
}

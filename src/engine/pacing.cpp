// Pacing in pass-through mode: an input running more than MUX_MAX_LEAD ahead of
// the slowest connected input waits once, up to MUX_WAIT_TIMEOUT, with the receive
// lock released; and the multiplexing position of both modes.
#include <limits>

#include "engine/muxengine.h"

REFERENCE_TIME CMuxEngine::SmallestLastStart() const {
    CheckLockHeld(m_pFilterLock, "CMuxEngine::SmallestLastStart");
    REFERENCE_TIME tMin = std::numeric_limits<REFERENCE_TIME>::max();
    for (const CEngineInput* pInput : m_Inputs)
        if (pInput->IsConnected() && pInput->LastStart() < tMin) tMin = pInput->LastStart();
    return tMin;
}

REFERENCE_TIME CMuxEngine::GetMinimumTime() {
    CAutoLock lock(m_pFilterLock);
    return SmallestLastStart();
}

void CMuxEngine::AdvanceMinimumTime() {
    CheckLockHeld(&m_csReceive, "CMuxEngine::AdvanceMinimumTime");
    CAutoLock lock(m_pFilterLock);
    const REFERENCE_TIME tMin = SmallestLastStart();
    if (tMin <= m_tLastMinimum) return;
    for (CEngineInput* pInput : m_Inputs)
        if (pInput->IsConnected()) pInput->WakeIfPassed(tMin);
    m_tLastMinimum = tMin;
}

REFERENCE_TIME CMuxEngine::GetMuxPosition() {
    if (!IsPassThrough()) return m_tLastDelivered.load();
    CAutoLock lock(m_pFilterLock);
    bool bAny = false;
    for (const CEngineInput* pInput : m_Inputs) bAny = bAny || pInput->IsConnected();
    return bAny ? SmallestLastStart() : 0;
}

void CMuxEngine::Pace(CEngineInput* pInput, REFERENCE_TIME tStart) {
    const REFERENCE_TIME tMin = GetMinimumTime();
    // The difference is taken in unsigned arithmetic so that extreme times wrap
    // instead of overflowing; the comparison stays a signed one.
    const REFERENCE_TIME lead =
        static_cast<REFERENCE_TIME>(static_cast<ULONGLONG>(tStart) - static_cast<ULONGLONG>(tMin));
    if (lead > MUX_MAX_LEAD) {
        pInput->ExpectWake(tStart);
        m_csReceive.Unlock();
        pInput->WaitForWake(MUX_WAIT_TIMEOUT);
        m_csReceive.Lock();
    }
    pInput->SetLastStart(tStart);
    AdvanceMinimumTime();
}

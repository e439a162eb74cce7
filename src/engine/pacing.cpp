// Pacing in pass-through mode: an input running more than MUX_MAX_LEAD ahead of
// the slowest connected input that has not ended waits once, up to
// MUX_WAIT_TIMEOUT, with the receive lock released; and the multiplexing position
// of both modes.
#include <limits>

#include "engine/muxengine.h"

REFERENCE_TIME CMuxEngine::MinimumTimeUnderFilterLock(bool bStreamingOnly, bool* pbAny) const {
    CheckLockHeld(m_pFilterLock, "CMuxEngine::MinimumTimeUnderFilterLock");
    REFERENCE_TIME tMin = std::numeric_limits<REFERENCE_TIME>::max();
    bool bAny = false;
    for (const CEngineInput* pInput : m_Inputs) {
        if (!pInput->IsConnected() || (bStreamingOnly && pInput->IsEndOfStream())) continue;
        bAny = true;
        const REFERENCE_TIME t = pInput->LastStart();
        if (t < tMin) tMin = t;
    }
    if (pbAny) *pbAny = bAny;
    return tMin;
}

REFERENCE_TIME CMuxEngine::GetMinimumTime() {
    CAutoLock lock(m_pFilterLock);
    return MinimumTimeUnderFilterLock(true, nullptr);
}

REFERENCE_TIME CMuxEngine::CachedMinimumTime() {
    RefreshConnectedInputs();
    if (m_bCachedMinimumValid) return m_tCachedMinimum;
    REFERENCE_TIME tMin = std::numeric_limits<REFERENCE_TIME>::max();
    int nAt = 0;
    for (const CEngineInput* pInput : m_Connected) {
        if (pInput->IsEndOfStream()) continue;  // an input that has ended holds nobody back
        const REFERENCE_TIME t = pInput->LastStart();
        if (t < tMin) {
            tMin = t;
            nAt = 0;
        }
        if (t == tMin) ++nAt;
    }
    m_tCachedMinimum = tMin;
    m_nAtCachedMinimum = nAt;
    m_bCachedMinimumValid = true;
    return tMin;
}

void CMuxEngine::UpdateCachedMinimum(CEngineInput* pInput, REFERENCE_TIME tOld, REFERENCE_TIME tNew) {
    if (!m_bCachedMinimumValid || !pInput->IsListedConnected() || tOld == tNew) return;
    if (tNew < m_tCachedMinimum) {
        m_tCachedMinimum = tNew;
        m_nAtCachedMinimum = 1;
        return;
    }
    if (tNew == m_tCachedMinimum) ++m_nAtCachedMinimum;
    // The last input at the minimum moved on: the next use works it out again.
    if (tOld == m_tCachedMinimum && --m_nAtCachedMinimum == 0) m_bCachedMinimumValid = false;
}

void CMuxEngine::AdvanceMinimumTime() {
    CheckLockHeld(&m_csReceive, "CMuxEngine::AdvanceMinimumTime");
    AdvanceMinimumTimeUnchecked();
}

void CMuxEngine::AdvanceMinimumTimeUnchecked() {
    const REFERENCE_TIME tMin = CachedMinimumTime();
    if (tMin <= m_tLastMinimum) return;
    // Only an input with a marked wake-up start can be woken.
    if (m_nWakeMarks > 0)
        for (CEngineInput* pInput : m_Connected)
            if (pInput->WakeIfPassed(tMin)) --m_nWakeMarks;
    m_tLastMinimum = tMin;
}

REFERENCE_TIME CMuxEngine::GetMuxPosition() {
    if (!IsPassThrough()) return m_tLastDelivered.load();
    CAutoLock lock(m_pFilterLock);
    bool bAny = false;
    const REFERENCE_TIME tMin = MinimumTimeUnderFilterLock(false, &bAny);
    return bAny ? tMin : 0;
}

HRESULT CMuxEngine::Pace(CEngineInput* pInput, REFERENCE_TIME tStart, bool* pbWaited) {
    const REFERENCE_TIME tMin = CachedMinimumTime();
    // The difference is taken in unsigned arithmetic so that extreme times wrap
    // instead of overflowing; the comparison stays a signed one.
    const REFERENCE_TIME lead =
        static_cast<REFERENCE_TIME>(static_cast<ULONGLONG>(tStart) - static_cast<ULONGLONG>(tMin));
    *pbWaited = lead > MUX_MAX_LEAD;
    if (*pbWaited) {
        if (pInput->ExpectWake(tStart)) ++m_nWakeMarks;
        const unsigned nEndedRuns = m_nEndedRuns;
        m_csReceive.Unlock();
        pInput->WaitForWake(MUX_WAIT_TIMEOUT);
        m_csReceive.Lock();
        // The filter stopped meanwhile: the sample belongs to a run that is over.
        if (m_nEndedRuns != nEndedRuns) return VFW_E_WRONG_STATE;
    }
    const REFERENCE_TIME tOld = pInput->LastStart();
    pInput->SetLastStart(tStart);
    UpdateCachedMinimum(pInput, tOld, tStart);
    AdvanceMinimumTimeUnchecked();
    return S_OK;
}

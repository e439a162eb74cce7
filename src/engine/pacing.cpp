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

REFERENCE_TIME CMuxEngine::KeptMinimum() {
    RefreshInputs();
    if (m_bKeptValid) return m_tKeptMinimum;
    REFERENCE_TIME tMin = std::numeric_limits<REFERENCE_TIME>::max();
    int nAt = 0;
    ForEachConnected([&](CEngineInput* pInput) {
        const REFERENCE_TIME t = pInput->LastStart();
        if (t < tMin) {
            tMin = t;
            nAt = 0;
        }
        if (t == tMin) ++nAt;
        return true;
    });
    m_tKeptMinimum = tMin;
    m_nAtMinimum = nAt;
    m_bKeptValid = true;
    return tMin;
}

void CMuxEngine::NoteLastStart(CEngineInput* pInput, REFERENCE_TIME tOld, REFERENCE_TIME tNew) {
    if (!m_bKeptValid || !pInput->InMinimum() || tOld == tNew) return;
    if (tNew < m_tKeptMinimum) {
        m_tKeptMinimum = tNew;
        m_nAtMinimum = 1;
        return;
    }
    if (tNew == m_tKeptMinimum) ++m_nAtMinimum;
    // The last input at the minimum moved on: the next use works it out again.
    if (tOld == m_tKeptMinimum && --m_nAtMinimum == 0) m_bKeptValid = false;
}

void CMuxEngine::AdvanceMinimumTime() {
    CheckLockHeld(&m_csReceive, "CMuxEngine::AdvanceMinimumTime");
    AdvanceLocked();
}

void CMuxEngine::AdvanceLocked() {
    const REFERENCE_TIME tMin = KeptMinimum();
    if (tMin <= m_tLastMinimum) return;
    // Only an input with a marked wake-up start can be woken.
    if (m_nWakeMarks > 0)
        ForEachConnected([&](CEngineInput* pInput) {
            if (pInput->WakeIfPassed(tMin)) --m_nWakeMarks;
            return true;
        });
    m_tLastMinimum = tMin;
}

REFERENCE_TIME CMuxEngine::GetMuxPosition() {
    if (!IsPassThrough()) return m_tLastDelivered.load();
    CAutoLock lock(m_pFilterLock);
    bool bAny = false;
    for (const CEngineInput* pInput : m_Inputs) bAny = bAny || pInput->IsConnected();
    return bAny ? SmallestLastStart() : 0;
}

bool CMuxEngine::Pace(CEngineInput* pInput, REFERENCE_TIME tStart) {
    const REFERENCE_TIME tMin = KeptMinimum();
    // The difference is taken in unsigned arithmetic so that extreme times wrap
    // instead of overflowing; the comparison stays a signed one.
    const REFERENCE_TIME lead =
        static_cast<REFERENCE_TIME>(static_cast<ULONGLONG>(tStart) - static_cast<ULONGLONG>(tMin));
    const bool bWaits = lead > MUX_MAX_LEAD;
    if (bWaits) {
        if (pInput->ExpectWake(tStart)) ++m_nWakeMarks;
        m_csReceive.Unlock();
        pInput->WaitForWake(MUX_WAIT_TIMEOUT);
        m_csReceive.Lock();
    }
    const REFERENCE_TIME tOld = pInput->LastStart();
    pInput->SetLastStart(tStart);
    NoteLastStart(pInput, tOld, tStart);
    AdvanceLocked();
    return bWaits;
}

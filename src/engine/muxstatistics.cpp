// Statistics sums and the ownership of the attached callback.
#include "engine/muxstatistics.h"

void CMuxStatistics::Reset() {
    m_TotalBits.store(0);
    m_SampleCount.store(0);
}

void CMuxStatistics::AddSample(LONGLONG bits) {
    // One writer at a time (the receive lock), so no read-modify-write is needed;
    // readers only need untorn values.
    m_TotalBits.store(m_TotalBits.load(std::memory_order_relaxed) + static_cast<ULONGLONG>(bits),
                      std::memory_order_relaxed);
    m_SampleCount.store(m_SampleCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

CMuxStatistics::~CMuxStatistics() { delete m_pStatsCallback.load(); }

void CMuxStatistics::SetCallback(CMuxStatisticsCallback* pCallback) {
    CAutoLock lock(&m_csCallback);
    m_pStatsCallback.store(pCallback);
}

// Without a callback the sample path takes no lock: the first look is outside it,
// and a callback attached at that moment may miss this one sample.
void CMuxStatistics::NotifySampleReceived(REFERENCE_TIME tStart, LONG cbPayload) {
    if (!m_pStatsCallback.load(std::memory_order_relaxed)) return;
    CAutoLock lock(&m_csCallback);
    if (CMuxStatisticsCallback* pCallback = m_pStatsCallback.load()) pCallback->OnSampleReceived(tStart, cbPayload);
}

void CMuxStatistics::NotifySamplePacked(REFERENCE_TIME tStart, LONG cbPayload) {
    if (!m_pStatsCallback.load(std::memory_order_relaxed)) return;
    CAutoLock lock(&m_csCallback);
    if (CMuxStatisticsCallback* pCallback = m_pStatsCallback.load()) pCallback->OnSamplePacked(tStart, cbPayload);
}

void CMuxStatistics::NotifyEndOfStreams() {
    if (!m_pStatsCallback.load(std::memory_order_relaxed)) return;
    CAutoLock lock(&m_csCallback);
    if (CMuxStatisticsCallback* pCallback = m_pStatsCallback.load()) pCallback->OnEndOfStreams();
}

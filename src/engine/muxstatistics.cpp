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

void CMuxStatistics::NotifySampleReceived(REFERENCE_TIME tStart, LONG cbPayload) {
    Notify([&](CMuxStatisticsCallback* pCallback) { pCallback->OnSampleReceived(tStart, cbPayload); });
}

void CMuxStatistics::NotifySamplePacked(REFERENCE_TIME tStart, LONG cbPayload) {
    Notify([&](CMuxStatisticsCallback* pCallback) { pCallback->OnSamplePacked(tStart, cbPayload); });
}

void CMuxStatistics::NotifyEndOfStreams() {
    Notify([](CMuxStatisticsCallback* pCallback) { pCallback->OnEndOfStreams(); });
}

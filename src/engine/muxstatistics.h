// The filter's statistics: payload bits and sample counts over all inputs, and the
// application's optional callback object.
#pragma once

#include <atomic>

#include "tesselmux/muxinterfaces.h"

// The engine's member. The sums are updated on streaming threads, one at a time
// (under the engine's receive lock), and read without a lock, so each is an
// atomic 64-bit value (never read torn).
class CMuxStatistics {
public:
    CMuxStatistics() = default;
    // Deletes the callback object still attached.
    ~CMuxStatistics();
    CMuxStatistics(const CMuxStatistics&) = delete;
    CMuxStatistics& operator=(const CMuxStatistics&) = delete;

    void Reset();
    // Adds bits to the bit sum and 1 to the sample count. Callers are one at a
    // time (the receive lock).
    void AddSample(LONGLONG bits);

    ULONGLONG TotalBits() const { return m_TotalBits.load(); }
    ULONGLONG SampleCount() const { return m_SampleCount.load(); }

    // The attached callback, or null. Ownership stays with the caller until the
    // filter is destroyed with the object still attached.
    CMuxStatisticsCallback* Callback() const { return m_pStatsCallback.load(); }
    void SetCallback(CMuxStatisticsCallback* pCallback) { m_pStatsCallback.store(pCallback); }

private:
    std::atomic<CMuxStatisticsCallback*> m_pStatsCallback{nullptr};
    std::atomic<ULONGLONG> m_TotalBits{0};
    std::atomic<ULONGLONG> m_SampleCount{0};
};

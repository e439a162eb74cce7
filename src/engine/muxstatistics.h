// The filter's statistics: payload bits and sample counts over all inputs, and the
// application's optional callback object.
#pragma once

#include <atomic>

#include "platform/sync.h"
#include "tesselmux/muxinterfaces.h"

// The engine's member. The sums are updated on streaming threads, one at a time
// (under the engine's receive lock), and read without a lock, so each is an
// atomic 64-bit value (never read torn). The callback is called under the
// callback lock (m_csCallback), which SetCallback takes too: once SetCallback has
// returned, the object it replaced is in no call and gets none. The lock is the
// innermost of the filter's locks but for what the callback itself takes; it is
// taken only while a callback is attached.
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
    // filter is destroyed with the object still attached. No lock.
    CMuxStatisticsCallback* Callback() const { return m_pStatsCallback.load(); }
    // Attaches pCallback (null: none) in place of the previous object, waiting for
    // a call of that object in progress on another thread. Takes the callback
    // lock; a callback that calls it from inside itself already holds that lock
    // (it is re-entrant) and so does not wait for itself.
    void SetCallback(CMuxStatisticsCallback* pCallback);

    // The attached callback hears of a sample, of its packet, of the end of every
    // input; nothing happens without one. Each takes the callback lock when a
    // callback is attached.
    void NotifySampleReceived(REFERENCE_TIME tStart, LONG cbPayload);
    void NotifySamplePacked(REFERENCE_TIME tStart, LONG cbPayload);
    void NotifyEndOfStreams();

private:
    // Calls call(callback) under the callback lock when one is attached. Without a
    // callback the sample path takes no lock: the first look is outside it, and a
    // callback attached at that moment may miss this one call.
    template <typename F>
    void Notify(F call) {
        if (!m_pStatsCallback.load(std::memory_order_relaxed)) return;
        CAutoLock lock(&m_csCallback);
        if (CMuxStatisticsCallback* pCallback = m_pStatsCallback.load()) call(pCallback);
    }

    CCritSec m_csCallback;  // the callback lock: held across each call of the callback
    // Written under the callback lock; read under it for a call, and without it to
    // see whether one is attached.
    std::atomic<CMuxStatisticsCallback*> m_pStatsCallback{nullptr};
    std::atomic<ULONGLONG> m_TotalBits{0};
    std::atomic<ULONGLONG> m_SampleCount{0};
};

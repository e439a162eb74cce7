// Event queue and run completion of the host's graph.
#include "host/graphevents.h"

#include <chrono>

namespace {

// Waits on cv until pred holds or dwMilliseconds pass (INFINITE: no limit).
template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD dwMilliseconds, Pred pred) {
    // INFINITE is the largest DWORD, so as a plain count of milliseconds it would end the wait
    // after about 49.7 days; it needs its own branch.
    if (dwMilliseconds == INFINITE) {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), pred);
}

}  // namespace

CGraphEvents::CGraphEvents() = default;

void CGraphEvents::BeginRun(const std::vector<IBaseFilter*>& renderers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_setRenderers.clear();
    for (IBaseFilter* pRenderer : renderers) m_setRenderers.insert(reinterpret_cast<LONG_PTR>(pRenderer));
    // Completions of the previous run must go too, or a renderer used in both runs would already
    // count as finished. m_bDefaultComplete is left alone, so a cancelled default handling lasts
    // across runs.
    m_setCompleted.clear();
    m_bComplete = false;
    m_lCompletionCode = 0;
}

void CGraphEvents::Notify(LONG lEventCode, LONG_PTR lParam1, LONG_PTR lParam2) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (lEventCode == EC_COMPLETE && m_bDefaultComplete) {
        CountCompletionLocked(lParam2);
        return;
    }
    QueueLocked(lEventCode, lParam1, lParam2);
    // The abort is queued and completes the run under one lock, so a thread woken by the
    // completion also finds the event in the queue.
    if (lEventCode == EC_ERRORABORT || lEventCode == EC_USERABORT) CompleteLocked(lEventCode);
}

void CGraphEvents::CountCompletionLocked(LONG_PTR lRenderer) {
    if (!m_setRenderers.count(lRenderer)) return;
    m_setCompleted.insert(lRenderer);
    // With renderers A and B, A notifying twice leaves one entry in the set, below two, and B
    // brings it to two. The m_bComplete test keeps later repeats, or completions after an abort,
    // from queuing a further EC_COMPLETE.
    if (m_bComplete || m_setCompleted.size() < m_setRenderers.size()) return;
    QueueLocked(EC_COMPLETE, S_OK, 0);
    CompleteLocked(EC_COMPLETE);
}

void CGraphEvents::QueueLocked(LONG lCode, LONG_PTR lParam1, LONG_PTR lParam2) {
    m_queue.push_back({lCode, lParam1, lParam2});
    m_evQueued.Set();
    // Waiters for events and for completion share this condition variable, so waking just one
    // could pick a thread whose condition does not hold.
    m_cvChanged.notify_all();
}

void CGraphEvents::CompleteLocked(LONG lCode) {
    // The first completion wins: an EC_USERABORT after EC_COMPLETE is still queued but leaves the
    // code unchanged.
    if (m_bComplete) return;
    m_bComplete = true;
    m_lCompletionCode = lCode;
    m_cvChanged.notify_all();
}

bool CGraphEvents::WaitForCompletion(DWORD dwMilliseconds, LONG* plCode) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitFor(m_cvChanged, lock, dwMilliseconds, [this] { return m_bComplete; })) return false;
    if (plCode) *plCode = m_lCompletionCode;
    return true;
}

bool CGraphEvents::GetEvent(DWORD dwMilliseconds, LONG* plCode, LONG_PTR* plParam1, LONG_PTR* plParam2) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitFor(m_cvChanged, lock, dwMilliseconds, [this] { return !m_queue.empty(); })) return false;
    CQueuedEvent event = m_queue.front();
    m_queue.pop_front();
    // Reset under the same lock as the Set in QueueLocked, so an event queued concurrently cannot
    // lose its signal.
    if (m_queue.empty()) m_evQueued.Reset();
    *plCode = event.m_lCode;
    *plParam1 = event.m_lParam1;
    *plParam2 = event.m_lParam2;
    return true;
}

HRESULT CGraphEvents::CancelDefaultHandling(LONG lEventCode) {
    if (lEventCode != EC_COMPLETE) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bDefaultComplete = false;
    return S_OK;
}

HRESULT CGraphEvents::RestoreDefaultHandling(LONG lEventCode) {
    if (lEventCode != EC_COMPLETE) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bDefaultComplete = true;
    return S_OK;
}

// The event side of the host's graph: the queue that IMediaEvent reads, the
// completion of a run, and the default handling of EC_COMPLETE. Thread-safe: Notify
// may come from any streaming thread while the control thread waits.
//
// Default handling: EC_COMPLETE is counted, not queued; once every renderer of the
// run has notified it (the second parameter naming the renderer; repeats and senders
// that are not renderers of the run count for nothing), one EC_COMPLETE (S_OK, 0) is
// queued and the run is complete. A run without renderers never completes this way. EC_ERRORABORT and EC_USERABORT are queued and complete the run as well.
// With the default handling of EC_COMPLETE cancelled, each EC_COMPLETE is queued as
// it comes and completes nothing. Every other event is queued.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "platform/platform.h"
#include "platform/sync.h"

class CGraphEvents {
public:
    CGraphEvents();
    CGraphEvents(const CGraphEvents&) = delete;
    CGraphEvents& operator=(const CGraphEvents&) = delete;

    // Starts counting a new run whose renderers are given (identities, no reference);
    // forgets the completion of the previous run. Queued events stay.
    void BeginRun(const std::vector<IBaseFilter*>& renderers);

    // Takes an event from a filter. EC_COMPLETE's second parameter names the renderer.
    void Notify(LONG lEventCode, LONG_PTR lParam1, LONG_PTR lParam2);

    // Waits up to dwMilliseconds for the run to complete; true with the completing
    // code (EC_COMPLETE, EC_ERRORABORT or EC_USERABORT) in *plCode. The completion
    // stays until the next BeginRun.
    bool WaitForCompletion(DWORD dwMilliseconds, LONG* plCode);

    // Takes the oldest queued event, waiting up to dwMilliseconds; false when none.
    bool GetEvent(DWORD dwMilliseconds, LONG* plCode, LONG_PTR* plParam1, LONG_PTR* plParam2);

    // The manual-reset event that is signalled while the queue holds events.
    CEvent* QueueEvent() { return &m_evQueued; }

    // S_OK for EC_COMPLETE, E_INVALIDARG for codes that have no default handling.
    HRESULT CancelDefaultHandling(LONG lEventCode);
    HRESULT RestoreDefaultHandling(LONG lEventCode);

private:
    struct CQueuedEvent {
        LONG m_lCode;
        LONG_PTR m_lParam1;
        LONG_PTR m_lParam2;
    };

    void QueueLocked(LONG lCode, LONG_PTR lParam1, LONG_PTR lParam2);
    void CompleteLocked(LONG lCode);
    void CountCompletionLocked(LONG_PTR lRenderer);

    std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    std::deque<CQueuedEvent> m_queue;
    CEvent m_evQueued{true};
    std::set<LONG_PTR> m_setRenderers;
    std::set<LONG_PTR> m_setCompleted;  // renderers that have notified EC_COMPLETE
    bool m_bComplete = false;
    LONG m_lCompletionCode = 0;
    bool m_bDefaultComplete = true;
};

// CSourceFilter: a filter whose first pin is an output fed by a streaming thread of
// the filter's own. The thread starts when the filter leaves the stopped state with
// that pin connected; Stop decommits (which ends a delivery waiting for a buffer)
// and joins it. Derived classes write the thread's body.
#pragma once

#include <atomic>

#include "base/basefilter.h"
#include "platform/thread.h"

class CSourceFilter : public CBaseFilter {
public:
    // The filter's lock is m_csFilter, for the derived class's pins too.
    CSourceFilter(const WCHAR* pName, IUnknown* pUnk, REFCLSID clsid);

    // The base Stop under the filter lock, then waits for the thread to end.
    STDMETHODIMP Stop() override;
    // The base Pause; from the stopped state with HasConnectedOutput(), starts a new
    // streaming thread (E_OUTOFMEMORY when none can be made).
    STDMETHODIMP Pause() override;

protected:
    // Asks the thread to end and waits for it. A derived destructor calls it before
    // the members the thread uses go.
    void EndStreaming();
    // Whether a pin the thread feeds is connected: GetPin(0) by default. Filter lock held.
    virtual bool HasConnectedOutput();
    // Resets what a run reports, under the filter lock, before a new thread starts.
    virtual void OnStreamStart() {}
    // The thread's body: delivers until done or until StopRequested().
    virtual void Stream() = 0;
    bool StopRequested() const { return m_bStopRequested.load(); }
    // The flag behind StopRequested(), for loops that check it on every step.
    const std::atomic<bool>& StopFlag() const { return m_bStopRequested; }

    CCritSec m_csFilter;

private:
    static void StreamProc(void* pContext);

    CThread m_Thread;
    std::atomic<bool> m_bStopRequested{false};
};

// A joinable thread running one function, for streaming threads of source filters.
#pragma once

#include "platform.h"

class CThread {
public:
    typedef void (*Proc)(void* pContext);
    CThread() = default;
    ~CThread();  // joins a thread that is still running
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    // Starts pProc(pContext) on a new thread; false when no thread could be made
    // or one is already running.
    bool Start(Proc pProc, void* pContext);
    // Waits for the thread to end; does nothing when none was started.
    void Join();
    bool IsRunning() const { return m_pHandle != nullptr; }

private:
    void* m_pHandle = nullptr;
};

// Sleeps the calling thread.
void SleepMilliseconds(DWORD dwMilliseconds);

// The processors this process may run on (its affinity), at least 1.
int UsableProcessorCount();

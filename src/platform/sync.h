// Locks and events: a re-entrant critical section with an auto-lock, and an
// unnamed event (auto-reset by default) with a timed wait.
#pragma once

#include "platform.h"

#ifndef _WIN32
#include <chrono>
#include <condition_variable>
#include <mutex>
#endif

// A re-entrant lock: the owning thread may take it again; each Lock needs an Unlock.
class CCritSec {
public:
    CCritSec();
    ~CCritSec();
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    void Lock();
    void Unlock();

private:
#ifdef _WIN32
    CRITICAL_SECTION m_cs;
#else
    std::recursive_mutex m_mutex;
#endif
};

// Holds a CCritSec for the lifetime of the object.
class CAutoLock {
public:
    explicit CAutoLock(CCritSec* pLock) : m_pLock(pLock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_pLock;
};

// An unnamed event, not signalled at creation. An auto-reset event releases one
// wait per Set (or makes the next wait return at once); a manual-reset event
// stays signalled until Reset.
class CEvent {
public:
    explicit CEvent(bool bManualReset = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    void Set();
    void Reset();
    // Waits at most dwMilliseconds (INFINITE waits for ever); true when signalled.
    bool Wait(DWORD dwMilliseconds);
    bool IsValid() const;

private:
#ifdef _WIN32
    HANDLE m_hEvent;
#else
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_bSignalled = false;
    bool m_bManualReset;
#endif
};

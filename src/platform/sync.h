// Locks and events: a re-entrant critical section with an auto-lock, and an
// unnamed event (auto-reset by default) with a timed wait.
#pragma once

#include "platform.h"

#if !defined(NDEBUG) || !defined(_WIN32)
#include <atomic>
#include <thread>
#endif

// A re-entrant lock: the owning thread may take it again; each Lock needs an Unlock.
// Builds with assertions (no NDEBUG) track the owning thread: an Unlock by a thread
// that does not hold the lock stops the program, and CheckLockHeld tells whether
// a caller holds what a method expects.
class CCritSec {
public:
    CCritSec();
    ~CCritSec();
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    void Lock();
    // Takes the lock when it is free or held by the calling thread: true then (an
    // Unlock is due); false, without waiting, when another thread holds it.
    bool TryLock();
    void Unlock();
    // True when the calling thread holds the lock (always true without the tracking).
    bool IsHeldByCurrentThread() const;

private:
#ifdef _WIN32
#ifndef NDEBUG
    void NoteLocked();
    void NoteUnlocking();
    std::atomic<std::thread::id> m_owner{};
    unsigned m_nDepth = 0;  // written by the owner only
#endif
    CRITICAL_SECTION m_cs;
#else
    // Natively (Linux) the lock is one word: taken free with one compare-exchange,
    // let go with one exchange. A thread that finds it taken marks it waited for
    // and sleeps on the word (a futex); a release that finds the mark wakes one
    // sleeper, which takes the lock or sleeps again.
    void WaitUntilFree();
    void WakeOneWaiter();
    std::atomic<int> m_state{0};  // 0 free, 1 taken, 2 taken and a thread may be waiting
    std::atomic<std::thread::id> m_owner{};
    unsigned m_nDepth = 0;  // written by the owner only
#endif
};

// Builds with assertions: stops the program, naming the method, when the calling
// thread does not hold *pLock. Without them: nothing.
void CheckLockHeld(const CCritSec* pLock, const char* pszMethod);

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
    // Consumes the signal of an auto-reset event (leaves a manual one set): true
    // when there was one.
    bool TakeSignal();
    // Natively the event is a word the waiters sleep on (a futex): Set stores 1
    // and wakes a sleeper (all of them for a manual-reset event) only when one is
    // counted; an auto-reset wait ends by taking the 1 back with a compare-exchange.
    std::atomic<int> m_state{0};     // 1 signalled, 0 not
    std::atomic<int> m_nSleepers{0}; // threads in or about to enter the kernel's wait
    bool m_bManualReset;
#endif
};

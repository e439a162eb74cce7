// CSpinLock: a lock for critical sections of a few instructions that never wait
// inside. Taking it free costs one atomic exchange and letting it go one release
// store, where a critical section costs two atomic operations and calls into the
// thread library. Not re-entrant. A thread that finds it taken yields until it is
// let go.
#pragma once

#include <atomic>
#include <thread>

class CSpinLock {
public:
    CSpinLock() = default;
    CSpinLock(const CSpinLock&) = delete;
    CSpinLock& operator=(const CSpinLock&) = delete;

    void Lock() {
        while (m_bTaken.exchange(true, std::memory_order_acquire))
            while (m_bTaken.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void Unlock() { m_bTaken.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_bTaken{false};
};

// Holds a CSpinLock for the lifetime of the object.
class CSpinAutoLock {
public:
    explicit CSpinAutoLock(CSpinLock* pLock) : m_pLock(pLock) { m_pLock->Lock(); }
    ~CSpinAutoLock() { m_pLock->Unlock(); }
    CSpinAutoLock(const CSpinAutoLock&) = delete;
    CSpinAutoLock& operator=(const CSpinAutoLock&) = delete;

private:
    CSpinLock* m_pLock;
};

// Critical sections and events over Win32 in the windows build, over the C++
// thread library natively.
#include "sync.h"

#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
bool CCritSec::IsHeldByCurrentThread() const {
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void CheckLockHeld(const CCritSec* pLock, const char* pszMethod) {
    if (pLock->IsHeldByCurrentThread()) return;
    std::fprintf(stderr, "%s: called without the lock it expects the caller to hold\n", pszMethod);
    std::abort();
}
#else
bool CCritSec::IsHeldByCurrentThread() const { return true; }
void CheckLockHeld(const CCritSec*, const char*) {}
#endif

#ifdef _WIN32

#ifndef NDEBUG
// The owner is compared only with the calling thread's own id, which only that
// thread writes there: relaxed accesses see it as well as ordered ones would, and
// the lock itself orders everything else.
void CCritSec::NoteLocked() {
    if (m_nDepth++ == 0) m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CCritSec::NoteUnlocking() {
    if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || m_nDepth == 0) {
        std::fprintf(stderr, "CCritSec: unlocked by a thread that does not hold it\n");
        std::abort();
    }
    if (--m_nDepth == 0) m_owner.store(std::thread::id(), std::memory_order_relaxed);
}
#endif

CCritSec::CCritSec() { InitializeCriticalSection(&m_cs); }
CCritSec::~CCritSec() { DeleteCriticalSection(&m_cs); }
#ifndef NDEBUG
void CCritSec::Lock() {
    EnterCriticalSection(&m_cs);
    NoteLocked();
}
bool CCritSec::TryLock() {
    if (!TryEnterCriticalSection(&m_cs)) return false;
    NoteLocked();
    return true;
}
void CCritSec::Unlock() {
    NoteUnlocking();
    LeaveCriticalSection(&m_cs);
}
#else
void CCritSec::Lock() { EnterCriticalSection(&m_cs); }
bool CCritSec::TryLock() { return TryEnterCriticalSection(&m_cs) != FALSE; }
void CCritSec::Unlock() { LeaveCriticalSection(&m_cs); }
#endif

CEvent::CEvent(bool bManualReset) : m_hEvent(CreateEventW(nullptr, bManualReset, FALSE, nullptr)) {}
CEvent::~CEvent() {
    if (m_hEvent) CloseHandle(m_hEvent);
}
void CEvent::Set() { SetEvent(m_hEvent); }
void CEvent::Reset() { ResetEvent(m_hEvent); }
bool CEvent::Wait(DWORD dwMilliseconds) { return WaitForSingleObject(m_hEvent, dwMilliseconds) == WAIT_OBJECT_0; }
bool CEvent::IsValid() const { return m_hEvent != nullptr; }

#else

CCritSec::CCritSec() = default;
CCritSec::~CCritSec() = default;

// The owner is compared only with the calling thread's own id, which only that
// thread writes there: a relaxed read by another thread never shows that thread
// its own id, and the lock's acquire and release order everything else (the depth
// included, which only the owner touches).
void CCritSec::Lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_nDepth;
        return;
    }
    int expected = 0;
    if (!m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        WaitUntilFree();
    m_owner.store(self, std::memory_order_relaxed);
    m_nDepth = 1;
}

bool CCritSec::TryLock() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_nDepth;
        return true;
    }
    int expected = 0;
    if (!m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_nDepth = 1;
    return true;
}

void CCritSec::Unlock() {
#ifndef NDEBUG
    if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || m_nDepth == 0) {
        std::fprintf(stderr, "CCritSec: unlocked by a thread that does not hold it\n");
        std::abort();
    }
#endif
    if (--m_nDepth != 0) return;
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    if (m_state.exchange(0, std::memory_order_release) == 2) WakeWaiters();
}

// Marks the lock as waited for and sleeps until a release wakes it. The mark is
// set with the wait mutex held, and a release that finds the mark takes that mutex
// before it notifies, so no wake-up is lost; a thread that takes the lock here
// keeps the mark, which at worst costs its release one needless notification.
void CCritSec::WaitUntilFree() {
    std::unique_lock<std::mutex> lock(m_waitMutex);
    while (m_state.exchange(2, std::memory_order_acquire) != 0) m_waitCond.wait(lock);
}

void CCritSec::WakeWaiters() {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_waitCond.notify_all();
}

CEvent::CEvent(bool bManualReset) : m_bManualReset(bManualReset) {}
CEvent::~CEvent() = default;

void CEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = true;
    }
    if (m_bManualReset)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void CEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignalled = false;
}

bool CEvent::Wait(DWORD dwMilliseconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto signalled = [this] { return m_bSignalled; };
    if (dwMilliseconds == INFINITE)
        m_cond.wait(lock, signalled);
    else if (!m_cond.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), signalled))
        return false;
    if (!m_bManualReset) m_bSignalled = false;
    return true;
}

bool CEvent::IsValid() const { return true; }

#endif

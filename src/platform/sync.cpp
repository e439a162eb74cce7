// Critical sections and events over Win32 in the windows build, over the C++
// thread library natively.
#include "sync.h"

#include "thread.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <climits>
#include <chrono>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

namespace {

// The kernel's wait and wake on a word of our own: FutexWait sleeps while *pWord
// holds expected, at most *pTimeout when one is given (it returns at once when the
// word differs, and may return early); FutexWake wakes at most nThreads threads
// sleeping on *pWord.
static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex is a plain int");

void FutexWait(std::atomic<int>* pWord, int expected, const timespec* pTimeout = nullptr) {
    syscall(SYS_futex, reinterpret_cast<int*>(pWord), FUTEX_WAIT_PRIVATE, expected, pTimeout, nullptr, 0);
}

void FutexWake(std::atomic<int>* pWord, int nThreads) {
    syscall(SYS_futex, reinterpret_cast<int*>(pWord), FUTEX_WAKE_PRIVATE, nThreads, nullptr, nullptr, 0);
}

// Tells the processor this thread is waiting for a word to change.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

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
    if (m_state.exchange(0, std::memory_order_release) == 2) WakeOneWaiter();
}

// With more than one processor to run on, first watches the lock for a short
// while: the locks here are held for a few microseconds, less than a sleep and a
// wake-up cost, and a holder on another processor lets go meanwhile. A lock taken
// while watching is taken unmarked; a sleeper that wakes finds it taken and marks
// it again, so no wake-up is lost.
// Then marks the lock as waited for and sleeps while it stays taken and marked. A
// thread that takes the lock here keeps the mark (others may still sleep), so its
// release wakes the next sleeper; when none sleeps, that costs one needless wake
// call. No wake-up is lost: the kernel checks the word and queues the sleeper in
// one step, and every release that follows a mark makes a wake call.
void CCritSec::WaitUntilFree() {
    static const int nSpins = UsableProcessorCount() > 1 ? 200 : 0;
    for (int i = 0; i < nSpins; ++i) {
        int expected = 0;
        if (m_state.load(std::memory_order_relaxed) == 0 &&
            m_state.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        CpuRelax();
    }
    while (m_state.exchange(2, std::memory_order_acquire) != 0) FutexWait(&m_state, 2);
}

void CCritSec::WakeOneWaiter() { FutexWake(&m_state, 1); }

CEvent::CEvent(bool bManualReset) : m_bManualReset(bManualReset) {}
CEvent::~CEvent() = default;

// The store of the signal and the count of sleepers are ordered against each
// other (both sequentially consistent), and the kernel checks the word before it
// lets a counted sleeper sleep: either Set sees the sleeper and wakes it, or the
// sleeper's wait finds the word set and returns at once.
void CEvent::Set() {
    m_state.store(1);
    if (m_nSleepers.load() != 0) FutexWake(&m_state, m_bManualReset ? INT_MAX : 1);
}

void CEvent::Reset() { m_state.store(0); }

bool CEvent::TakeSignal() {
    if (m_bManualReset) return m_state.load() == 1;
    int expected = 1;
    return m_state.compare_exchange_strong(expected, 0);
}

bool CEvent::Wait(DWORD dwMilliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    for (;;) {
        if (TakeSignal()) return true;
        timespec remaining{};
        if (dwMilliseconds != INFINITE) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (ns <= 0) return false;
            remaining.tv_sec = static_cast<time_t>(ns / 1000000000);
            remaining.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        m_nSleepers.fetch_add(1);
        FutexWait(&m_state, 0, dwMilliseconds == INFINITE ? nullptr : &remaining);
        m_nSleepers.fetch_sub(1);
    }
}

bool CEvent::IsValid() const { return true; }

#endif

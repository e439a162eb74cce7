// Critical sections and events over Win32 in the windows build, over the C++
// thread library natively.
#include "sync.h"

#include <cstdio>
#include <cstdlib>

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

CCritSec::CCritSec() { InitializeCriticalSection(&m_cs); }
CCritSec::~CCritSec() { DeleteCriticalSection(&m_cs); }
#ifndef NDEBUG
void CCritSec::Lock() {
    EnterCriticalSection(&m_cs);
    NoteLocked();
}
void CCritSec::Unlock() {
    NoteUnlocking();
    LeaveCriticalSection(&m_cs);
}
#else
void CCritSec::Lock() { EnterCriticalSection(&m_cs); }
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
#ifndef NDEBUG
void CCritSec::Lock() {
    m_mutex.lock();
    NoteLocked();
}
void CCritSec::Unlock() {
    NoteUnlocking();
    m_mutex.unlock();
}
#else
void CCritSec::Lock() { m_mutex.lock(); }
void CCritSec::Unlock() { m_mutex.unlock(); }
#endif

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

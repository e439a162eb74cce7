// Critical sections and events over Win32 in the windows build, over the C++
// thread library natively.
#include "sync.h"

#ifdef _WIN32

CCritSec::CCritSec() { InitializeCriticalSection(&m_cs); }
CCritSec::~CCritSec() { DeleteCriticalSection(&m_cs); }
void CCritSec::Lock() { EnterCriticalSection(&m_cs); }
void CCritSec::Unlock() { LeaveCriticalSection(&m_cs); }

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
void CCritSec::Lock() { m_mutex.lock(); }
void CCritSec::Unlock() { m_mutex.unlock(); }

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

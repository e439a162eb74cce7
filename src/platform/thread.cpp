// CThread over CreateThread in the windows build, std::thread natively.
#include "thread.h"

#ifdef _WIN32

namespace {
// Runs one function on a new thread and waits for it to end, with m_pHandle holding the thread
// from a successful Start until Join. On Windows the function and its context travel in a heap
// block that the new thread copies and frees; natively std::thread carries them. Join clears the
// handle, after which Start may be used again.
struct StartBlock {
    CThread::Proc pProc;
    void* pContext;
};
DWORD WINAPI ThreadMain(void* p) {
    StartBlock block = *static_cast<StartBlock*>(p);
    delete static_cast<StartBlock*>(p);
    block.pProc(block.pContext);
    return 0;
}
}  // namespace

bool CThread::Start(Proc pProc, void* pContext) {
    if (m_pHandle) return false;
    StartBlock* pBlock = new StartBlock{pProc, pContext};
    HANDLE h = CreateThread(nullptr, 0, ThreadMain, pBlock, 0, nullptr);
    if (!h) {
        // No thread exists to free the block, so it is still owned here.
        delete pBlock;
        return false;
    }
    m_pHandle = h;
    return true;
}

void CThread::Join() {
    if (!m_pHandle) return;
    WaitForSingleObject(m_pHandle, INFINITE);
    CloseHandle(m_pHandle);
    m_pHandle = nullptr;
}

void SleepMilliseconds(DWORD dwMilliseconds) { Sleep(dwMilliseconds); }

int UsableProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || !process) return 1;
    int n = 0;
    // Each step clears the lowest set bit, so a mask of 1011 counts 3.
    for (; process; process &= process - 1) ++n;
    return n;
}

#else

#include <sched.h>

#include <chrono>
#include <new>
#include <thread>

bool CThread::Start(Proc pProc, void* pContext) {
    if (m_pHandle) return false;
    // Both the allocation and the thread's creation report failure by throwing.
    try {
        m_pHandle = new std::thread(pProc, pContext);
    } catch (...) {
        return false;
    }
    return true;
}

void CThread::Join() {
    if (!m_pHandle) return;
    std::thread* pThread = static_cast<std::thread*>(m_pHandle);
    pThread->join();
    // Deleting a std::thread that has not been joined would terminate the program.
    delete pThread;
    m_pHandle = nullptr;
}

void SleepMilliseconds(DWORD dwMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

int UsableProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

#endif

CThread::~CThread() { Join(); }

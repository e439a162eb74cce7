// A TLS callback of the test program keeps the ids of the threads that have started
// (thread attach) and not yet ended (thread detach); a thread of the process that
// a snapshot lists but that record lacks is still starting, or ending.
#include "startedthreads.h"

#include <tlhelp32.h>

namespace {

// Ids of started threads; 0 marks a free slot. Plain zero-initialised data, so the
// callback may run before any constructor of the program.
constexpr LONG kSlots = 1024;
volatile LONG g_startedIds[kSlots];

void Record(DWORD dwId) {
    for (LONG i = 0; i < kSlots; ++i) {
        if (InterlockedCompareExchange(&g_startedIds[i], static_cast<LONG>(dwId), 0) == 0) return;
    }
    // A full record leaves the thread out: the wait then treats it as starting.
}

void Forget(DWORD dwId) {
    for (LONG i = 0; i < kSlots; ++i) {
        if (InterlockedCompareExchange(&g_startedIds[i], 0, static_cast<LONG>(dwId)) == static_cast<LONG>(dwId)) return;
    }
}

bool IsRecorded(DWORD dwId) {
    for (LONG i = 0; i < kSlots; ++i) {
        if (g_startedIds[i] == static_cast<LONG>(dwId)) return true;
    }
    return false;
}

// Runs on each new thread once it has started, and on each thread that ends
// normally; the first thread gets process attach and detach only.
void NTAPI OnThreadAttachDetach(PVOID, DWORD dwReason, PVOID) {
    if (dwReason == DLL_THREAD_ATTACH) Record(GetCurrentThreadId());
    if (dwReason == DLL_THREAD_DETACH) Forget(GetCurrentThreadId());
}

// The threads of this process, other than the caller, that are not recorded as
// started; 0 as well when no snapshot can be taken (nothing to wait for then).
DWORD CountStartingThreads() {
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD dwProcess = GetCurrentProcessId();
    const DWORD dwSelf = GetCurrentThreadId();
    DWORD dwStarting = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != dwProcess || entry.th32ThreadID == dwSelf) continue;
        if (!IsRecorded(entry.th32ThreadID)) ++dwStarting;
    }
    CloseHandle(hSnapshot);
    return dwStarting;
}

}  // namespace

// The loader calls the callbacks listed between the CRT's .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLT"), used))
const PIMAGE_TLS_CALLBACK tm_startedThreadsCallback = OnThreadAttachDetach;

DWORD WaitUntilNoThreadStarting(DWORD dwMilliseconds) {
    const ULONGLONG ullEnd = GetTickCount64() + dwMilliseconds;
    DWORD dwStarting = CountStartingThreads();
    while (dwStarting != 0 && GetTickCount64() < ullEnd) {
        Sleep(1);
        dwStarting = CountStartingThreads();
    }
    return dwStarting;
}

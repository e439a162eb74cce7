// The record of started threads that the test programs' exit waits on: a thread
// counts as starting from its creation until it has run, and not at all once it
// has ended.
#include <gtest/gtest.h>

#include "startedthreads.h"

namespace {

DWORD WINAPI Return(void*) { return 0; }

TEST(StartedThreads, CountsACreatedThreadUntilItHasRun) {
    HANDLE hThread = CreateThread(nullptr, 0, Return, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(hThread, nullptr);
    EXPECT_EQ(WaitUntilNoThreadStarting(50), 1u) << "suspended, so not started";
    ResumeThread(hThread);
    EXPECT_EQ(WaitUntilNoThreadStarting(10000), 0u);
    EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
    CloseHandle(hThread);
    EXPECT_EQ(WaitUntilNoThreadStarting(0), 0u) << "ended";
}

DWORD WINAPI WaitForEvent(void* pEvent) {
    WaitForSingleObject(static_cast<HANDLE>(pEvent), INFINITE);
    return 0;
}

TEST(StartedThreads, DoesNotCountRunningThreads) {
    HANDLE hEnd = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hThreads[4];
    for (HANDLE& hThread : hThreads) {
        hThread = CreateThread(nullptr, 0, WaitForEvent, hEnd, 0, nullptr);
        ASSERT_NE(hThread, nullptr);
    }
    EXPECT_EQ(WaitUntilNoThreadStarting(10000), 0u);
    SetEvent(hEnd);
    EXPECT_EQ(WaitForMultipleObjects(4, hThreads, TRUE, 10000), WAIT_OBJECT_0);
    for (HANDLE hThread : hThreads) CloseHandle(hThread);
    CloseHandle(hEnd);
}

}  // namespace

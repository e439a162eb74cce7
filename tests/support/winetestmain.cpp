// main() of the test programs in the windows build, in place of GoogleTest's: the
// same run, and an exit that waits until no thread of the process is still
// starting (see startedthreads.h).
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "startedthreads.h"

namespace {

// Bound of the wait at exit; threads start within milliseconds even under load.
constexpr DWORD kStartWaitMs = 10000;

// Runs at exit(), before the process ends its other threads.
void WaitForStartingThreads() {
    const DWORD dwLeft = WaitUntilNoThreadStarting(kStartWaitMs);
    if (dwLeft != 0) {
        std::fprintf(stderr, "warning: %lu thread(s) still starting at exit after %lu ms\n",
                     static_cast<unsigned long>(dwLeft), static_cast<unsigned long>(kStartWaitMs));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(WaitForStartingThreads);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Windows build only: which threads of the test process have started, so that the
// process does not end while one of its threads is still starting.
//
// Why: GoogleTest keeps per-thread state on Windows with one watcher thread for each
// thread that uses it (the first SCOPED_TRACE or failure on that thread), created
// suspended and resumed at that moment. When the process ends while such a thread
// is still starting, Wine (seen with 8.0, i386) dies with SIGSEGV in the thread's
// start-up, after every test has passed.
#pragma once

#include <windows.h>

// Waits until every other thread of this process has reached its start (the
// loader's thread attach) or has gone, for at most dwMilliseconds. Returns the
// number of threads still starting when it gave up, 0 when none was left.
DWORD WaitUntilNoThreadStarting(DWORD dwMilliseconds);

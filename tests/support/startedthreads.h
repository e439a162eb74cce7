// Windows build only: which threads of the test process have started, so that the
// process does not end while one of its threads is still starting.
//
// Why: GoogleTest keeps per-thread state on Windows with one watcher thread for each
// thread that uses it (the first SCOPED_TRACE or failure on that thread), created
// suspended and resumed at that moment. When the process ends while such a thread
// is still starting, Wine (seen with 8.0, i386) dies with SIGSEGV after every test
// has passed: ExitProcess has the wineserver end the other threads with SIGQUIT, a
// thread still in Wine's own start-up code faults in that signal's handler and
// again in the fault handler, and the kernel ends the whole process. A thread that
// has reached its thread attach is past that code and ends cleanly.
#pragma once

#include <windows.h>

// Waits until every other thread of this process has reached its start (the
// loader's thread attach) or has gone, for at most dwMilliseconds. Returns the
// number of threads still starting when it gave up, 0 when none was left.
DWORD WaitUntilNoThreadStarting(DWORD dwMilliseconds);

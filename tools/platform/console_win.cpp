// The tool's command line, console and interruption on Windows: the arguments are
// read wide and passed on as UTF-8, the encoding the tool and FFmpeg use for paths.
#include "tools/platform/console.h"

#include "platform/platform.h"
#include "platform/strings.h"

#include <io.h>
#include <shellapi.h>

#include <cstdio>

namespace {

// The file to remove when the console interrupts the tool; the handler runs on a
// thread of its own, so the path is guarded.
CRITICAL_SECTION* InterruptLock() {
    static CRITICAL_SECTION lock;
    static const bool bReady = (InitializeCriticalSection(&lock), true);
    (void)bReady;
    return &lock;
}
std::wstring g_interruptPath;

BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
    EnterCriticalSection(InterruptLock());
    if (!g_interruptPath.empty()) DeleteFileW(g_interruptPath.c_str());
    g_interruptPath.clear();
    LeaveCriticalSection(InterruptLock());
    return FALSE;  // the next handler, in the end the default one, ends the process
}

}  // namespace

std::vector<std::string> ToolArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* pArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!pArgs) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Narrow(pArgs[i]));
    LocalFree(pArgs);
    return args;
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void InstallInterruptHandlers() {
    // A console whose Ctrl+C the caller set to be ignored calls no handler for it.
    static const bool bHandlerSet = SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE) != FALSE;
    (void)bHandlerSet;
}

void RemoveFileOnInterrupt(const std::string& path) {
    InstallInterruptHandlers();
    EnterCriticalSection(InterruptLock());
    g_interruptPath = Widen(path);
    LeaveCriticalSection(InterruptLock());
}

void ForgetFileOnInterrupt() {
    EnterCriticalSection(InterruptLock());
    g_interruptPath.clear();
    LeaveCriticalSection(InterruptLock());
}

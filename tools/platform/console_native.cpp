// The tool's command line, terminal and interruption on Linux.
#include "tools/platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

const int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The file to remove, in a fixed buffer: a signal handler may touch nothing that
// needs a lock or an allocation.
char g_interruptPath[4096];
std::atomic<bool> g_bInterruptArmed{false};

void RemoveAndResignal(int signal) {
    if (g_bInterruptArmed.exchange(false)) unlink(g_interruptPath);
    // The default action, delivered again: the exit status names the signal.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

}  // namespace

std::vector<std::string> ToolArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

void InstallInterruptHandlers() {
    static bool s_bInstalled = false;  // the main thread's
    if (s_bInstalled) return;
    s_bInstalled = true;
    struct sigaction action = {};
    action.sa_handler = RemoveAndResignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kInterruptSignals) {
        // An ignored signal (nohup, trap '' INT) stays ignored: the run goes on.
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void RemoveFileOnInterrupt(const std::string& path) {
    InstallInterruptHandlers();
    g_bInterruptArmed = false;
    if (path.size() >= sizeof(g_interruptPath)) return;
    std::memcpy(g_interruptPath, path.c_str(), path.size() + 1);
    g_bInterruptArmed = true;
}

void ForgetFileOnInterrupt() { g_bInterruptArmed = false; }

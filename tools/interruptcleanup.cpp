// Signal handlers that delete the temporary output file.
#include "tools/interruptcleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The path as a fixed buffer: the handler may only touch what needs no locking.
char g_path[4096];
std::atomic<bool> g_bArmed{false};

void RemoveAndResignal(int signal) {
    if (g_bArmed.exchange(false)) unlink(g_path);
    // Default action, delivered again: the exit status says which signal ended us.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

}  // namespace

void RemoveOnInterrupt(const std::string& path) {
    g_bArmed = false;
    if (path.size() >= sizeof(g_path)) return;
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    g_bArmed = true;
    struct sigaction action = {};
    action.sa_handler = RemoveAndResignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

void ForgetOnInterrupt() { g_bArmed = false; }

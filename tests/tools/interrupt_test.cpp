// The temporary output is removed when the tool is interrupted, and the signal
// still ends the process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tools/platform/toolplatform.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(Interrupt, RemovesTheRegisteredFileAndEndsBySignal) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        char pattern[] = "/tmp/tm_interrupt_XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        const std::string path = pattern;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RemoveFileOnInterrupt(path);
            raise(signal);
            _exit(0);  // not reached: the signal ends the child
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_FALSE(Exists(path)) << signal;
        std::remove(path.c_str());
    }
}

TEST(Interrupt, AForgottenFileStays) {
    char pattern[] = "/tmp/tm_interrupt_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string path = pattern;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RemoveFileOnInterrupt(path);
        ForgetFileOnInterrupt();
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(Exists(path));
    std::remove(path.c_str());
}

}  // namespace

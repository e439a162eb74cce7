// The temporary output is removed when the tool is interrupted, and the signal
// still ends the process; a signal that the caller set to be ignored stays ignored.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "tempdir.h"
#include "tools/platform/console.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool MakeEmptyFile(const std::string& path) {
    std::FILE* pFile = std::fopen(path.c_str(), "w");
    return pFile && std::fclose(pFile) == 0;
}

// Runs body in a child process that then raises signal; the signal that ended the
// child, or 0 when it ended otherwise.
int SignalEndingChild(void (*body)(const std::string&), const std::string& path, int signal) {
    const pid_t child = fork();
    if (child < 0) return 0;
    if (child == 0) {
        body(path);
        raise(signal);
        _exit(0);  // not reached: the signal ends the child
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return 0;
    return WTERMSIG(status);
}

TEST(Interrupt, RemovesTheRegisteredFileAndEndsBySignal) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const CTempDir tmp("tm_interrupt");
        ASSERT_TRUE(tmp.Ok());
        const std::string path = tmp.Path("out.mp4.part");
        ASSERT_TRUE(MakeEmptyFile(path));
        EXPECT_EQ(SignalEndingChild([](const std::string& p) { RemoveFileOnInterrupt(p); }, path, signal), signal);
        EXPECT_FALSE(Exists(path)) << signal;
    }
}

TEST(Interrupt, AForgottenFileStays) {
    const CTempDir tmp("tm_interrupt");
    ASSERT_TRUE(tmp.Ok());
    const std::string path = tmp.Path("out.mp4.part");
    ASSERT_TRUE(MakeEmptyFile(path));
    auto forget = [](const std::string& p) {
        RemoveFileOnInterrupt(p);
        ForgetFileOnInterrupt();
    };
    EXPECT_EQ(SignalEndingChild(forget, path, SIGTERM), SIGTERM);
    EXPECT_TRUE(Exists(path));
}

// As under nohup or trap '' INT: the signal was ignored when the tool started, so
// it neither ends the process nor removes the file.
TEST(Interrupt, AnIgnoredSignalStaysIgnored) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const CTempDir tmp("tm_interrupt");
        ASSERT_TRUE(tmp.Ok());
        const std::string path = tmp.Path("out.mp4.part");
        ASSERT_TRUE(MakeEmptyFile(path));
        static int s_signal;
        s_signal = signal;
        auto ignoredFirst = [](const std::string& p) {
            std::signal(s_signal, SIG_IGN);
            RemoveFileOnInterrupt(p);
        };
        EXPECT_EQ(SignalEndingChild(ignoredFirst, path, signal), 0) << signal;
        EXPECT_TRUE(Exists(path)) << signal;
    }
}

}  // namespace

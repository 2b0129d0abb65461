// The stdio line is tried in child processes whose standard input and
// output are pipes the test holds the other ends of.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "line_test_support.h"
#include "platform/caller_line_factory.h"

namespace marq::platform {
namespace {

using marq::testing::readFarAtLeast;

// Runs body in a child with the given descriptors as standard input and
// output; the child's exit code (body's result), or 1000 + the signal that
// ended it.
int runWithStdio(int in, int out, const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        setenv("DOOR_COM1", "stdio", 1);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Waits up to ten seconds (real time) for cond: long, as a loaded machine
// may be slow to pass bytes on; a passing test waits a moment.
bool eventually(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) return true;
        usleep(1000);
    }
    return cond();
}

TEST(StdioLine, CarriesTheCallerOnStandardInputAndOutput) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    ASSERT_EQ(write(toChild[1], "ping", 4), 4);

    pid_t pid = fork();
    if (pid == 0) {
        close(toChild[1]);
        close(fromChild[0]);
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        setenv("DOOR_COM1", "stdio", 1);
        auto line = openCallerLine(1);
        if (!line) _exit(2);
        if (!line->carrier()) _exit(3);
        std::string got;
        if (!eventually([&] {
                while (line->charReady()) got.push_back(static_cast<char>(line->receive()));
                return got.size() >= 4;
            }))
            _exit(4);
        if (got != "ping") _exit(5);
        line->send("po");
        line->send("ng");
        line->flush();
        // The test closes its end of standard input once it has the answer.
        if (!eventually([&] { return !line->carrier(); })) _exit(6);
        _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    EXPECT_EQ(readFarAtLeast(fromChild[0], 4), "pong");
    close(toChild[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    close(fromChild[0]);
}

TEST(StdioLine, AnOutputWhoseReaderHasGoneLosesTheLineWithoutSigpipe) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    close(fromChild[0]);  // nobody will read what the child writes
    int result = runWithStdio(toChild[0], fromChild[1], [] {
        auto line = openCallerLine(1);
        if (!line) return 2;
        line->send("hello?");
        line->flush();
        if (line->carrier()) return 3;
        // The guard neither left a SIGPIPE pending nor blocked it.
        sigset_t pending, mask;
        sigpending(&pending);
        sigprocmask(SIG_BLOCK, nullptr, &mask);
        if (sigismember(&pending, SIGPIPE) || sigismember(&mask, SIGPIPE)) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
    close(toChild[0]);
    close(toChild[1]);
    close(fromChild[1]);
}

TEST(StdioLine, ClosedStandardStreamsCannotBeTheLine) {
    int result = runWithStdio(0, 1, [] {
        close(STDIN_FILENO);
        std::string reason;
        auto line = openCallerLine(1, &reason);
        return !line && reason.find("closed") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace marq::platform

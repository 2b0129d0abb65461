// Many processes doing one thing at the same moment, as the nodes of a BBS
// do when they start together; and one, for a step that must not touch the
// test's own process.
//
// runTogether forks count children; each waits until all of them exist,
// then runs job(i) for its number i and ends with the job's result as its
// exit status (a ProgramEnd or any other exception gives 99). The children
// start from one release, a pipe closed by the parent, so their first
// steps really overlap.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

namespace marq::testing {

// Runs body in a child process (for what is the process's own: signal
// handlers and masks, its clock) and gives its exit code; -signal when a
// signal ended it.
inline int inChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

inline std::vector<int> runTogether(int count, const std::function<int(int)>& job) {
    int release[2];
    if (pipe(release) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            ::close(release[1]);
            char c;
            // Returns (with 0 bytes) once the parent closes its end.
            (void)!::read(release[0], &c, 1);
            int status = 99;
            try {
                status = job(i);
            } catch (...) {
            }
            _exit(status);
        }
        if (pid > 0) children.push_back(pid);
    }
    ::close(release[0]);
    ::close(release[1]);
    std::vector<int> results;
    for (pid_t pid : children) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        results.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return results;
}

}  // namespace marq::testing

#include "exec/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace marq {

namespace {

// A descriptor below 3 would be overwritten when the standard handles are
// put in place; this happens only when the door runs with one of them closed.
int aboveStandardHandles(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// Closes every descriptor from 3 up but the ones to keep. Runs in the child
// between fork and exec, so only async-signal-safe calls are made.
void closeAllBut(int keepA, int keepB, long openMax) {
    int keep[2] = {std::min(keepA, keepB), std::max(keepA, keepB)};
    unsigned low = 3;
    for (int k : keep) {
        if (k < static_cast<int>(low)) continue;
        if (static_cast<unsigned>(k) > low && close_range(low, static_cast<unsigned>(k) - 1, 0) != 0)
            for (int fd = static_cast<int>(low); fd < k; ++fd) close(fd);
        low = static_cast<unsigned>(k) + 1;
    }
    // close_range() needs Linux 5.9; older kernels get the loop up to the
    // descriptor limit.
    if (close_range(low, ~0U, 0) != 0)
        for (long fd = low; fd < openMax; ++fd) close(static_cast<int>(fd));
}

[[noreturn]] void failInChild(int reportFd) {
    int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

// The child's side of the fork: signals as a freshly started program has
// them, the standard handles, the descriptor clean-up, the exec.
[[noreturn]] void becomeChild(const ChildRequest& r, char* const* argv, int reportFd, long openMax,
                              const struct sigaction& savedInt, const struct sigaction& savedQuit) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // An interrupt the door's caller had ignored stays ignored, as it would
    // through a shell; one the door handles or ignores for itself (SIGPIPE
    // for its sockets) is the child's in its default form.
    sigaction(SIGINT, savedInt.sa_handler == SIG_IGN ? &savedInt : &dfl, nullptr);
    sigaction(SIGQUIT, savedQuit.sa_handler == SIG_IGN ? &savedQuit : &dfl, nullptr);
    sigaction(SIGPIPE, &dfl, nullptr);
    sigaction(SIGTTOU, &dfl, nullptr);  // the door's terminal never stops it; a child's may
    sigaction(SIGTTIN, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    const int from[3] = {r.stdinFd, r.stdoutFd, r.stderrFd};
    for (int target = 0; target < 3; ++target)
        if (from[target] >= 0 && dup2(from[target], target) < 0) failInChild(reportFd);
    // The line may have been opened close-on-exec; the child must keep it.
    if (r.lineFd > 2 && fcntl(r.lineFd, F_SETFD, 0) < 0) failInChild(reportFd);
    closeAllBut(r.lineFd, reportFd, openMax);
    execv(r.program.c_str(), argv);
    failInChild(reportFd);
}

}  // namespace

ChildOutcome runChild(const ChildRequest& request) {
    ChildOutcome outcome;

    // Everything the child needs is made before fork(): after it, the child
    // may only make async-signal-safe calls.
    std::vector<char*> argv;
    argv.reserve(request.argv.size() + 1);
    for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    long openMax = sysconf(_SC_OPEN_MAX);
    if (openMax < 0 || openMax > (1L << 20)) openMax = 1L << 20;

    // A close-on-exec pipe tells the parent why an exec failed: it is closed
    // by a successful exec, so reading it gives either nothing or an errno.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        outcome.startErrno = errno;
        return outcome;
    }
    report[0] = aboveStandardHandles(report[0]);
    report[1] = aboveStandardHandles(report[1]);
    if (report[0] < 0 || report[1] < 0) {
        outcome.startErrno = errno;
        if (report[0] >= 0) close(report[0]);
        if (report[1] >= 0) close(report[1]);
        return outcome;
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction savedInt {}, savedQuit {};
    sigaction(SIGINT, &ignore, &savedInt);
    sigaction(SIGQUIT, &ignore, &savedQuit);

    pid_t pid = fork();
    if (pid == 0) becomeChild(request, argv.data(), report[1], openMax, savedInt, savedQuit);
    int forkErrno = errno;
    close(report[1]);

    if (pid < 0) {
        outcome.startErrno = forkErrno;
    } else {
        int childErrno = 0;
        ssize_t got;
        do {
            got = read(report[0], &childErrno, sizeof childErrno);
        } while (got < 0 && errno == EINTR);

        int status = 0;
        pid_t done;
        // A signal the door handles (a hang-up on the line) interrupts the
        // wait; the child is still waited for.
        do {
            done = waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);

        if (got == static_cast<ssize_t>(sizeof childErrno)) {
            outcome.startErrno = childErrno;
        } else if (done == pid) {
            outcome.started = true;
            outcome.waitStatus = status;
        } else {
            outcome.startErrno = errno;
        }
    }
    close(report[0]);
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
    return outcome;
}

}  // namespace marq

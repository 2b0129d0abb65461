#include "platform/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace marq::platform {

DescriptorKind descriptorKindOf(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) return DescriptorKind::Socket;
    if (isatty(fd)) return DescriptorKind::Terminal;
    return DescriptorKind::Other;
}

bool descriptorIsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

namespace {

// revents of a poll that does not wait; 0 when poll itself failed.
short pollNow(int fd, short events) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0 ? p.revents : 0;
}

}  // namespace

ssize_t readAvailable(int fd, DescriptorKind kind, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t r;
        if (kind == DescriptorKind::Socket) {
            r = recv(fd, buffer, size, MSG_DONTWAIT);
        } else {
            // Readable, at end of file or hung up: then read() answers at
            // once. Otherwise a blocking descriptor would wait.
            if ((pollNow(fd, POLLIN) & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
                errno = EAGAIN;
                return -1;
            }
            r = read(fd, buffer, size);
        }
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

ssize_t writeWithoutSigpipe(int fd, DescriptorKind kind, const char* bytes, std::size_t size) {
    if (kind == DescriptorKind::Socket) {
        ssize_t r;
        do {
            r = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (r < 0 && errno == EINTR);
        return r;
    }
    // A descriptor that takes no bytes now would block the write (its file
    // status flags are not ours to change); an error or hang-up is left to
    // the write, which reports it.
    if ((pollNow(fd, POLLOUT) & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == 0) {
        errno = EAGAIN;
        return -1;
    }
    size = std::min(size, kChunk);

    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // A SIGPIPE that was already pending is someone else's and stays.
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &saved);

    ssize_t r;
    do {
        r = write(fd, bytes, size);
    } while (r < 0 && errno == EINTR);
    const int err = errno;

    if (r < 0 && err == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    errno = err;
    return r;
}

bool waitWritable(int fd, int ms, bool& hungUp) {
    hungUp = false;
    pollfd p{fd, POLLOUT, 0};
    int r = poll(&p, 1, std::max(ms, 0));
    if (r < 0) return errno == EINTR;  // an interrupted wait simply tries again
    if (r == 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        hungUp = true;
        return false;
    }
    return true;
}

bool peerHasGone(int fd, DescriptorKind kind, bool forOutput) {
    short events = forOutput ? 0 : POLLIN;
    // POLLRDHUP: the peer closed its side (or shut down writing), reported
    // while bytes it sent before are still queued; POLLHUP alone would only
    // come once both directions are shut.
    if (kind == DescriptorKind::Socket) events |= POLLRDHUP;
    short revents = pollNow(fd, events);
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    return kind == DescriptorKind::Socket && (revents & POLLRDHUP) != 0;
}

}  // namespace marq::platform

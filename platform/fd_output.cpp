/*
 * Both loops write until no bytes are left; at a full non-blocking descriptor one waits, the other
 * drops the rest unreported.
 */
#include "platform/fd_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace marq::platform {

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n > 0) {
            // If 3 of 10 bytes went out, the next write starts at the fourth with 7 left.
            p += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            // No time limit: a hang-up or error also ends the wait, and the next write reports it.
            if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) return false;
        } else {
            return false;
        }
    }
    return true;
}

void writeAllSignalSafe(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

}  // namespace marq::platform

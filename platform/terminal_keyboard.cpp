/*
 * Moves bytes waiting on the terminal through pump() into the decoder, from which keyReady() and
 * readKey() serve finished keys. readKey() never reads the descriptor, so keyReady() has to bring
 * a key in first. After the descriptor fails, keys already decoded can still be taken.
 */
#include "platform/terminal_keyboard.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_view.h"

namespace marq::platform {

namespace {
std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, std::function<std::int64_t()> nowMs)
    : fd_(fd), nowMs_(nowMs ? std::move(nowMs) : std::function<std::int64_t()>(monotonicMs)) {}

void TerminalKeyboard::pump() {
    // In the background the terminal's keys are the shell's.
    if (fd_ >= 0 && !inBackgroundOf(fd_)) {
        pollfd pfd{fd_, POLLIN, 0};
        int ready = ::poll(&pfd, 1, 0);
        // A hang-up may be reported without POLLIN, so it too leads to read(), whose result ends
        // the input.
        if (ready > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            unsigned char buf[256];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                const std::int64_t now = nowMs_();
                for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], now);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                fd_ = -1;  // end of file or hang-up (EIO): no more keys
                gone_ = true;
            }
        }
    }
    // Runs even when nothing was read, so that a waiting ESC can still time out.
    decoder_.settle(nowMs_());
}

bool TerminalKeyboard::keyReady() {
    if (!decoder_.hasKey()) pump();
    return decoder_.hasKey();
}

int TerminalKeyboard::inputFd() const { return fd_ >= 0 && !inBackgroundOf(fd_) ? fd_ : -1; }

std::uint16_t TerminalKeyboard::readKey() { return decoder_.takeKey(); }

int TerminalKeyboard::msUntilSettled() {
    if (!decoder_.pending()) return -1;
    // A deadline already past gives 0: settling at 1000 with the clock at 1040 must not return
    // -40, since a negative result means nothing is pending.
    const std::int64_t left = decoder_.settlesAtMs() - nowMs_();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace marq::platform

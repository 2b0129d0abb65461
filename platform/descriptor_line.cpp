#include "platform/descriptor_line.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace marq::platform {

DescriptorLine::DescriptorLine(int inFd, int outFd, bool ownsDescriptors)
    : inFd_(inFd),
      outFd_(outFd),
      inKind_(descriptorKindOf(inFd)),
      outKind_(inFd == outFd ? inKind_ : descriptorKindOf(outFd)),
      ownsDescriptors_(ownsDescriptors) {}

DescriptorLine::~DescriptorLine() {
    // The last words before the end (a goodbye, the hang-up's modem
    // commands) still reach the caller.
    flush();
    if (ownsDescriptors_) {
        close(inFd_);
        if (outFd_ != inFd_) close(outFd_);
    }
}

void DescriptorLine::markLost() {
    lost_ = true;
    out_.clear();
}

void DescriptorLine::send(std::string_view bytes) {
    if (lost_) return;
    out_.append(bytes);
    if (out_.size() >= kQueueLimit) flush();
}

void DescriptorLine::flush() {
    using Clock = std::chrono::steady_clock;
    std::size_t done = 0;
    auto lastProgress = Clock::now();
    while (!lost_ && done < out_.size()) {
        ssize_t n = writeWithoutSigpipe(outFd_, outKind_, out_.data() + done, out_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel's buffer is full: wait until the other end has taken
            // some, but not forever.
            auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress).count();
            int left = stallLimitMs_ - static_cast<int>(waited);
            bool hungUp = false;
            if (left <= 0 || (!waitWritable(outFd_, left, hungUp) && hungUp)) markLost();
            continue;
        }
        // EPIPE, ECONNRESET, EIO (a hung-up tty), or a write of 0: the other
        // end is gone.
        markLost();
    }
    out_.clear();
}

bool DescriptorLine::fillInput() {
    if (inPos_ < in_.size()) return true;
    in_.clear();
    inPos_ = 0;
    char buffer[512];
    ssize_t n = readAvailable(inFd_, inKind_, buffer, sizeof buffer);
    if (n > 0) {
        in_.assign(buffer, static_cast<std::size_t>(n));
        return true;
    }
    // End of file (a closed peer, a hung-up tty) or an error other than
    // "nothing there yet": the caller is gone.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) markLost();
    return false;
}

bool DescriptorLine::charReady() { return fillInput(); }

std::uint8_t DescriptorLine::receive() {
    if (!fillInput()) return 0;
    return static_cast<std::uint8_t>(in_[inPos_++]);
}

bool DescriptorLine::carrier() {
    if (lost_) return false;
    if (peerHasGone(inFd_, inKind_, false) || (outFd_ != inFd_ && peerHasGone(outFd_, outKind_, true))) markLost();
    return !lost_;
}

void DescriptorLine::purgeOutput() {
    out_.clear();
    if (outKind_ == DescriptorKind::Terminal) tcflush(outFd_, TCOFLUSH);
}

void DescriptorLine::purgeInput() {
    in_.clear();
    inPos_ = 0;
    if (inKind_ == DescriptorKind::Terminal) {
        tcflush(inFd_, TCIFLUSH);
        return;
    }
    // A socket or pipe has no flush: read off what has arrived. Bounded, so
    // that a peer that never stops sending cannot keep the door here.
    char buffer[4096];
    for (int i = 0; i < 256; ++i) {
        ssize_t n = readAvailable(inFd_, inKind_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) markLost();
            break;
        }
    }
}

}  // namespace marq::platform

#include "platform/stream_line.h"

#include <sys/stat.h>

#include "platform/raw_terminal_mode.h"

namespace marq::platform {

namespace {

bool sameTerminal(int a, int b) {
    struct stat sa {}, sb {};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

StreamLine::StreamLine(int inFd, int outFd) : DescriptorLine(inFd, outFd, false) {
    if (inKind_ == DescriptorKind::Terminal) takeTerminal(inFd);
    if (outFd != inFd && outKind_ == DescriptorKind::Terminal && !(inKind_ == DescriptorKind::Terminal && sameTerminal(inFd, outFd)))
        takeTerminal(outFd);
}

void StreamLine::takeTerminal(int fd) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) return;
    saved_[savedCount_++] = SavedMode{fd, mode};
    makeRaw(mode);
    tcsetattr(fd, TCSANOW, &mode);
}

StreamLine::~StreamLine() {
    flush();
    // TCSANOW: output processing happens when bytes are written, so the ones
    // already written go out raw; waiting for them to drain could hold the
    // end on a stalled terminal.
    for (int i = savedCount_ - 1; i >= 0; --i) tcsetattr(saved_[i].fd, TCSANOW, &saved_[i].mode);
}

}  // namespace marq::platform

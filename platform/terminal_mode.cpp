#include "platform/terminal_mode.h"

#include <unistd.h>

#include <initializer_list>

namespace marq::platform {

void TerminalMode::capture(int outFd, int inFd) {
    count_ = 0;
    for (int fd : {outFd, inFd}) {
        if (fd < 0) continue;
        Saved s;
        s.fd = fd;
        if (tcgetattr(fd, &s.mode) == 0) saved_[count_++] = s;
    }
}

void TerminalMode::enterRaw() {
    for (int i = 0; i < count_; ++i) {
        termios t = saved_[i].mode;
        // What cfmakeraw(3) does, spelt out with POSIX flags.
        t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        t.c_cflag |= CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        // TCSANOW: keys typed ahead are kept, and nothing waits for output
        // to drain.
        tcsetattr(saved_[i].fd, TCSANOW, &t);
    }
    raw_ = count_ > 0 ? 1 : 0;
}

void TerminalMode::leaveRaw() {
    if (raw_ == 0) return;
    raw_ = 0;
    for (int i = count_ - 1; i >= 0; --i) tcsetattr(saved_[i].fd, TCSANOW, &saved_[i].mode);
}

}  // namespace marq::platform

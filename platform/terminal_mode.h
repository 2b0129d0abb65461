// The sysop's terminal in raw mode, and back.
//
// Raw mode is what a full-screen program needs: keys arrive one by one
// without echo or line editing, Ctrl-C and Ctrl-Z reach the program as keys
// instead of signals (the sysop leaves with Alt-X), flow control and CR/LF
// translation are off, and output goes out as written.
#pragma once

#include <signal.h>
#include <termios.h>

namespace marq::platform {

class TerminalMode {
public:
    // Remembers the modes of up to two terminals (the output, and the input
    // when it is a terminal of its own; -1 for none). Both are read before
    // either is changed, so two descriptors of one terminal both remember
    // its original mode.
    void capture(int outFd, int inFd);

    // Puts the captured terminals in raw mode.
    void enterRaw();
    // Puts them back as captured. Only tcsetattr(3); safe at the end of a
    // signal and when not in raw mode.
    void leaveRaw();

    bool raw() const { return raw_ != 0; }

private:
    struct Saved {
        int fd = -1;
        termios mode{};
    };
    Saved saved_[2];
    int count_ = 0;
    volatile sig_atomic_t raw_ = 0;
};

}  // namespace marq::platform

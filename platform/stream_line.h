// The caller's line on standard input and output (DOOR_COM<n>=stdio), or on
// an inherited tty descriptor (DOOR_COM<n>=fd:N): a BBS or a login service
// that runs the door with the caller on its own standard streams or a pty.
//
// Carrier is "the other end is still open": no hang-up, no EIO, no end of
// input, no reader gone from the output. There is no DTR and no line
// speed. A tty among the descriptors is put in raw mode for the call and
// given back in the mode it had when the line goes.
#pragma once

#include <termios.h>

#include "platform/descriptor_line.h"

namespace marq::platform {

class StreamLine final : public DescriptorLine {
public:
    // The descriptors stay open when the line goes.
    StreamLine(int inFd, int outFd);
    ~StreamLine() override;

private:
    struct SavedMode {
        int fd = -1;
        termios mode{};
    };
    void takeTerminal(int fd);

    SavedMode saved_[2];
    int savedCount_ = 0;
};

}  // namespace marq::platform

// The caller's line on a connected stream socket the program inherited
// (DOOR_COM<n>=fd:N): a BBS that takes calls over telnet or ssh hands the
// door the connection itself.
//
// There is no modem: line parameters do nothing, carrier is "the peer has
// not closed the connection", and lowering DTR shuts the connection down,
// which is the socket's way of hanging up. Raising DTR cannot undo that.
#pragma once

#include "platform/descriptor_line.h"

namespace marq::platform {

class SocketLine final : public DescriptorLine {
public:
    // The descriptor stays open when the line goes: it is the BBS's.
    explicit SocketLine(int fd) : DescriptorLine(fd, fd, false) {}

    void setDtr(bool raise) override;
};

}  // namespace marq::platform

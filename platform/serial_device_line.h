// The caller's line on a serial device (DOOR_COM<n>=/dev/ttyS0, /dev/ttyUSB1,
// a pty): the modem the BBS answered the call on.
//
// The device is opened with O_NOCTTY (the modem must never become the
// door's controlling terminal, whose hang-up would send it SIGHUP) and
// O_NONBLOCK (without CLOCAL an open waits for carrier); the line is then
// raw and CLOCAL, and HUPCL is cleared: the kernel neither hangs up the tty
// when DCD drops (which would hang up the BBS's own descriptor of the same
// device, too) nor lowers DTR when the door closes it. The BBS goes on
// using the port after the door, as it would with a resident serial driver;
// so the door leaves speed and framing as it set them.
//
// Carrier is the DCD line (TIOCMGET) and DTR is TIOCMBIS/TIOCMBIC. A device
// without modem lines (a pty: TIOCMGET fails with ENOTTY) reports carrier
// as "the other end is still open" (no hang-up, no EIO), and DTR does
// nothing there.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/descriptor_line.h"

namespace marq::platform {

// The termios changes of SerialDeviceLine::setLine, on a copy: speed, data
// bits, parity, stop bits, and raw with CLOCAL and without HUPCL.
void applyLineSettings(termios& t, std::uint32_t speed, int dataBits, char parity, int stopBits);

class SerialDeviceLine final : public DescriptorLine {
public:
    // Opens the device, or gives nullptr and says why in reason (when given).
    static std::unique_ptr<SerialDeviceLine> open(const std::string& path, std::string* reason);

    // Speed in bps (300 to 230400; another speed keeps the current one),
    // data bits 5..8, parity N, O or E (letter in either case), stop bits 1
    // or 2; a value outside these keeps that setting as it is.
    void setLine(std::uint32_t speed, int dataBits, char parity, int stopBits) override;
    bool carrier() override;
    void setDtr(bool raise) override;

    bool hasModemLines() const { return hasModemLines_; }

private:
    SerialDeviceLine(int fd, bool hasModemLines) : DescriptorLine(fd, fd, true), hasModemLines_(hasModemLines) {}

    bool hasModemLines_;
};

}  // namespace marq::platform

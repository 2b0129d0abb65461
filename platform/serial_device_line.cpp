/*
 * Opens a tty device as the door's line, sets its speed and framing, and reads and drives its
 * modem signals by ioctl. Opening also finds out whether the device has modem lines at all, and
 * the carrier and DTR calls branch on that answer afterwards. Later settings are read from the
 * device, changed and written back, with the change itself done by a function that needs no
 * descriptor. Once the line is lost, these calls leave the device alone.
 */
#include "platform/serial_device_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/raw_terminal_mode.h"

namespace marq::platform {

namespace {

// out is written only when the result is true, so the caller must test that first.
bool speedConstant(std::uint32_t speed, speed_t& out) {
    switch (speed) {
        case 300: out = B300; return true;
        case 600: out = B600; return true;
        case 1200: out = B1200; return true;
        case 2400: out = B2400; return true;
        case 4800: out = B4800; return true;
        case 9600: out = B9600; return true;
        case 19200: out = B19200; return true;
        case 38400: out = B38400; return true;
        case 57600: out = B57600; return true;
        case 115200: out = B115200; return true;
        case 230400: out = B230400; return true;
        default: return false;
    }
}

// The settings every use of the line needs: raw, receiver on, DCD left to
// the door (CLOCAL), DTR kept up when the descriptor is closed (no HUPCL).
void makeDoorLine(termios& t) {
    makeRaw(t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
}

void setReason(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
}

}  // namespace

std::unique_ptr<SerialDeviceLine> SerialDeviceLine::open(const std::string& path, std::string* reason) {
    // O_NONBLOCK keeps the open from waiting for carrier on a modem port; O_NOCTTY keeps the
    // device from becoming the process's controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        setReason(reason, path + ": " + std::strerror(errno));
        return nullptr;
    }
    termios t{};
    // An ordinary file or a pipe can be opened too, but has no terminal settings, so it is turned
    // away here.
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
        setReason(reason, path + ": not a serial device");
        ::close(fd);
        return nullptr;
    }
    makeDoorLine(t);
    tcsetattr(fd, TCSANOW, &t);
    // O_NONBLOCK was for the open only. Child programs inherit this
    // descriptor and expect an ordinary blocking one; the line's own reads
    // and writes poll first and do not need it.
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    int bits = 0;
    bool modemLines = ioctl(fd, TIOCMGET, &bits) == 0;
    // ENOTTY and EINVAL mean that the driver has no modem lines, which still leaves a usable line.
    // Any other error fails the open.
    if (!modemLines && errno != ENOTTY && errno != EINVAL) {
        // The text is built before close, which could change errno.
        setReason(reason, path + ": " + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SerialDeviceLine>(new SerialDeviceLine(fd, modemLines));
}

// A value outside the known ones leaves that setting as t had it: speed 14400 has no constant
// here, so the old speed stays while the other settings still change.
void applyLineSettings(termios& t, std::uint32_t speed, int dataBits, char parity, int stopBits) {
    speed_t constant;
    if (speedConstant(speed, constant)) {
        cfsetispeed(&t, constant);
        cfsetospeed(&t, constant);
    }
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (dataBits >= 5 && dataBits <= 8) {
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
        t.c_cflag |= kSizes[dataBits - 5];
    }
    switch (parity) {
        case 'N': case 'n':
            t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
            break;
        case 'O': case 'o':
            t.c_cflag |= PARENB | PARODD;
            break;
        case 'E': case 'e':
            t.c_cflag |= PARENB;
            t.c_cflag &= ~static_cast<tcflag_t>(PARODD);
            break;
        default:
            break;
    }
    if (stopBits == 1) t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    // t may come from a device whose modes a child program has changed, so the door's own settings
    // are put back with every change.
    makeDoorLine(t);
}

void SerialDeviceLine::setLine(std::uint32_t speed, int dataBits, char parity, int stopBits) {
    termios t{};
    if (lost() || tcgetattr(inFd_, &t) != 0) return;
    applyLineSettings(t, speed, dataBits, parity, stopBits);
    tcsetattr(inFd_, TCSANOW, &t);
}

bool SerialDeviceLine::carrier() {
    if (lost()) return false;
    // Without modem lines there is no DCD to read, so the base class answers.
    if (!hasModemLines_) return DescriptorLine::carrier();
    int bits = 0;
    if (ioctl(inFd_, TIOCMGET, &bits) != 0) {
        // EIO: the device has gone (a USB adapter pulled out).
        markLost();
        return false;
    }
    return (bits & TIOCM_CAR) != 0;
}

void SerialDeviceLine::setDtr(bool raise) {
    if (!hasModemLines_ || lost()) return;
    int dtr = TIOCM_DTR;
    // TIOCMBIS and TIOCMBIC change only the bits in the mask, so RTS keeps its state.
    ioctl(inFd_, raise ? TIOCMBIS : TIOCMBIC, &dtr);
}

}  // namespace marq::platform

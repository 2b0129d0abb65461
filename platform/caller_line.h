// The caller's line: a serial device, an inherited socket or tty, or the
// program's own standard input and output.
//
// Bytes for the caller are buffered and go out in one write before every
// wait (a key poll that finds nothing, a pause, a child program, the end),
// never one system call per byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace marq::platform {

class CallerLine {
public:
    virtual ~CallerLine() = default;

    // Line speed and framing; only a serial device takes them.
    virtual void setLine(std::uint32_t speed, int dataBits, char parity, int stopBits) = 0;
    // Queues bytes for the caller.
    virtual void send(std::string_view bytes) = 0;
    // Writes out what is queued.
    virtual void flush() = 0;
    // True when a received byte is waiting.
    virtual bool charReady() = 0;
    // The next received byte; only called after charReady() said one is there.
    virtual std::uint8_t receive() = 0;
    // Carrier detect: the caller is still connected.
    virtual bool carrier() = 0;
    virtual void setDtr(bool raise) = 0;
    virtual void purgeOutput() = 0;
    virtual void purgeInput() = 0;
    // Descriptor to wait on for input; -1 when there is none.
    virtual int inputFd() const = 0;
    // The line has been seen to close (an end of file, a hang-up, a failed
    // write): the caller is gone for certain, without asking the device.
    virtual bool closed() const { return false; }
};

}  // namespace marq::platform

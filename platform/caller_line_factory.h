// Which line reaches the caller on COM port n, from DOOR_COM<n>:
//
//   DOOR_COM1=/dev/ttyS0   a serial device (a modem, a USB adapter, a pty)
//   DOOR_COM1=fd:5         descriptor 5, inherited from the BBS: a connected
//                          stream socket or a tty
//   DOOR_COM1=stdio        standard input and output
//
// Unset or empty: /dev/ttyS<n-1>. "fd:" and "stdio" are read in any case.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/caller_line.h"

namespace marq::platform {

struct CallerLineSetting {
    enum class Kind { Device, Descriptor, Stdio, Invalid };
    Kind kind = Kind::Invalid;
    std::string devicePath;  // Device
    int fd = -1;             // Descriptor
    std::string error;       // Invalid: what is wrong with the value
};

// The setting for COM port n (1-based) from a value of DOOR_COM<n>; null
// when the variable is not set.
CallerLineSetting parseCallerLineSetting(int n, const char* value);
// The same from the environment.
CallerLineSetting callerLineSetting(int n);

// Opens the line of COM port n (1-based): nullptr when it cannot be opened
// (a device that fails to open or is not a tty, a descriptor that is not
// open or is neither a connected stream socket nor a tty, closed standard
// streams, a value that means none of these), with the reason in reason
// when given.
std::unique_ptr<CallerLine> openCallerLine(int n, std::string* reason = nullptr);

}  // namespace marq::platform

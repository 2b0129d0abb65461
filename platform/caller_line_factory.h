// Which line reaches the caller on COM port n, from DOOR_COM<n>:
//
//   DOOR_COM1=/dev/ttyS0   a serial device (a modem, a USB adapter, a pty)
//   DOOR_COM1=fd:5         descriptor 5, inherited from the BBS: a connected
//                          stream socket or a tty
//   DOOR_COM1=telnet:5     descriptor 5, a connected socket that speaks
//                          Telnet (its framing is taken off and put on)
//   DOOR_COM1=stdio        standard input and output
//
// Unset or empty: /dev/ttyS<n-1>. "fd:", "telnet:" and "stdio" are read in
// any case.
//
// DOOR_CHARSET_<n> says what the caller's terminal on COMn decodes: "cp437"
// (the default: the door's bytes go as they are) or "utf-8" (they go as
// UTF-8, and typed UTF-8 comes back as code page 437), in any case.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/caller_line.h"

namespace marq::platform {

struct CallerLineSetting {
    enum class Kind { Device, Descriptor, Telnet, Stdio, Invalid };
    Kind kind = Kind::Invalid;
    std::string devicePath;  // Device
    int fd = -1;             // Descriptor, Telnet
    std::string error;       // Invalid: what is wrong with the value
};

// The setting for COM port n (1-based) from a value of DOOR_COM<n>; null
// when the variable is not set.
CallerLineSetting parseCallerLineSetting(int n, const char* value);
// The same from the environment.
CallerLineSetting callerLineSetting(int n);

enum class CallerCharset { cp437, utf8, invalid };

// The character set from a value of DOOR_CHARSET_<n>; null or empty is
// cp437.
CallerCharset parseCallerCharset(const char* value);

enum class CallerErase { deleteKey, backspaceKey, invalid };

// What the caller's 7Fh is, from a value of DOOR_ERASE_<n>; null or empty
// is deleteKey.
CallerErase parseCallerErase(const char* value);

// Opens the line of COM port n (1-based): nullptr when it cannot be opened
// (a device that fails to open or is not a tty, a descriptor that is not
// open or is neither a connected stream socket nor a tty, closed standard
// streams, a value that means none of these, a Telnet descriptor that is
// not a connected stream socket, a DOOR_CHARSET_<n> that is neither
// character set, a DOOR_ERASE_<n> that is neither key), with the reason in
// reason when given. The line comes with Telnet's framing, the UTF-8
// conversion and the caller's Backspace on it when the settings ask for
// them. A line on a terminal (stdio, fd:N) gives the terminal back with
// its colours reset and the cursor at the start of a line.
std::unique_ptr<CallerLine> openCallerLine(int n, std::string* reason = nullptr);

}  // namespace marq::platform

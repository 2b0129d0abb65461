// Raw mode for a tty that carries the caller's bytes: every byte passes as it
// is, both ways. Without it the tty driver would echo the caller's keys
// itself, hold them until Enter, turn ^C into a signal for the door and
// LF into CR LF on the way out.
#pragma once

#include <termios.h>

namespace marq::platform {

// Changes the input, output and local flags of t to raw and makes a read
// return as soon as one byte is there (VMIN 1, VTIME 0). Character size,
// parity, stop bits and speed are left as they are.
void makeRaw(termios& t);

}  // namespace marq::platform

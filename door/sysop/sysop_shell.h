// The sysop's shell (Alt-J): the caller is told to wait, the drop files are
// written for whatever the sysop runs, and the command interpreter (COMSPEC,
// else SHELL, else /bin/sh) gets the sysop's terminal in its normal mode
// until the sysop leaves it. The caller's clock keeps running; the minutes
// are taken off at the next key poll.
//
// The local screen's contents are the caller's business: the hot key saves
// and restores them around the shell and redraws the status line.
#pragma once

#include <cstdint>

namespace marq {

// Runs the shell; EXITINFO.BBS does not outlive it (written before, deleted
// after), the current directory and the local text window do. The result
// is runProgram's word.
std::uint16_t sysopShell();

}  // namespace marq

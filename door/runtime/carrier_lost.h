// The exit taken when the caller's line has dropped.
#pragma once

namespace marq {

// Throws away what is queued either way and the sysop's waiting keys, shows
// "þ Carrier lost!" in white on a cleared local screen, and ends the program
// with exit code 6. No drop file is written: the BBS has lost the caller.
[[noreturn]] void carrierLost();

}  // namespace marq

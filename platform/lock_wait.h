// Waiting for a region lock that another open holds, with a deadline.
//
// The wait blocks in the kernel (F_OFD_SETLKW), so the lock passes to a
// waiter the moment its holder lets go, on a local disk and through a
// network file system's lock server alike, and nobody polls or sleeps
// while holding it. A timer ends the wait at the deadline: it sends this
// thread a signal whose handler does nothing and is installed without
// SA_RESTART, so that the blocked fcntl(2) returns EINTR instead of being
// restarted. How that sits beside the program's other signals:
//
// - the timer's signal is a real-time one (SIGRTMIN), which nothing else
//   in the program uses; SIGALRM stays free for the time limit of the
//   crash handler (platform/signals.h);
// - the handler is installed at the first wait and stays: a signal of a
//   timer that was deleted just after it fired finds it still there;
// - the end signals (SIGHUP, SIGTERM, SIGINT) are installed with
//   SA_RESTART: they only note the signal, the wait goes on, and the key
//   poll takes the signal up after it. Any other signal that interrupts
//   the wait has it go on for the time that is left;
// - the timer's signal is unblocked for the wait, and the mask put back.
//
// The deadline may pass between arming the timer and the fcntl(2) call
// (the signal then comes before there is a call to interrupt): the timer
// fires again every few milliseconds after the deadline, and the wait
// looks at the clock after every interruption.
//
// A file system whose blocking lock call fails as unsupported, and a
// process that cannot make the timer, wait by trying the lock every few
// milliseconds instead.
#pragma once

#include <fcntl.h>

#include <cstdint>

namespace marq::platform {

// Takes lock (an F_OFD_SETLK request: F_WRLCK or F_RDLCK) on fd, waiting
// while another open holds the range, until CLOCK_MONOTONIC (the steady
// clock of platform/clock.h, in milliseconds) reaches untilMs. 0 when it
// was taken; -1 with errno EAGAIN when it was still held at the deadline,
// or with the errno of the lock call when that failed otherwise.
int waitForOfdLock(int fd, struct flock& lock, std::int64_t untilMs);

}  // namespace marq::platform

// The first step of start-up: the local console is bound to standard input
// and output, and the platform services the door runs on are installed.
#pragma once

#include "platform/clock.h"
#include "platform/sysop_terminal.h"

namespace marq {

// What the program runs on: the system clock and the sysop's terminal.
// The run keeps it (runMarq, a local) from startPlatform to finishPlatform;
// the platform services point into it meanwhile.
struct RunningPlatform {
    platform::SystemClock clock;
    platform::SysopTerminal terminal;
};

// Opens the sysop's terminal into running, installs the system clock, the
// sysop's view, keyboard and speaker, and binds the local screen's
// emulator to the door's colour record.
void startPlatform(RunningPlatform& running);

// At every way out, after the exit procedures: the caller's queued bytes go
// out, the sysop's terminal is given back as it was, an inherited line gets
// its own mode back; the services no longer point into the running
// platform, which may go.
void finishPlatform();

}  // namespace marq

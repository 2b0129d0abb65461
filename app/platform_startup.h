// The first step of start-up: the local console is bound to standard input
// and output, and the platform services the door runs on are installed.
#pragma once

namespace marq {

// Installs the system clock, the sysop's view, keyboard and speaker, and
// binds the local screen's emulator to the door's colour record. Lives
// until finishPlatform().
void startPlatform();

// At every way out, after the exit procedures: the caller's queued bytes go
// out, the sysop's terminal is given back as it was, an inherited line gets
// its own mode back.
void finishPlatform();

}  // namespace marq

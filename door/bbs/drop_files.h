// The drop files through which the BBS hands the caller to the door and
// takes them back, and the program's two switches.
//
//  - EXITINFO.BBS (current directory): read when the door opens; it gives
//    the caller's record, speed, time limit and emulation. Without it the
//    door runs in local mode with built-in defaults. Written back whenever
//    the door hands the caller back.
//  - LIMITS.RA (system directory): the caller's download limit by speed.
//  - DORINFO1.DEF and DOOR.SYS (current directory): written for programs
//    the door starts and for the BBS after it; never read here (openDoor
//    reads DOOR.SYS for the port and node).
//  - -L (treat the call as local) and -D (no status line).
//
// The three drop files are rewritten whole through a temporary file that is
// renamed over the old one (support/replace_file.h), so the BBS never finds
// one half written.
#pragma once

#include <string_view>

#include "support/counted_string.h"

namespace marq {

// "-" when no command-line word carries the switch, "+" when one does
// without a value, else the value: -L and /l give "+", -Lxyz gives "xyz".
// A word with a path separator after its first character is a path, not a
// switch, and is passed over (so /data/x.zip does not set -D).
Text getSwitch(std::string_view letter);

// Reads EXITINFO.BBS and LIMITS.RA into the door state, or sets up local
// mode; then -D hides the status line.
void readExitInfo();

// EXITINFO.BBS read again after a child program, which may have changed
// it. The time left goes on from the door's own count, moved by what the
// child changed in the limit it was given. A file the child deleted or cut
// short is no record: the call goes on with the one it had, and
// exitInfoGone tells the door's end to write it.
void readExitInfoBack();

// EXITINFO.BBS with the current caller record, speed and time; nothing for
// the local "Sysop". Minutes the sysop gave or the stopped clock saved
// (creditedMinutes) are taken off the minutes used today and added to the
// time limit in the written file; the record kept in memory is not changed,
// so writing again (before each child program and at the end) never counts
// them twice. A failing create is reported; nothing is written then.
void writeExitInfo();

// writeExitInfo, when EXITINFO.BBS is known to be gone (the sysop's shell
// deletes it, a child may have): for the ends that leave the BBS its own
// copy, which is then no longer there, and for run-time errors.
void writeExitInfoIfGone();

// EXITINFO.BBS is gone (the sysop's shell deleted it, a child deleted it
// or cut it short): every end of the door writes it from now on. Also
// makes ready the rewrite a crash makes (writeExitInfoAfterCrash), while
// looking the file's path up is still safe.
void noteExitInfoGone();

// writeExitInfoIfGone for an end by a fatal signal, inside its handler:
// the same bytes, written with async-signal-safe calls alone through the
// rewrite noteExitInfoGone made ready. Tried once; afterwards the drop
// file counts as written.
void writeExitInfoAfterCrash();

// DORINFO1.DEF; with useHandle the caller's handle stands for the first and
// last name. Nothing in local mode, nothing (and no message) when the file
// cannot be created.
void writeDorinfo(bool useHandle);

// DOOR.SYS, 52 lines; nothing in local mode, nothing when it cannot be
// created.
void writeDoorSys();

// DORINFO1.DEF (by name), DOOR.SYS and EXITINFO.BBS, in that order: what
// every exit that hands the caller back writes.
void writeDropFiles();

}  // namespace marq

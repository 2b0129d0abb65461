// How the door comes up against the BBS installation.
//
//  initDoorUnit    once at program start, last in the start-up chain: the
//                  exit procedure, the BBS system directory from RA, CONFIG.RA,
//                  SYSINFO.BBS, PAGESTAT.RA, the caller's LANGUAGE.RA record,
//                  the next event. Ends the program (exit code 1) when RA,
//                  CONFIG.RA or SYSINFO.BBS is missing.
//  openDoor        when the application is about to serve a caller: the drop
//                  file, the node and port (DOOR.SYS or MODEM.RA), the
//                  caller's line. Ends the program (exit code 1) when DOOR.SYS
//                  cannot be opened or a remote caller's line cannot be.
//  startDoorScreen the local text window above the sysop's status line.
//
// The BBS's own files are only read here, never written.
#pragma once

#include <string_view>

#include "support/counted_string.h"

namespace marq {

struct DoorState;

void initDoorUnit();
void openDoor(bool readDropFile);
void startDoorScreen();

// Steps of the two, for the setup check, which reads what they read.
//
// Drive and directories of the program's own file, with the separator.
CountedString<79> programDirectory();
// textPath, msgBasePath and semaphorePath from the CONFIG.RA image.
void takeConfigPaths(DoorState& st);
// The node and the port: DOOR.SYS in the current directory, else MODEM.RA
// there, else COM1; node 1 (assumed) when none is named. A DOOR.SYS that
// cannot be opened ends the program (exit code 1).
void readNodeAndPort(DoorState& st);

// Shows, in light red on the local standard output, an empty line, the
// message and "Errorlevel <code>"; beeps (1000 Hz, 4 ticks) and ends the
// program with the code.
[[noreturn]] void exitWithError(std::string_view message, int code);

}  // namespace marq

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

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// Offsets in MODEM.RA (1159 bytes), which DOOR.SYS stands in for when it is
// present.
namespace modem_config {
constexpr std::size_t kPort = 0;          // counted from 1; 0 = not set
constexpr std::size_t kLockedSpeed = 6;   // 32 bits, bits per second
}  // namespace modem_config

void initDoorUnit();
void openDoor(bool readDropFile);
void startDoorScreen();

// Shows, in light red on the local standard output, an empty line, the
// message and "Errorlevel <code>"; beeps (1000 Hz, 4 ticks) and ends the
// program with the code.
[[noreturn]] void exitWithError(std::string_view message, int code);

// Blanks off both ends; a path that is not empty gets a trailing separator
// when it has none: "/" for a path written with "/" and no "\", else "\".
Text normalizePath(std::string_view path);

// lastClockMinute := the minute of the day now; the caller's clock is set
// to the local time.
void stampClockMinute();
// The minute of the day (0..1439) on the caller's clock: the local time at
// the stamp, carried on by the steady clock. A daylight-saving change or a
// set wall clock does not move it.
std::uint16_t callerClockMinute();

}  // namespace marq

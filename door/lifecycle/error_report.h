// The exit procedure every end of the program passes: it frees the node in
// the BBS's presence files and, after a run-time error, shows the error to
// the sysop and appends an entry to the error report file VXM!ERR.TXT in
// the BBS system directory.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"
#include "support/program_end.h"

namespace marq {

// Installs doorExitProc as the program's exit procedure, keeping the one it
// replaces to hand on to.
void installDoorExitProc();

// The exit procedure. Puts the previous one back first (so that it runs
// next, and a run-time error raised in here does not bring this one back);
// writes EXITINFO.BBS back when the sysop's shell deleted it (for every
// end: a failed write is run-time error 101, which replaces a normal end
// and is reported, while a run-time error keeps its number); removes
// USERDOES.n and RAREADY.n unless the call is local (or no node is known
// yet); after a run-time error shows the report on the local standard
// output in light red, appends the entry, and sounds the error pattern.
void doorExitProc(const ProgramEnd& end);

// The text of a run-time error number (its low 8 bits); "Unknown Error"
// for a number without one.
std::string_view runErrorText(std::uint8_t number);

// "ERROR: Range check error (201) at 0001:2A3F.": the line of the screen
// report and the report file. Segment and offset are the high and low 16
// bits of the error address.
Text runErrorLine(const ProgramEnd& end);

// The four-line entry of VXM!ERR.TXT (date and time, program, error line,
// 50 minus signs), each line ended by CR LF, at most 255 characters.
Text errorReportEntry(const ProgramEnd& end);

// Fatal signals (a crash) end the program through the exit procedures as
// the run-time error of the signal, with the faulting instruction as the
// error address; installs the handlers of platform/signals.h. A drop file
// the sysop's shell deleted is written first, by async-signal-safe calls
// alone (writeExitInfoAfterCrash).
void installFatalSignalReport();

}  // namespace marq

// The run's line in the system log: which mode ran, on which node, for
// which caller, and how it came out, so that a sysop can see afterwards
// that an upload went untagged or a door session ended on a lost carrier
// (the exit code alone does not say it: the BBS expects 0 for most ends).
//
//   mode=tagging node=1 caller="John Smith" file="C:\FILES\NEW\TOOL.ZIP" command=0 outcome="tagged" exit=0
//   mode=door node=1 caller="John Smith" ended="light bar" exit=0
//
// A line is a warning when the sysop should look at it: a run-time error or
// a start-up failure (exit code 1), an upload left untagged, a pass-through
// command that did not run or whose code was not 0 (its verdict named:
// verdict="refused" for 1 and any other code, "not scanned" for 2), a
// screen the caller did not get (screen="C:\DOOR\TAGEDIT.ANS not found"),
// and a file system that refused a lock as unsupported (locks="none: ..."):
// the run went on as if locked.
//
// The line is written by an exit procedure, so every end gets one: a
// normal end, a run-time error and a crash alike.
#pragma once

#include <string>

#include "app/app_state.h"
#include "support/program_end.h"

namespace marq {

// Installs the exit procedure that writes the line (installed before the
// door's own, it runs after it and sees the final end) from
// appState().runRecord, which the modes fill in as they go.
void installRunLog();

// The line for a record and an end, with the node and caller of the call
// when one was opened. Texts from outside (the caller's name, the path) are
// quoted, with quotes and control characters shown as "?".
std::string runLogLine(const RunRecord& record, const ProgramEnd& end);

}  // namespace marq

// The command interpreter that runs batch files and the sysop's shell.
//
// It is COMSPEC when that names a program (its options, the text from the
// first separator character on, are kept apart), else SHELL, else /bin/sh.
// The choice is made once, on the first request, and kept for the run.
#pragma once

#include "support/counted_string.h"

namespace marq {

// Fills interpreterPath() and interpreterArgs() on the first call after
// start-up (or after clearInterpreterCache); later calls do nothing.
void resolveInterpreter();

// Full host name of the interpreter; empty before resolveInterpreter and
// when none was found.
const Text& interpreterPath();
// COMSPEC's options with one space appended; empty when there are none.
const Text& interpreterArgs();

// Forgets the choice: at start-up, and between tests.
void clearInterpreterCache();

}  // namespace marq

// Finding the file that a program name stands for.
//
// The search is the DOS one: the name as qualified (current directory when
// it names none), then each directory of PATH when the name gave neither a
// drive nor a directory. On Linux a program file is an executable regular
// file and a batch file is a regular file ending in ".BAT" or ".SH" (any
// case); batch files are run by the command interpreter.
//
// A name without an extension is tried, in each directory, first as it
// stands (Linux programs have no extension), then with ".COM", ".EXE",
// ".BAT" and ".SH" in that order, each matched without regard to case.
#pragma once

#include "support/counted_string.h"

namespace marq {

// The kind of a resolved program. Qualification errors (nameerror, -1 to
// -6) come back as negative values of the same type.
enum ProgramKind : int {
    kProgramNotFound = 0,
    kProgramFile = 1,        // run directly
    kBatchFile = 2,          // run by the command interpreter
    kInterpreterOnly = 3,    // empty name: run the command interpreter itself
};

// Resolves a program name; on success (kind 1 or 2) the name is replaced by
// the full host name of the file found. An empty name gives kind 3: whether
// there is an interpreter to run is the runner's to ask (findProgramToRun,
// exec/run_program.h); a name with wildcards or without a file name gives
// -3.
ProgramKind resolveProgram(Text& name);

}  // namespace marq

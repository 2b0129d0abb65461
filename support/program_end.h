// How the program ends.
//
// Any routine may end the program: a watchdog deep inside a key wait, an I/O
// check that failed, the sysop's exit key. Ending throws ProgramEnd, which
// unwinds to the top of the run, runMarq (app/marq_program.h); that runs the
// installed exit procedures (newest first, each one taken off the chain
// before it runs, so that one that fails is not run again) and returns the
// exit code. A fatal signal runs them from its handler, where nothing can
// unwind; marq-tags, which installs none, catches the end around a command
// and reports the failed read or write. Unwinding rather than calling exit()
// keeps the order of clean-up in one place and lets unit tests observe an
// end as an ordinary value.
#pragma once

#include <cstdint>

namespace marq {

struct ProgramEnd {
    int exitCode = 0;
    // Set for a run-time error: a failed I/O check after a successful open,
    // a range check, a crash. The exit procedure reports these.
    bool runtimeError = false;
    // Offset of the failing code in the program image; its high and low 16
    // bits are shown as segment and offset.
    std::uint32_t errorAddress = 0;
    // How the run ended, in a few words for the system log ("time limit",
    // "carrier lost"); a static text, or null where the exit code says it.
    const char* reason = nullptr;
};

// A normal end with an exit code (the errorlevel the BBS sees) and, where
// the code alone does not tell it, why.
[[noreturn]] void endProgram(int exitCode, const char* reason = nullptr);

// A run-time error with its number (100 disk read error, 101 disk write
// error, 201 range check, ...). The error address is where it was called.
[[noreturn]] void runtimeError(int number);
// The same with the failing code's address given (a crash: the faulting
// instruction).
[[noreturn]] void runtimeErrorAt(int number, const void* codeAddress);

// Offset of a code address within the program image.
std::uint32_t imageOffset(const void* codeAddress);

using ExitProcedure = void (*)(const ProgramEnd&);

// Installs an exit procedure and returns the one it replaces; the new one is
// expected to put the old one back when it runs, so that both run in turn.
ExitProcedure installExitProcedure(ExitProcedure proc);
ExitProcedure currentExitProcedure();

// Runs the exit procedures for an end and returns the final exit code. A run-
// time error raised inside an exit procedure replaces the end being handled.
int runExitProcedures(ProgramEnd end);

}  // namespace marq

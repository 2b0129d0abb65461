#include "support/program_end.h"

#include <cstdint>

extern "C" {
// Start of the program's text, provided by the GNU linker.
extern const char __executable_start;
}

namespace marq {

namespace {
// The newest exit procedure, the head of the chain: process-wide on
// purpose. It is run where no object of the run can be handed over: by
// runMarq after the end has unwound everything, and by the fatal-signal
// handler (platform/signals.h), which may interrupt any code at all.
ExitProcedure gExitProcedure = nullptr;
}

void endProgram(int exitCode, const char* reason) { throw ProgramEnd{exitCode, false, 0, reason}; }

// Not inlined, so that the return address is the failing call site.
__attribute__((noinline)) void runtimeError(int number) {
    throw ProgramEnd{number, true, imageOffset(__builtin_return_address(0))};
}

void runtimeErrorAt(int number, const void* codeAddress) {
    throw ProgramEnd{number, true, imageOffset(codeAddress)};
}

std::uint32_t imageOffset(const void* codeAddress) {
    auto base = reinterpret_cast<std::uintptr_t>(&__executable_start);
    auto at = reinterpret_cast<std::uintptr_t>(codeAddress);
    return static_cast<std::uint32_t>(at >= base ? at - base : at);
}

ExitProcedure installExitProcedure(ExitProcedure proc) {
    ExitProcedure old = gExitProcedure;
    gExitProcedure = proc;
    return old;
}

ExitProcedure currentExitProcedure() { return gExitProcedure; }

int runExitProcedures(ProgramEnd end) {
    while (gExitProcedure != nullptr) {
        ExitProcedure proc = gExitProcedure;
        // Taken off before it runs: a procedure that ends the program again
        // is not entered a second time.
        gExitProcedure = nullptr;
        try {
            proc(end);
        } catch (const ProgramEnd& again) {
            end = again;
        }
    }
    return end.exitCode;
}

}  // namespace marq

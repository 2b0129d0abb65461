// How a piece of code under test ended the program, if it did: endProgram
// and runtimeError throw ProgramEnd, and these catch it.
#pragma once

#include <optional>
#include <string>

#include "support/program_end.h"

namespace marq::testing {

// The end the code took, or none when it returned.
template <typename F>
std::optional<ProgramEnd> endOf(F&& f) {
    try {
        f();
    } catch (const ProgramEnd& e) {
        return e;
    }
    return std::nullopt;
}

// The exit code of that end; -1 when the code returned.
template <typename F>
int exitCodeOf(F&& f) {
    const std::optional<ProgramEnd> end = endOf(f);
    return end ? end->exitCode : -1;
}

// The reason the end gave for the system log ("" for none); "no end" when
// the code returned.
template <typename F>
std::string reasonOf(F&& f) {
    const std::optional<ProgramEnd> end = endOf(f);
    if (!end) return "no end";
    return end->reason != nullptr ? end->reason : "";
}

}  // namespace marq::testing

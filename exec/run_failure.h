// Why a program could not be run, in words for the sysop, from the result
// word of runProgram (see run_program.h) for a run that started no child.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marq {

// "not found", "not a program (not executable)", "not allowed (permission
// denied)", "drive C: is not mapped (set DOOR_DRIVE_C)" and the like, for a
// program name and the failure word runProgram gave for it. A name with a
// blank in it gets a word on that too: the name is one program, its
// options belong into a wrapper script.
std::string runFailureReason(std::string_view program, std::uint16_t result);

}  // namespace marq

// Running another program for the door: the sysop's commands and the
// application's pass-through command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marq {

// Runs command (its first 79 characters) with the parameter text (its first
// 79 characters, split into words as a DOS program's command tail is) and
// then literalWords, each of them one argument as it stands: never cut,
// split, expanded or read as a redirection. The door's execution settings
// go with the run. The result is runProgram's word: the child's exit code in
// the low byte, or a failure code; childRan, when given, says which (see
// runProgram). Nothing else is written or restored.
std::uint16_t runCommand(std::string_view command, std::string_view parameters,
                         const std::vector<std::string>& literalWords = {}, bool* childRan = nullptr);

}  // namespace marq

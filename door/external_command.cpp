#include "door/external_command.h"

#include "door/door_state.h"
#include "exec/run_program.h"
#include "support/counted_string.h"

namespace marq {

namespace {
// The longest command and parameter text a run takes.
constexpr std::size_t kTextLimit = 79;
}  // namespace

std::uint16_t runCommand(std::string_view command, std::string_view parameters,
                         const std::vector<std::string>& literalWords, bool* childRan) {
    const Text program{CountedString<kTextLimit>(command)};
    const Text commandLine{CountedString<kTextLimit>(parameters)};
    const DoorState& state = doorState();
    // literalWords are outside input (an uploaded file's path): cutting one
    // would hand the command a different name than the one it must check.
    return runProgram(program, commandLine, state.swapMethods, state.swapThreshold, state.environmentChoice,
                      literalWords, childRan);
}

}  // namespace marq

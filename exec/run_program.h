// Running a child program while the door waits.
//
// runProgram resolves the program (current directory, then PATH), hands a
// batch file or an empty name to the command interpreter, applies the
// redirections written in the command line, runs the child with the door's
// environment and returns one 16-bit word for the outcome:
//
//   0x00xx   the child exited with status xx (only the low 8 bits exist)
//   0x0102   the child was ended by SIGINT (low byte: its number)
//   0x02nn   the child was ended by signal nn (any other)
//   0x0200   the program was not found
//   0x0201..0x0206  the program name failed qualification (nameerror -1..-6;
//            0x0203 also for wildcards or no file name)
//   0x0207   a batch file or an empty name needs the command interpreter,
//            and there is none
//   0x03xx   the program could not be started; xx the DOS error code
//   0x0600   the redirections in the command line cannot be taken apart
//   0x06xx   a redirection file cannot be opened or created; xx its DOS code
//
// Failures and child results share the word, as they always did: a child
// ended by SIGHUP gives 0x0201, the same word as a drive that is not mapped.
//
// The door stays as it is while the child runs: the child is a process of
// its own, so its memory, its current directory and its environment
// changes are its own, and none of them needs saving or restoring here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exec/program_resolution.h"
#include "support/counted_string.h"

namespace marq {

namespace runresult {
inline constexpr std::uint16_t kNotFound = 0x0200;
inline constexpr std::uint16_t kNoInterpreter = 0x0207;
inline constexpr std::uint16_t kNotStarted = 0x0300;
inline constexpr std::uint16_t kRedirection = 0x0600;
inline constexpr std::uint16_t kEndedBySigint = 0x0100;
inline constexpr std::uint16_t kEndedBySignal = 0x0200;
}  // namespace runresult

// Runs program with commandLine; see above for the result.
//
// The child's arguments are: for a program file, its full name and the
// words of commandLine; for a batch file, the interpreter, its options, the
// batch file's full name and the words; for an empty program name, the
// interpreter, its options and the words. After those come literalWords.
//
// literalWords are words from outside input (an uploaded file's name, say).
// Each one is one argument, whole: never split at blanks, never read as a
// redirection, never given to a shell as command text. A batch file gets
// them as its positional parameters. An empty program name with literal
// words is refused with 0x0203, because a bare interpreter would take the
// first of them as a script to run.
//
// childRan, when given, says whether a child was started: true when the
// result tells how it ended, false when the result is a failure code. The
// word alone cannot tell the two apart.
// The first step of runProgram, which starts nothing: resolves name (it
// becomes the full host name of the file found) and tells what runs it
// (kind). 0 when a child can be started; otherwise the failure word
// runProgram gives (0x0200 + the qualification error, 0x0207).
std::uint16_t findProgramToRun(Text& name, ProgramKind& kind, bool withLiteralWords);

std::uint16_t runProgram(const Text& program, const Text& commandLine, const std::vector<std::string>& literalWords = {},
                         bool* childRan = nullptr);

}  // namespace marq

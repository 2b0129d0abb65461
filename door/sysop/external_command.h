// Running another program for the door: the sysop's commands, an external
// chat program and the application's pass-through command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/counted_string.h"

namespace marq {

// Runs command (its first 79 characters) with the parameter text (its first
// 79 characters, split into words as a DOS program's command tail is) and
// then literalWords, each of them one argument as it stands: never cut,
// split, expanded or read as a redirection. The result is runProgram's word: the child's exit code in
// the low byte, or a failure code; childRan, when given, says which (see
// runProgram). Nothing else is written or restored.
std::uint16_t runCommand(std::string_view command, std::string_view parameters,
                         const std::vector<std::string>& literalWords = {}, bool* childRan = nullptr);

// A command text as CONFIG.RA stores it, taken apart at its first blank:
// the program before it (the whole text when there is none) and the
// parameters after it, each without blanks around it.
struct CommandEntry {
    Text command;
    Text parameters;
};
CommandEntry splitCommandEntry(std::string_view entry);

// The command-line macros, each replaced at its first occurrence only, in
// this order: "*B" the connect speed (0 for a local call), "*N" the node
// number, "*P" the COM port number (0 for a local call), "*M" removed.
void expandCommandMacros(Text& text);

// Runs a configured program around which the BBS's files must be right:
// a command starting "*C" runs through the command interpreter (COMSPEC)
// with the rest of the command before the parameters; the parameters' macros
// are expanded; "*A" in them (removed) writes the caller's handle into
// DORINFO1.DEF. The drop files are written first and this node's USERDOES
// removed; afterwards the current directory is the old one again, the
// line is set up again, EXITINFO.BBS is read back (the child may have
// changed it) and the node's presence is rewritten. The result is
// runProgram's word.
std::uint16_t runCommandMacros(std::string_view command, std::string_view parameters);

}  // namespace marq

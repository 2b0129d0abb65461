// The call's start, the same in both modes, in this order:
//
//   openCall              the drop file, the node and port, the caller's line
//   readControlFile       MARQ!.CTL from the program's directory, which the
//                         opening found (control_file.h)
//   announceNodeActivity  the node's USERON.BBS record and USERDOES file,
//                         which say what the node does from here on
#pragma once

#include <string_view>

namespace marq {

// Opens the call with its drop file (openDoor), and from then on a key wait
// gives the processor away while nothing comes. Its failures end the
// program (exit code 1).
void openCall();

// The node's presence: USERON.BBS with the activity "VXM!MARQ", USERDOES
// with userDoesText (the control file's USERDOES). Both do nothing for a
// local call.
void announceNodeActivity(std::string_view userDoesText);

}  // namespace marq

// The sysop's hot keys of the first layer: the status page, the ten sysop
// commands, the caller's time, lock-out, the sysop-next flag, paging, the
// password view, security, hang-up and exit. The key
// poll hands every key of the sysop's keyboard here (doorHooks()
// .actOnHotKeysFirst, installed by wireDoorHooks); keys that came from the
// caller are ordinary input and never act.
//
//   F1..F9     status page 1..9           F10   hide the status line
//   Alt-F1..Alt-F10  the sysop commands of CONFIG.RA
//   Ctrl-Up    one minute more            Ctrl-Down  one minute less
//   Alt-L      lock the caller out, exit code 5 (not in local mode)
//   Alt-N      toggle "sysop next"        Alt-P      toggle the password view
//   Alt-O      paging override            Alt-S      the caller's security
//   Alt-H      hang up, exit code 0       Alt-X      leave, exit code 0
//   Alt-S      the caller's security level (doorHooks().changeSecurity)
//
// A hot key stays in the event, so the code that polled sees it too and
// passes over what it does not know. Neither Alt-H nor Alt-X writes the
// drop files: the BBS takes the caller back with its own EXITINFO.BBS.
#pragma once

#include "door/input/key_event.h"

namespace marq {

void actOnHotKeysFirst(KeyEvent& event);

}  // namespace marq
